#include "surface/graze_search.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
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

GrazeOutcome FindGrazes(const GrazeInput& input, RunObserver& observer) {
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

  WorkerPool pool(std::max(1, input.Threads));
  const Real chunkT = static_cast<Real>(kChunkDays / static_cast<double>(astro::kDaysPerCentury));
  for (Real start = input.StartT; start < input.EndT; start += chunkT) {
    const Real end = std::min(input.EndT, start + chunkT);
    ReferenceChunk chunk(run.CatalogueEpoch, run.CatalogueEquinox, input.DeltaT, input.OwnDeltaT);
    std::vector<std::string> error;
    if (!chunk.Prepare(start, end, error)) {
      outcome.Error = error;
      return outcome;
    }
    // The conjunctions of the chunk, on this thread (the mean places count
    // the stars in the run's state).
    std::vector<Candidate> candidates;
    std::vector<ReferenceStar> places;
    const Real middle = (start + end) / 2;
    for (const TStarRec& star : stars.Items()) {
      if (!input.Stars.Empty() && !input.Stars.Wants(star.Name)) continue;
      Real ra, dec;
      StarMeanPlace(middle, star, run, ra, dec);
      ReferenceStar at;
      if (chunk.Conjunction(star, static_cast<double>(ra), static_cast<double>(dec), at))
        candidates.push_back({&star, at.Tc});
    }
    std::vector<std::vector<LimitLine>> lines(candidates.size());
    pool.Run(static_cast<int>(candidates.size()), [&](int i) {
      const Candidate& c = candidates[static_cast<std::size_t>(i)];
      const ReferenceGrazeSky sky(chunk, *c.Star, c.Tc, kHalfWindow);
      LimitLineOptions options = base;
      options.FromJd = c.Tc - kHalfWindow;
      options.ToJd = c.Tc + kHalfWindow;
      lines[static_cast<std::size_t>(i)] = SolveLimitLines(sky, options);
    });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      for (LimitLine& line : lines[i]) {
        Graze g;
        g.Star = TrimPlaceName(candidates[i].Star->Name.substr(
            std::min(candidates[i].Star->Name.size(), candidates[i].Star->Name.find_first_not_of(' '))));
        g.Mag = candidates[i].Star->Mag;
        g.Line = std::move(line);
        outcome.Grazes.push_back(std::move(g));
      }
    }
  }
  std::stable_sort(outcome.Grazes.begin(), outcome.Grazes.end(), [](const Graze& a, const Graze& b) {
    return a.Line.Points.front().JdTT < b.Line.Points.front().JdTT;
  });
  return outcome;
}

}  // namespace predict
