#include "astro/transforms.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// The angle between two rotations near each other: the size of the small
// rotation that takes one to the other, arc seconds.
double ArcsecBetween(const TMatrix33& ours, const double erfa[3][3]) {
  double sum = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sum += std::pow(D(ours[3 * i + j]) - erfa[i][j], 2);
  return std::sqrt(sum / 2) * ERFA_DR2AS;
}

// The rotation NutationCorrect applies at T, as a matrix (its columns the
// turned axes).
TMatrix33 NutationMatrix(Real T) {
  TMatrix33 m;
  for (int j = 0; j < 3; ++j) {
    Real v[3] = {0, 0, 0};
    v[j] = 1;
    NutationCorrect(T, v[0], v[1], v[2]);
    m[j] = v[0], m[3 + j] = v[1], m[6 + j] = v[2];
  }
  return m;
}

// Julian centuries from J2000.0 over 1800 to 2200, as ERFA's two-part date.
constexpr double kJ2000 = 2451545.0;
double Days(Real T) { return D(T) * 36525; }

// The IAU 1976 precession against ERFA's: from J2000 by eraPmat76, and
// between any two epochs by the angles of eraPrec76. The same expressions
// (Lieske et al. 1977), but the T t^2 coefficient of zeta is 0.000345"
// here where Lieske gives 0.000344": 3E-5" at most over these four
// centuries. An identity for equal epochs.
TEST(Precession, IsTheIau1976OneOfErfa) {
  TMatrix33 m;
  PrecessionMatrix(0.3L, 0.3L, m);
  const TMatrix33 unit = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(D(m[i]), D(unit[i]), 1e-18);
  double worstFromJ2000 = 0, worst = 0;
  for (Real T = -2; T <= 2.0001L; T += 0.0125L) {
    double r[3][3];
    eraPmat76(kJ2000, Days(T), r);
    PrecessionMatrix(0, T, m);
    worstFromJ2000 = std::max(worstFromJ2000, ArcsecBetween(m, r));
  }
  for (Real T1 = -2; T1 <= 2.0001L; T1 += 0.25L) {
    for (Real T2 = -2; T2 <= 2.0001L; T2 += 0.2L) {
      double zeta, z, theta, r[3][3];
      eraPrec76(kJ2000, Days(T1), kJ2000, Days(T2), &zeta, &z, &theta);
      eraIr(r);
      eraRz(-zeta, r);
      eraRy(theta, r);
      eraRz(-z, r);
      PrecessionMatrix(T1, T2, m);
      worst = std::max(worst, ArcsecBetween(m, r));
    }
  }
  // Measured: 5E-11" and 2.7E-5".
  EXPECT_LT(worstFromJ2000, 1e-9);
  EXPECT_LT(worst, 5e-5);
}

// The header's word on the model's age: its rate parts from the IAU 2006
// precession (eraPmat06, whose frame bias adds 0.02") by some 0.3" a
// century. Measured: 0.15" at half a century, 0.30" at one, 0.59" and
// 0.62" at two before and after J2000.
TEST(Precession, PartsFromIau2006ByAThirdOfAnArcsecondACentury) {
  for (const Real T : {-2.0L, -1.0L, -0.5L, 0.5L, 1.0L, 2.0L}) {
    double r[3][3];
    eraPmat06(kJ2000, Days(T), r);
    TMatrix33 m;
    PrecessionMatrix(0, T, m);
    const double apart = ArcsecBetween(m, r), centuries = std::fabs(D(T));
    EXPECT_GT(apart, 0.27 * centuries) << D(T);
    EXPECT_LT(apart, 0.33 * centuries + 0.02) << D(T);
  }
}

// The five terms against the whole IAU 1980 series (eraNut80, on ERFA's
// eraObl80 mean obliquity, turned by eraNumat), 1800 to 2200: the
// nutation in longitude and in obliquity read back from the rotation, and
// the rotation itself; with precession, PrecNutMatrix against eraPnm80.
// The terms left out add up to 0.29" in longitude and 0.10" in obliquity
// (the largest of them alone is 0.07"); the first order of the rotation
// costs 0.002".
TEST(Nutation, FiveTermsOfTheIau1980Series) {
  double worstPsi = 0, worstEps = 0, worstRotation = 0, worstWithPrecession = 0;
  for (Real T = -2; T <= 2.0001L; T += 0.0007L) {
    double dpsi, deps, n[3][3], pn[3][3];
    eraNut80(kJ2000, Days(T), &dpsi, &deps);
    eraNumat(eraObl80(kJ2000, Days(T)), dpsi, deps, n);
    const TMatrix33 m = NutationMatrix(T);
    const double eps = 0.4090928 - 0.00022696 * D(T);
    worstPsi = std::max(worstPsi, std::fabs(-D(m[1]) / std::cos(eps) - dpsi) * ERFA_DR2AS);
    worstEps = std::max(worstEps, std::fabs(-D(m[5]) - deps) * ERFA_DR2AS);
    worstRotation = std::max(worstRotation, ArcsecBetween(m, n));
    eraPnm80(kJ2000, Days(T), pn);
    TMatrix33 ours;
    PrecNutMatrix(0, T, ours);
    worstWithPrecession = std::max(worstWithPrecession, ArcsecBetween(ours, pn));
  }
  std::printf(
      "five nutation terms against IAU 1980: dpsi %.4f\", deps %.4f\", rotation %.4f\", with precession %.4f\"\n",
      worstPsi, worstEps, worstRotation, worstWithPrecession);
  // Measured: 0.2890", 0.1017", 0.2891", 0.2891".
  EXPECT_LT(worstPsi, 0.30);
  EXPECT_LT(worstEps, 0.11);
  EXPECT_LT(worstRotation, 0.30);
  EXPECT_LT(worstWithPrecession, 0.30);
  // And not nothing: the rotation itself is of 10" to 19".
  const double unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_GT(ArcsecBetween(NutationMatrix(0.1L), unit), 5);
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
