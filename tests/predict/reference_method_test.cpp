// The reference method's parts: its measured ET - UT against published
// values, the error when an ephemeris file is missing, the coefficients a
// and b against a run from a neighbouring place, the height of the place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "astro/ephemeris.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/period.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

namespace fs = std::filesystem;

double JdOfDate(int year, int month, int day) {
  return static_cast<double>(astro::CalendarToMjd(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                                                  static_cast<std::int16_t>(year), 0)) +
         2400000.5;
}

// TAI - UTC by date from the IERS list of leap seconds that tzdata ships:
// lines of "seconds since 1900  TAI-UTC".
std::map<double, int> LeapSeconds() {
  std::map<double, int> table;  // JD from which the value holds
  std::ifstream in("/usr/share/zoneinfo/leap-seconds.list");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    double ntp;
    int offset;
    if (words >> ntp >> offset) table[2415020.5 + ntp / 86400] = offset;
  }
  return table;
}

TEST(ReferenceDeltaT, FollowsTheObservedValues) {
  // TT - UT1 = 32.184 s + (TAI - UTC) - (UT1 - UTC), and UTC is kept within
  // 0.9 s of UT1: every year of the leap-second era must fall in that band.
  const std::map<double, int> leaps = LeapSeconds();
  ASSERT_GT(leaps.size(), 20u) << "tzdata's leap-seconds.list";
  for (int year = 1973; year <= astro::kLastObservedDeltaTYear; ++year) {
    const double jd = JdOfDate(year, 1, 1) + 0.5;
    const auto at = std::prev(leaps.upper_bound(jd));
    const double band = 32.184 + at->second;
    EXPECT_NEAR(static_cast<double>(astro::MeasuredDeltaT(jd)), band, 0.9) << year;
  }
  // The observed values of TT - UT1 on 1 January (IERS Rapid Service /
  // USNO, "deltat.data"), to a few hundredths.
  const struct {
    int year;
    double seconds;
  } observed[] = {{1985, 54.34}, {2000, 63.83}, {2017, 68.59}};
  for (const auto& o : observed)
    EXPECT_NEAR(static_cast<double>(astro::MeasuredDeltaT(JdOfDate(o.year, 1, 1))), o.seconds, 0.5) << o.year;
}

TEST(ReferenceDeltaT, IsTheMethodsDefaultAndKnownUpToTheLastObservedYear) {
  bool known;
  std::int16_t year;
  const Period observed = PeriodFromDates(2023, 1, 1, 2023, 12, 31);
  const Real measured = MethodDeltaT(observed, kReferenceMethod, known, year);
  EXPECT_TRUE(known);
  EXPECT_EQ(year, 2023);
  EXPECT_NEAR(static_cast<double>(measured),
              static_cast<double>(astro::MeasuredDeltaTForT((observed.StartT + observed.EndT) / 2)), 1e-9);
  // The estimate of the other methods is 4 s and more away from it.
  const Real estimate = MethodDeltaT(observed, 2, known, year);
  EXPECT_GT(std::fabs(static_cast<double>(estimate - measured)), 3.0);
  MethodDeltaT(PeriodFromDates(2024, 1, 1, 2024, 12, 31), kReferenceMethod, known, year);
  EXPECT_FALSE(known);
  // The Swiss Ephemeris carries the series on to the whole range.
  for (int y : {1750, 1800, 2100, 2250}) {
    const Real dt =
        MethodDeltaT(PeriodFromDates(static_cast<std::int16_t>(y), 6, 1, static_cast<std::int16_t>(y), 6, 30),
                     kReferenceMethod, known, year);
    EXPECT_TRUE(std::isfinite(static_cast<double>(dt)) && std::fabs(static_cast<double>(dt)) < 1000) << y;
  }
}

struct Messages : RunObserver {
  std::vector<std::string> lines;
  void Message(MessageKind, const std::vector<std::string>& l) override {
    lines.insert(lines.end(), l.begin(), l.end());
  }
  std::string Text() const {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  }
};

RunInput Moscow(int y1, int m1, int d1, int y2, int m2, int d2) {
  RunInput in = MoscowRun(y1, m1, d1, y2, m2, d2);
  in.AccuracyIndex = kReferenceMethod;
  in.AlwaysKeepLines = true;
  return in;
}

// Sets TARVIN_EPHE_PATH for the life of the object.
struct EphemerisFolder {
  explicit EphemerisFolder(const fs::path& p) { setenv("TARVIN_EPHE_PATH", p.c_str(), 1); }
  ~EphemerisFolder() { unsetenv("TARVIN_EPHE_PATH"); }
};

