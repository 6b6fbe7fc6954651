// Every graze of a period whose limit line crosses a region: the stars of
// the catalogue that the reference method's Moon passes close enough to
// occult somewhere on the Earth, and for each the northern and southern
// limit lines where they run through the region.
#pragma once

#include <string>
#include <vector>

#include "astro/height.h"
#include "catalogue/catalogue.h"
#include "catalogue/starnames.h"
#include "platform/heapbudget.h"
#include "predict/geometry.h"
#include "predict/limit_line.h"
#include "predict/observer.h"

namespace predict {

// A box of east longitudes and latitudes (West > East crosses the 180th
// meridian), or the places within a distance of a centre.
struct GrazeRegion {
  bool IsBox = true;
  double West = 0, South = 0, East = 0, North = 0;  // degrees
  double CentreLon = 0, CentreLat = 0;              // degrees
  double RadiusKm = 0;
  bool Contains(double lonEast, double lat) const;
  // Whether the box of two points (the second longitude within 180 degrees
  // of the first) comes within `marginDeg` of the region's bounding box.
  bool Near(double lonA, double latA, double lonB, double latB, double marginDeg) const;
};

struct GrazeInput {
  std::string CataloguePath;
  Real StartT = 0, EndT = 0;  // Julian centuries from J2000.0, as the run's period
  Real DeltaT = 0;            // ET - UT, seconds
  bool OwnDeltaT = false;     // the measured value of each instant instead
  Real MagLimit = 7;
  StarSelection Stars;
  EventFilters Filters;  // the Moon's altitude and the Sun's
  GrazeRegion Region;
  double StepDeg = 0.5;
  astro::SeaLevelHeight HeightMsl;  // the line's
  bool SeaLevelByGeoid = true;      // false: the geoid taken for the ellipsoid
  int Threads = 1;
};

// One limit of one graze.
struct Graze {
  std::string Star;  // trailing blanks removed
  Real Mag = 0;
  LimitLine Line;
};

struct GrazeOutcome {
  bool CatalogueOpened = true;
  bool CatalogueHeaderBad = false;
  bool NoStar = false;
  std::vector<std::string> Error;  // the ephemeris or the geoid failed: the lines of the message
  // The sink refused a limit, or the observer asked to stop: the search
  // ended there, and what it handed out is not the whole.
  bool Stopped = false;
  std::size_t Count = 0;      // the limits handed out
  std::vector<Graze> Grazes;  // FindGrazes: every limit, in the time order of their first points
};

// Where the limits go as they are completed: one at a time, in the time
// order of their first points (ties in the order of the catalogue), on the
// thread that called the search.
class GrazeSink {
 public:
  virtual ~GrazeSink() = default;
  // False stops the search: the limit could not be taken (its writing
  // failed).
  virtual bool Take(Graze&& graze) = 0;
};

// The search, each limit handed to `sink` once no limit still to come can
// be earlier. With several threads, input.Threads of them solve the stars
// in the order of their conjunctions and the calling thread hands out what
// they have done. What is held meanwhile is bounded: the lines of at most
// kGrazesInFlightPerThread stars a thread beyond the last one handed on,
// and the completed limits whose first points lie no earlier than
// kGrazeReorderHours before the conjunction of the earliest star not yet
// handed on (a line lies within 3 hours of its conjunction: these come
// from a span of 7 hours, and no limit still to come can begin before
// them). The observer hears of each period of 10 days begun
// (ChunkStarted) and of the progress (StarDone: the share of the period
// done, the limits handed out as OccultedCount; true stops the search).
GrazeOutcome SearchGrazes(const GrazeInput& input, RunObserver& observer, GrazeSink& sink);
inline constexpr int kGrazesInFlightPerThread = 2;
inline constexpr double kGrazeReorderHours = 4;

// The same, every limit kept in the outcome's Grazes.
GrazeOutcome FindGrazes(const GrazeInput& input, RunObserver& observer);

// What a run over the Earth's surface (the grazes, an occultation's band)
// reads before it computes: the ephemeris files of the period are checked
// (the observer is told of one missing), then the whole catalogue is read
// in one pass, its stars to input.MagLimit into `stars` and its epoch and
// equinox into `run`.
enum class SurfaceRead { Read, EphemerisMissing, NotOpened, HeaderBad };
SurfaceRead ReadForSurfaceRun(const GrazeInput& input, RunObserver& observer, TRunState& run, TStarCollection& stars,
                              platform::HeapBudget& budget, LoadReport& report);
// Marks on a run's outcome (GrazeOutcome, BandOutcome) why its reading
// failed; false when it did not.
template <typename Outcome>
bool SurfaceReadFailed(SurfaceRead read, Outcome& outcome) {
  switch (read) {
    case SurfaceRead::EphemerisMissing: outcome.Error = {"the ephemeris files of the period are missing"}; return true;
    case SurfaceRead::NotOpened: outcome.CatalogueOpened = false; return true;
    case SurfaceRead::HeaderBad: outcome.CatalogueHeaderBad = true; return true;
    case SurfaceRead::Read: break;
  }
  return false;
}

}  // namespace predict
