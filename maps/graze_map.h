// The map of one limit of a graze: the stretch of the limit line within the
// region asked for over the region's shores and borders, ticks of UT along
// it, the side of the occultation shaded and the observers' places marked.
#pragma once

#include <string>
#include <vector>

#include "maps/map_canvas.h"
#include "surface/graze_search.h"

namespace maps {

struct GrazeMapInput {
  const predict::Graze* Graze = nullptr;
  predict::GrazeRegion Region;
  std::vector<MapPlace> Places;
  double HeightMsl = 0;  // the line's height above sea level, metres
  std::string Catalogue;
  int Width = 900, Height = 700;  // pixels
};

// The projection of the map of a region: PROJ's Lambert azimuthal
// equal-area centred on it. Also what the tests project with.
std::string RegionProjection(const predict::GrazeRegion& region);

// The map written to `path` in the format of its extension; the reason
// when it could not be (empty when it was).
std::string WriteGrazeMap(const GrazeMapInput& input, const std::string& path);

}  // namespace maps
