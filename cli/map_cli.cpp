/*
 * Draws the maps asked for with --map, for a run's grazes or for occultations, and puts the
 * finished files in place as a set. MapFiles works in three steps: Prepare fixes the names, Stage
 * writes each map to a temporary file, and one Commit after the last renames them. StageGrazeMaps
 * takes the first two steps and leaves Commit to its caller, while RunOccultationMap takes all
 * three. That run settles options, places, period, catalogue and output folder before the search,
 * so a mistake there costs no computation. Steps that return a string mean success by an empty one
 * and give the reason otherwise.
 */
#include "cli/map_cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "astro/planets.h"
#include "astro/textformat.h"
#include "catalogue/starnames.h"
#include "cli/cli_common.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/sites.h"
#include "common/places.h"
#include "maps/map_format.h"
#include "maps/map_library.h"
#include "platform/files.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/period.h"
#include "predict/planets.h"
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

// Only status 2 brings the usage text; a refusal with another status is told as a plain failure.
int Refuse(const CliRefusal& refusal) {
  return refusal.Status == 2 ? UsageError(refusal.Message) : Fail(refusal.Message);
}

}  // namespace

// Fields are filled by position: name, longitude east, then latitude. The site's height is not
// carried over, and the order of the file is kept.
std::vector<maps::MapPlace> MapPlacesOf(const std::vector<SiteEntry>& sites) {
  std::vector<maps::MapPlace> places;
  for (const SiteEntry& s : sites)
    places.push_back({s.Name, static_cast<double>(s.LonEast), static_cast<double>(s.Latitude)});
  return places;
}

bool MapFormatKnown(const std::string& path) {
  // Only the last component counts, so a dot in a folder's name is not taken for an extension:
  // "maps.svg/plot" is refused.
  const fs::path name = fs::path(path).filename();
  // fs::path takes ".svg" for a stem without an extension.
  const std::string text = name.string();
  // The last dot decides: "a.b.svg" has it at 3 and passes on to the format check, while ".svg"
  // has it at 0 and is refused.
  const std::size_t dot = text.rfind('.');
  return dot != std::string::npos && dot > 0 && maps::FormatOfPath(text).has_value();
}

std::string MapNameRefusal(const std::string& path) {
  return Fill(Tr("--map takes a file name ending in .svg, .png or .pdf, not '%s'"), {path});
}

std::string CheckMapPath(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    // Only the folder it lies in, through a name that cannot be a folder there.
    const fs::path probe = fs::path(path).parent_path() / ("." + fs::path(path).filename().string() + ".probe");
    // For a folder "out/a.svg" the probe is "out/.a.svg.probe". When something of that name
    // already exists it is left alone and no fault is reported here; Prepare still checks the
    // names that will be written.
    return fs::exists(probe, ec) ? std::string() : platform::CheckWritable(probe, true);
  }
  return platform::CheckWritable(path, true);
}

MapFiles::~MapFiles() {
  for (const std::string& temp : temps_) {
    // An empty entry is a map never begun or one that Commit has already renamed, so what is
    // removed here is leftovers alone.
    if (!temp.empty()) ::unlink(temp.c_str());
  }
}

std::string MapFiles::Prepare(const std::string& path, std::size_t count) {
  names_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = NumberedMapName(path, i, count);
    const std::string fault = platform::CheckWritable(name, true);
    if (!fault.empty()) return Fill(Tr("cannot write the map %s: %s"), {name, fault});
    names_.push_back(name);
  }
  // Sized to match names_, since Stage and Commit index the three lists together. Call Prepare
  // before the first Stage: it forgets earlier temporary names, which the destructor could then no
  // longer remove.
  temps_.assign(count, std::string());
  told_.assign(count, std::string());
  return {};
}

namespace {

// The file a map's name stands for: the target of a symbolic link, which
// is replaced while the link stays.
fs::path MapTarget(const std::string& name) {
  std::error_code ec;
  // The error_code forms do not throw for a name that is not there yet: is_symlink answers false
  // and the name is used as given.
  return fs::is_symlink(name, ec) ? fs::weakly_canonical(name, ec) : fs::path(name);
}

}  // namespace

