// The quick screen of the skip turns away only what the exact test would
// not list: stars set right at each of its bounds (the conjunction's
// closeness, the edge of the chunk, the lowest altitude of a contact, the
// darkness of the sky at the contacts or at their middle) in a chunk of the
// Moon's own fit, seen from places all over the Earth.
#include "predict/star_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/ephemeris.h"
#include "astro/sun.h"
#include "astro/timescale.h"
#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "support/mean_place.h"

using namespace predict;

namespace {

constexpr Real kDeltaT = 69;

// A chunk of March 2027 fitted as the normal method fits it, with the
// precession, nutation and aberration of J2000 positions to its middle.
struct Chunk {
  Real A = 0.2716L, B = 0.2716L + moon::kChunkLength;
  moon::TChebPoly ra, dec, dist;
  astro::TMatrix33 matrix{};
  Real vx = 0, vy = 0, vz = 0;
  ScreenChunk screen;
  Chunk() {
    moon::FitMoonPolys(A - moon::kFitMargin, B + moon::kFitMargin, 8, ra, dec, dist);
    astro::PrecNutMatrix(0, (A + B) / 2, matrix);
    astro::EarthVelocity((A + B) / 2, vx, vy, vz);
    PrepareScreen(Moon(), A, B, matrix, vx, vy, vz, kDeltaT, screen);
  }
  ChunkMoon Moon() const { return {ra, dec, dist}; }

