// The constants of astro/constants.h against their sources: ERFA's values
// where it has the same constant, and the roundings the classic methods
// take of the published ones.
#include "astro/constants.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

namespace {

using namespace astro;

TEST(Constants, AgreeWithTheirSources) {
  double a = 0, f = 0;
  ASSERT_EQ(eraEform(ERFA_WGS84, &a, &f), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(kEarthEquatorialRadiusKm) * 1000, a);
  EXPECT_DOUBLE_EQ(static_cast<double>(kWgs84Flattening), f);
  EXPECT_DOUBLE_EQ(static_cast<double>(kAstronomicalUnitKm) * 1000, ERFA_DAU);

  // The classic ellipsoid: the IAU 1976 e^2 to six decimals, 1 - e^2 with it.
  const Real f1976 = 1 / 298.257L;
  EXPECT_NEAR(static_cast<double>(kClassicEllipsoidE2), static_cast<double>(2 * f1976 - f1976 * f1976), 5E-7);
  EXPECT_NEAR(static_cast<double>(kClassicEllipsoidE2 + kClassicEllipsoidOneMinusE2), 1, 1E-18);

  // The sidereal rate of ERFA's IAU 1982 GMST over an hour of UT at J2000
  // (its T term adds 5E-11 there), and the classic one to seven decimals.
  const double turned = eraAnpm(eraGmst82(2451545.0, 1.0 / 24) - eraGmst82(2451545.0, 0));
  EXPECT_NEAR(turned / (2 * ERFA_DPI / 24), static_cast<double>(kSiderealPerSolar), 1E-10);
  EXPECT_NEAR(static_cast<double>(kSiderealPerSolarClassic), static_cast<double>(kSiderealPerSolar), 5E-8);

  // The classic Moon's k: the IAU value to four decimals, and its square.
  EXPECT_NEAR(static_cast<double>(kMoonRadiusKClassic), static_cast<double>(kMoonRadiusK), 5E-5);
  EXPECT_NEAR(static_cast<double>(kMoonRadiusKClassic * kMoonRadiusKClassic),
              static_cast<double>(kMoonRadiusKClassicSquared), 1E-18);
}

}  // namespace
