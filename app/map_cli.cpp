/*
 * Draws maps of occultations and of graze limits for the command line, and the map of a single
 * event for the windowed program. RunOccultationMap takes --map out of the arguments, has
 * ParseCliOptions read the rest, checks the files it needs, searches for the bands and draws one
 * map for each. The maps of a run pass through MapFiles in a fixed order: Prepare settles the
 * names, Stage draws into temporary files, Commit renames them, so a fault while drawing leaves
 * existing maps untouched. StageGrazeMaps leaves Commit to its caller. WriteEventMap stands apart
 * and writes straight to its path.
 */
#include "app/map_cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/cli_common.h"
#include "app/cli_options.h"
#include "app/places.h"
#include "app/sites.h"
#include "astro/planets.h"
#include "astro/textformat.h"
#include "maps/graze_map.h"
#include "maps/map_canvas.h"
#include "maps/occultation_map.h"
#include "platform/files.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/occultation_band.h"
#include "predict/period.h"
#include "predict/planets.h"
#include "predict/starnames.h"

namespace app {

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) { return CliFail(message); }

// For faults in the command line itself: the message comes first, then the whole help, both apart
// from standard output. The 2 is the exit status that CliUsage lists for a usage error, and
// callers return it unchanged.
int UsageError(const std::string& message) {
  CliTell(message);
  std::cerr << "\n" << CliUsage();
  return 2;
}

// Only status 2 brings the help text. For any other status the number in the refusal is not passed
// on; the result is the one CliFail returns.
int Refuse(const CliRefusal& refusal) {
  return refusal.Status == 2 ? UsageError(refusal.Message) : Fail(refusal.Message);
}

}  // namespace

// The order of the sites file is kept. A MapPlace is filled by position, longitude before
// latitude; swapping the two would still compile.
std::vector<maps::MapPlace> MapPlacesOf(const std::vector<SiteEntry>& sites) {
  std::vector<maps::MapPlace> places;
  for (const SiteEntry& s : sites)
    places.push_back({s.Name, static_cast<double>(s.LonEast), static_cast<double>(s.Latitude)});
  return places;
}

bool MapFormatKnown(const std::string& path) {
  // Looks at the last part of the path only, so a dot in a folder's name does not count:
  // out.svg/moon is refused.
  const fs::path name = fs::path(path).filename();
  // fs::path takes ".svg" for a stem without an extension.
  const std::string text = name.string();
  // A dot at position 0 means a name with nothing before the extension, so ".svg" is refused and
  // "a.svg" passes.
  const std::size_t dot = text.rfind('.');
  return dot != std::string::npos && dot > 0 && maps::FormatOfPath(text).has_value();
}

std::string MapNameRefusal(const std::string& path) {
  return "--map takes a file name ending in .svg, .png or .pdf, not '" + path + "'";
}

// An early test, made before the number of maps is known. A folder called moon.svg rules out one
// map of that name but not several, which go to moon-1.svg, moon-2.svg and so on; so a folder is
// no fault yet, and Prepare tests the final names later.
std::string CheckMapPath(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    // Only the folder it lies in, through a name that cannot be a folder there.
    const fs::path probe = fs::path(path).parent_path() / ("." + fs::path(path).filename().string() + ".probe");
    // If something already bears the probe's name it is left alone and the check counts as passed.
    return fs::exists(probe, ec) ? std::string() : platform::CheckWritable(probe, true);
  }
  return platform::CheckWritable(path, true);
}

// Removes what was staged but not renamed, which is how an early return cleans up. An empty entry
// means that nothing was staged there or that Commit has already moved it.
MapFiles::~MapFiles() {
  for (const std::string& temp : temps_) {
    if (!temp.empty()) ::unlink(temp.c_str());
  }
}

// Comes before Stage and Commit. It tests all the final names before anything is drawn and gives
// temps_ and told_ one empty slot per name, so that one index serves all three lists. After a
// fault names_ holds only the names that passed before it.
std::string MapFiles::Prepare(const std::string& path, std::size_t count) {
  names_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = NumberedMapName(path, i, count);
    const std::string fault = platform::CheckWritable(name, true);
    if (!fault.empty()) return "cannot write the map " + name + ": " + fault;
    names_.push_back(name);
  }
  temps_.assign(count, std::string());
  told_.assign(count, std::string());
  return {};
}

namespace {

// The file a map's name stands for: the target of a symbolic link, which
// is replaced while the link stays.
fs::path MapTarget(const std::string& name) {
  // weakly_canonical also resolves a link whose target does not exist yet, where canonical would
  // report an error.
  std::error_code ec;
  return fs::is_symlink(name, ec) ? fs::weakly_canonical(name, ec) : fs::path(name);
}

}  // namespace

