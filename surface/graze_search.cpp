#include "surface/graze_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "astro/geoid.h"
#include "catalogue/catalogue.h"
#include "moon/lunarfit.h"
#include "platform/heapbudget.h"
#include "platform/worker_pool.h"
#include "predict/engine.h"
#include "predict/graze_sky.h"

namespace predict {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kKmPerDegree = 6371.0088 * kDeg;  // of a great circle on the mean Earth
constexpr double kChunkDays = 10;
// The Moon's shadow crosses the Earth within about 2.2 hours of the
// conjunction in right ascension; the lines are traced over 3.
constexpr double kHalfWindow = 3.0 / 24;
constexpr double kNearMarginDeg = 1;  // a line's stretch of a few minutes may bow this far out of its chord

// The great-circle distance on the mean Earth, km.
double DistanceKm(double lon1, double lat1, double lon2, double lat2) {
  const double p1 = lat1 * kDeg, p2 = lat2 * kDeg, dl = (lon2 - lon1) * kDeg;
  const double h = std::sin((p2 - p1) / 2) * std::sin((p2 - p1) / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * 6371.0088 * std::asin(std::min(1.0, std::sqrt(h)));
}

// The geoid of the thread: PROJ's objects belong to one thread each.
double UndulationHere(double lonEast, double lat) {
  thread_local std::optional<astro::Geoid> geoid;
  thread_local bool failed = false;
  if (!geoid && !failed) {
    std::string error;
    geoid = astro::Geoid::Open(error);
    failed = !geoid;
  }
  return geoid ? geoid->Undulation(lonEast, lat) : std::nan("");
}

struct Candidate {
  const TStarRec* Star;
  double Tc;
};

double JdOfT(Real t) { return static_cast<double>(astro::TToMjd(t)) + static_cast<double>(astro::kJdMinusMjd); }

// The completed limits not yet handed out, earliest first: by the time of
// the first point, then as the catalogue orders them (the period of 10
// days, the star's place in the catalogue, the northern limit first).
struct Held {
  double First;
  std::array<std::size_t, 3> Rank;
  Graze Limit;
};

class ReorderWindow {
 public:
  void Add(Held&& held) {
    heap_.push_back(std::move(held));
    std::push_heap(heap_.begin(), heap_.end(), Later);
  }
  // Hands out, in order, every limit whose first point is earlier than
  // `before`; false when the sink refused one.
  bool Release(double before, GrazeSink& sink, std::size_t& count) {
    while (!heap_.empty() && heap_.front().First < before) {
      std::pop_heap(heap_.begin(), heap_.end(), Later);
      Graze limit = std::move(heap_.back().Limit);
      heap_.pop_back();
      if (!sink.Take(std::move(limit))) return false;
      ++count;
    }
    return true;
  }

 private:
  static bool Later(const Held& a, const Held& b) { return a.First != b.First ? a.First > b.First : a.Rank > b.Rank; }
  std::vector<Held> heap_;
};

// solve(k) for every k in [0, count) on the pool's other threads, at most
// `ahead` beyond the last one merged, and merge(k, what solve(k) gave) in
// the order of k on the calling thread (with one thread, each solved and
// merged in turn on it). A merge that returns false stops it: the tasks not
// begun are left, and false is returned.
template <typename Solve, typename Merge>
bool SolveInOrder(WorkerPool& pool, std::size_t count, std::size_t ahead, const Solve& solve, const Merge& merge) {
  if (pool.Threads() == 1) {
    for (std::size_t k = 0; k < count; ++k)
      if (!merge(k, solve(k))) return false;
    return true;
  }
  using Result = decltype(solve(std::size_t{0}));
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> solved(count);
  std::size_t merged = 0;
  bool stop = false;
  pool.Start(static_cast<int>(count), [&](int task) {
    const auto k = static_cast<std::size_t>(task);
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || k < merged + ahead; });
      if (stop) return;
    }
    Result result = solve(k);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      solved[k] = std::move(result);
    }
    changed.notify_all();
  });
  bool going = true;
  for (std::size_t k = 0; k < count && going; ++k) {
    Result result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return solved[k].has_value(); });
      result = std::move(*solved[k]);
      solved[k].reset();
      merged = k + 1;
    }
    changed.notify_all();
    going = merge(k, std::move(result));
  }
  if (!going) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
  }
  pool.Wait();
  return going;
}

}  // namespace

