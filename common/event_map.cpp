/*
 * Names the map files of events and draws the world map of one occultation. WriteEventMap does not
 * draw from the event record alone: it searches again for the star's occultation around the
 * event's time, then passes the band found, the run's place and the altitude limits to the map
 * library. Each stage that fails returns its own message, and an empty string means the map was
 * written.
 */
#include "common/event_map.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "astro/planets.h"
#include "catalogue/starnames.h"
#include "maps/map_library.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/planets.h"
#include "surface/occultation_band.h"

namespace app {

namespace fs = std::filesystem;
using astro::Real;

std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count) {
  if (count <= 1) return path;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot counts as the start of the extension only after the last slash. For index 1 of 3,
  // "out.svg" becomes "out-2.svg", while "maps.d/out" becomes "maps.d/out-2".
  const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, cut) + "-" + std::to_string(index + 1) + path.substr(cut);
}

std::string EventMapPath(const std::string& resultsFile, const predict::TEventRec& event) {
  // For a name of blanks alone the search gives npos; the min turns that into the size, so substr
  // returns an empty string instead of throwing.
  std::string star =
      predict::TrimPlaceName(event.Star.substr(std::min(event.Star.size(), event.Star.find_first_not_of(' '))));
  // A body by its Latin name: its Russian one would be all '_'.
  for (const astro::BodyInfo& b : astro::kBodies)
    if (predict::StarNameKey(star) == predict::StarNameKey(b.Russian)) star = b.Latin;
  std::string name;
  for (const char c : star) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    // Replacement goes byte by byte, so a letter stored in two bytes becomes two underscores.
    name += plain ? c : '_';
  }
  name += "-" + predict::IsoTime(event.Time).substr(0, 10) + ".svg";
  return (fs::path(resultsFile).parent_path() / name).string();
}

std::string WriteEventMap(const EventMapRun& run, const predict::TEventRec& event, const std::string& path) {
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  // In the language of the windowed program's box, as the reasons below.
  if (!library) return std::string("библиотека карт ") + maps::kMapLibraryFile + " не загружается";
  predict::GrazeInput input;
  // Half a day either side of the event: the star's one conjunction with the Moon.
  const double t = (static_cast<double>(event.Time) - 51544.5) / 36525;
  // Time is a Modified Julian Date, and t counts Julian centuries of 36525 days from J2000
  // (51544.5); 88069.5 would give 1. Half a day is therefore 0.5 / 36525.
  input.StartT = static_cast<Real>(t - 0.5 / 36525);
  input.EndT = static_cast<Real>(t + 0.5 / 36525);
  input.DeltaT = run.DeltaT;
  input.OwnDeltaT = run.OwnDeltaT;
  input.CataloguePath = run.CataloguePath;
  // The small margin keeps the star inside the limit if its magnitude differs slightly from the
  // event's.
  input.MagLimit = event.Mag + static_cast<Real>(0.05);
  input.Stars = predict::StarSelection({event.Star});
  input.StepDeg = 1;
  predict::RunObserver quiet;
  const std::string star =
      predict::TrimPlaceName(event.Star.substr(std::min(event.Star.size(), event.Star.find_first_not_of(' '))));
  // A body is looked for alone: its catalogue is not needed.
  const bool body = predict::IsBodyName(star);
  const predict::BandOutcome outcome =
      predict::FindOccultationBands(input, quiet, body ? predict::BandBodies::Only : predict::BandBodies::Named);
  // The messages go into a box of the windowed program: in its language.
  if (!outcome.CatalogueOpened) return "не открывается каталог звезд " + input.CataloguePath;
  if (outcome.CatalogueHeaderBad) return "в каталоге звезд " + input.CataloguePath + " нет строки эпохи";
  if (!outcome.Error.empty()) {
    // The ephemeris' own lines are in Russian; a missing file told so.
    const bool russian = std::all_of(outcome.Error.begin(), outcome.Error.end(), [](const std::string& line) {
      // A byte of 0x80 or above marks a line as Russian. A single line without one replaces the
      // whole text by the general message below.
      return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    if (!russian) return "нет файлов эфемерид на этот период";
    std::string text;
    for (const std::string& line : outcome.Error) text += (text.empty() ? "" : " ") + line;
    return text;
  }
  if (outcome.Bands.empty()) return "эталонный метод не находит тогда покрытия " + star;
  maps::OccultationMapInput in;
  // Only the first band is drawn. The map input holds a pointer into outcome, which must outlive
  // the WriteOccultationMap call.
  in.Band = &outcome.Bands.front();
  in.Places.push_back({run.PlaceName, run.LonEast, run.Lat});
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(defaults.MinAltitude);
  // The filter stores the sine of the Sun's altitude, the map wants degrees: a sine of 0.5 would
  // become 30.
  in.SunAltitudeLimit = std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = body ? "" : fs::path(input.CataloguePath).filename().string();
  maps::MapFailure failure = maps::MapFailure::None;
  // The library's reason only tells success from failure; the wording shown is chosen by the
  // failure kind.
  const std::string reason = library->WriteOccultationMap(in, path, &failure);
  if (reason.empty()) return "";
  switch (failure) {
    case maps::MapFailure::Coast: return "нет берегов и границ GMT (пакеты gmt-gshhg-low и gmt-dcw)";
    case maps::MapFailure::File: return "файл " + path + " не записывается";
    case maps::MapFailure::Band: return "у покрытия нет полосы на Земле";
    case maps::MapFailure::Library:
    case maps::MapFailure::None: break;
  }
  return "карту не удалось построить (PROJ или cairo)";
}

}  // namespace app
