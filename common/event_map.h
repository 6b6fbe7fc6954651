// The world map of an event of the interactive program's results (F7 of
// its details window), written beside the results file.
#pragma once

#include <cstddef>
#include <string>

#include "predict/events.h"

namespace app {

// What the map of an event of the interactive program's run needs of the run.
struct EventMapRun {
  std::string CataloguePath;
  predict::Real DeltaT = 0;  // ET - UT, seconds
  bool OwnDeltaT = false;    // each instant its own measured value
  std::string PlaceName;
  double LonEast = 0, Lat = 0;  // degrees
};

// The file of map `index` (from 0) of `count`: the name itself for one,
// "-1", "-2", ... before the extension for several.
std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count);

// The file of an event's map beside the results file: the star's name and
// the date, "SAO_76472-2027-01-18.svg" (what is not a Latin letter, a
// digit, '-' or '_' turned into '_').
std::string EventMapPath(const std::string& resultsFile, const predict::TEventRec& event);

// The world map of the occultation of the event's star within half a day
// of its moment, with the run's place, written to `path`; the reason when
// it could not be (empty when it was).
std::string WriteEventMap(const EventMapRun& run, const predict::TEventRec& event, const std::string& path);

}  // namespace app