std::string MapFiles::MakeTemporary(const std::string& name, std::string& temp) {
  // Beside the file, so that the rename stays in one file system; with the
  // map's extension, which chooses its format.
  const fs::path target = MapTarget(name);
  const std::string extension = target.extension().string();
  // "out/moon.svg" gives "out/.moon-XXXXXX.svg". mkstemps overwrites the six X's in place and
  // finds them by the length of the suffix, here 4.
  std::string pattern = (target.parent_path() / ("." + target.stem().string() + "-XXXXXX" + extension)).string();
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
  if (fd < 0) return std::strerror(errno);
  // The mode of a new file (mkstemps makes it for its owner alone).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  // Set only on success, so a failed call leaves the caller's name empty and nothing is recorded
  // for removal.
  temp = pattern;
  return {};
}

std::string MapFiles::Commit() {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Needs every map staged, since an empty temporary name cannot be renamed. The link is
    // resolved as in MakeTemporary, which put the temporary file in the target's own folder.
    if (::rename(temps_[i].c_str(), MapTarget(names_[i]).c_str()) != 0)
      return Fill(Tr("cannot write the map %s: %s"), {names_[i], std::strerror(errno)});
    // The temporary name no longer exists; clearing it keeps the destructor from trying to remove
    // it.
    temps_[i].clear();
  }
  // A loop of its own, so that no map is announced until every rename has succeeded.
  for (const std::string& told : told_) {
    if (!told.empty()) CliTell(told);
  }
  return {};
}

std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, const std::vector<predict::Graze>& grazes, MapFiles& files) {
  // Hands the vector to the overload below through a reader that cannot fail. Capturing it by
  // reference is enough, as the reader is used only during this call.
  return StageGrazeMaps(
      path, places, region, heightMsl, catalogue, grazes.size(),
      [&grazes](std::size_t i, predict::Graze& g) {
        g = grazes[i];
        return std::string();
      },
      files);
}

std::string StageGrazeMaps(const std::string& path, const std::vector<maps::MapPlace>& places,
                           const predict::GrazeRegion& region, astro::SeaLevelHeight heightMsl,
                           const std::string& catalogue, std::size_t count,
                           const std::function<std::string(std::size_t, predict::Graze&)>& limit, MapFiles& files) {
  maps::GrazeMapInput input;
  input.Region = region;
  input.HeightMsl = static_cast<double>(heightMsl.Metres);
  input.Catalogue = catalogue;
  input.Places = places;
  // No limit counts as success. Nothing has been prepared, so a Commit on fresh files finds no
  // names and does nothing.
  if (count == 0) {
    CliTell(Tr("no limit crosses the region, so no map is written"));
    return "";
  }
  std::string error;
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return error;
  if (std::string failure = files.Prepare(path, count); !failure.empty()) return failure;
  predict::Graze graze;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::string unread = limit(i, graze); !unread.empty()) return unread;
    // The same object is refilled for each limit, so a map must be written before the next one is
    // read; Stage calls its writer at once.
    input.Graze = &graze;
    const std::string told =
        Fill(Tr("the map of %s (%s) is in %s"),
             {graze.Star, graze.Line.Side == predict::LimitSide::North ? "N" : "S", files.Name(i)});
    const std::string failure = files.Stage(
        i, [&](const std::string& temp) { return library->WriteGrazeMap(input, temp); }, told);
    // Maps staged so far stay in `files` as temporaries, which go when it is destroyed without a
    // Commit.
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace app