// Returns an empty string and sets temp on success, else returns the system's message and leaves
// temp alone. The umask can only be read by setting it, so it is set to 0 and put back at once;
// with a mask of 022 the file gets mode 0644. The descriptor is closed because the map is written
// through the file's name.
std::string MapFiles::MakeTemporary(const std::string& name, std::string& temp) {
  // Beside the file, so that the rename stays in one file system; with the
  // map's extension, which chooses its format.
  const fs::path target = MapTarget(name);
  const std::string extension = target.extension().string();
  std::string pattern = (target.parent_path() / ("." + target.stem().string() + "-XXXXXX" + extension)).string();
  // mkstemps replaces the six X in place, so it needs a writable buffer and the length of what
  // follows them: for moon.svg the pattern is ".moon-XXXXXX.svg" and the length 4.
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
  if (fd < 0) return std::strerror(errno);
  // The mode of a new file (mkstemps makes it for its owner alone).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temp = pattern;
  return {};
}

// Each map must have been staged, since an empty temporary name makes rename fail. Every rename
// replaces its file in one step, but the set is not one step: if the third fails, the first two
// maps stay and the destructor removes the temporaries still listed.
std::string MapFiles::Commit() {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (::rename(temps_[i].c_str(), MapTarget(names_[i]).c_str()) != 0)
      return "cannot write the map " + names_[i] + ": " + std::strerror(errno);
    temps_[i].clear();
  }
  // The notices wait until all renames are done, so none names a map that is not in place.
  for (const std::string& told : told_) {
    if (!told.empty()) CliTell(told);
  }
  return {};
}

// The index counts from 0 and the names from 1: moon.svg with index 0 of 3 becomes moon-1.svg. A
// single map keeps the name as given.
std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count) {
  if (count <= 1) return path;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder, so out.d/moon has no extension and becomes
  // out.d/moon-1 rather than out-1.d/moon.
  const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, cut) + "-" + std::to_string(index + 1) + path.substr(cut);
}

// Adapts a finished list to the overload below: the callback copies out one graze and returns an
// empty string, which stands for no failure. The list is captured by reference, which holds
// because the call ends before this function returns.
std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, const std::vector<predict::Graze>& grazes, MapFiles& files) {
  return StageGrazeMaps(
      path, places, region, heightMsl, catalogue, grazes.size(),
      [&grazes](std::size_t i, predict::Graze& g) {
        g = grazes[i];
        return std::string();
      },
      files);
}

// Fetches the limits one at a time through the callback, so they need not all be in memory.
// Returns an empty string on success, else the failure's text. With a count of 0 it tells the
// user, leaves files untouched and still counts as success. Nothing bears its final name until the
// caller runs Commit.
std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, std::size_t count,
                           const std::function<std::string(std::size_t, predict::Graze&)>& limit, MapFiles& files) {
  maps::GrazeMapInput input;
  input.Region = region;
  input.HeightMsl = static_cast<double>(heightMsl.Metres);
  input.Catalogue = catalogue;
  input.Places = places;
  if (count == 0) {
    CliTell("no limit crosses the region, so no map is written");
    return "";
  }
  if (std::string failure = files.Prepare(path, count); !failure.empty()) return failure;
  // One object serves all the maps, and input.Graze points to it, so it has to outlive the loop's
  // calls and the callback has to fill it afresh each time.
  predict::Graze graze;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::string unread = limit(i, graze); !unread.empty()) return unread;
    input.Graze = &graze;
    // Gives the final name, not the temporary one, because the text is shown only after the
    // rename.
    const std::string told = "the map of " + graze.Star + " (" +
                             (graze.Line.Side == predict::LimitSide::North ? "N" : "S") + ") is in " + files.Name(i);
    const std::string failure = files.Stage(
        i, [&](const std::string& temp) { return maps::WriteGrazeMap(input, temp); }, told);
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace app

namespace app {

// Accepts "--map" and "--map=..." but no longer word that merely begins so. With --grazes present
// the answer is false, as --map then asks for graze maps.
bool WantsOccultationMap(const std::vector<std::string>& args) {
  const auto has = [&](const char* name) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; });
  };
  return has("--map") && !has("--grazes");
}

