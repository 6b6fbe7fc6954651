// Heights above mean sea level: the EGM96 geoid of Debian's proj-data
// (the grid egm96_15.gtx, 15' spacing), read through PROJ. A Geoid holds a
// PROJ context of its own: one object belongs to one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace astro {

// The grid's file name, as PROJ looks it up in its data folders.
inline constexpr const char* kGeoidGrid = "egm96_15.gtx";

class Geoid {
 public:
  // Opens the grid; nothing, with the reason (naming the grid and the
  // package proj-data), when PROJ cannot find or read it.
  static std::optional<Geoid> Open(std::string& error);
  Geoid(Geoid&&) noexcept;
  Geoid& operator=(Geoid&&) noexcept;
  ~Geoid();

  // The geoid's height N above the WGS 84 ellipsoid in metres at a place
  // (degrees, east longitude and geodetic latitude): a height H above sea
  // level is the ellipsoidal height H + N. NaN if PROJ could not give it.
  double Undulation(double lonEastDeg, double latDeg) const;

 private:
  struct Handles;
  explicit Geoid(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

// The geodesic on the WGS 84 ellipsoid from one place to another (degrees,
// east longitude and geodetic latitude): its length in km and its azimuth
// at the first place, degrees from north through east in [0, 360). PROJ's
// geodesic routines (C. F. F. Karney, J. Geodesy 87, 43, 2013).
void WgsGeodesic(double lon1, double lat1, double lon2, double lat2, double& km, double& azimuthDeg);

}  // namespace astro
