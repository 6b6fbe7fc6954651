// Coastlines and national borders from GMT's packaged data sets (GSHHG for
// the shores, its border set for the countries), read through GMT's C API
// as lines of east longitude and latitude.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace maps {

struct GeoPoint {
  double Lon = 0, Lat = 0;  // degrees, east longitude
};
using GeoLine = std::vector<GeoPoint>;

struct Coast {
  std::vector<GeoLine> Shores;
  std::vector<GeoLine> Borders;
};

// GSHHG's resolutions: crude for the world, low and intermediate for a
// region.
enum class CoastDetail { Crude, Low, Intermediate };

// The shores and national borders within the box (west may exceed east by
// going round: east is taken modulo 360 above west). Nothing, with the
// reason, when GMT or its data cannot be had.
std::optional<Coast> LoadCoast(double west, double east, double south, double north, CoastDetail detail,
                               std::string& error);

}  // namespace maps
