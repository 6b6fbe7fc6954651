/*
 * Checks the Moon's ecliptic longitude, latitude and distance against two reference instants, then
 * scans 250 years either side of 2000 for values out of range.
 */
#include "moon/lunarseries.h"

#include <gtest/gtest.h>

using namespace moon;

namespace {

TEST(MoonEcliptic, ReferenceInstants) {
  struct Case {
    Real t;
    double lambda, beta, dist, tolAngle, tolDist;
  };
  const Case cases[] = {
      {0, 223.319, 5.171, 63.096, 0.0005, 0.0005},
      {-0.0772210815L, 133.1620, -3.2294, 57.759, 0.00005, 0.0005},
  };
  for (const auto& c : cases) {
    Real l, b, r;
    MoonEcliptic(c.t, l, b, r);
    EXPECT_NEAR(static_cast<double>(l), c.lambda, c.tolAngle);
    EXPECT_NEAR(static_cast<double>(b), c.beta, c.tolAngle);
    EXPECT_NEAR(static_cast<double>(r), c.dist, c.tolDist);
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