TEST(ReferenceEphemeris, AMissingFileNamesTheYearsAndThePackage) {
  const fs::path empty = fs::path(TARVIN_BINARY_DIR) / "ephe-empty";
  fs::remove_all(empty);
  fs::create_directories(empty);
  {
    const EphemerisFolder folder(empty);
    Messages m;
    platform::HeapBudget budget;
    const RunOutcome o = RunCalculation(Moscow(2027, 1, 1, 2027, 1, 31), m, budget);
    EXPECT_TRUE(o.EphemerisMissing);
    EXPECT_EQ(o.OccultedCount, 0);
    EXPECT_TRUE(o.Events.empty());
    EXPECT_NE(m.Text().find("2026-2027"), std::string::npos) << m.Text();
    EXPECT_NE(m.Text().find("semo_18.se1"), std::string::npos) << m.Text();
    EXPECT_NE(m.Text().find("swe-basic-data"), std::string::npos) << m.Text();
    EXPECT_NE(m.Text().find(empty.string()), std::string::npos) << m.Text();
    // No analytic theory stands in for the files either.
    astro::OpenEphemeris(empty.string());
    double v[3];
    std::string error;
    EXPECT_FALSE(astro::MoonGeometricVector(2461500.5, v, error));
    EXPECT_NE(error.find("Moon"), std::string::npos);
  }
  // With the files of 1800 to 2399 alone, the 18th century is missing.
  const fs::path basic = fs::path(TARVIN_BINARY_DIR) / "ephe-basic";
  fs::remove_all(basic);
  fs::create_directories(basic);
  for (const char* f : {"semo_18.se1", "sepl_18.se1"}) fs::create_symlink(fs::path(TARVIN_SWE_EPHE_DIR) / f, basic / f);
  const EphemerisFolder folder(basic);
  Messages m;
  platform::HeapBudget budget;
  EXPECT_TRUE(RunCalculation(Moscow(1750, 1, 1, 1800, 1, 31), m, budget).EphemerisMissing);
  EXPECT_NE(m.Text().find("1749-1799"), std::string::npos) << m.Text();
  EXPECT_NE(m.Text().find("semo_12.se1"), std::string::npos) << m.Text();
  EXPECT_NE(m.Text().find("swe-standard-data"), std::string::npos) << m.Text();
  Messages ok;
  EXPECT_FALSE(RunCalculation(Moscow(1801, 1, 1, 1801, 1, 31), ok, budget).EphemerisMissing) << ok.Text();
  astro::OpenEphemeris(astro::EphemerisFolder());
}

// The first event of each star and phenomenon, by name.
std::map<std::string, TEventRec> ByStar(const std::vector<TEventRec>& events) {
  std::map<std::string, TEventRec> m;
  for (const TEventRec& e : events) m.emplace(e.Star + e.Phenomenon, e);
  return m;
}

