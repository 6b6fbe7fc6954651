/*
 * Checks angle notations, rotations, site and star places and three-point interpolation against
 * values that can mostly be worked out by hand. Results come back through reference arguments, and
 * MatrixApply, NutationCorrect and ApparentStarPlace overwrite the coordinates they are given, so
 * inputs are set anew before such a call.
 */
#include "astro/transforms.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace astro;

namespace {

double D(Real x) { return static_cast<double>(x); }

TEST(Trigonometry, ArcTan2DegQuadrants) {
  struct Case {
    Real y, x;
    double expected;
  };
  const Case cases[] = {
      {0, 0, 0}, {0, -1, 180}, {-1, -1, -135}, {1, 1, 45}, {1, 0, 90}, {-1, 0, -90}, {0.5L, 1, 26.565051177077990}};
  for (const auto& c : cases) EXPECT_NEAR(D(ArcTan2Deg(c.y, c.x)), c.expected, 1e-12) << D(c.y) << "," << D(c.x);
}

TEST(Trigonometry, ArcSin) {
  // These comparisons are exact: the ends must give this very constant, and 5E-8 must come back
  // unchanged, without the x³/6 term of the series, about 2E-23 here.
  EXPECT_EQ(ArcSinRad(1), 1.5707963267948966L);
  EXPECT_EQ(ArcSinRad(-1), -1.5707963267948966L);
  EXPECT_EQ(ArcSinRad(5E-8L), 5E-8L);
  EXPECT_NEAR(D(ArcSinDeg(0.5L)), 30.0, 1e-12);
}

TEST(Notations, DegreesMinutesSeconds) {
  struct Case {
    std::int16_t d, m;
    Real s;
    double expected;
  };
  // An integer 0 cannot carry a sign, so the minus stands on the first part that is not zero: 0,
  // -30 is -0.5, while -10, 30 is -10.5 and not -9.5.
  const Case cases[] = {{0, -30, 0, -0.5}, {-10, 30, 0, -10.5}, {10, 30, 36, 10.51}, {0, 0, -36, -0.01}};
  for (const auto& c : cases) {
    Real r;
    DmsToDeg(c.d, c.m, c.s, r);
    EXPECT_NEAR(D(r), c.expected, 1e-12);
  }
  // In this notation the two decimals are minutes: 55.45 is 55 degrees 45 minutes, and 45 / 60
  // gives 55.75.
  EXPECT_NEAR(D(DegMinToDeg(55.45L)), 55.75, 1e-12);
  EXPECT_NEAR(D(DegToDegMin(55.75L)), 55.45, 1e-12);
  EXPECT_NEAR(D(DegMinToDeg(-37.30L)), -37.5, 1e-12);
}

TEST(Coordinates, SphericalRoundTrip) {
  Real r, theta, phi;
  // The longitude phi counts from 0 up to 360, so the negative y axis is 270 and not -90.
  CartesianToSpherical(0, -1, 0, r, theta, phi);
  EXPECT_NEAR(D(phi), 270, 1e-12);
  EXPECT_NEAR(D(theta), 0, 1e-12);
  CartesianToSpherical(0, 0, 1, r, theta, phi);
  EXPECT_NEAR(D(theta), 90, 1e-12);
  EXPECT_NEAR(D(phi), 0, 1e-12);
  Real x, y, z;
  SphericalToCartesian(2.5L, -33.3L, 301.7L, x, y, z);
  CartesianToSpherical(x, y, z, r, theta, phi);
  EXPECT_NEAR(D(r), 2.5, 1e-15);
  EXPECT_NEAR(D(theta), -33.3, 1e-12);
  EXPECT_NEAR(D(phi), 301.7, 1e-12);
}

TEST(Precession, IdentityAndKnownShift) {
  TMatrix33 m;
  PrecessionMatrix(0.3L, 0.3L, m);
  const TMatrix33 unit = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Near 1 doubles lie about 1e-16 apart, so this tolerance demands a diagonal of exactly 1 after
  // narrowing.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(D(m[i]), D(unit[i]), 1e-18);
  // A star at RA 0, Dec 0 of J2000 moves by about m = 3.075 s/yr in RA and
  // n = 20.04"/yr in Dec: over one century 0.6406 degrees in RA and 0.5567 in Dec.
  PrecessionMatrix(0, 1, m);
  Real x = 1, y = 0, z = 0, r, dec, ra;
  MatrixApply(m, x, y, z);
  CartesianToSpherical(x, y, z, r, dec, ra);
  EXPECT_NEAR(D(ra), 1.2812, 0.001);
  EXPECT_NEAR(D(dec), 0.5567, 0.001);
  EXPECT_NEAR(D(r), 1, 1e-15);
}

TEST(Nutation, SmallRotation) {
  // The five terms move a vector by at most about 20 arcseconds.
  Real x = 0.6L, y = 0.8L, z = 0;
  NutationCorrect(0.1L, x, y, z);
  // The vector has unit length (0.36 + 0.64), so a small shift is also the angle in radians;
  // 206264.8 arcseconds make one radian.
  const Real shift = std::sqrt((x - 0.6L) * (x - 0.6L) + (y - 0.8L) * (y - 0.8L) + z * z);
  EXPECT_GT(shift, 1e-6L);
  EXPECT_LT(shift, 20.0L / 206264.8L);
  TMatrix33 pn, p;
  PrecNutMatrix(0, 0.1L, pn);
  PrecessionMatrix(0, 0.1L, p);
  for (int j = 0; j < 3; ++j) {
    // Column j of the row-by-row matrix. Nutating each column of the precession matrix forms the
    // product that precesses first and nutates second.
    Real a = p[j], b = p[3 + j], c = p[6 + j];
    NutationCorrect(0.1L, a, b, c);
    EXPECT_EQ(pn[j], a);
    EXPECT_EQ(pn[3 + j], b);
    EXPECT_EQ(pn[6 + j], c);
  }
}

TEST(Site, Poles) {
  Real c, s;
  GeocentricSite(0, c, s);
  EXPECT_NEAR(D(c), 1, 1e-15);
  EXPECT_NEAR(D(s), 0, 1e-15);
  GeocentricSite(90, c, s);
  EXPECT_NEAR(D(c), 0, 1e-15);
  EXPECT_NEAR(D(s), 0.996647, 1e-6);
}

TEST(ApparentPlace, AberrationOnly) {
  const TMatrix33 unit = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Real ra = 90, dec = 0;
  // The star lies along +y and the velocity, in units of the speed of light, along +x, so the star
  // shifts towards +x by 0.0001 radian and its RA falls.
  ApparentStarPlace(unit, 0.0001L, 0, 0, ra, dec);  // velocity across the line of sight
  EXPECT_NEAR(D(ra), 90 - 0.0001 * 180 / M_PI, 1e-9);
  EXPECT_NEAR(D(dec), 0, 1e-12);
  ra = 0;
  ApparentStarPlace(unit, 0, -0.0001L, 0, ra, dec);  // RA comes back in [0, 360)
  EXPECT_NEAR(D(ra), 360 - 0.0001 * 180 / M_PI, 1e-9);
}

struct QuadCase {
  Real ym, y0, yp;
  std::int16_t roots;
  double root1, root2;  // checked only where roots say so
  double xe, ye;
};

TEST(QuadInterpolate, Table) {
  // The three values belong to x = -1, 0 and 1, and only roots within that span count. The first
  // row is 2x² - 1, the second 0.05x² - 0.75x + 0.2.
  const QuadCase cases[] = {
      {1, -1, 1, 2, -0.70710678118654752, 0.70710678118654752, 0, -1},
      {1, 0.2L, -0.5L, 1, 0.27158385259951956, 0, 0, 0},  // second root 14.7 is outside
  };
  for (const auto& c : cases) {
    Real xe = 7, ye = 7, r1 = 7, r2 = 7;
    std::int16_t n = 9;
    QuadInterpolate(c.ym, c.y0, c.yp, xe, ye, r1, r2, n);
    EXPECT_EQ(n, c.roots);
    EXPECT_NEAR(D(r1), c.root1, 1e-12);
    if (c.roots == 2) {
      EXPECT_NEAR(D(r2), c.root2, 1e-12);
      EXPECT_NEAR(D(xe), c.xe, 1e-15);
      EXPECT_NEAR(D(ye), c.ye, 1e-15);
    }
  }
}

TEST(QuadInterpolate, NoRealRootLeavesRootsUntouched) {
  // Different starting values for r1 and r2 show that neither root is written or swapped when
  // 0.5x² + 0.5 never reaches zero.
  Real xe = 7, ye = 7, r1 = 7, r2 = 8;
  std::int16_t n = 9;
  QuadInterpolate(1, 0.5L, 1, xe, ye, r1, r2, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r1, 7);
  EXPECT_EQ(r2, 8);
  EXPECT_NEAR(D(xe), 0, 1e-15);
  EXPECT_NEAR(D(ye), 0.5, 1e-15);
}

TEST(QuadInterpolate, StraightLineGivesItsRootOrNone) {
  Real xe, ye, r1 = 7, r2 = 7;
  std::int16_t n = 9;
  QuadInterpolate(-1, 0.5L, 2, xe, ye, r1, r2, n);  // y = 0.5 + 1.5 x, root -1/3
  EXPECT_EQ(n, 1);
  EXPECT_NEAR(D(r1), -1.0 / 3, 1e-15);
  // The quadratic term is zero here, so the extremum -b / (2a) does not exist; xe and ye need only
  // be finite.
  EXPECT_TRUE(std::isfinite(xe) && std::isfinite(ye));
  QuadInterpolate(1, 2, 3, xe, ye, r1, r2, n);  // root at -1 - 1 = -2: outside
  EXPECT_EQ(n, 0);
  QuadInterpolate(0, 0, 0, xe, ye, r1, r2, n);  // flat zero: no single crossing
  EXPECT_EQ(n, 0);
}

}  // namespace
