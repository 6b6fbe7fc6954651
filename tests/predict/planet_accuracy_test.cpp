// The planets' contacts against their definition, built independently in
// definition/contacts (BodyDisc: the Swiss Ephemeris' barycentric
// vectors of the Moon and the body each at its own retarded time, ERFA's
// observer, the IAU mean radius of the body, bisection on fine steps): the
// centre's two contacts and the disc's four, over several bodies, places
// and years, a partial occultation among them. One ET - UT for both.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "astro/ephemeris.h"
#include "astro/planets.h"
#include "astro/timescale.h"
#include "astro/transforms.h"
#include "definition/contacts.h"
#include "predict/planets.h"

using namespace predict;

namespace {

// The IAU WGCCRE mean radii (Archinal et al. 2018; Pluto from New Horizons,
// Ceres and Vesta from Dawn), km, and the Swiss Ephemeris' own numbers of
// the bodies (swephexp.h), which the definition is given: none of the
// program's tables reaches it.
struct PublishedRadius {
  const char* Latin;
  double Km;
  int SweBody;
};
constexpr PublishedRadius kRadii[] = {
    {"Mercury", 2439.4, SE_MERCURY}, {"Venus", 6051.8, SE_VENUS},  {"Mars", 3389.5, SE_MARS},
    {"Jupiter", 69911, SE_JUPITER},  {"Saturn", 58232, SE_SATURN}, {"Uranus", 25362, SE_URANUS},
    {"Neptune", 24622, SE_NEPTUNE},  {"Pluto", 1188.3, SE_PLUTO},  {"Ceres", 469.7, SE_CERES},
    {"Pallas", 272.5, SE_PALLAS},    {"Juno", 123.3, SE_JUNO},     {"Vesta", 262.7, SE_VESTA},
};

const PublishedRadius& Published(const std::string& latin) {
  for (const PublishedRadius& r : kRadii)
    if (latin == r.Latin) return r;
  throw std::runtime_error("no published radius of " + latin);
}
double RadiusOf(const std::string& latin) { return Published(latin).Km; }

// The outer edge of Saturn's A ring, km (NASA's Saturnian Rings Fact Sheet).
constexpr double kPublishedRingRadiusKm = 136775;

const astro::BodyInfo& BodyOf(const std::string& latin) {
  for (const astro::BodyInfo& b : astro::kBodies)
    if (latin == b.Latin) return b;
  throw std::runtime_error("no body " + latin);
}

struct Case {
  const char* Body;  // Latin name
  const char* Place;
  double LonEast, Lat;
  int Year, Month, Day;  // the day of the occultation (UT)
  bool Partial;
};

// Found by a scan of 2020-2035 at five places; Mars on 8 December 2022,
// Venus on 9 November 2023 and Saturn on 4 January 2025 were seen across
// Europe.
constexpr Case kCases[] = {
    {"Mars", "Berlin", 13.4, 52.5, 2022, 12, 8, false},
    {"Saturn", "Berlin", 13.4, 52.5, 2025, 1, 4, false},
    {"Venus", "Berlin", 13.4, 52.5, 2023, 11, 9, false},  // by day
    {"Mars", "Santiago", -70.65, -33.45, 2020, 9, 6, false},
    {"Jupiter", "Sydney", 151.2, -33.87, 2027, 3, 19, false},
    {"Uranus", "Moscow", 37.62, 55.75, 2022, 12, 5, false},
    {"Vesta", "Santiago", -70.65, -33.45, 2029, 5, 31, false},
    {"Neptune", "Berlin", 13.4, 52.5, 2033, 12, 29, false},
    // Near the northern limit of Jupiter's track: the disc is never wholly
    // hidden, its centre is.
    {"Jupiter", "partial", 151.2, -10.0, 2027, 3, 19, true},
};

constexpr double kDeltaT = 69.2;  // seconds, for the run and the definition alike
// Measured: 52 contacts, median 0.0012 s, largest 0.0035 s (Saturn; before
// the Earth's acceleration over the light time was put back, Neptune's
// were 0.069 s off, Uranus' 0.021 s).
constexpr double kMedianBound = 0.002, kEachBound = 0.005;  // seconds

Real TOfDay(int y, int m, int d) {
  return astro::MjdToT(astro::CalendarToMjd(static_cast<std::int16_t>(d), static_cast<std::int16_t>(m),
                                            static_cast<std::int16_t>(y), 0));
}

}  // namespace

TEST(PlanetAccuracy, RadiiAreThePublishedMeanRadii) {
  astro::OpenEphemeris(astro::EphemerisFolder());
  for (const astro::BodyInfo& b : astro::kBodies) {
    std::string error;
    const std::optional<astro::BodyDisc> disc = astro::BodyPhenomena(b.SweId, 2461408.5, error);
    ASSERT_TRUE(disc) << error;
    EXPECT_NEAR(disc->RadiusKm, RadiusOf(b.Latin), 0.1) << b.Latin;
  }
}

