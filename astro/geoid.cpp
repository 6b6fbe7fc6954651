#include "astro/geoid.h"

#include <dlfcn.h>
#include <geodesic.h>
#include <proj.h>

#include <cmath>
#include <limits>

namespace astro {

namespace {

// PROJ is opened the first time a height above sea level or a geodesic is
// asked for, not when the program starts: a run that needs neither (the
// table of most places, --help) does not load it and the forty libraries it
// brings with it (HTTP, TLS, TIFF, SQLite). The build names the library by
// its soname (TARVIN_PROJ_LIBRARY), which the dynamic loader finds where
// the system keeps it.
struct ProjLibrary {
  decltype(&proj_context_create) ContextCreate = nullptr;
  decltype(&proj_context_destroy) ContextDestroy = nullptr;
  decltype(&proj_context_errno) ContextErrno = nullptr;
  decltype(&proj_context_errno_string) ContextErrnoString = nullptr;
  decltype(&proj_create) Create = nullptr;
  decltype(&proj_destroy) Destroy = nullptr;
  decltype(&proj_coord) Coord = nullptr;
  decltype(&proj_torad) ToRad = nullptr;
  decltype(&proj_trans) Trans = nullptr;
  decltype(&proj_errno) Errno = nullptr;
  decltype(&proj_errno_reset) ErrnoReset = nullptr;
  decltype(&geod_init) GeodInit = nullptr;
  decltype(&geod_inverse) GeodInverse = nullptr;
  std::string Error;  // why it could not be opened; empty when it was
};

template <typename F>
bool Resolve(void* library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function && error.empty()) error = std::string("the PROJ library ") + TARVIN_PROJ_LIBRARY + " lacks " + name;
  return function != nullptr;
}

const ProjLibrary& Proj() {
  static const ProjLibrary loaded = [] {
    ProjLibrary p;
    void* library = dlopen(TARVIN_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      p.Error = std::string("cannot load the PROJ library ") + TARVIN_PROJ_LIBRARY +
                (why ? std::string(": ") + why : std::string());
      return p;
    }
    std::string& e = p.Error;
    Resolve(library, "proj_context_create", p.ContextCreate, e);
    Resolve(library, "proj_context_destroy", p.ContextDestroy, e);
    Resolve(library, "proj_context_errno", p.ContextErrno, e);
    Resolve(library, "proj_context_errno_string", p.ContextErrnoString, e);
    Resolve(library, "proj_create", p.Create, e);
    Resolve(library, "proj_destroy", p.Destroy, e);
    Resolve(library, "proj_coord", p.Coord, e);
    Resolve(library, "proj_torad", p.ToRad, e);
    Resolve(library, "proj_trans", p.Trans, e);
    Resolve(library, "proj_errno", p.Errno, e);
    Resolve(library, "proj_errno_reset", p.ErrnoReset, e);
    Resolve(library, "geod_init", p.GeodInit, e);
    Resolve(library, "geod_inverse", p.GeodInverse, e);
    return p;
  }();
  return loaded;
}

}  // namespace

struct Geoid::Handles {
  PJ_CONTEXT* Context = nullptr;
  PJ* Shift = nullptr;
  ~Handles() {
    if (Shift) Proj().Destroy(Shift);
    if (Context) Proj().ContextDestroy(Context);
  }
};

Geoid::Geoid(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Geoid::Geoid(Geoid&&) noexcept = default;
Geoid& Geoid::operator=(Geoid&&) noexcept = default;
Geoid::~Geoid() = default;

std::optional<Geoid> Geoid::Open(std::string& error) {
  const ProjLibrary& proj = Proj();
  if (!proj.Error.empty()) {
    error = proj.Error;
    return std::nullopt;
  }
  auto handles = std::make_unique<Handles>();
  handles->Context = proj.ContextCreate();
  if (!handles->Context) {
    error = "PROJ could not make a context";
    return std::nullopt;
  }
  // The vertical grid shift adds the grid's value (the geoid's height above
  // the ellipsoid) to the height given: sea level 0 becomes N.
  const std::string definition = std::string("+proj=vgridshift +grids=") + kGeoidGrid + " +multiplier=1";
  handles->Shift = proj.Create(handles->Context, definition.c_str());
  if (!handles->Shift) {
    error = std::string("PROJ cannot read the geoid grid ") + kGeoidGrid +
            " (package proj-data): " + proj.ContextErrnoString(handles->Context, proj.ContextErrno(handles->Context));
    return std::nullopt;
  }
  return Geoid(std::move(handles));
}

double Geoid::Undulation(double lonEastDeg, double latDeg) const {
  const ProjLibrary& proj = Proj();
  const double lon = std::remainder(lonEastDeg, 360.0);
  const PJ_COORD in = proj.Coord(proj.ToRad(lon), proj.ToRad(latDeg), 0, 0);
  const PJ_COORD out = proj.Trans(handles_->Shift, PJ_FWD, in);
  if (proj.Errno(handles_->Shift) != 0 || !std::isfinite(out.lpz.z)) {
    proj.ErrnoReset(handles_->Shift);
    return std::numeric_limits<double>::quiet_NaN();
  }
  return out.lpz.z;
}

void WgsGeodesic(double lon1, double lat1, double lon2, double lat2, double& km, double& azimuthDeg) {
  const ProjLibrary& proj = Proj();
  if (!proj.Error.empty()) {
    km = azimuthDeg = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  geod_geodesic g;
  proj.GeodInit(&g, 6378137.0, 1 / 298.257223563);
  double metres = 0, azi1 = 0, azi2 = 0;
  proj.GeodInverse(&g, lat1, lon1, lat2, lon2, &metres, &azi1, &azi2);
  km = metres / 1000;
  azimuthDeg = azi1 < 0 ? azi1 + 360 : azi1;
}

}  // namespace astro