  // The mean place whose apparent place is (ra, dec), to the last digits.
  void MeanPlaceOf(Real apparentRa, Real apparentDec, Real& meanRa, Real& meanDec) const {
    ::MeanPlaceOf(matrix, vx, vy, vz, apparentRa, apparentDec, meanRa, meanDec);
  }
};

Site SiteAt(Real lat, Real lonWest, EventFilters filters) {
  Real rc, rs;
  astro::GeocentricSite(lat, rc, rs);
  return Site{kDeltaT, lonWest, rc, rs, lat, filters, false};
}

// A star of the chunk given by its mean place.
struct Star {
  Real meanRa, meanDec;
  Real ra, dec;  // apparent
  bool conjunction = false;
  Real tc = 0;
};

Star StarAt(const Chunk& c, Real meanRa, Real meanDec) {
  Star s{meanRa, meanDec, meanRa, meanDec};
  astro::ApparentStarPlace(c.matrix, c.vx, c.vy, c.vz, s.ra, s.dec);
  FindConjunction(c.A, c.B, c.Moon(), s.ra, s.dec, s.conjunction, s.tc);
  return s;
}

// Whether the exact test lists an event of the star at the place, and
// whether the screen keeps it there.
bool ExactLists(const Chunk& c, const Star& s, const Site& site) {
  if (!s.conjunction) return false;
  std::vector<TEventRec> found;
  return TestStarAtPlace(c.Moon(), s.tc, site, s.ra, s.dec, "S", 5, found, nullptr, nullptr);
}

bool ScreenKeeps(const Chunk& c, const Star& s, const Site& site) {
  ScreenStar star;
  const ScreenVerdict v =
      ScreenConjunction(c.screen, static_cast<double>(s.meanRa), static_cast<double>(s.meanDec), star);
  if (v == ScreenVerdict::Rejected) return false;
  return v == ScreenVerdict::Unscreened || ScreenPlace(c.screen, star, site);
}

// The Moon's apparent right ascension at moment t, reduced to [0, 360).
Real MoonRaAt(const Chunk& c, Real t) {
  const Real ra = moon::T_EVAL(c.ra, t);
  return ra - 360 * std::floor(ra / 360);
}

// The star's declination that puts the conjunction at `closeness` Earth
// radii from the Moon's centre, north or south.
Real DecAtCloseness(const Chunk& c, Real tc, Real closeness, int side) {
  const Real dm = moon::T_EVAL(c.dec, tc), rm = moon::T_EVAL(c.dist, tc);
  return dm - side * astro::RadToDeg(std::asin(closeness / rm));
}

TEST(StarScreen, KeepsEveryConjunctionAtTheClosenessLimitAndTheChunksEdges) {
  const Chunk c;
  ASSERT_TRUE(c.screen.Ready);
  const EventFilters lenient{-90, 2, false};
  const Site anywhere = SiteAt(0, 0, lenient);
  int closeInside = 0, rejectedOutside = 0, outside = 0;
  for (int k = 0; k < 60; ++k) {
    const Real t = c.A + (c.B - c.A) * (k + 0.5L) / 60;
    const Real raMoon = MoonRaAt(c, t);
    // The conjunction's moment depends on the right ascension alone.
    Real meanRa, meanDec;
    c.MeanPlaceOf(raMoon, moon::T_EVAL(c.dec, t), meanRa, meanDec);
    const Star probe = StarAt(c, meanRa, meanDec);
    ASSERT_TRUE(probe.conjunction) << k;
    for (int side : {-1, 1}) {
      for (Real offset : {-1E-6L, -1E-9L, 1E-9L, 1E-6L, 0.01L}) {
        c.MeanPlaceOf(probe.ra, DecAtCloseness(c, probe.tc, kConjunctionCloseness + offset, side), meanRa, meanDec);
        const Star s = StarAt(c, meanRa, meanDec);
        ScreenStar star;
        const ScreenVerdict v =
            ScreenConjunction(c.screen, static_cast<double>(s.meanRa), static_cast<double>(s.meanDec), star);
        if (s.conjunction) {
          EXPECT_NE(v, ScreenVerdict::Rejected) << k << " " << side << " " << static_cast<double>(offset);
          if (offset < 0) ++closeInside;
        } else if (offset > 0.001L) {
          ++outside;
          if (v == ScreenVerdict::Rejected) ++rejectedOutside;
        }
      }
    }
  }
  EXPECT_EQ(closeInside, 240);  // the stars just inside the limit pass the exact test
  EXPECT_EQ(rejectedOutside, outside);
  EXPECT_EQ(outside, 120);

  // Right ascensions at the chunk's ends, just inside and outside.
  int atEdges = 0;
  for (Real t : {c.A, c.B}) {
    for (Real d : {-1E-7L, -1E-10L, 0.0L, 1E-10L, 1E-7L}) {
      const Real tt = t + d * (c.B - c.A);
      Real meanRa, meanDec;
      c.MeanPlaceOf(MoonRaAt(c, tt), moon::T_EVAL(c.dec, tt), meanRa, meanDec);
      const Star s = StarAt(c, meanRa, meanDec);
      if (!s.conjunction) continue;
      ++atEdges;
      ScreenStar star;
      EXPECT_NE(ScreenConjunction(c.screen, static_cast<double>(s.meanRa), static_cast<double>(s.meanDec), star),
                ScreenVerdict::Rejected)
          << static_cast<double>(t) << " " << static_cast<double>(d);
      if (ExactLists(c, s, anywhere)) {
        EXPECT_TRUE(ScreenKeeps(c, s, anywhere));
      }
    }
  }
  EXPECT_GE(atEdges, 4);
}

TEST(StarScreen, KeepsEveryPlaceThatListsAContactAtItsAltitudeOrDarknessLimit) {
  const Chunk c;
  ASSERT_TRUE(c.screen.Ready);
  const EventFilters lenient{-90, 2, false};
  int withContacts = 0, listedAtLimit = 0, noContacts = 0, noContactsTurnedAway = 0, defaultsListed = 0;
  for (int k = 0; k < 8; ++k) {
    const Real t = c.A + (c.B - c.A) * (k + 0.3L) / 8;
    Real meanRa, meanDec;
    c.MeanPlaceOf(MoonRaAt(c, t), moon::T_EVAL(c.dec, t), meanRa, meanDec);
    const Star probe = StarAt(c, meanRa, meanDec);
    ASSERT_TRUE(probe.conjunction);
    // Central, halfway and grazing tracks, north and south.
    for (Real closeness : {0.0L, 0.5L, 0.95L, 1.2L}) {
      for (int side : {-1, 1}) {
        c.MeanPlaceOf(probe.ra, DecAtCloseness(c, probe.tc, closeness, side), meanRa, meanDec);
        const Star s = StarAt(c, meanRa, meanDec);
        ASSERT_TRUE(s.conjunction);
        for (int lat = -80; lat <= 80; lat += 16) {
          for (int lon = 0; lon < 360; lon += 20) {
            Site site = SiteAt(lat, lon, lenient);
            bool ok;
            Contacts contacts;
            FindContacts(c.Moon(), s.tc, site, s.ra, s.dec, ok, contacts);
            if (!ok) {
              ++noContacts;
              if (!ScreenKeeps(c, s, site)) ++noContactsTurnedAway;
              continue;
            }
            ++withContacts;
            const auto sunSine = [&](Real mjd) { return SunAltitudeSine(mjd, site.LonWest, site.RhoCos, site.RhoSin); };
            const Real higher = std::max(contacts.Alt1, contacts.Alt2);
            const Real sunMiddle = sunSine((contacts.T1 + contacts.T2) / 2);
            const Real sunDarker = std::min(sunSine(contacts.T1), sunSine(contacts.T2));
            // Each filter just passed by one contact (or the middle).
            const std::vector<EventFilters> limits = {{higher - 1E-9L, 2, false},
                                                      {-90, sunMiddle + 1E-12L, false},
                                                      {higher - 1E-9L, 2, true},
                                                      {-90, sunDarker + 1E-12L, true},
                                                      {higher - 1E-9L, sunMiddle + 1E-12L, false},
                                                      {5, -0.1L, false}};
            for (std::size_t f = 0; f < limits.size(); ++f) {
              site.Filters = limits[f];
              if (!ExactLists(c, s, site)) continue;
              if (f + 1 < limits.size()) {
                ++listedAtLimit;
              } else {
                ++defaultsListed;
              }
              EXPECT_TRUE(ScreenKeeps(c, s, site))
                  << k << " " << static_cast<double>(closeness) << " " << lat << " " << lon << " filter " << f;
            }
          }
        }
      }
    }
  }
  // Every case at a limit is listed, the default filters list some, and
  // the screen turns away most places that see no contact at all.
  EXPECT_GT(withContacts, 1000);
  EXPECT_EQ(listedAtLimit, 5 * withContacts);
  EXPECT_GT(defaultsListed, 100);
  EXPECT_GT(noContacts, 3000);
  EXPECT_GT(noContactsTurnedAway, noContacts * 3 / 4);
}

TEST(StarScreen, KeepsThePlacesRightAtTheEdgeOfTheTrack) {
  // Along each meridian the places where the contact scan starts or stops
  // finding a crossing (the edges of the track, grazes among them, and of
  // the scan's hours), found to 1E-10 degree of latitude: the place just
  // inside is kept; the screen's margins of the Moon's track decide it.
  const Chunk c;
  ASSERT_TRUE(c.screen.Ready);
  const EventFilters lenient{-90, 2, false};
  const auto crossing = [&](const Star& s, Real lat, Real lon) {
    bool ok;
    Contacts contacts;
    FindContacts(c.Moon(), s.tc, SiteAt(lat, lon, lenient), s.ra, s.dec, ok, contacts);
    return ok;
  };
  int edges = 0;
  for (int k = 0; k < 6; ++k) {
    const Real t = c.A + (c.B - c.A) * (k + 0.4L) / 6;
    Real meanRa, meanDec;
    c.MeanPlaceOf(MoonRaAt(c, t), moon::T_EVAL(c.dec, t), meanRa, meanDec);
    const Star probe = StarAt(c, meanRa, meanDec);
    ASSERT_TRUE(probe.conjunction);
    for (Real closeness : {0.3L, 0.8L, 0.95L, 1.1L}) {
      for (int side : {-1, 1}) {
        c.MeanPlaceOf(probe.ra, DecAtCloseness(c, probe.tc, closeness, side), meanRa, meanDec);
        const Star s = StarAt(c, meanRa, meanDec);
        ASSERT_TRUE(s.conjunction);
        for (int lon = 0; lon < 360; lon += 30) {
          bool before = crossing(s, -80, lon);
          for (int lat = -78; lat <= 80; lat += 2) {
            const bool now = crossing(s, lat, lon);
            if (now == before) continue;
            Real in = now ? lat : lat - 2, out = now ? lat - 2 : lat;
            while (std::fabs(in - out) > 1E-10L) {
              const Real middle = (in + out) / 2;
              (crossing(s, middle, lon) ? in : out) = middle;
            }
            before = now;
            const Site site = SiteAt(in, lon, lenient);
            if (!ExactLists(c, s, site)) continue;
            ++edges;
            EXPECT_TRUE(ScreenKeeps(c, s, site)) << k << " " << static_cast<double>(closeness) << " " << side << " "
                                                 << static_cast<double>(in) << " " << lon;
          }
        }
      }
    }
  }
  EXPECT_GT(edges, 100);
}

bool SameContacts(const Contacts& a, const Contacts& b) {
  return a.T1 == b.T1 && a.T2 == b.T2 && a.X1 == b.X1 && a.X2 == b.X2 && a.Pos1 == b.Pos1 && a.Pos2 == b.Pos2 &&
         a.Alt1 == b.Alt1 && a.Alt2 == b.Alt2 && a.A1 == b.A1 && a.A2 == b.A2 && a.B1 == b.B1 && a.B2 == b.B2;
}

TEST(StarScreen, TheContactScanInTheScreensWindowsFindsTheSameContacts) {
  // Places all over the Earth for central, halfway and grazing tracks: the
  // scan over the windows the screen leaves (with the Moon's samples shared
  // between the places, as a run shares them) finds the contacts of the full
  // scan to the last bit, and one that also leaves out the window of a
  // contact does not.
  const Chunk c;
  ASSERT_TRUE(c.screen.Ready);
  const EventFilters lenient{-90, 2, false};
  int kept = 0, withContacts = 0, narrowed = 0, wrongMaskSeen = 0;
  for (int k = 0; k < 6; ++k) {
    const Real t = c.A + (c.B - c.A) * (k + 0.45L) / 6;
    Real meanRa, meanDec;
    c.MeanPlaceOf(MoonRaAt(c, t), moon::T_EVAL(c.dec, t), meanRa, meanDec);
    const Star probe = StarAt(c, meanRa, meanDec);
    ASSERT_TRUE(probe.conjunction);
    for (Real closeness : {0.0L, 0.6L, 0.97L}) {
      for (int side : {-1, 1}) {
        c.MeanPlaceOf(probe.ra, DecAtCloseness(c, probe.tc, closeness, side), meanRa, meanDec);
        const Star s = StarAt(c, meanRa, meanDec);
        ASSERT_TRUE(s.conjunction);
        ScreenStar star;
        ASSERT_EQ(ScreenConjunction(c.screen, static_cast<double>(s.meanRa), static_cast<double>(s.meanDec), star),
                  ScreenVerdict::Screened);
        MoonTrack track;
        for (int lat = -80; lat <= 80; lat += 8) {
          for (int lon = 0; lon < 360; lon += 15) {
            const Site site = SiteAt(lat, lon, lenient);
            std::uint16_t windows = 0;
            if (!ScreenPlace(c.screen, star, site, &windows)) continue;
            ++kept;
            ASSERT_NE(windows, 0) << lat << " " << lon;
            ASSERT_EQ(windows & ~kEveryWindow, 0);
            bool okAll, okMask;
            Contacts all, masked;
            FindContacts(c.Moon(), s.tc, site, s.ra, s.dec, okAll, all);
            FindContacts(c.Moon(), s.tc, site, s.ra, s.dec, okMask, masked, &track, windows);
            ASSERT_EQ(okAll, okMask) << lat << " " << lon << " " << windows;
            if (!okAll) continue;
            ++withContacts;
            if (windows != kEveryWindow) ++narrowed;
            EXPECT_TRUE(SameContacts(all, masked)) << lat << " " << lon << " " << windows;
            // Leaving out the window of the first contact loses it.
            const int first = static_cast<int>(std::floor((all.X1 + 2.5L) / 0.5L));
            ASSERT_TRUE(first >= 0 && first < 10);
            const auto wrong = static_cast<std::uint16_t>(windows & ~(1U << first));
            bool okWrong;
            Contacts wrongly;
            FindContacts(c.Moon(), s.tc, site, s.ra, s.dec, okWrong, wrongly, &track, wrong);
            if (!okWrong || !SameContacts(all, wrongly)) ++wrongMaskSeen;
          }
        }
      }
    }
  }
  EXPECT_GT(kept, 3000);
  EXPECT_GT(narrowed, 3000);
  // A first contact right on an edge is found by the window after it too.
  EXPECT_GT(wrongMaskSeen, withContacts * 99 / 100);
}

TEST(StarScreen, TheEventsOfAPlaceAreThoseOfItsContacts) {
  // The test at a place, with the Moon's samples shared between places and
  // the screen's windows, as a run takes it: every place with contacts
  // that the screen keeps lists the events its contacts make, to the last
  // bit, under filters that list every occultation and under the defaults
  // (which list some and turn away others).
  const Chunk c;
  ASSERT_TRUE(c.screen.Ready);
  int listed = 0, turnedAway = 0;
  for (int k = 0; k < 4; ++k) {
    const Real t = c.A + (c.B - c.A) * (k + 0.35L) / 4;
    Real meanRa, meanDec;
    c.MeanPlaceOf(MoonRaAt(c, t), moon::T_EVAL(c.dec, t), meanRa, meanDec);
    const Star probe = StarAt(c, meanRa, meanDec);
    ASSERT_TRUE(probe.conjunction);
    for (Real closeness : {0.1L, 0.7L}) {
      c.MeanPlaceOf(probe.ra, DecAtCloseness(c, probe.tc, closeness, 1), meanRa, meanDec);
      const Star s = StarAt(c, meanRa, meanDec);
      ASSERT_TRUE(s.conjunction);
      for (const EventFilters& filters : {EventFilters{-90, 2, false}, EventFilters{}}) {
        ScreenStar star;
        ASSERT_EQ(ScreenConjunction(c.screen, static_cast<double>(s.meanRa), static_cast<double>(s.meanDec), star),
                  ScreenVerdict::Screened);
        MoonTrack track;
        for (int lat = -80; lat <= 80; lat += 10) {
          for (int lon = 0; lon < 360; lon += 20) {
            Site site = SiteAt(lat, lon, filters);
            site.Circumstances = true;
            bool ok;
            Contacts contacts;
            FindContacts(c.Moon(), s.tc, site, s.ra, s.dec, ok, contacts);
            std::vector<TEventRec> found;
            std::uint16_t windows = 0;
            if (!ScreenPlace(c.screen, star, site, &windows)) {
              // Turned away by the screen: the exact test lists nothing.
              EXPECT_FALSE(TestStarAtPlace(c.Moon(), s.tc, site, s.ra, s.dec, "S", 5, found, nullptr, nullptr))
                  << lat << " " << lon;
              if (ok) ++turnedAway;
              continue;
            }
            const bool any =
                TestStarAtPlace(c.Moon(), s.tc, site, s.ra, s.dec, "S", 5, found, nullptr, &track, windows);
            if (!ok) {
              EXPECT_FALSE(any);
              continue;
            }
            const bool high = contacts.Alt1 > filters.MinAltitude || contacts.Alt2 > filters.MinAltitude;
            const bool dark = SunAltitudeSine((contacts.T1 + contacts.T2) / 2, site.LonWest, site.RhoCos, site.RhoSin) <
                              filters.SunSineLimit;
            ASSERT_EQ(any, high && dark) << lat << " " << lon;
            if (!any) {
              ++turnedAway;
              continue;
            }
            ++listed;
            ASSERT_EQ(found.size(), 2u);
            TEventCircumstances first, second;
            ContactDetails(c.Moon(), s.tc, site, s.ra, s.dec, contacts, first, second);
            const TEventRec expected[2] = {
                TEventRec(contacts.T1, contacts.Pos1, contacts.Alt1, contacts.A1, contacts.B1, 5, kDisappearance, "S"),
                TEventRec(contacts.T2, contacts.Pos2, contacts.Alt2, contacts.A2, contacts.B2, 5, kReappearance, "S")};
            const TEventCircumstances* circumstances[2] = {&first, &second};
            for (std::size_t e = 0; e < 2; ++e) {
              const TEventRec& a = found[e];
              const TEventRec& b = expected[e];
              EXPECT_TRUE(a.Time == b.Time && a.PosAngle == b.PosAngle && a.Altitude == b.Altitude &&
                          a.CoeffA == b.CoeffA && a.CoeffB == b.CoeffB && a.Phenomenon == b.Phenomenon)
                  << lat << " " << lon << " " << e;
              EXPECT_TRUE(a.Circ.Depth == circumstances[e]->Depth &&
                          a.Circ.MoonAltitude == circumstances[e]->MoonAltitude &&
                          a.Circ.PairTime == circumstances[e]->PairTime)
                  << lat << " " << lon << " " << e;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(listed, 500);
  EXPECT_GT(turnedAway, 50);
}

TEST(StarScreen, AFitWhoseRightAscensionTurnsBackIsNotScreened) {
  Chunk c;
  // The fitted right ascension made to fall for a while: the screen cannot
  // bound its conjunction and leaves every star to the exact test.
  c.ra.C[2] = c.ra.C[1] * 2;
  PrepareScreen(c.Moon(), c.A, c.B, c.matrix, c.vx, c.vy, c.vz, kDeltaT, c.screen);
  EXPECT_FALSE(c.screen.Ready);
  ScreenStar star;
  EXPECT_EQ(ScreenConjunction(c.screen, 100, 10, star), ScreenVerdict::Unscreened);
}

// The screen's double-precision sidereal time and Sun against astro's
// extended ones, every 1.37 days from 1880 to 2050 (every phase of the day
// and every longitude of the Sun, 0 h and 12 h of its right ascension
// among them). The screen allows 1E-6 hour and 1E-6 in the Sun's sine for
// them; the measured differences, the rounding of double, stay below 2E-12
// hour and degree.
TEST(StarScreen, TheDoubleSiderealTimeAndSunFollowTheExtendedOnes) {
  double worstLst = 0, worstRa = 0, worstDec = 0;
  for (double mjd = 7305.3; mjd < 69807; mjd += 1.37) {
    const double lst = std::fmod(ScreenGmst(mjd), 24.0);
    double dLst = std::fabs(lst - static_cast<double>(astro::LocalSiderealTime(mjd, 0)));
    worstLst = std::max(worstLst, std::min(dLst, 24 - dLst));
    const double t = (mjd - 51544.5) / 36525;
    double ra, dec;
    ScreenSunPlace(t, ra, dec);
    Real exactRa, exactDec;
    astro::SunPosition(t, exactRa, exactDec);
    const double dRa = std::fabs(ra - static_cast<double>(exactRa));
    worstRa = std::max(worstRa, std::min(dRa, 24 - dRa));
    worstDec = std::max(worstDec, std::fabs(dec - static_cast<double>(exactDec)));
    ASSERT_TRUE(ra >= 0 && ra < 24) << mjd;
  }
  EXPECT_LT(worstLst, 1E-10);
  EXPECT_LT(worstRa, 1E-10);
  EXPECT_LT(worstDec, 1E-10);
}

}  // namespace