// Works from cheap to costly: the command line, then the files, then the search, then the drawing,
// so a wrong option or an unwritable folder is reported before any computing. The result is the
// exit status.
int RunOccultationMap(const std::vector<std::string>& args, const std::string& programFolder) {
  // --map and its file taken out, the rest is a run's.
  std::vector<std::string> rest;
  std::optional<std::string> map;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool inlineValue = args[i].rfind("--map=", 0) == 0;
    if (args[i] != "--map" && !inlineValue) {
      rest.push_back(args[i]);
      continue;
    }
    if (map) return UsageError(GivenTwice("--map"));
    if (!inlineValue && i + 1 >= args.size()) return UsageError("option --map needs a value");
    // The 6 is the length of "--map="; in the other form the file is the next argument and is
    // skipped by the loop.
    map = inlineValue ? args[i].substr(6) : args[++i];
  }
  if (!map || !MapFormatKnown(*map)) return UsageError(MapNameRefusal(map.value_or("")));
  std::string error;
  const std::optional<CliOptions> options = ParseCliOptions(rest, error);
  if (!options) return UsageError(error);
  // A body's name asks for that body; --planets or --planets-only without
  // a name for every body, which the reference method alone finds.
  const bool bodiesAlone = options->PlanetsOnly || (options->Planets && options->Stars.empty());
  if (options->Stars.empty() && !bodiesAlone)
    return UsageError("--map draws where an occultation is seen: give the star, --star NAME");
  // "--planets-only --star Venus" is allowed and narrows the search to that body; a star's name is
  // refused, because a search for bodies alone would never find it.
  for (const std::string& name : options->Stars)
    if (options->PlanetsOnly && !predict::IsBodyName(name))
      return UsageError("--planets-only maps no star: '" + name + "' is not a planet");
  // "--format table" passes, as it cannot be told from the default.
  if (options->Output || options->Format != OutputFormat::Table)
    return UsageError("--map writes maps instead of the table: --output and --format do not go with it");

  // The places marked: the sites file's, the place of the list, or the one given.
  std::vector<maps::MapPlace> places;
  // Lines of the sites file that could not be read do not stop the maps; their number is kept for
  // the exit status at the end.
  std::size_t refusedSites = 0;
  if (options->Sites) {
    SitesList sites;
    if (const CliCheck refused = CliReadSites(*options->Sites, sites)) return Refuse(*refused);
    refusedSites = sites.Refused.size();
    places = MapPlacesOf(sites.Sites);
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
    // The call requires these two outputs, but they are not read here. ET - UT is that of the
    // reference method whatever --method says, since the limits are drawn by that method.
    bool known;
    std::int16_t middleYear;
    input.DeltaT = predict::MethodDeltaT(period, predict::kReferenceMethod, known, middleYear);
    input.OwnDeltaT = true;
  }
  // The files, checked before the search: the catalogue, the stars it is
  // asked for (a planet's name is the map's own matter), the maps' folder.
  if (const CliCheck refused = CliCheckCatalogue(options->Catalogue, programFolder, input.CataloguePath))
    return Refuse(*refused);
  std::vector<std::string> starsNamed;
  std::copy_if(options->Stars.begin(), options->Stars.end(), std::back_inserter(starsNamed),
               [](const std::string& name) { return !predict::IsBodyName(name); });
  if (const CliCheck refused = CliCheckNamedStars(starsNamed, input.CataloguePath, options->MagTenths))
    return Refuse(*refused);
  if (const std::string fault = CheckMapPath(*map); !fault.empty())
    return Fail("cannot write the map " + *map + ": " + fault);
  input.MagLimit = static_cast<Real>(options->MagTenths) / 10;
  // The whole list, with the names of bodies, unlike the catalogue check above, which gets the
  // stars alone.
  input.Stars = predict::StarSelection(options->Stars);
  input.StepDeg = 1;

  CliMessages observer;
  const predict::BandOutcome outcome = predict::FindOccultationBands(
      input, observer, bodiesAlone ? predict::BandBodies::Only : predict::BandBodies::Named);
  // Must come before the look at the bands: a run that failed could have none either, and would
  // then be reported as a period without occultations.
  if (const std::optional<int> stop = CliSurfaceRunFailure(outcome, input.CataloguePath)) return *stop;
  if (outcome.Bands.empty())
    return Fail(bodiesAlone
                    ? std::string("the Moon occults none of the planets asked for in the period, so no map is written")
                    : "the Moon occults none of the stars asked for (to " + astro::RealToText(input.MagLimit, 1, 1) +
                          " mag) in the period, so no map is written");

  maps::OccultationMapInput in;
  in.Places = places;
  // Default filters stand in for options not given, so the map is shaded by the same limits as the
  // table's defaults.
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(options->MinAltitude.value_or(defaults.MinAltitude));
  // The default is a sine and the map wants degrees: a sine of -0.1 becomes about -5.7. A value
  // from --sun-altitude is in degrees already and is used as it is.
  in.SunAltitudeLimit = options->SunAltitude ? static_cast<double>(*options->SunAltitude)
                                             : std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = fs::path(input.CataloguePath).filename().string();
  // Declared outside the loop so that any return below destroys it and removes the maps staged so
  // far.
  MapFiles files;
  if (const std::string failure = files.Prepare(*map, outcome.Bands.size()); !failure.empty()) return Fail(failure);
  for (std::size_t i = 0; i < outcome.Bands.size(); ++i) {
    // Only the band changes from map to map. The pointer stays valid because outcome.Bands is not
    // altered during the loop.
    in.Band = &outcome.Bands[i];
    const std::string told = "the map of the occultation of " + outcome.Bands[i].Star + " on " +
                             predict::IsoTime(outcome.Bands[i].ConjunctionMjdUT).substr(0, 10) + " is in " +
                             files.Name(i);
    const std::string failure = files.Stage(
        i, [&](const std::string& temp) { return maps::WriteOccultationMap(in, temp); }, told);
    if (!failure.empty()) return Fail(failure);
  }
  if (const std::string failure = files.Commit(); !failure.empty()) return Fail(failure);
  // Refused lines of the sites file and of the catalogue are handed over here, so they can affect
  // the exit status although the maps are in place.
  return CliEndStatus(refusedSites, options->Sites, observer.RefusedCatalogueLines(), input.CataloguePath);
}

