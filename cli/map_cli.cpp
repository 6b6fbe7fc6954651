#include "cli/map_cli.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "astro/textformat.h"
#include "catalogue/starnames.h"
#include "cli/cli_common.h"
#include "cli/cli_options.h"
#include "cli/sites.h"
#include "common/places.h"
#include "maps/map_format.h"
#include "maps/map_library.h"
#include "platform/files.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/period.h"
#include "surface/occultation_band.h"

namespace app {

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) { return CliFail(message); }

int UsageError(const std::string& message) {
  CliTell(message);
  std::cerr << "\n" << CliUsage();
  return 2;
}

// The places of a sites file, or nothing with the reason.
std::optional<std::vector<maps::MapPlace>> ReadSites(const std::string& path, std::string& error) {
  const std::optional<std::string> text = platform::ReadWholeFile(path);
  std::error_code ec;
  if (!text || fs::is_directory(path, ec)) {
    error = "cannot read the sites file " + path;
    return std::nullopt;
  }
  const SitesList sites = ParseSites(*text);
  for (const SiteRefusal& r : sites.Refused)
    std::cerr << "tarvin-predict: " << path << ":" << r.LineNumber << ": " << r.Reason << "; the line is left out\n";
  std::vector<maps::MapPlace> places;
  for (const SiteEntry& s : sites.Sites)
    places.push_back({s.Name, static_cast<double>(s.LonEast), static_cast<double>(s.Latitude)});
  return places;
}

}  // namespace

bool MapFormatKnown(const std::string& path) { return maps::FormatOfPath(path).has_value(); }

std::string WriteGrazeMaps(const std::string& path, const std::optional<std::string>& sitesPath,
                           const predict::GrazeRegion& region, double heightMsl, const std::string& catalogue,
                           const std::vector<predict::Graze>& grazes) {
  maps::GrazeMapInput input;
  input.Region = region;
  input.HeightMsl = heightMsl;
  input.Catalogue = catalogue;
  if (sitesPath) {
    std::string error;
    std::optional<std::vector<maps::MapPlace>> places = ReadSites(*sitesPath, error);
    if (!places) return error;
    input.Places = std::move(*places);
  }
  if (grazes.empty()) {
    std::cerr << "tarvin-predict: no limit crosses the region, so no map is written\n";
    return "";
  }
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return error;
  for (std::size_t i = 0; i < grazes.size(); ++i) {
    input.Graze = &grazes[i];
    const std::string file = NumberedMapName(path, i, grazes.size());
    const std::string failure = library->WriteGrazeMap(input, file);
    if (!failure.empty()) return "cannot write the map " + file + ": " + failure;
    std::cerr << "tarvin-predict: the map of " << grazes[i].Star << " ("
              << (grazes[i].Line.Side == predict::LimitSide::North ? "N" : "S") << ") is in " << file << "\n";
  }
  return "";
}

}  // namespace app

namespace app {

bool WantsOccultationMap(const std::vector<std::string>& args) {
  const auto has = [&](const char* name) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; });
  };
  return has("--map") && !has("--grazes");
}

int RunOccultationMap(const std::vector<std::string>& args, const std::string& programFolder) {
  // --map and its file taken out, the rest is a run's.
  std::vector<std::string> rest;
  std::optional<std::string> map;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--map") {
      if (i + 1 >= args.size()) return UsageError("option --map needs a value");
      map = args[++i];
    } else if (args[i].rfind("--map=", 0) == 0) {
      map = args[i].substr(6);
    } else {
      rest.push_back(args[i]);
    }
  }
  if (!map || !MapFormatKnown(*map))
    return UsageError("--map takes a file name ending in .svg, .png or .pdf, not '" + map.value_or("") + "'");
  std::string error;
  const std::optional<CliOptions> options = ParseCliOptions(rest, error);
  if (!options) return UsageError(error);
  if (options->Stars.empty()) return UsageError("--map draws where an occultation is seen: give the star, --star NAME");
  if (options->Output || options->Format != OutputFormat::Table)
    return UsageError("--map writes maps instead of the table: --output and --format do not go with it");
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return Fail(error);

  // The places marked: the sites file's, the place of the list, or the one given.
  std::vector<maps::MapPlace> places;
  if (options->Sites) {
    std::optional<std::vector<maps::MapPlace>> read = ReadSites(*options->Sites, error);
    if (!read) return Fail(error);
    places = std::move(*read);
  } else if (options->Place) {
    std::string failure;
    bool usage = false;
    const std::optional<NamedPlace> place = CliNamedPlace(*options->Place, failure, usage);
    if (!place) return usage ? UsageError(failure) : Fail(failure);
    places.push_back(
        {predict::TrimPlaceName(place->Name), static_cast<double>(place->LonEast), static_cast<double>(place->Lat)});
  } else if (options->LonEast && options->Lat) {
    places.push_back({options->Name, static_cast<double>(*options->LonEast), static_cast<double>(*options->Lat)});
  }

  std::string refusal;
  const std::optional<predict::Period> made = CliPeriod(*options, refusal);
  if (!made) return UsageError(refusal);
  const predict::Period& period = *made;
  predict::GrazeInput input;
  input.StartT = period.StartT;
  input.EndT = period.EndT;
  if (options->DeltaT) {
    input.DeltaT = *options->DeltaT;
  } else {
    bool known;
    std::int16_t middleYear;
    input.DeltaT = predict::MethodDeltaT(period, predict::kReferenceMethod, known, middleYear);
    input.OwnDeltaT = true;
  }
  input.CataloguePath = CliCataloguePath(options->Catalogue, programFolder);
  input.MagLimit = static_cast<Real>(options->MagTenths) / 10;
  input.Stars = predict::StarSelection(options->Stars);
  input.StepDeg = 1;
  if (const std::optional<std::string> unknown =
          CliCheckNamedStars(options->Stars, input.CataloguePath, options->MagTenths))
    return UsageError(*unknown);

  CliMessages observer;
  const predict::BandOutcome outcome = predict::FindOccultationBands(input, observer);
  if (const std::optional<int> stop = CliSurfaceRunFailure(outcome, input.CataloguePath)) return *stop;
  if (outcome.Bands.empty())
    return Fail("the Moon occults none of the stars asked for (to " + astro::RealToText(input.MagLimit, 1, 1) +
                " mag) in the period, so no map is written");

  maps::OccultationMapInput in;
  in.Places = places;
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(options->MinAltitude.value_or(defaults.MinAltitude));
  in.SunAltitudeLimit = options->SunAltitude ? static_cast<double>(*options->SunAltitude)
                                             : std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = fs::path(input.CataloguePath).filename().string();
  for (std::size_t i = 0; i < outcome.Bands.size(); ++i) {
    in.Band = &outcome.Bands[i];
    const std::string file = NumberedMapName(*map, i, outcome.Bands.size());
    const std::string failure = library->WriteOccultationMap(in, file);
    if (!failure.empty()) return Fail("cannot write the map " + file + ": " + failure);
    std::cerr << "tarvin-predict: the map of the occultation of " << outcome.Bands[i].Star << " on "
              << predict::IsoTime(outcome.Bands[i].ConjunctionMjdUT).substr(0, 10) << " is in " << file << "\n";
  }
  return 0;
}

}  // namespace app
