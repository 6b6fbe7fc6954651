// The lunar series against the Swiss Ephemeris (geometric Moon, mean ecliptic
// and equinox of date) from 1900 to 2100.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>

#include "astro/constants.h"
#include "moon/lunarseries.h"

namespace {

constexpr double kAuKm = static_cast<double>(astro::kAstronomicalUnitKm);
constexpr double kEarthRadiusKm = static_cast<double>(astro::kEarthEquatorialRadiusKm);

TEST(MoonAccuracy, AgainstSwissEphemeris1900To2100) {
  swe_set_ephe_path(const_cast<char*>(TARVIN_SWE_EPHE_DIR));
  double maxLon = 0, maxLat = 0, maxDist = 0;
  const int samples = 400;
  for (int i = 0; i < samples; ++i) {
    // Irregular steps so that the instants fall on every phase of the month.
    const double t = -1.0 + 2.0 * i / samples + 0.000137 * (i % 7);
    double xx[6];
    char error[256] = "";
    // True position without aberration, light deflection or nutation, since the series gives the
    // geometric Moon on the mean equinox of date.
    const int flags = SEFLG_SWIEPH | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_NONUT;
    const int ret = swe_calc(static_cast<double>(astro::TToMjd(t) + astro::kJdMinusMjd), SE_MOON, flags, xx, error);
    ASSERT_GE(ret, 0) << error;
    // Without its data files swe_calc falls back to another ephemeris and still succeeds; the
    // returned flags tell which one it used.
    ASSERT_EQ(ret & SEFLG_SWIEPH, SEFLG_SWIEPH) << "Swiss Ephemeris data files not found: " << error;
    moon::Real lambda, beta, dist;
    moon::MoonEcliptic(t, lambda, beta, dist);
    double dLon = static_cast<double>(lambda) - xx[0];
    // Takes the short way round the circle: 359.9999 against 0.0001 degrees differs by 359.9998,
    // which becomes -0.0002, or 0.72" instead of nearly a full turn.
    if (dLon > 180) dLon -= 360;
    if (dLon < -180) dLon += 360;
    maxLon = std::fmax(maxLon, std::fabs(dLon) * 3600);
    maxLat = std::fmax(maxLat, std::fabs(static_cast<double>(beta) - xx[1]) * 3600);
    // The library gives distance in astronomical units and the series in Earth radii, so xx[2]
    // goes through kilometres first.
    maxDist = std::fmax(maxDist, std::fabs(static_cast<double>(dist) - xx[2] * kAuKm / kEarthRadiusKm));
  }
  swe_close();
  std::printf("largest differences: longitude %.2f\", latitude %.2f\", distance %.5f Earth radii (%.1f km)\n", maxLon,
              maxLat, maxDist, maxDist * kEarthRadiusKm);
  EXPECT_LT(maxLon, 3.5);
  EXPECT_LT(maxLat, 1.4);
  // In Earth radii: 0.0026 of about 6378 km is some 16.6 km.
  EXPECT_LT(maxDist, 0.0026);
}

}  // namespace
