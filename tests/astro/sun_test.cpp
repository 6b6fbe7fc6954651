/*
 * Compares SunPosition, with time passed through MjdToT, with known right ascensions in hours and
 * declinations in degrees, then closes in on RA 12 h from both sides, where the result must stay
 * finite and continuous.
 */
#include "astro/sun.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace astro;

namespace {

TEST(Sun, FourDates) {
  struct Case {
    Real mjd;
    double ra, dec;
  };
  const Case cases[] = {{51623, 23.98, -0.12}, {51716, 6.00, 23.44}, {51899, 17.96, -23.44}, {51544, 18.72, -23.07}};
  for (const auto& c : cases) {
    Real ra, dec;
    SunPosition(MjdToT(c.mjd), ra, dec);
    EXPECT_NEAR(static_cast<double>(ra), c.ra, 0.01) << static_cast<double>(c.mjd);
    EXPECT_NEAR(static_cast<double>(dec), c.dec, 0.01) << static_cast<double>(c.mjd);
  }
}

TEST(Sun, AroundLongitude180IsTwelveHours) {
  // Find the instant of longitude 180 in September 2000 by bisection on RA.
  Real lo = MjdToT(51800), hi = MjdToT(51815);
  // 200 halvings are far more than the mantissa of Real can resolve, so lo and hi end up next to
  // each other around 12 h.
  for (int i = 0; i < 200; ++i) {
    const Real mid = (lo + hi) / 2;
    Real ra, dec;
    SunPosition(mid, ra, dec);
    (ra < 12 ? lo : hi) = mid;
  }
  Real ra, dec;
  SunPosition(lo, ra, dec);
  EXPECT_TRUE(std::isfinite(ra));
  EXPECT_NEAR(static_cast<double>(ra), 12.0, 1e-6);
  SunPosition(hi, ra, dec);
  EXPECT_NEAR(static_cast<double>(ra), 12.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(dec), 0.0, 1e-5);
}

}  // namespace
