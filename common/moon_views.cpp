/*
 * Writes pictures of the Moon at occultations, through the map library. WriteEventMoonView makes
 * one picture for a chosen event, joining it with its other contact if the table has it;
 * WriteMoonViews makes one for each view the library forms from a list of events. Both return an
 * empty string on success and a message otherwise.
 */
#include "common/moon_views.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include "maps/map_library.h"
#include "predict/event_formats.h"

namespace app {

namespace fs = std::filesystem;

std::string MoonViewPath(const std::string& resultsFile, const predict::TEventRec& event) {
  const std::string map = EventMapPath(resultsFile, event);
  // EventMapPath ends its names in ".svg", the four characters cut here; a change of that ending
  // must be matched here.
  return map.substr(0, map.size() - 4) + "-moon.svg";
}

std::string WriteEventMoonView(const EventMapRun& run, const std::vector<predict::TEventRec>& events,
                               const predict::TEventRec& event, const std::string& path) {
  if (!event.Circ.Known) return "у явления нет обстоятельств";
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return std::string("библиотека карт ") + maps::kMapLibraryFile + " не загружается";
  // The occultation's other contact, when the table holds it.
  const predict::TEventRec* other = nullptr;
  // The other contact has the same star, a different phenomenon and a time within 1e-7 day, about
  // 0.009 s, of the recorded pair time. If none fits, other stays null.
  for (const predict::TEventRec& e : events)
    if (&e != &event && e.Star == event.Star && e.Phenomenon != event.Phenomenon &&
        std::fabs(static_cast<double>(e.Time - event.Circ.PairTime)) < 1e-7)
      other = &e;
  maps::MoonViewInput view = library->MoonViewOfEvent(event, other, run.PlaceName, run.Lat);
  view.Catalogue = fs::path(run.CataloguePath).filename().string();
  const std::string failure = library->WriteMoonView(view, path);
  return failure.empty() ? failure : "файл " + path + " не записан (" + failure + ")";
}

std::string WriteMoonViews(const std::vector<predict::TEventRec>& events, const std::string& place, double latitude,
                           const std::string& optics, const std::string& catalogue, const std::string& path) {
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return error;
  std::vector<maps::MoonViewInput> views = library->MoonViewsOfEvents(events, place, latitude);
  std::vector<std::string> written;
  for (std::size_t i = 0; i < views.size(); ++i) {
    maps::MoonViewInput& view = views[i];
    // A word the library does not know gives the direct view, not an error.
    view.Optics = library->OpticsOfWord(optics).value_or(maps::MoonViewOptics::Direct);
    view.Catalogue = catalogue;
    const std::string file = NumberedMapName(path, i, views.size());
    const std::string failure = library->WriteMoonView(view, file);
    if (!failure.empty()) {
      std::error_code ec;
      // The set is kept whole or not at all: pictures finished earlier are removed. The error_code
      // form does not throw on a failed removal, so the first failure is still the one returned.
      for (const std::string& done : written) fs::remove(done, ec);
      return "cannot write the picture " + file + ": " + failure;
    }
    written.push_back(file);
  }
  // Files are announced only once all are written, so no line names a picture removed above.
  for (std::size_t i = 0; i < views.size(); ++i)
    std::cerr << "tarvin-predict: the Moon at the occultation of " << views[i].Star << " on "
              << predict::IsoTime(static_cast<predict::Real>(views[i].Contacts.front().Mjd)).substr(0, 10) << " is in "
              << written[i] << "\n";
  return {};
}

}  // namespace app
