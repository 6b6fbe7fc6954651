/*
 * Asks the Swiss Ephemeris for one body at one instant and turns the answer into the program's
 * units, Earth radii or kilometres. Both queries treat an answer without the SEFLG_SWIEPH flag as
 * a failure, so no fallback theory passes unnoticed, and word it through the same message helper.
 */
#include "astro/planets.h"

#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace astro {

namespace {

constexpr int kGcrsGeometric = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_J2000 | SEFLG_ICRS | SEFLG_NONUT |
                               SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL;
constexpr double kEarthRadiiPerAu = kAuKm / kEarthRadiusKm;

std::string NoFile(int sweId, double jdTT, const char* serr) {
  char name[AS_MAXCH];
  swe_get_planet_name(sweId, name);
  char when[64];
  std::snprintf(when, sizeof when, "JD %.1f", jdTT);
  return std::string("the Swiss Ephemeris has no file for ") + name + " at " + when +
         (serr[0] != '\0' ? std::string(": ") + serr : std::string());
}

}  // namespace

std::vector<EphemerisFile> MinorPlanetFilesFor(int firstYear, int lastYear) {
  return EphemerisFilesOf({"seas"}, firstYear, lastYear);
}

// On failure xyz is left as it was; only error is written.
bool BodyGeometricVector(int sweId, double jdTT, double xyz[3], std::string& error) {
  double xx[6];
  char serr[AS_MAXCH] = "";
  const int r = swe_calc(jdTT, sweId, kGcrsGeometric, xx, serr);
  // A missing file shows only in the flags returned: the analytic theory's
  // answer lacks SEFLG_SWIEPH.
  if (r < 0 || (r & SEFLG_SWIEPH) == 0) {
    error = NoFile(sweId, jdTT, serr);
    return false;
  }
  for (int i = 0; i < 3; ++i) xyz[i] = xx[i] * kEarthRadiiPerAu;
  return true;
}

std::optional<BodyDisc> BodyPhenomena(int sweId, double jdTT, std::string& error) {
  double attr[20] = {};
  double xx[6];
  char serr[AS_MAXCH] = "";
  // The distance swe_pheno divides by: the apparent geocentric one.
  const int r = swe_pheno(jdTT, sweId, SEFLG_SWIEPH, attr, serr);
  // After a failed swe_pheno the second call is skipped, so serr keeps the first reason and the
  // unset xx is never read.
  const int d = r < 0 ? r : swe_calc(jdTT, sweId, SEFLG_SWIEPH, xx, serr);
  if (r < 0 || d < 0 || (d & SEFLG_SWIEPH) == 0) {
    error = NoFile(sweId, jdTT, serr);
    return std::nullopt;
  }
  constexpr double kRadPerDeg = 3.14159265358979323846 / 180;
  BodyDisc disc;
  // Without SEFLG_XYZ, xx[2] is the distance in au. A diameter of 0.01 degrees at 5 au gives
  // sin(0.005 degrees) * 5 = 0.000436 au, then kilometres.
  disc.RadiusKm = std::sin(attr[3] / 2 * kRadPerDeg) * xx[2] * kAuKm;
  disc.Magnitude = attr[4];
  return disc;
}

}  // namespace astro