// The bodies' geocentric places against the Swiss Ephemeris' own apparent
// places with the same flags (light time, annual aberration, no light
// deflection, ICRS axes): within 0.01" for every body, in three centuries.
TEST(PlanetAccuracy, PlacesAreTheSwissEphemerisApparentOnes) {
  astro::OpenEphemeris(astro::EphemerisFolder());
  constexpr int flags =
      SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_J2000 | SEFLG_ICRS | SEFLG_NONUT | SEFLG_NOGDEFL;
  double worst = 0;
  for (const astro::BodyInfo& b : astro::kBodies) {
    for (double jd : {2415020.5, 2461408.5, 2561408.25}) {  // 1900, 2027, 2300
      double ours[3], theirs[6];
      std::string error;
      ASSERT_TRUE(BodyApparentGcrs(b.SweId, jd, ours, error)) << error;
      char serr[AS_MAXCH] = "";
      ASSERT_GE(swe_calc(jd, b.SweId, flags, theirs, serr), 0) << serr;
      const double dot = ours[0] * theirs[0] + ours[1] * theirs[1] + ours[2] * theirs[2];
      const double cross[3] = {ours[1] * theirs[2] - ours[2] * theirs[1], ours[2] * theirs[0] - ours[0] * theirs[2],
                               ours[0] * theirs[1] - ours[1] * theirs[0]};
      const double arcsec =
          std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]), dot) * 206264.806;
      EXPECT_LT(arcsec, 0.01) << b.Latin << " " << jd;
      worst = std::max(worst, arcsec);
    }
  }
  std::printf("bodies' places against the Swiss Ephemeris' apparent ones: at most %.5f\"\n", worst);
}

TEST(PlanetAccuracy, FourContactsOfTheDiscMatchTheDefinition) {
  astro::OpenEphemeris(astro::EphemerisFolder());
  std::vector<double> seconds;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.Body) + " " + c.Place + " " + std::to_string(c.Year));
    const Real from = TOfDay(c.Year, c.Month, c.Day) - 1 / astro::kDaysPerCentury;
    const Real to = TOfDay(c.Year, c.Month, c.Day) + 2 / astro::kDaysPerCentury;
    Real rhoCos, rhoSin;
    astro::GeocentricSite(c.Lat, rhoCos, rhoSin);
    EventFilters filters;
    filters.MinAltitude = -90;
    filters.SunSineLimit = 2;
    const Site site{kDeltaT, -c.LonEast, rhoCos, rhoSin, c.Lat, filters, true};
    std::vector<std::vector<TEventRec>> found;
    std::vector<std::string> error;
    ASSERT_TRUE(FindBodyOccultations(from, to, kDeltaT, false, {BodyPlace{site, c.Lat, 0}}, StarSelection({c.Body}),
                                     found, error));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].size(), 2u);
    const TEventRec& d = found[0][0];
    const TEventRec& r = found[0][1];
    ASSERT_EQ(d.Phenomenon, kDisappearance);
    ASSERT_EQ(r.Phenomenon, kReappearance);
    EXPECT_EQ(d.Star, BodyOf(c.Body).Russian);

    // The definition over the hours around the method's centre.
    const double mjd0 = static_cast<double>(d.Time), mjd1 = static_cast<double>(r.Time);
    const double jdFrom = mjd0 + 2400000.5 + kDeltaT / 86400 - 0.1, jdTo = mjd1 + 2400000.5 + kDeltaT / 86400 + 0.1;
    const definition::DiscOccultation def =
        definition::BodyDisc(Published(c.Body).SweBody, RadiusOf(c.Body), definition::Place{c.LonEast, c.Lat, 0},
                             jdFrom, jdTo, kDeltaT, TARVIN_SWE_EPHE_DIR);
    ASSERT_TRUE(def.Found);
    EXPECT_EQ(def.Partial, c.Partial);
    EXPECT_EQ(d.Circ.DiscPartial, c.Partial);
    EXPECT_EQ(d.Circ.DiscLastKnown, !c.Partial);
    EXPECT_EQ(r.Circ.DiscFirstKnown, !c.Partial);
    const auto off = [&](Real mjdUt, double jdUt) {
      const double s = std::fabs((static_cast<double>(mjdUt) + 2400000.5 - jdUt) * 86400);
      seconds.push_back(s);
      return s;
    };
    EXPECT_LT(off(d.Time, def.Centre[0]), kEachBound);
    EXPECT_LT(off(r.Time, def.Centre[1]), kEachBound);
    EXPECT_LT(off(d.Circ.DiscFirst, def.Disc[0]), kEachBound);
    EXPECT_LT(off(r.Circ.DiscLast, def.Disc[3]), kEachBound);
    if (!c.Partial) {
      EXPECT_LT(off(d.Circ.DiscLast, def.Disc[1]), kEachBound);
      EXPECT_LT(off(r.Circ.DiscFirst, def.Disc[2]), kEachBound);
    }
    EXPECT_NEAR(static_cast<double>(d.Circ.DiscRadius), def.RadiusArcsec, 0.01);
  }
  std::sort(seconds.begin(), seconds.end());
  ASSERT_FALSE(seconds.empty());
  const double median = seconds[seconds.size() / 2];
  std::printf("planet contacts against the definition: %zu, median %.4f s, largest %.4f s\n", seconds.size(), median,
              seconds.back());
  EXPECT_LT(median, kMedianBound);
}