// Puts the map beside the results file: for data/run.txt and "eta Tau" on 2024-03-05 it gives
// data/eta_Tau-2024-03-05.svg. A results file without a folder gives the bare name.
std::string EventMapPath(const std::string& resultsFile, const predict::TEventRec& event) {
  // find_first_not_of returns npos for a name of blanks alone, and substr would throw on that;
  // std::min turns it into the length, which gives an empty name.
  std::string star =
      predict::TrimPlaceName(event.Star.substr(std::min(event.Star.size(), event.Star.find_first_not_of(' '))));
  // A body by its Latin name: its Russian one would be all '_'.
  for (const astro::BodyInfo& b : astro::kBodies)
    if (predict::StarNameKey(star) == predict::StarNameKey(b.Russian)) star = b.Latin;
  std::string name;
  // Goes byte by byte, so a letter of two bytes becomes two '_'. Blanks and slashes are replaced
  // too, which keeps the name a single path component.
  for (const char c : star) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  name += "-" + predict::IsoTime(event.Time).substr(0, 10) + ".svg";
  return (fs::path(resultsFile).parent_path() / name).string();
}

// Searches again around one known event with the reference method's bands and draws the first band
// found. Returns an empty string on success, else a Russian sentence for the user.
std::string WriteEventMap(const EventMapRun& run, const predict::TEventRec& event, const std::string& path) {
  predict::GrazeInput input;
  // Half a day either side of the event: the star's one conjunction with the Moon.
  const double t = (static_cast<double>(event.Time) - 51544.5) / 36525;
  input.StartT = static_cast<Real>(t - 0.5 / 36525);
  input.EndT = static_cast<Real>(t + 0.5 / 36525);
  input.DeltaT = run.DeltaT;
  input.OwnDeltaT = run.OwnDeltaT;
  input.CataloguePath = run.CataloguePath;
  // The margin keeps the star itself inside the limit: for an event of magnitude 6.3 the search
  // goes to 6.35.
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
      return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    if (!russian) return "нет файлов эфемерид на этот период";
    std::string text;
    for (const std::string& line : outcome.Error) text += (text.empty() ? "" : " ") + line;
    return text;
  }
  if (outcome.Bands.empty()) return "эталонный метод не находит тогда покрытия " + star;
  maps::OccultationMapInput in;
  in.Band = &outcome.Bands.front();
  in.Places.push_back({run.PlaceName, run.LonEast, run.Lat});
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(defaults.MinAltitude);
  in.SunAltitudeLimit = std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = body ? "" : fs::path(input.CataloguePath).filename().string();
  maps::MapFailure failure = maps::MapFailure::None;
  const std::string reason = maps::WriteOccultationMap(in, path, &failure);
  // The text in reason only tells success from failure; what the user sees is chosen by the kind
  // in failure.
  if (reason.empty()) return "";
  switch (failure) {
    case maps::MapFailure::Coast: return "нет берегов и границ GMT (пакеты gmt-gshhg-low и gmt-dcw)";
    case maps::MapFailure::File: return "файл " + path + " не записывается";
    case maps::MapFailure::Band: return "у покрытия нет полосы на Земле";
    // These kinds have no sentence of their own and leave the switch for the general one below;
    // None serves a reason that came without a kind.
    case maps::MapFailure::Library:
    case maps::MapFailure::None: break;
  }
  return "карту не удалось построить (PROJ или cairo)";
}

}  // namespace app
