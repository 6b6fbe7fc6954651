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
  std::vector<Graze> Grazes;       // in the time order of their first points
};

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
