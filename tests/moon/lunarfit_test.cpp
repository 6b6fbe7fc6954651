/*
 * Fits Chebyshev polynomials to functions that give three values at a time t, then checks
 * coefficients, evaluated values and diagnostic lines. The fixture gathers the diagnostics of each
 * test in a vector, so a test can demand silence or one exact message. A constant and a linear
 * function give results that can be worked out by hand, while the Moon's equatorial position tests
 * a real curve with a wrap at 360 degrees.
 */
#include "moon/lunarfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/transforms.h"
#include "moon/lunarseries.h"

using namespace moon;

namespace {

double D(Real x) { return static_cast<double>(x); }

// Collects the diagnostic lines while a test runs.
class Diagnostics : public testing::Test {
 protected:
  void SetUp() override {
    SetDiagnosticSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // The sink's lambda captures this fixture, so it must be gone before the fixture and its vector
  // are destroyed.
  void TearDown() override { SetDiagnosticSink(nullptr); }
  std::vector<std::string> lines;
};

void Constant(Real, Real& l, Real& b, Real& r) {
  l = 12.5L;
  b = -3;
  r = 60;
}
void Linear(Real t, Real& l, Real& b, Real& r) {
  l = 10 + t;
  b = 2 * t;
  r = 1;
}

TEST_F(Diagnostics, DegreeZeroIsTheCentreValue) {
  TChebPoly l, b, r;
  T_FIT_LBR(Linear, 0, 4, 0, l, b, r);
  // C[0] holds twice the constant term: at the centre t = 2 the function gives 10 + 2 = 12, so 24
  // is stored and evaluation halves it.
  EXPECT_NEAR(D(l.C[0]), 2 * 12.0, 1e-15);
  for (Real t : {0.0L, 1.0L, 3.9L}) EXPECT_NEAR(D(T_EVAL(l, t)), 12.0, 1e-15);
  EXPECT_TRUE(lines.empty());
}

TEST_F(Diagnostics, ConstantFunction) {
  TChebPoly l, b, r;
  T_FIT_LBR(Constant, -1, 1, 8, l, b, r);
  EXPECT_NEAR(D(l.C[0]), 25.0, 1e-15);
  EXPECT_NEAR(D(b.C[0]), -6.0, 1e-15);
  for (int j = 1; j <= 8; ++j) {
    EXPECT_NEAR(D(l.C[j]), 0, 1e-15);
    EXPECT_NEAR(D(r.C[j]), 0, 1e-14);
  }
}

TEST_F(Diagnostics, PassesThroughTheNodesAndUnwrapsRightAscension) {
  // Search a 10-day interval of 2000 in which the Moon's RA passes 360 -> 0.
  for (Real ta = 0; ta < 0.003L; ta += 0.0001L) {
    // Times are in Julian centuries: 10 / 36525 = 0.000273785. The starts advance by only 0.0001,
    // so neighbouring intervals overlap and no passage can slip between them.
    const Real tb = ta + 0.000273785L;
    Real ra0, ra1, d, r;
    MoonEquatorial(ta, ra0, d, r);
    MoonEquatorial(tb, ra1, d, r);
    // The Moon's right ascension grows by far less than a full circle in 10 days, so a lower value
    // at the end means a passage.
    if (ra1 > ra0) continue;  // no passage in this interval
    TChebPoly rp, dp, distp;
    FitMoonPolys(ta, tb, 12, rp, dp, distp);
    // Nodes: t_k = cos((2k-1) pi / (2N+2)) * half + centre.
    for (int k = 1; k <= 13; ++k) {
      const Real tk = std::cos((2 * k - 1) * astro::kPi / 26) * (tb - ta) / 2 + (tb + ta) / 2;
      Real ra, dec, dist;
      MoonEquatorial(tk, ra, dec, dist);
      const Real fitted = T_EVAL(rp, tk);
      EXPECT_NEAR(D(fitted < 0 ? fitted + 360 : fitted), D(ra), 1e-9);
      EXPECT_NEAR(D(T_EVAL(dp, tk)), D(dec), 1e-10);
      EXPECT_NEAR(D(T_EVAL(distp, tk)), D(dist), 1e-10);
    }
    EXPECT_LT(T_EVAL(rp, ta), 0);  // before the passage: 360 lower
    EXPECT_GE(T_EVAL(rp, tb), 0);  // after it: in [0, 360)
    EXPECT_LT(T_EVAL(rp, tb), 360);
    // Continuity over the interval.
    Real previous = T_EVAL(rp, ta);
    for (int i = 1; i <= 200; ++i) {
      const Real v = T_EVAL(rp, ta + (tb - ta) * i / 200);
      // About 130 degrees in 200 steps is some 0.65 a step; a leftover jump of 360 would break one
      // of these two bounds.
      EXPECT_GT(v, previous);
      EXPECT_LT(v - previous, 1.0L);
      previous = v;
    }
    EXPECT_TRUE(lines.empty());  // the ends themselves are inside
    return;
  }
  FAIL() << "no passage of 0/360 found";
}

TEST_F(Diagnostics, EvaluationOutsideTheIntervalIsReported) {
  TChebPoly l, b, r;
  T_FIT_LBR(Linear, 1, 2, 3, l, b, r);
  EXPECT_NEAR(D(T_EVAL(l, 3)), 13.0, 1e-12);  // extrapolated all the same
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  T_EVAL :       3.00 IS NOT IN       1.00..      2.00");
}

TEST_F(Diagnostics, DegreeAboveThirteenIsReportedAndKeptInTheRecord) {
  TChebPoly l, b, r;
  T_FIT_LBR(Linear, 0, 1, 20, l, b, r);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "N is not in T_FIT_LBR");
  // The requested degree 20 is cut to 13, and the fit still goes ahead with it.
  EXPECT_EQ(l.Degree, 13);
  EXPECT_NEAR(D(T_EVAL(l, 0.3L)), 10.3, 1e-12);
}

}  // namespace