bool GrazeRegion::Contains(double lonEast, double lat) const {
  if (!IsBox) return DistanceKm(CentreLon, CentreLat, lonEast, lat) <= RadiusKm;
  if (lat < South || lat > North) return false;
  const double span = West <= East ? East - West : East + 360 - West;
  const double from = lonEast - West - 360 * std::floor((lonEast - West) / 360);
  return from <= span;
}

bool GrazeRegion::Near(double lonA, double latA, double lonB, double latB, double marginDeg) const {
  // The region's bounding box: west edge and width in longitude, south and
  // north in latitude.
  double west, width, south, north;
  if (IsBox) {
    west = West;
    width = West <= East ? East - West : East + 360 - West;
    south = South;
    north = North;
  } else {
    const double dLat = RadiusKm / kKmPerDegree;
    south = CentreLat - dLat;
    north = CentreLat + dLat;
    const double c = std::cos(std::min(89.0, std::max(std::fabs(south), std::fabs(north))) * kDeg);
    const double dLon = north >= 89 || south <= -89 ? 180 : std::min(180.0, dLat / c);
    west = CentreLon - dLon;
    width = 2 * dLon;
  }
  if (std::max(latA, latB) < south - marginDeg || std::min(latA, latB) > north + marginDeg) return false;
  if (width + 2 * marginDeg >= 360) return true;
  // Both longitudes from the box's west edge less the margin, the chord
  // going east from the first point by at most 180 degrees.
  const double start = west - marginDeg, span = width + 2 * marginDeg;
  const double a = lonA - start - 360 * std::floor((lonA - start) / 360);
  const double lo = std::min(a, a + (lonB - lonA)), hi = std::max(a, a + (lonB - lonA));
  // The chord [lo, hi] meets [0, span] or [360, 360 + span] or [-360, -360 + span].
  for (const double shift : {-360.0, 0.0, 360.0}) {
    if (hi >= shift && lo <= shift + span) return true;
  }
  return false;
}

SurfaceRead ReadForSurfaceRun(const GrazeInput& input, RunObserver& observer, TRunState& run, TStarCollection& stars,
                              platform::HeapBudget& budget, LoadReport& report) {
  RunInput ephemerisRun;
  ephemerisRun.StartT = input.StartT;
  ephemerisRun.EndT = input.EndT;
  if (!ReferenceEphemerisReady(ephemerisRun, observer)) return SurfaceRead::EphemerisMissing;
  std::ifstream file(input.CataloguePath, std::ios::binary);
  if (!file.is_open()) return SurfaceRead::NotOpened;
  run.MagLimit = input.MagLimit;
  LoaderLimits limits;
  limits.StarCap = std::size_t{1} << 24;
  report = LoadStarPortion(file, run, stars, budget, observer, limits);
  return report.HeaderOk ? SurfaceRead::Read : SurfaceRead::HeaderBad;
}

