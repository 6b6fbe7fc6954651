// tarvin-predict --map: the maps of a run's grazes written beside its
// tables, named after the file asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/event_map.h"
#include "predict/events.h"
#include "surface/graze_search.h"

namespace app {

// Whether the file's extension names a map format (.svg, .png, .pdf).
bool MapFormatKnown(const std::string& path);

// A map of each limit; the places of the sites file marked when one is
// given. The files written are named on standard error; the reason of the
// first failure is returned (empty when all were written).
std::string WriteGrazeMaps(const std::string& path, const std::optional<std::string>& sitesPath,
                           const predict::GrazeRegion& region, double heightMsl, const std::string& catalogue,
                           const std::vector<predict::Graze>& grazes);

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
