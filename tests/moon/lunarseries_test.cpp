#include "moon/lunarseries.h"

#include <gtest/gtest.h>

using namespace moon;

namespace {

// Two published places of the Moon, geometric, on the mean ecliptic and
// equinox of date as the series gives them, each with a tolerance of the
// header's bound against DE431 (3.1" in longitude, 1.2" in latitude, 15 km)
// plus how far the published place itself lies from DE431 there:
// - Meeus, Astronomical Algorithms (2nd ed., 1998), example 47.a: 1992
//   April 12, 0 h TD (JDE 2448724.5), lambda 133.162655 deg, beta
//   -3.229126 deg, distance 368409.7 km. Its truncated ELP-2000/82 lies
//   1.2" in longitude, 0.3" in latitude and 4.2 km from DE431 there.
//   Measured: 2.3", 0.8", 14.6 km from Meeus.
// - The Swiss Ephemeris (DE431 files, SEFLG_TRUEPOS | SEFLG_NONUT) at
//   J2000.0 TT: 223.318927 deg, 5.170869 deg, 402451 km (63.0981 radii of
//   6378.137 km). Measured: 0.07", 0.19", 10 km.
TEST(MoonEcliptic, PublishedPlaces) {
  struct Case {
    const char* Source;
    Real t;  // Julian centuries from J2000.0, TT
    double lambda, beta, km;
    double tolArcsec[2], tolKm;
  };
  const Case cases[] = {
      {"Meeus 47.a", (2448724.5L - 2451545.0L) / 36525, 133.162655, -3.229126, 368409.7, {4.4, 1.5}, 19.5},
      {"Swiss Ephemeris J2000", 0, 223.318927, 5.170869, 402451, {3.2, 1.3}, 15.5},
  };
  for (const auto& c : cases) {
    Real l, b, r;
    MoonEcliptic(c.t, l, b, r);
    EXPECT_NEAR(static_cast<double>(l), c.lambda, c.tolArcsec[0] / 3600) << c.Source;
    EXPECT_NEAR(static_cast<double>(b), c.beta, c.tolArcsec[1] / 3600) << c.Source;
    // Earth radii of the series' parallax constant (6378.14 km in Meeus).
    EXPECT_NEAR(static_cast<double>(r) * 6378.14, c.km, c.tolKm) << c.Source;
  }
}

TEST(MoonEcliptic, LongitudeStaysInRangeBeforeAndAfter2000) {
  // Negative t matters here: a remainder that keeps the sign of its operand would leave longitudes
  // below zero.
  for (Real t = -2.5L; t <= 2.5L; t += 0.0123L) {
    Real l, b, r;
    MoonEcliptic(t, l, b, r);
    ASSERT_GE(l, 0);
    ASSERT_LT(l, 360);
    ASSERT_LT(b < 0 ? -b : b, 5.35L);
    ASSERT_GT(r, 55);
    ASSERT_LT(r, 64.5L);
  }
}

}  // namespace
