// The maps as a library of their own, libtarvin-maps.so beside the
// programs, with GMT (and GDAL behind it), cairo and PROJ's projections:
// the programs do not link it but open it when a run draws a map
// (tarvin-predict --map and --moon-view, F7 and F8 of the interactive
// program's details window),
// so that a run that only computes does not load the hundred libraries of
// the map stack. The library's one entry, of C linkage, returns the table
// of its functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "maps/graze_map.h"
#include "maps/moon_view.h"
#include "maps/occultation_map.h"

namespace maps {

// Raised when the table or the inputs it takes change; a library of another
// build is refused rather than called.
inline constexpr int kMapLibraryVersion = 1;

struct MapLibrary {
  int Version = kMapLibraryVersion;
  std::size_t GrazeInputBytes = sizeof(GrazeMapInput);
  std::size_t OccultationInputBytes = sizeof(OccultationMapInput);
  std::size_t MoonViewInputBytes = sizeof(MoonViewInput);
  // As maps::WriteGrazeMap and maps::WriteOccultationMap (whose failure may
  // be null): the reason of a failure, empty when the file was written.
  std::string (*WriteGrazeMap)(const GrazeMapInput& input, const std::string& path) = nullptr;
  std::string (*WriteOccultationMap)(const OccultationMapInput& input, const std::string& path,
                                     MapFailure* failure) = nullptr;
  // The picture of the Moon at an occultation: as the functions of
  // maps/moon_view.h of the same names.
  std::optional<MoonViewOptics> (*OpticsOfWord)(const std::string& word) = nullptr;
  MoonViewInput (*MoonViewOfEvent)(const predict::TEventRec& contact, const predict::TEventRec* other,
                                   const std::string& place, double latitude) = nullptr;
  std::vector<MoonViewInput> (*MoonViewsOfEvents)(const std::vector<predict::TEventRec>& events,
                                                  const std::string& place, double latitude) = nullptr;
  std::string (*WriteMoonView)(const MoonViewInput& input, const std::string& path) = nullptr;
};

inline constexpr const char* kMapLibraryFile = "libtarvin-maps.so";
inline constexpr const char* kMapLibraryEntry = "tarvin_map_library";

// The library beside the running program, opened on the first call (later
// calls return the same); nothing, with the reason, when it is missing, of
// another build, or lacks its entry.
const MapLibrary* OpenMapLibrary(std::string& error);

}  // namespace maps

extern "C" {
// The entry of libtarvin-maps.so.
const maps::MapLibrary* tarvin_map_library(void);
}
