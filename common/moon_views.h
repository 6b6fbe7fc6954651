// The picture of the Moon at an occultation (maps/moon_view) for the two
// programs: tarvin-predict --moon-view, and F8 in the interactive program's
// details window.
#pragma once

#include <string>
#include <vector>

#include "common/event_map.h"
#include "predict/events.h"

namespace app {

// The file of the picture of the Moon at an event's occultation beside the
// results file: the map's name with "-moon" before the extension,
// "SAO_76472-2027-01-18-moon.svg".
std::string MoonViewPath(const std::string& resultsFile, const predict::TEventRec& event);

// The picture of the Moon at the occultation of the event (with its other
// contact when the table's events hold it), seen from the run's place,
// written to `path`; the reason when it could not be (empty when it was).
std::string WriteEventMoonView(const EventMapRun& run, const std::vector<predict::TEventRec>& events,
                               const predict::TEventRec& event, const std::string& path);

// The pictures of every occultation of a run's events (`path`, or path-1,
// path-2, ... for several), each file named on standard error; those
// already written are taken away again when one fails. The reason of the
// failure (empty when all were written, or when there was nothing to draw).
std::string WriteMoonViews(const std::vector<predict::TEventRec>& events, const std::string& place, double latitude,
                           const std::string& optics, const std::string& catalogue, const std::string& path);

}  // namespace app
