#include "common/event_map.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "catalogue/starnames.h"
#include "maps/map_library.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "surface/occultation_band.h"

namespace app {

namespace fs = std::filesystem;
using astro::Real;

std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count) {
  if (count <= 1) return path;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of('/');
  const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, cut) + "-" + std::to_string(index + 1) + path.substr(cut);
}

std::string EventMapPath(const std::string& resultsFile, const predict::TEventRec& event) {
  std::string name;
  for (const char c :
       predict::TrimPlaceName(event.Star.substr(std::min(event.Star.size(), event.Star.find_first_not_of(' '))))) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  name += "-" + predict::IsoTime(event.Time).substr(0, 10) + ".svg";
  return (fs::path(resultsFile).parent_path() / name).string();
}

std::string WriteEventMap(const EventMapRun& run, const predict::TEventRec& event, const std::string& path) {
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return error;
  predict::GrazeInput input;
  // Half a day either side of the event: the star's one conjunction with the Moon.
  const double t = (static_cast<double>(event.Time) - 51544.5) / 36525;
  input.StartT = static_cast<Real>(t - 0.5 / 36525);
  input.EndT = static_cast<Real>(t + 0.5 / 36525);
  input.DeltaT = run.DeltaT;
  input.OwnDeltaT = run.OwnDeltaT;
  input.CataloguePath = run.CataloguePath;
  input.MagLimit = event.Mag + static_cast<Real>(0.05);
  input.Stars = predict::StarSelection({event.Star});
  input.StepDeg = 1;
  predict::RunObserver quiet;
  const predict::BandOutcome outcome = predict::FindOccultationBands(input, quiet);
  if (!outcome.CatalogueOpened) return "cannot open the star catalogue " + input.CataloguePath;
  if (!outcome.Error.empty()) {
    std::string text;
    for (const std::string& line : outcome.Error) text += (text.empty() ? "" : " ") + line;
    return text;
  }
  if (outcome.Bands.empty()) return "the reference method finds no occultation of " + event.Star + " then";
  maps::OccultationMapInput in;
  in.Band = &outcome.Bands.front();
  in.Places.push_back({run.PlaceName, run.LonEast, run.Lat});
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(defaults.MinAltitude);
  in.SunAltitudeLimit = std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = fs::path(input.CataloguePath).filename().string();
  return library->WriteOccultationMap(in, path);
}

}  // namespace app
