#include "predict/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "astro/transforms.h"
#include "support/star_occultation.h"

using namespace predict;

namespace {

double D(Real x) { return static_cast<double>(x); }

// A straight-line expansion over [ta, tb] from value a at ta to b at tb.
TChebPoly Line(Real ta, Real tb, Real a, Real b) {
  TChebPoly p;
  p.Degree = 1;
  p.TA = ta;
  p.TB = tb;
  p.C[0] = a + b;  // C0/2 is the mean
  p.C[1] = (b - a) / 2;
  return p;
}

constexpr Real kTa = 0.25L, kTb = 0.25L + moon::kChunkLength;  // a 10-day chunk
constexpr Real kHour = 1.0L / astro::kHoursPerCentury;

struct MoonLines {
  TChebPoly ra, dec, dist;
  ChunkMoon Moon() const { return {ra, dec, dist}; }
};

// RA from ra0 to ra1 over the chunk, declination and distance constant.
MoonLines Moon(Real ra0, Real ra1, Real dec = 10, Real dist = 60) {
  return {Line(kTa, kTb, ra0, ra1), Line(kTa, kTb, dec, dec), Line(kTa, kTb, dist, dist)};
}

TEST(Conjunction, Brackets) {
  struct Case {
    Real ra0, ra1, star;
    bool found;
  };
  const Case cases[] = {
      {100, 230, 150, true}, {100, 230, 99.9L, false}, {100, 230, 230.1L, false},
      {100, 230, 100, true}, {100, 230, 230, true},  // equal at an end: bracketed
      {-10, 120, 355, true}, {-10, 120, 5, true},      {-10, 120, 349, false},
  };
  for (const auto& c : cases) {
    const MoonLines m = Moon(c.ra0, c.ra1);
    bool found;
    Real tc;
    FindConjunction(kTa, kTb, m.Moon(), c.star, 10, found, tc);
    EXPECT_EQ(found, c.found) << D(c.ra0) << ".." << D(c.ra1) << " star " << D(c.star);
    if (found) {
      const Real target = c.star > c.ra1 ? c.star - 360 : c.star;
      EXPECT_NEAR(D(moon::T_EVAL(m.ra, tc)), D(target), 1e-6);
      EXPECT_GE(tc, kTa);
      EXPECT_LE(tc, kTb);
    }
  }
}

TEST(Conjunction, ClosenessLimit) {
  const MoonLines m = Moon(100, 230, 10, 60);
  // |sin(dMoon - dStar)| * 60 < 1.5 needs |dMoon - dStar| < 1.4325 degrees.
  const Real limit = astro::RadToDeg(std::asin(1.5L / 60));
  for (const auto& [offset, found] : {std::pair{limit - 1e-6L, true}, {limit + 1e-6L, false}, {-limit + 1e-6L, true}}) {
    bool f;
    Real tc;
    FindConjunction(kTa, kTb, m.Moon(), 150, 10 - offset, f, tc);
    EXPECT_EQ(f, found) << D(offset);
  }
}

// Shadow function at the geocentre for the lines above, x hours from tc.
Real GeocentricShadow(const MoonLines& m, Real tc, Real starRa, Real starDec, Real x) {
  const Real t = tc + x * kHour;
  const Real dec = moon::T_EVAL(m.dec, t), r = moon::T_EVAL(m.dist, t), dra = moon::T_EVAL(m.ra, t) - starRa;
  const Real X = r * astro::CosDeg(dec) * astro::SinDeg(dra);
  const Real Y = r * astro::SinDeg(dec) * astro::CosDeg(starDec) -
                 r * astro::CosDeg(dec) * astro::SinDeg(starDec) * astro::CosDeg(dra);
  return X * X + Y * Y - kMoonRadiusK2;
}

Real Crossing(const MoonLines& m, Real tc, Real star, Real starDec, Real lo, Real hi) {
  const bool rising = GeocentricShadow(m, tc, star, starDec, hi) > 0;
  for (int i = 0; i < 200; ++i) {
    const Real mid = (lo + hi) / 2;
    ((GeocentricShadow(m, tc, star, starDec, mid) > 0) == rising ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

const Site kGeocentre{0, 0, 0, 0};

// The contact search takes the sine and cosine of an angle from one sincosl
// where the circumstances once took sinl and cosl: the library must give
// the same bits both ways, over the hour angles and declinations it sees.
TEST(Contacts, SinCosGivesTheValuesOfSinAndCos) {
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> degrees(-450, 900);
  int differing = 0;
  for (int k = 0; k < 100000; ++k) {
    const Real x = static_cast<Real>(degrees(random)) * astro::kDegree;
    Real s, c;
    ::sincosl(x, &s, &c);
    if ((s != std::sin(x) || c != std::cos(x)) && ++differing <= 5)
      ADD_FAILURE() << std::hexfloat << static_cast<long double>(x);
  }
  EXPECT_EQ(differing, 0);
}

TEST(Contacts, CentralPassFromTheGeocentre) {
  const MoonLines m = Moon(100, 230);  // 0.55 degrees an hour
  bool found, ok;
  Real tc;
  FindConjunction(kTa, kTb, m.Moon(), 150, 10.1L, found, tc);
  ASSERT_TRUE(found);
  Contacts c;
  FindContacts(m.Moon(), tc, kGeocentre, 150, 10.1L, ok, c);
  ASSERT_TRUE(ok);
  const Real mjd0 = astro::TToMjd(tc);
  const Real x1 = Crossing(m, tc, 150, 10.1L, -2, 0), x2 = Crossing(m, tc, 150, 10.1L, 0, 2);
  EXPECT_NEAR(D((c.T1 - mjd0) * 24), D(x1), 2e-4);  // hours; the parabola is good to about a second
  EXPECT_NEAR(D((c.T2 - mjd0) * 24), D(x2), 2e-4);
  EXPECT_LT(c.T1, c.T2);
  // The star is north of the Moon's centre: it disappears on the east limb
  // (position angle between 0 and 90) and reappears on the west (270 to 360).
  EXPECT_GT(c.Pos1, 0);
  EXPECT_LT(c.Pos1, 90);
  EXPECT_GT(c.Pos2, 270);
  EXPECT_LT(c.Pos2, 360);
}

TEST(Contacts, ShortChordInOneWindowAndOutsideThePath) {
  const MoonLines m = Moon(100, 230);
  bool found, ok;
  Real tc;
  // Impact 0.266 Earth radii: a chord of about 0.2 hours.
  const Real dStar = 10 - astro::RadToDeg(std::asin(0.266L / 60));
  FindConjunction(kTa, kTb, m.Moon(), 150, dStar, found, tc);
  ASSERT_TRUE(found);
  Contacts c;
  // Centred a quarter hour after the start of the search: inside the window 0..0.5 h.
  FindContacts(m.Moon(), tc - 0.25L * kHour, kGeocentre, 150, dStar, ok, c);
  ASSERT_TRUE(ok);
  const Real mjd0 = astro::TToMjd(tc - 0.25L * kHour);
  EXPECT_GT((c.T1 - mjd0) * 24, 0.0L);
  EXPECT_LT((c.T2 - mjd0) * 24, 0.5L);
  EXPECT_LT(c.T1, c.T2);
  // Impact 0.30 > k: the observer is outside the path.
  const Real dFar = 10 - astro::RadToDeg(std::asin(0.30L / 60));
  FindConjunction(kTa, kTb, m.Moon(), 150, dFar, found, tc);
  FindContacts(m.Moon(), tc, kGeocentre, 150, dFar, ok, c);
  EXPECT_FALSE(ok);
  // A chord longer than the scan: the second contact after 2.5 hours.
  const MoonLines slow = Moon(100, 100 + 0.05L * 240);
  FindConjunction(kTa, kTb, slow.Moon(), 105, 10, found, tc);
  ASSERT_TRUE(found);
  FindContacts(slow.Moon(), tc, kGeocentre, 105, 10, ok, c);
  EXPECT_FALSE(ok);
}

TEST(Contacts, CrossingOnTheSharedEdgeOfTwoWindowsCountsOnce) {
  const MoonLines m = Moon(100, 230);
  bool found, ok;
  Real tc;
  FindConjunction(kTa, kTb, m.Moon(), 150, 10.1L, found, tc);
  ASSERT_TRUE(found);
  // Shift the search so that the first contact falls on x = -0.5 h, the edge
  // between the windows centred at -0.75 and -0.25.
  const Real x1 = Crossing(m, tc, 150, 10.1L, -2, 0);
  const Real shifted = tc + (x1 + 0.5L) * kHour;
  Contacts c;
  FindContacts(m.Moon(), shifted, kGeocentre, 150, 10.1L, ok, c);
  ASSERT_TRUE(ok);
  const Real mjd0 = astro::TToMjd(shifted);
  EXPECT_NEAR(D((c.T1 - mjd0) * 24), -0.5, 1e-6);
  EXPECT_NEAR(D((c.T2 - c.T1) * 24), D(Crossing(m, tc, 150, 10.1L, 0, 2) - x1), 2e-4);
}

TEST(Sun, DarknessAtTheMiddleOfTheEvent) {
  Real rc, rs;
  astro::GeocentricSite(55.75L, rc, rs);
  // Moscow, 15 December 2026: dark at 21 h UT, daylight at 9 h UT.
  EXPECT_TRUE(IsSunDown(61389.875L, -37.5667L, rc, rs));
  EXPECT_FALSE(IsSunDown(61389.375L, -37.5667L, rc, rs));
  // Midsummer midnight: the Sun is only about 11 degrees down, civil twilight is past.
  EXPECT_TRUE(IsSunDown(61211.875L, -37.5667L, rc, rs));
  // Archangelsk at midsummer midnight: white night, the Sun higher than -5.7.
  astro::GeocentricSite(64.55L, rc, rs);
  EXPECT_FALSE(IsSunDown(61211.875L, -40.5167L, rc, rs));
}

}  // namespace

namespace {

// The deepest point of the track and the near-graze mark, from the
// geocentre, against the least distance found by a fine scan.
TEST(Contacts, DepthOfTheTrackAndTheNearGrazeMark) {
  const MoonLines m = Moon(100, 230);
  const Real k = std::sqrt(kMoonRadiusK2);
  for (const Real share : {0.98L, 0.95L, 0.5L}) {  // least distance as a share of the radius
    const Real dStar = 10 - astro::RadToDeg(std::asin(share * k / 60));
    bool found, ok;
    Real tc;
    FindConjunction(kTa, kTb, m.Moon(), 150, dStar, found, tc);
    ASSERT_TRUE(found);
    Contacts c;
    FindContacts(m.Moon(), tc, kGeocentre, 150, dStar, ok, c);
    ASSERT_TRUE(ok) << D(share);
    TEventCircumstances first, second;
    ContactDetails(m.Moon(), tc, kGeocentre, 150, dStar, c, first, second);
    Real least = 1e9L;
    for (Real x = -2.5L; x <= 2.5L; x += 1e-4L)
      least = std::min(least, std::sqrt(GeocentricShadow(m, tc, 150, dStar, x) + kMoonRadiusK2));
    const Real depth = (k - least) / k;
    EXPECT_NEAR(D(first.Depth), D(depth), 1e-5) << D(share);
    EXPECT_EQ(first.Depth, second.Depth);
    EXPECT_EQ(first.NearGraze, depth < 0.03L) << D(share);
    EXPECT_EQ(first.PairTime, c.T2);
    EXPECT_EQ(second.PairTime, c.T1);
    EXPECT_EQ(second.PairPosAngle, c.Pos1);
  }
}

// An occultation by a rising star: the disappearance low, the reappearance
// above 5 degrees, the Sun down at both. The pair is listed by one contact;
// judged contact by contact only the reappearance is.
TEST(Filters, PerEventListsTheOneObservableContact) {
  const MoonLines m = Moon(100, 230);
  Real rc, rs;
  astro::GeocentricSite(56, rc, rs);
  bool found;
  Real tc;
  FindConjunction(kTa, kTb, m.Moon(), 150, 10, found, tc);
  ASSERT_TRUE(found);
  const Real mjd0 = astro::TToMjd(tc);
  // The place's longitude puts the star `target` degrees high, rising, at the
  // conjunction; the star's declination gives the longest chord for it. The
  // parallax moves the chord's middle away from the conjunction, so the
  // target is raised until the contacts straddle 5 degrees.
  Site site{0, 0, rc, rs, 56};
  Real bestDec = 10;
  Contacts c;
  bool straddles = false;
  for (Real target = 0; target < 20 && !straddles; target += 1) {
    const Real cosH =
        (astro::SinDeg(target) - astro::SinDeg(56) * astro::SinDeg(10)) / (astro::CosDeg(56) * astro::CosDeg(10));
    const Real h0 = -astro::RadToDeg(std::acos(cosH));
    site.LonWest = std::remainder(astro::LocalSiderealTime(mjd0, 0) * 15 - 150 - h0, 360.0L);
    Real best = 0;
    for (Real dec = 8.5L; dec <= 11.5L; dec += 0.01L) {
      bool f, ok;
      Real t;
      FindConjunction(kTa, kTb, m.Moon(), 150, dec, f, t);
      Contacts cc;
      if (f) FindContacts(m.Moon(), t, site, 150, dec, ok, cc);
      if (f && ok && cc.T2 - cc.T1 > best) {
        best = cc.T2 - cc.T1;
        bestDec = dec;
        c = cc;
      }
    }
    straddles = best * 24 > 0.8L && c.Alt1 < 5 && c.Alt2 > 5;
  }
  ASSERT_TRUE(straddles);
  const Real lonWest = site.LonWest;
  ASSERT_TRUE(IsSunDown(c.T1, lonWest, rc, rs) && IsSunDown(c.T2, lonWest, rc, rs));

  TEventCollection pair, perEvent, higher;
  std::int32_t n = 0;
  TestStarOccultation(kTa, kTb, m.Moon(), site, 150, bestDec, "S", 5, pair, n);
  ASSERT_EQ(pair.Count(), 2u);
  EXPECT_EQ(pair.Items()[0].Phenomenon, kDisappearance);
  EXPECT_TRUE(pair.Items()[0].Circ.PairListed);
  site.Filters.PerEvent = true;
  TestStarOccultation(kTa, kTb, m.Moon(), site, 150, bestDec, "S", 5, perEvent, n);
  ASSERT_EQ(perEvent.Count(), 1u);
  EXPECT_EQ(perEvent.Items()[0].Phenomenon, kReappearance);
  EXPECT_EQ(perEvent.Items()[0].Time, c.T2);
  EXPECT_FALSE(perEvent.Items()[0].Circ.PairListed);
  EXPECT_EQ(perEvent.Items()[0].Circ.PairTime, c.T1);
  // Above both contacts' altitudes nothing is listed, by the pair or by each.
  site.Filters.MinAltitude = c.Alt2 + 0.1L;
  TestStarOccultation(kTa, kTb, m.Moon(), site, 150, bestDec, "S", 5, higher, n);
  site.Filters.PerEvent = false;
  TestStarOccultation(kTa, kTb, m.Moon(), site, 150, bestDec, "S", 5, higher, n);
  EXPECT_EQ(higher.Count(), 0u);
  EXPECT_EQ(n, 2);
  // A Sun limit below the Sun's altitude at the middle drops the pair.
  site.Filters.MinAltitude = 5;
  site.Filters.SunSineLimit = SunAltitudeSine((c.T1 + c.T2) / 2, lonWest, rc, rs) - 1e-6L;
  TestStarOccultation(kTa, kTb, m.Moon(), site, 150, bestDec, "S", 5, higher, n);
  EXPECT_EQ(higher.Count(), 0u);
}

}  // namespace