GrazeOutcome SearchGrazes(const GrazeInput& input, RunObserver& observer, GrazeSink& sink) {
  GrazeOutcome outcome;
  // The geoid first: a run that cannot give heights above sea level stops
  // before it computes.
  if (input.SeaLevelByGeoid) {
    std::string error;
    if (!astro::Geoid::Open(error)) {
      outcome.Error = {"The heights above sea level cannot be had:", error};
      return outcome;
    }
  }
  // The whole catalogue in one pass.
  TRunState run;
  platform::HeapBudget budget(std::size_t{8} << 30);
  TStarCollection stars(&budget);
  LoadReport report;
  if (SurfaceReadFailed(ReadForSurfaceRun(input, observer, run, stars, budget, report), outcome)) return outcome;
  if (report.RefusedCount > 0) observer.RefusedLines(report.RefusedCount, report.FirstRefusedLine, report.FirstReason);
  if (stars.Items().empty()) {
    outcome.NoStar = true;
    return outcome;
  }

  LimitLineOptions base;
  base.StepDeg = input.StepDeg;
  base.HeightMsl = input.HeightMsl;
  if (input.SeaLevelByGeoid) base.Undulation = UndulationHere;
  base.MinMoonAltitude = static_cast<double>(input.Filters.MinAltitude);
  base.SunSineLimit = static_cast<double>(input.Filters.SunSineLimit);
  const GrazeRegion region = input.Region;
  base.Within = [region](double lon, double lat) { return region.Contains(lon, lat); };
  base.Near = [region](double lonA, double latA, double lonB, double latB) {
    return region.Near(lonA, latA, lonB, latB, kNearMarginDeg);
  };

  // With several threads, that many solve while this one hands out what
  // they have done (writing it may take as long as the solving).
  const int solvers = std::max(1, input.Threads);
  WorkerPool pool(solvers == 1 ? 1 : solvers + 1);
  ReorderWindow window;
  const Real chunkT = static_cast<Real>(kChunkDays / static_cast<double>(astro::kDaysPerCentury));
  const Real span = std::max<Real>(input.EndT - input.StartT, chunkT / 1000);
  StarProgress progress;
  std::size_t chunkNumber = 0;
  for (Real start = input.StartT; start < input.EndT && !outcome.Stopped; start += chunkT, ++chunkNumber) {
    const Real end = std::min(input.EndT, start + chunkT);
    observer.ChunkStarted(PeriodLine(start, end));
    ReferenceChunk chunk(run.CatalogueEpoch, run.CatalogueEquinox, input.DeltaT, input.OwnDeltaT);
    std::vector<std::string> error;
    if (!chunk.Prepare(start, end, error)) {
      outcome.Error = error;
      observer.ProgressFinished();
      return outcome;
    }
    // The conjunctions of the chunk, on this thread (the mean places count
    // the stars in the run's state).
    std::vector<Candidate> candidates;
    const Real middle = (start + end) / 2;
    for (const TStarRec& star : stars.Items()) {
      if (!input.Stars.Empty() && !input.Stars.Wants(star.Name)) continue;
      Real ra, dec;
      StarMeanPlace(middle, star, run, ra, dec);
      ReferenceStar at;
      if (chunk.Conjunction(star, static_cast<double>(ra), static_cast<double>(dec), at))
        candidates.push_back({&star, at.Tc});
    }
    // Solved in the order of their conjunctions, so that what is done can
    // be handed out while the later ones are solved.
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].Tc < candidates[b].Tc; });
    const double chunkEndJd = JdOfT(end);
    const auto solve = [&](std::size_t k) {
      const Candidate& c = candidates[order[k]];
      const ReferenceGrazeSky sky(chunk, *c.Star, c.Tc, kHalfWindow);
      LimitLineOptions options = base;
      options.FromJd = c.Tc - kHalfWindow;
      options.ToJd = c.Tc + kHalfWindow;
      return SolveLimitLines(sky, options);
    };
    // The lines of the k-th candidate in order into the window, and every
    // limit out of it that no later candidate can precede; false to stop.
    const auto merge = [&](std::size_t k, std::vector<LimitLine> lines) {
      const Candidate& c = candidates[order[k]];
      const std::string& name = c.Star->Name;
      const std::string star = TrimPlaceName(name.substr(std::min(name.size(), name.find_first_not_of(' '))));
      for (std::size_t l = 0; l < lines.size(); ++l) {
        Graze g;
        g.Star = star;
        g.Mag = c.Star->Mag;
        g.Line = std::move(lines[l]);
        window.Add({g.Line.Points.front().JdTT, {chunkNumber, order[k], l}, std::move(g)});
      }
      const double nextTc = k + 1 < order.size() ? candidates[order[k + 1]].Tc : chunkEndJd;
      if (!window.Release(nextTc - kGrazeReorderHours / 24, sink, outcome.Count)) return false;
      progress.OccultedCount = static_cast<std::int32_t>(std::min<std::size_t>(outcome.Count, INT32_MAX));
      progress.DoneFraction = std::min<Real>(
          1,
          (start - input.StartT + (end - start) * static_cast<Real>(k + 1) / static_cast<Real>(order.size())) / span);
      return !observer.StarDone(progress);
    };
    const std::size_t ahead = static_cast<std::size_t>(kGrazesInFlightPerThread) * static_cast<std::size_t>(solvers);
    if (!SolveInOrder(pool, order.size(), ahead, solve, merge)) outcome.Stopped = true;
  }
  if (!outcome.Stopped && !window.Release(std::numeric_limits<double>::infinity(), sink, outcome.Count))
    outcome.Stopped = true;
  observer.ProgressFinished();
  return outcome;
}

GrazeOutcome FindGrazes(const GrazeInput& input, RunObserver& observer) {
  struct Keep : GrazeSink {
    std::vector<Graze> grazes;
    bool Take(Graze&& graze) override {
      grazes.push_back(std::move(graze));
      return true;
    }
  } keep;
  GrazeOutcome outcome = SearchGrazes(input, observer, keep);
  outcome.Grazes = std::move(keep.grazes);
  return outcome;
}

}  // namespace predict