TEST(ReferenceMethod, CoefficientsAAndBPredictANeighbouringPlace) {
  RunInput in = Moscow(2027, 1, 1, 2027, 2, 28);
  RunObserver quiet;
  platform::HeapBudget budget;
  const auto here = ByStar(RunCalculation(in, quiet, budget).Events);
  ASSERT_GT(here.size(), 20u);
  in.LongitudeEast += 0.1L;  // 0.1 degree east
  const auto east = ByStar(RunCalculation(in, quiet, budget).Events);
  in.LongitudeEast -= 0.1L;
  in.Latitude += 0.1L;  // 0.1 degree north
  const auto north = ByStar(RunCalculation(in, quiet, budget).Events);
  int compared = 0;
  for (const auto& [key, e] : here) {
    // Near a graze a and b change fast along the path; leave those out.
    if (std::fabs(static_cast<double>(e.CoeffA)) > 3 || std::fabs(static_cast<double>(e.CoeffB)) > 3) continue;
    const auto a = east.find(key), b = north.find(key);
    if (a == east.end() || b == north.end()) continue;
    const double da = static_cast<double>(a->second.Time - e.Time) * 1440 / 0.1;
    const double db = static_cast<double>(b->second.Time - e.Time) * 1440 / 0.1;
    EXPECT_NEAR(da, static_cast<double>(e.CoeffA), 0.05) << key;
    EXPECT_NEAR(db, static_cast<double>(e.CoeffB), 0.05) << key;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

TEST(ReferenceMethod, AHeightRaisesThePlace) {
  RunInput in = Moscow(2027, 1, 1, 2027, 1, 31);
  RunObserver quiet;
  platform::HeapBudget budget;
  const auto low = ByStar(RunCalculation(in, quiet, budget).Events);
  in.HeightMetres = 3000;
  const auto high = ByStar(RunCalculation(in, quiet, budget).Events);
  // Three kilometres up shift the contacts by a few tenths of a second to
  // a few seconds, never by nothing and never by minutes.
  double largest = 0;
  for (const auto& [key, e] : low) {
    const auto h = high.find(key);
    if (h == high.end()) continue;
    largest = std::max(largest, std::fabs(static_cast<double>(h->second.Time - e.Time)) * 86400);
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_LT(largest, 60);
}

// Without a value typed, each contact takes the measured ET - UT of its own
// moment: the contacts of 1990 are the same in a run of that year alone and
// in one of 1990 to 1999 (with the one value of the period's middle for
// every event, the long run's 1990 contacts were seconds away).
TEST(ReferenceDeltaT, EachContactTakesItsOwnSoThatALongRunGivesTheYearsContacts) {
  const auto run = [](int lastYear) {
    RunInput in = Moscow(1990, 1, 1, lastYear, 12, 31);
    in.MagIndex = 0;
    bool known;
    std::int16_t middleYear;
    in.DeltaT = MethodDeltaT(Period{in.StartT, in.EndT}, kReferenceMethod, known, middleYear);
    in.OwnDeltaT = true;
    RunObserver quiet;
    platform::HeapBudget budget;
    return RunCalculation(in, quiet, budget).Events;
  };
  const std::vector<TEventRec> year = run(1990), decade = run(1999);
  ASSERT_GT(year.size(), 20u);
  ASSERT_GT(decade.size(), 8 * year.size());
  std::multimap<std::string, const TEventRec*> inDecade;
  for (const TEventRec& e : decade) inDecade.insert({e.Star + e.Phenomenon, &e});
  for (const TEventRec& e : year) {
    const TEventRec* match = nullptr;
    auto [lo, hi] = inDecade.equal_range(e.Star + e.Phenomenon);
    for (auto it = lo; it != hi; ++it) {
      if (std::fabs(static_cast<double>(it->second->Time - e.Time)) < 0.01) match = it->second;
    }
    ASSERT_NE(match, nullptr) << e.Star;
    EXPECT_NEAR(static_cast<double>(match->Time - e.Time) * 86400, 0, 0.01) << e.Star;
    // The row's ET - UT is the contact's own, of 1990.
    EXPECT_TRUE(e.Circ.OwnDeltaT);
    EXPECT_NEAR(static_cast<double>(e.Circ.DeltaT),
                static_cast<double>(astro::MeasuredDeltaT(static_cast<double>(e.Time) + 2400000.5)), 0.001);
  }
}

// Everything a run gives out in every format: the results table of each
// place and its events as csv, json and iCalendar.
std::string AllFormats(const RunInput& in, int* passes = nullptr) {
  RunObserver quiet;
  platform::HeapBudget budget;
  RunOutcome o = RunCalculation(in, quiet, budget);
  if (passes != nullptr) *passes = o.Passes;
  std::string out;
  const auto rows = [&](const std::string& place, const RunPlace& p, const std::vector<TEventRec>& events) {
    const RowContext ctx{place, p.LongitudeEast, p.Latitude, "reference", in.DeltaT};
    for (const TEventRec& e : events) out += CsvRow(ctx, e) + JsonRow(ctx, e);
    out += IcsEvents(ctx, events, 61000);
  };
  if (in.Places.empty()) {
    for (const std::string& line : o.Lines.TakeLines()) out += line + "\n";
    rows(in.PlaceName, RunPlace{in.PlaceName, in.LongitudeEast, in.Latitude, in.HeightMetres}, o.Events);
  } else {
    for (std::size_t k = 0; k < o.PlaceTables.size(); ++k) {
      out += o.PlaceTables[k].Text;
      rows(o.PlaceTables[k].PlaceName, in.Places[k], o.PlaceTables[k].Events);
    }
  }
  return out;
}

// The skip of distant stars and the places' bounds only leave out work
// whose result would not be listed: every format, for one place and for a
// sites list, on one thread and on several, is the same byte for byte as a
// run that tests every star in full.
TEST(ReferenceMethod, TheSkipChangesNoTableInAnyFormat) {
  RunInput one = Moscow(2027, 1, 1, 2027, 12, 31);
  one.OwnDeltaT = true;
  RunInput sites = one;
  sites.Places = {{"Москва", -(37 + 34 / 60.0L), 55 + 45 / 60.0L, 0},
                  {"Santiago", 70.65L, -33.45L, 520},
                  {"Tromsø", -18.95L, 69.65L, 0},
                  {"Quito", 78.5L, -0.2L, 2850}};
  sites.TableForm = PlaceTableForm::Utf8Text;
  for (RunInput* in : {&one, &sites}) {
    for (int threads : {0, 3}) {
      in->Threads = threads;
      in->SkipDistantStars = false;
      const std::string every = AllFormats(*in);
      in->SkipDistantStars = true;
      const std::string skipped = AllFormats(*in);
      EXPECT_GT(std::count(every.begin(), every.end(), '\n'), 300) << threads;
      EXPECT_EQ(skipped, every) << in->Places.size() << " places, " << threads << " threads";
    }
  }
  // In passes of 600 stars, whose chunks the first pass sets up for the
  // others, on threads: the same again.
  RunInput passes = sites;
  passes.Threads = 0;
  passes.SkipDistantStars = false;
  const std::string plain = AllFormats(passes);
  passes.Threads = 3;
  passes.SkipDistantStars = true;
  passes.Limits.StarCap = 600;
  int n = 0;
  EXPECT_EQ(AllFormats(passes, &n), plain);
  EXPECT_GE(n, 3);
}

}  // namespace
