#include "astro/geoid.h"

#include <geodesic.h>
#include <proj.h>

#include <cmath>
#include <limits>

namespace astro {

struct Geoid::Handles {
  PJ_CONTEXT* Context = nullptr;
  PJ* Shift = nullptr;
  ~Handles() {
    if (Shift) proj_destroy(Shift);
    if (Context) proj_context_destroy(Context);
  }
};

Geoid::Geoid(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Geoid::Geoid(Geoid&&) noexcept = default;
Geoid& Geoid::operator=(Geoid&&) noexcept = default;
Geoid::~Geoid() = default;

std::optional<Geoid> Geoid::Open(std::string& error) {
  auto handles = std::make_unique<Handles>();
  handles->Context = proj_context_create();
  if (!handles->Context) {
    error = "PROJ could not make a context";
    return std::nullopt;
  }
  // The vertical grid shift adds the grid's value (the geoid's height above
  // the ellipsoid) to the height given: sea level 0 becomes N.
  const std::string definition = std::string("+proj=vgridshift +grids=") + kGeoidGrid + " +multiplier=1";
  handles->Shift = proj_create(handles->Context, definition.c_str());
  if (!handles->Shift) {
    error = std::string("PROJ cannot read the geoid grid ") + kGeoidGrid + " (package proj-data): " +
            proj_context_errno_string(handles->Context, proj_context_errno(handles->Context));
    return std::nullopt;
  }
  return Geoid(std::move(handles));
}

double Geoid::Undulation(double lonEastDeg, double latDeg) const {
  const double lon = std::remainder(lonEastDeg, 360.0);
  const PJ_COORD in = proj_coord(proj_torad(lon), proj_torad(latDeg), 0, 0);
  const PJ_COORD out = proj_trans(handles_->Shift, PJ_FWD, in);
  if (proj_errno(handles_->Shift) != 0 || !std::isfinite(out.lpz.z)) {
    proj_errno_reset(handles_->Shift);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return out.lpz.z;
}

void WgsGeodesic(double lon1, double lat1, double lon2, double lat2, double& km, double& azimuthDeg) {
  geod_geodesic g;
  geod_init(&g, 6378137.0, 1 / 298.257223563);
  double metres = 0, azi1 = 0, azi2 = 0;
  geod_inverse(&g, lat1, lon1, lat2, lon2, &metres, &azi1, &azi2);
  km = metres / 1000;
  azimuthDeg = azi1 < 0 ? azi1 + 360 : azi1;
}

}  // namespace astro