// Saturn's rings, their outer edge as a circle of kSaturnRingRadiusKm about
// the centre, against the same definition with that radius: the four
// contacts and the apparent radius, on the Berlin occultation of 4 January
// 2025 and at 37.6 degrees north on Berlin's meridian, near the southern
// limit of that occultation, where Saturn's disc is wholly hidden and its
// rings are not.
TEST(PlanetAccuracy, FourContactsOfSaturnsRingsMatchTheDefinition) {
  astro::OpenEphemeris(astro::EphemerisFolder());
  // Measured: at most 0.0060 s, the first contact at 37.6 degrees, where the
  // limb meets the rings' edge at a shallow angle and a given miss distance
  // error takes longer to cross.
  constexpr double kRingBound = 0.01;
  struct RingCase {
    double LonEast, Lat;
  };
  for (const RingCase& c : {RingCase{13.4, 52.5}, RingCase{13.4, 37.6}}) {
    SCOPED_TRACE(std::to_string(c.Lat));
    const Real from = TOfDay(2025, 1, 4) - 1 / astro::kDaysPerCentury;
    const Real to = TOfDay(2025, 1, 4) + 2 / astro::kDaysPerCentury;
    Real rhoCos, rhoSin;
    astro::GeocentricSite(c.Lat, rhoCos, rhoSin);
    EventFilters filters;
    filters.MinAltitude = -90;
    filters.SunSineLimit = 2;
    const Site site{kDeltaT, -c.LonEast, rhoCos, rhoSin, c.Lat, filters, true};
    std::vector<std::vector<TEventRec>> found;
    std::vector<std::string> error;
    ASSERT_TRUE(FindBodyOccultations(from, to, kDeltaT, false, {BodyPlace{site, c.Lat, 0}}, StarSelection({"Saturn"}),
                                     found, error));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].size(), 2u);
    const TEventCircumstances& d = found[0][0].Circ;
    const TEventCircumstances& r = found[0][1].Circ;
    ASSERT_TRUE(d.Ring && r.Ring);
    const double jdFrom = static_cast<double>(found[0][0].Time) + 2400000.5 + kDeltaT / 86400 - 0.1;
    const double jdTo = static_cast<double>(found[0][1].Time) + 2400000.5 + kDeltaT / 86400 + 0.1;
    const definition::DiscOccultation def =
        definition::BodyDisc(SE_SATURN, kPublishedRingRadiusKm, definition::Place{c.LonEast, c.Lat, 0}, jdFrom, jdTo,
                             kDeltaT, TARVIN_SWE_EPHE_DIR);
    ASSERT_TRUE(def.Found);
    EXPECT_EQ(def.Partial, c.Lat < 40);  // the rings' edge stays out at 37.6, Saturn's disc does not
    EXPECT_FALSE(d.DiscPartial);
    EXPECT_EQ(d.RingPartial, def.Partial);
    EXPECT_EQ(d.RingLastKnown, !def.Partial);
    EXPECT_EQ(r.RingFirstKnown, !def.Partial);
    const auto off = [](Real mjdUt, double jdUt) {
      return std::fabs((static_cast<double>(mjdUt) + 2400000.5 - jdUt) * 86400);
    };
    EXPECT_LT(off(d.RingFirst, def.Disc[0]), kRingBound);
    EXPECT_LT(off(r.RingLast, def.Disc[3]), kRingBound);
    if (!def.Partial) {
      EXPECT_LT(off(d.RingLast, def.Disc[1]), kRingBound);
      EXPECT_LT(off(r.RingFirst, def.Disc[2]), kRingBound);
    }
    EXPECT_NEAR(static_cast<double>(d.RingRadius), def.RadiusArcsec, 0.01);
    // The rings reach beyond the disc: their first contact comes first.
    EXPECT_LT(d.RingFirst, d.DiscFirst);
    std::printf("Saturn's rings at %.2f: radius %.2f\", contacts off by %.4f %.4f s\n", c.Lat,
                static_cast<double>(d.RingRadius), off(d.RingFirst, def.Disc[0]), off(r.RingLast, def.Disc[3]));
  }
}
