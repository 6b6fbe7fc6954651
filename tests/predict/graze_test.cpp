// The graze limit lines where their definition puts them: a place 100 m
// inside a limit has an occultation by the reference method's contact
// search and one 100 m outside has none; at the limit the star's ray
// passes the Moon's centre at the Moon's radius by the construction of the
// contacts' definition in tests/definition (which shares no code with the
// line's solver or the reference method); a line for a height lies where
// the sea-level line shifted by the TanZ rule puts it.
#include <erfa.h>
#include <geodesic.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "astro/ephemeris.h"
#include "astro/geoid.h"
#include "catalogue/catalogue.h"
#include "definition/contacts.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "predict/reference_method.h"
#include "support/moscow_run.h"
#include "surface/graze_formats.h"
#include "surface/graze_search.h"

namespace {

using predict::Real;

constexpr double kDeg = M_PI / 180;
constexpr double kDeltaT = 69.0;
constexpr double kMoonRadiusKm = 0.2725076 * 6378.137;
const std::string kCatalogue = TARVIN_SOURCE_DIR "/data/tarvin.dat";

// Two months of grazes to 8 mag within 800 km of Moscow (one month, when
// the points are close).
predict::GrazeInput MoscowInput(double heightMsl, bool geoid, double step = 0.5) {
  predict::GrazeInput in;
  in.CataloguePath = kCatalogue;
  const predict::Period period = predict::PeriodFromDates(2027, 1, 1, 2027, step < 0.5 ? 1 : 2, step < 0.5 ? 31 : 28);
  in.StartT = period.StartT;
  in.EndT = period.EndT;
  in.DeltaT = kDeltaT;
  in.MagLimit = 8;
  in.Region.IsBox = false;
  in.Region.CentreLon = 37.6173;
  in.Region.CentreLat = 55.7558;
  in.Region.RadiusKm = 800;
  in.HeightMsl = heightMsl;
  in.SeaLevelByGeoid = geoid;
  in.StepDeg = step;
  in.Threads = 8;
  return in;
}

const std::vector<predict::Graze>& Grazes(double heightMsl, bool geoid, double step = 0.5) {
  static std::map<std::tuple<double, bool, double>, std::vector<predict::Graze>> cache;
  const auto key = std::make_tuple(heightMsl, geoid, step);
  if (!cache.count(key)) {
    predict::RunObserver observer;
    predict::GrazeOutcome out = predict::FindGrazes(MoscowInput(heightMsl, geoid, step), observer);
    EXPECT_TRUE(out.Error.empty()) << (out.Error.empty() ? "" : out.Error.back());
    cache[key] = std::move(out.Grazes);
  }
  return cache[key];
}

// A place `metres` from a point of the ellipsoid towards an azimuth, at
// the same height: along the local horizontal plane, then put back at the
// height (a few millimetres of difference at 100 m).
void Offset(double lon, double lat, double height, double azimuthDeg, double metres, double& outLon, double& outLat) {
  double x[3];
  eraGd2gc(ERFA_WGS84, lon * kDeg, lat * kDeg, height, x);
  const double east[3] = {-std::sin(lon * kDeg), std::cos(lon * kDeg), 0};
  const double north[3] = {-std::sin(lat * kDeg) * std::cos(lon * kDeg), -std::sin(lat * kDeg) * std::sin(lon * kDeg),
                           std::cos(lat * kDeg)};
  const double a = azimuthDeg * kDeg;
  for (int k = 0; k < 3; ++k) x[k] += metres * (std::cos(a) * north[k] + std::sin(a) * east[k]);
  double l, p, h;
  eraGc2gd(ERFA_WGS84, x, &l, &p, &h);
  outLon = l / kDeg;
  outLat = p / kDeg;
}

// East and north metres of point b in the horizontal plane of point a.
void Horizontal(double lonA, double latA, double lonB, double latB, double& e, double& n) {
  double a[3], b[3];
  eraGd2gc(ERFA_WGS84, lonA * kDeg, latA * kDeg, 0, a);
  eraGd2gc(ERFA_WGS84, lonB * kDeg, latB * kDeg, 0, b);
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  e = -std::sin(lonA * kDeg) * d[0] + std::cos(lonA * kDeg) * d[1];
  n = -std::sin(latA * kDeg) * std::cos(lonA * kDeg) * d[0] - std::sin(latA * kDeg) * std::sin(lonA * kDeg) * d[1] +
      std::cos(latA * kDeg) * d[2];
}

// The catalogue's stars and its epoch, for the reference method's search.
struct Catalogue {
  predict::TRunState run;
  platform::HeapBudget budget{std::size_t{1} << 30};
  predict::TStarCollection stars{&budget};
  Catalogue() {
    std::ifstream file(kCatalogue, std::ios::binary);
    predict::RunObserver observer;
    run.MagLimit = 8;
    predict::LoaderLimits limits;
    limits.StarCap = 100000;
    predict::LoadStarPortion(file, run, stars, budget, observer, limits);
  }
  const predict::TStarRec* Find(const std::string& name) const {
    for (const predict::TStarRec& s : stars.Items()) {
      const std::size_t a = s.Name.find_first_not_of(' ');
      if (a != std::string::npos && s.Name.substr(a, s.Name.find_last_not_of(' ') - a + 1) == name) return &s;
    }
    return nullptr;
  }
};

// The events the reference method's contact search finds for the star at
// the place (height above the ellipsoid) around jdTT, every filter open.
std::vector<predict::TEventRec> ReferenceEvents(Catalogue& cat, const predict::TStarRec& star, double lon, double lat,
                                                double jdTT) {
  const Real t = static_cast<Real>((jdTT - 2451545.0) / 36525);
  const Real halfDay = 0.5L / 36525;
  predict::ReferenceChunk chunk(cat.run.CatalogueEpoch, cat.run.CatalogueEquinox, kDeltaT, false);
  std::vector<std::string> error;
  EXPECT_TRUE(chunk.Prepare(t - halfDay, t + halfDay, error));
  Real ra, dec;
  predict::StarMeanPlace(t, star, cat.run, ra, dec);
  predict::ReferenceStar at;
  std::vector<predict::TEventRec> found;
  if (!chunk.Conjunction(star, static_cast<double>(ra), static_cast<double>(dec), at)) {
    ADD_FAILURE() << star.Name << ": no conjunction within half a day";
    return found;
  }
  predict::Site site{kDeltaT, -lon, std::cos(lat * kDeg), std::sin(lat * kDeg), lat, {-90, 2, false}, true};
  predict::ReferencePlace place(site, lat, 0);
  place.Test(chunk, at, star.Name, star.Mag, found);
  return found;
}

bool HasDandR(const std::vector<predict::TEventRec>& events) {
  bool d = false, r = false;
  for (const predict::TEventRec& e : events) (e.Phenomenon == predict::kDisappearance ? d : r) = true;
  return d && r;
}

// Sample points of several lines: the first and the middle of each, of at
// most `lines` limits.
std::vector<std::pair<const predict::Graze*, std::size_t>> Samples(const std::vector<predict::Graze>& grazes,
                                                                   std::size_t lines) {
  std::vector<std::pair<const predict::Graze*, std::size_t>> out;
  for (std::size_t g = 0; g < grazes.size() && g < lines; ++g) {
    const std::size_t n = grazes[g].Line.Points.size();
    if (n < 2) continue;
    out.push_back({&grazes[g], 0});
    out.push_back({&grazes[g], n / 2});
  }
  return out;
}

TEST(GrazeLimits, HundredMetresInsideHasTheOccultationAndOutsideNone) {
  const std::vector<predict::Graze>& grazes = Grazes(0, false);
  ASSERT_GE(grazes.size(), 6u);
  Catalogue cat;
  const auto samples = Samples(grazes, 8);
  int checkedSide = 0;
  for (const auto& [g, i] : samples) {
    const predict::LimitPoint& p = g->Line.Points[i];
    const predict::LimitPoint& q = g->Line.Points[i + 1 < g->Line.Points.size() ? i + 1 : i - 1];
    const predict::TStarRec* star = cat.Find(g->Star);
    ASSERT_NE(star, nullptr) << g->Star;
    // The line's direction at the point, and the two ways across it.
    double e, n;
    Horizontal(p.LonEast, p.Lat, q.LonEast, q.Lat, e, n);
    const double along = std::atan2(e, n) / kDeg;
    bool occulted[2];
    for (int side = 0; side < 2; ++side) {
      double lon, lat;
      Offset(p.LonEast, p.Lat, 0, along + (side == 0 ? 90 : -90), 100, lon, lat);
      const std::vector<predict::TEventRec> events = ReferenceEvents(cat, *star, lon, lat, p.JdTT);
      occulted[side] = !events.empty();
      if (occulted[side]) {
        EXPECT_TRUE(HasDandR(events)) << g->Star;
      }
    }
    EXPECT_NE(occulted[0], occulted[1]) << g->Star << " " << predict::LimitCode(g->Line.Side) << " at " << p.LonEast
                                        << ", " << p.Lat;
    // Where the line runs more east-west, the inside of a northern limit is
    // to its south, and of a southern one to its north.
    const double across = along + (occulted[0] ? 90 : -90);
    if (std::fabs(std::sin(along * kDeg)) > 0.7) {
      ++checkedSide;
      const bool inwardSouth = std::cos(across * kDeg) < 0;
      EXPECT_EQ(inwardSouth, g->Line.Side == predict::LimitSide::North) << g->Star;
    }
  }
  EXPECT_GE(checkedSide, 4);
}

TEST(GrazeLimits, AtTheLimitTheRayPassesTheMoonAtItsRadius) {
  const std::vector<predict::Graze>& grazes = Grazes(0, false);
  const std::vector<definition::Star> stars = definition::CatalogueStars(kCatalogue, 8);
  const auto samples = Samples(grazes, 8);
  ASSERT_GE(samples.size(), 8u);
  double worst = 0;
  for (const auto& [g, i] : samples) {
    const predict::LimitPoint& p = g->Line.Points[i];
    const auto star =
        std::find_if(stars.begin(), stars.end(), [&](const definition::Star& s) { return s.Name == g->Star; });
    ASSERT_NE(star, stars.end()) << g->Star;
    const double miss = definition::LeastMissKm(*star, {p.LonEast, p.Lat, 0}, p.JdTT - 20.0 / 1440,
                                                p.JdTT + 20.0 / 1440, kDeltaT, TARVIN_SWE_EPHE_DIR);
    const double off = (miss - kMoonRadiusKm) * 1000;
    worst = std::max(worst, std::fabs(off));
    EXPECT_LT(std::fabs(off), 2.0) << g->Star << " " << predict::LimitCode(g->Line.Side) << " at " << p.LonEast << ", "
                                   << p.Lat << ": " << off << " m";
  }
  std::printf("largest |miss distance - R| at %zu points: %.3f m\n", samples.size(), worst);
}

// The rule is the first-order one: over a shift x = H TanZ the ground
// falls away by x^2 / 2R, which moves the line by about H^2 TanZ^3 / 2R
// more (5 m at TanZ 4 for 1000 m, 78 m at TanZ 10); it is checked where the
// star stands above 14 degrees. The lines are cut every 0.1 degree, so
// that the chord between two points of the high line keeps to the curve.
TEST(GrazeLimits, ALineForAHeightIsTheSeaLevelLineShiftedByTanZ) {
  const std::vector<predict::Graze>& sea = Grazes(0, true, 0.1);
  const std::vector<predict::Graze>& high = Grazes(1000, true, 0.1);
  int compared = 0;
  double worst = 0;
  for (const predict::Graze& g : sea) {
    for (const predict::Graze& h : high) {
      if (h.Star != g.Star || h.Line.Side != g.Line.Side || h.Line.Points.size() < 2) continue;
      if (std::fabs(h.Line.Points.front().JdTT - g.Line.Points.front().JdTT) > 0.2) continue;
      for (const predict::LimitPoint& p : g.Line.Points) {
        if (p.TanZ > 4) continue;
        // The sea-level point moved 1000 TanZ towards the star's azimuth.
        double lon, lat;
        Offset(p.LonEast, p.Lat, 0, static_cast<double>(p.StarAzimuth), 1000 * static_cast<double>(p.TanZ), lon, lat);
        // Its distance across the high line, from the segment of the two
        // nearest points of that line, in the horizontal plane there.
        std::size_t best = 0;
        double bestDistance = 1e30;
        for (std::size_t k = 0; k < h.Line.Points.size(); ++k) {
          double e, n;
          Horizontal(lon, lat, h.Line.Points[k].LonEast, h.Line.Points[k].Lat, e, n);
          if (std::hypot(e, n) < bestDistance) bestDistance = std::hypot(e, n), best = k;
        }
        if (bestDistance > 10000) continue;  // that part of the line is outside the region or the filters
        const std::size_t other = best + 1 < h.Line.Points.size() ? best + 1 : best - 1;
        double e1, n1, e2, n2;
        Horizontal(lon, lat, h.Line.Points[best].LonEast, h.Line.Points[best].Lat, e1, n1);
        Horizontal(lon, lat, h.Line.Points[other].LonEast, h.Line.Points[other].Lat, e2, n2);
        const double cross = std::fabs(e1 * n2 - e2 * n1) / std::hypot(e2 - e1, n2 - n1);
        worst = std::max(worst, cross);
        EXPECT_LT(cross, 20) << g.Star << " " << predict::LimitCode(g.Line.Side) << " at " << p.LonEast << ", " << p.Lat
                             << " (TanZ " << static_cast<double>(p.TanZ) << ")";
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 200);
  std::printf("%d points: the 1000 m line lies at most %.2f m across from the TanZ rule\n", compared, worst);
}

TEST(GrazeLimits, GridPointsLieOnTheirGridAndPassTheFilters) {
  const std::vector<predict::Graze>& grazes = Grazes(0, true);
  ASSERT_FALSE(grazes.empty());
  for (std::size_t k = 1; k < grazes.size(); ++k)
    EXPECT_LE(grazes[k - 1].Line.Points.front().JdTT, grazes[k].Line.Points.front().JdTT);
  const predict::GrazeRegion region = MoscowInput(0, true).Region;
  std::string error;
  const std::optional<astro::Geoid> geoid = astro::Geoid::Open(error);
  ASSERT_TRUE(geoid) << error;
  for (const predict::Graze& g : grazes) {
    for (std::size_t k = 0; k < g.Line.Points.size(); ++k) {
      const predict::LimitPoint& p = g.Line.Points[k];
      // To a centimetre.
      const double lonGrid = std::fabs(std::remainder(p.LonEast, 0.5)), latGrid = std::fabs(std::remainder(p.Lat, 0.5));
      EXPECT_TRUE(lonGrid < 1e-7 || latGrid < 1e-7) << g.Star << " " << p.LonEast << ", " << p.Lat;
      EXPECT_TRUE(region.Contains(p.LonEast, p.Lat));
      EXPECT_GT(p.Circ.MoonAltitude, 5);
      EXPECT_LT(std::sin(static_cast<double>(p.Circ.SunAltitude) * kDeg), -0.1);
      // The geoid's height was taken: sea level is N above the ellipsoid.
      EXPECT_NEAR(p.Height, p.Undulation, 0.01);
      EXPECT_NEAR(p.Undulation, geoid->Undulation(p.LonEast, p.Lat), 0.002);
      if (k > 0) {
        EXPECT_GT(p.JdTT, g.Line.Points[k - 1].JdTT);
      }
    }
  }
}

}  // namespace

namespace {

TEST(GrazeRegion, BoxesAcrossTheAntimeridianAndCirclesContainWhatTheySay) {
  predict::GrazeRegion box;
  box.West = 170;
  box.East = -170;
  box.South = -50;
  box.North = -30;
  const struct {
    double Lon, Lat;
    bool In;
  } cases[] = {{175, -40, true},    {-175, -40, true},    {180, -40, true}, {-180, -30, true},   {170, -50, true},
               {169.9, -40, false}, {-169.9, -40, false}, {0, -40, false},  {175, -29.9, false}, {175, -50.1, false}};
  for (const auto& c : cases) EXPECT_EQ(box.Contains(c.Lon, c.Lat), c.In) << c.Lon << ", " << c.Lat;
  // A chord from 179 E to 179 W passes through the box; one far east of it
  // does not, nor one north of it.
  EXPECT_TRUE(box.Near(179, -40, 181, -40, 0));
  EXPECT_FALSE(box.Near(-150, -40, -140, -40, 1));
  EXPECT_FALSE(box.Near(175, -20, 176, -25, 1));

  predict::GrazeRegion circle;
  circle.IsBox = false;
  circle.CentreLon = 37.6173;
  circle.CentreLat = 55.7558;
  circle.RadiusKm = 500;
  // Saint Petersburg is some 635 km away, Tver 160 km, Kazan 720 km.
  EXPECT_FALSE(circle.Contains(30.3141, 59.9386));
  EXPECT_TRUE(circle.Contains(35.9119, 56.8587));
  EXPECT_FALSE(circle.Contains(49.1221, 55.7887));
  EXPECT_TRUE(circle.Near(30, 60, 40, 50, 0));
  EXPECT_FALSE(circle.Near(60, 60, 70, 50, 1));
}

}  // namespace

namespace {

// A near-graze of an ordinary run says how far the limit line is and
// where: a place moved that far that way sees the star's ray pass the Moon's
// centre at the Moon's radius, by the definition's construction.
TEST(GrazeLimits, ANearGrazeNamesItsLimitsDistanceAndDirection) {
  predict::RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  in.AccuracyIndex = predict::kReferenceMethod;
  in.MagIndex = 3;
  in.Threads = 8;
  in.AlwaysKeepLines = true;  // the year's events, as the command line keeps them
  predict::RunObserver quiet;
  platform::HeapBudget budget;
  const predict::RunOutcome out = predict::RunCalculation(in, quiet, budget);
  const std::vector<definition::Star> stars = definition::CatalogueStars(kCatalogue, 8);
  geod_geodesic wgs84;
  geod_init(&wgs84, 6378137.0, 1 / 298.257223563);
  int checked = 0;
  double worst = 0;
  for (const predict::TEventRec& e : out.Events) {
    if (!e.Circ.NearGraze || e.Phenomenon != predict::kDisappearance) continue;
    EXPECT_TRUE(e.Circ.LimitKnown) << e.Star;
    if (!e.Circ.LimitKnown) continue;
    const std::string name =
        e.Star.substr(e.Star.find_first_not_of(' '), e.Star.find_last_not_of(' ') + 1 - e.Star.find_first_not_of(' '));
    const auto star =
        std::find_if(stars.begin(), stars.end(), [&](const definition::Star& s) { return s.Name == name; });
    ASSERT_NE(star, stars.end()) << name;
    // Along the geodesic of that length and azimuth (PROJ's geodesic).
    double lat, lon, azimuthThere;
    geod_direct(&wgs84, static_cast<double>(in.Latitude), static_cast<double>(in.LongitudeEast),
                static_cast<double>(e.Circ.LimitAzimuth), static_cast<double>(e.Circ.LimitKm) * 1000, &lat, &lon,
                &azimuthThere);
    const double jdTT = static_cast<double>(e.Time + e.Circ.PairTime) / 2 + 2400000.5 + kDeltaT / 86400;
    const double miss = definition::LeastMissKm(*star, {lon, lat, 0}, jdTT - 20.0 / 1440, jdTT + 20.0 / 1440, kDeltaT,
                                                TARVIN_SWE_EPHE_DIR);
    const double off = (miss - kMoonRadiusKm) * 1000;
    worst = std::max(worst, std::fabs(off));
    EXPECT_LT(std::fabs(off), 2) << name << ": " << e.Circ.LimitKm << " km at " << e.Circ.LimitAzimuth << "°";
    ++checked;
  }
  EXPECT_GE(checked, 5);
  std::printf("%d near-grazes: moved to their limit, |miss distance - R| at most %.1f m\n", checked, worst);
}

}  // namespace

namespace {

// The limits of the whole Earth over two months (periods of ten days),
// coarse points: hundreds of limits, several found at the end of one period
// and the start of the next.
predict::GrazeInput WholeEarth(int threads) {
  predict::GrazeInput in;
  in.CataloguePath = kCatalogue;
  const predict::Period period = predict::PeriodFromDates(2027, 1, 1, 2027, 2, 28);
  in.StartT = period.StartT;
  in.EndT = period.EndT;
  in.DeltaT = kDeltaT;
  in.MagLimit = 7;
  in.Region.West = -180;
  in.Region.East = 180;
  in.Region.South = -90;
  in.Region.North = 90;
  in.StepDeg = 2;
  in.SeaLevelByGeoid = false;
  in.Threads = threads;
  return in;
}

// What a sink saw: each limit's star, side, first instant and size, and how
// many periods the search had begun when it came.
struct Seen {
  std::string Star;
  predict::LimitSide Side;
  double First;
  std::size_t Points;
  int PeriodsBegun;
  bool operator==(const Seen& o) const {
    return Star == o.Star && Side == o.Side && First == o.First && Points == o.Points;
  }
};

struct Recorder : predict::GrazeSink, predict::RunObserver {
  std::vector<Seen> seen;
  int periods = 0;
  std::size_t refuseAt = SIZE_MAX;  // the limit refused, from 0
  void ChunkStarted(const std::string&) override { ++periods; }
  bool Take(predict::Graze&& g) override {
    if (seen.size() == refuseAt) return false;
    seen.push_back({g.Star, g.Line.Side, g.Line.Points.front().JdTT, g.Line.Points.size(), periods});
    return true;
  }
};

TEST(GrazeStream, LimitsComeInTimeOrderAsTheSearchGoesOnAlikeOnAnyNumberOfThreads) {
  Recorder one, several;
  const predict::GrazeOutcome a = predict::SearchGrazes(WholeEarth(1), one, one);
  const predict::GrazeOutcome b = predict::SearchGrazes(WholeEarth(6), several, several);
  ASSERT_TRUE(a.Error.empty() && b.Error.empty());
  EXPECT_FALSE(a.Stopped || b.Stopped);
  ASSERT_GE(one.seen.size(), 200u);
  EXPECT_EQ(a.Count, one.seen.size());
  EXPECT_GE(one.periods, 6);
  // Byte for byte the same order with one thread and with six.
  EXPECT_TRUE(one.seen == several.seen);
  // In the time order of the first points, ties and all.
  for (std::size_t i = 1; i < one.seen.size(); ++i)
    ASSERT_LE(one.seen[i - 1].First, one.seen[i].First) << i << " " << one.seen[i].Star;
  // Handed out as the search went: each period's limits before the search
  // was two periods further.
  for (const Recorder* r : {&one, &several}) {
    EXPECT_LT(r->seen.front().PeriodsBegun, 2);
    int late = 0;
    for (const Seen& s : r->seen) {
      const double periodOf = (s.First - 2461406.5) / 10;  // the period of ten days from 2027-01-01 0h
      late += s.PeriodsBegun > static_cast<int>(periodOf) + 2;
    }
    EXPECT_EQ(late, 0);
  }
  // FindGrazes keeps the same limits.
  predict::RunObserver quiet;
  const predict::GrazeOutcome kept = predict::FindGrazes(WholeEarth(3), quiet);
  ASSERT_EQ(kept.Grazes.size(), one.seen.size());
  for (std::size_t i = 0; i < kept.Grazes.size(); ++i)
    EXPECT_EQ(kept.Grazes[i].Line.Points.front().JdTT, one.seen[i].First) << i;
}

TEST(GrazeStream, ASinkThatRefusesALimitStopsTheSearchThere) {
  for (const int threads : {1, 6}) {
    Recorder r;
    r.refuseAt = 5;
    const predict::GrazeOutcome out = predict::SearchGrazes(WholeEarth(threads), r, r);
    EXPECT_TRUE(out.Stopped) << threads;
    EXPECT_EQ(out.Count, 5u) << threads;
    EXPECT_EQ(r.seen.size(), 5u) << threads;
    EXPECT_LE(r.periods, 2) << threads;  // the later periods were not searched
  }
}

}  // namespace
