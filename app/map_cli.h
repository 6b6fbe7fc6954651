// tarvin-predict --map: the maps of a run's grazes written beside its
// tables, named after the file asked for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "predict/events.h"
#include "predict/graze_search.h"

namespace app {

// Whether the file's extension names a map format (.svg, .png, .pdf).
bool MapFormatKnown(const std::string& path);

// The file of map `index` (from 0) of `count`: the name itself for one,
// "-1", "-2", ... before the extension for several.
std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count);

// A map of each limit; the places of the sites file marked when one is
// given. The files written are named on standard error; the reason of the
// first failure is returned (empty when all were written).
std::string WriteGrazeMaps(const std::string& path, const std::optional<std::string>& sitesPath,
                           const predict::GrazeRegion& region, double heightMsl, const std::string& catalogue,
                           const std::vector<predict::Graze>& grazes);
// The same for `count` limits read one at a time, in order: `limit(i, g)`
// fills g with the i-th, or returns the reason it cannot be read. One limit
// is held at a time.
std::string WriteGrazeMaps(const std::string& path, const std::optional<std::string>& sitesPath,
                           const predict::GrazeRegion& region, double heightMsl, const std::string& catalogue,
                           std::size_t count, const std::function<std::string(std::size_t, predict::Graze&)>& limit);

// What the map of an event of the interactive program's run needs of the run.
struct EventMapRun {
  std::string CataloguePath;
  predict::Real DeltaT = 0;  // ET - UT, seconds
  bool OwnDeltaT = false;    // each instant its own measured value
  std::string PlaceName;
  double LonEast = 0, Lat = 0;  // degrees
};

// The file of an event's map beside the results file: the star's name and
// the date, "SAO_76472-2027-01-18.svg" (what is not a Latin letter, a
// digit, '-' or '_' turned into '_').
std::string EventMapPath(const std::string& resultsFile, const predict::TEventRec& event);

// The world map of the occultation of the event's star within half a day
// of its moment, with the run's place, written to `path`; the reason when
// it could not be (empty when it was).
std::string WriteEventMap(const EventMapRun& run, const predict::TEventRec& event, const std::string& path);

// Whether the arguments ask for the map of an occultation: --map without
// --grazes.
bool WantsOccultationMap(const std::vector<std::string>& args);

// tarvin-predict --map FILE with the run's options and --star NAME: a map
// of each occultation of the star in the period (FILE, or FILE-1, FILE-2,
// ... for several), the band computed by the reference method, the run's
// place or the places of its sites file marked. The exit status (0, 1 for
// a failure, 2 for a usage error), messages on standard error.
int RunOccultationMap(const std::vector<std::string>& args, const std::string& programFolder);

}  // namespace app