namespace app {

bool WantsOccultationMap(const std::vector<std::string>& args) {
  // Matches the option alone or with an inline value: "--map" and "--map=a.svg", but not
  // "--mapper".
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
    const bool inlineValue = args[i].rfind("--map=", 0) == 0;
    if (args[i] != "--map" && !inlineValue) {
      rest.push_back(args[i]);
      continue;
    }
    // Refused in either spelling, so "--map=a.svg --map b.svg" is an error and not a choice of the
    // last.
    if (map) return UsageError(GivenTwice("--map"));
    if (!inlineValue && i + 1 >= args.size()) return UsageError(Fill(Tr("option %s needs a value"), {"--map"}));
    // "--map=" is six characters long, so "--map=a.svg" leaves "a.svg". The separate form takes
    // the next argument whatever it is: in "--map --star X" the file is "--star", which the name
    // check then refuses.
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
    return UsageError(Tr("--map draws where an occultation is seen: give the star, --star NAME"));
  for (const std::string& name : options->Stars)
    if (options->PlanetsOnly && !predict::IsBodyName(name))
      return UsageError(Fill(Tr("--planets-only maps no star: '%s' is not a planet"), {name}));
  if (options->Output || options->Format != OutputFormat::Table)
    return UsageError(Tr("--map writes maps instead of the table: --output and --format do not go with it"));

  // The places marked: the sites file's, the place of the list, or the one given.
  std::vector<maps::MapPlace> places;
  std::size_t refusedSites = 0;
  // A sites file goes before a named place, and that before coordinates. With none of them the
  // list stays empty and the run goes on.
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
    // Both are answers that MethodDeltaT gives beside its value; this run uses neither.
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
    return Fail(Fill(Tr("cannot write the map %s: %s"), {*map, fault}));
  // The limit is held in tenths: 65 gives 6.5. The cast comes first because dividing the integers
  // would give 6.
  input.MagLimit = static_cast<Real>(options->MagTenths) / 10;
  // Takes all the names, planets included, unlike starsNamed, which serves the catalogue check
  // alone.
  input.Stars = predict::StarSelection(options->Stars);
  input.StepDeg = 1;

  // The maps' library, opened before the search that they draw.
  const maps::MapLibrary* library = maps::OpenMapLibrary(error);
  if (!library) return Fail(error);

  CliMessages observer;
  const predict::BandOutcome outcome = predict::FindOccultationBands(
      input, observer, bodiesAlone ? predict::BandBodies::Only : predict::BandBodies::Named);
  if (const std::optional<int> stop = CliSurfaceRunFailure(outcome, input.CataloguePath)) return *stop;
  // Finding nothing is a failure here, whereas StageGrazeMaps takes zero limits as success.
  if (outcome.Bands.empty())
    return Fail(
        bodiesAlone
            ? std::string(Tr("the Moon occults none of the planets asked for in the period, so no map is written"))
            : Fill(Tr("the Moon occults none of the stars asked for (to %s mag) in the period, so no map is "
                      "written"),
                   {astro::RealToText(input.MagLimit, 1, 1)}));

  maps::OccultationMapInput in;
  in.Places = places;
  const predict::EventFilters defaults;
  in.MinMoonAltitude = static_cast<double>(options->MinAltitude.value_or(defaults.MinAltitude));
  // The option is in degrees but the default filter holds a sine, so that is turned back into
  // degrees: a sine of -0.5 would give -30.
  in.SunAltitudeLimit = options->SunAltitude ? static_cast<double>(*options->SunAltitude)
                                             : std::asin(static_cast<double>(defaults.SunSineLimit)) * 180 / M_PI;
  in.Catalogue = fs::path(input.CataloguePath).filename().string();
  // Local to the run, so each failing return below also removes the temporary maps.
  MapFiles files;
  if (const std::string failure = files.Prepare(*map, outcome.Bands.size()); !failure.empty()) return Fail(failure);
  for (std::size_t i = 0; i < outcome.Bands.size(); ++i) {
    // Points into outcome.Bands, which must not change while the maps are drawn.
    in.Band = &outcome.Bands[i];
    // The first ten characters of the ISO time are its date, YYYY-MM-DD.
    const std::string told =
        Fill(Tr("the map of the occultation of %s on %s is in %s"),
             {outcome.Bands[i].Star, predict::IsoTime(outcome.Bands[i].ConjunctionMjdUT).substr(0, 10), files.Name(i)});
    const std::string failure = files.Stage(
        i, [&](const std::string& temp) { return library->WriteOccultationMap(in, temp, nullptr); }, told);
    if (!failure.empty()) return Fail(failure);
  }
  if (const std::string failure = files.Commit(); !failure.empty()) return Fail(failure);
  // Refused lines of the sites file or catalogue did not stop the run; their counts go into the
  // exit status.
  return CliEndStatus(refusedSites, options->Sites, observer.RefusedCatalogueLines(), input.CataloguePath);
}

}  // namespace app
