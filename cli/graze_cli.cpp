#include "cli/graze_cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>
#include <type_traits>
#include <utility>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "cli/cli_common.h"
#include "cli/cli_messages.h"
#include "cli/map_cli.h"
#include "common/period.h"
#include "common/places.h"
#include "platform/files.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "predict/planets.h"
#include "surface/graze_formats.h"

namespace app {

namespace fs = std::filesystem;

namespace {

bool ScanNumber(const std::string& text, double& value) {
  const astro::Scanned<Real> scanned = astro::ScanReal(text);
  value = static_cast<double>(scanned.Value);
  return scanned.Ok() && !text.empty() && text.front() != ' ' && std::isfinite(value);
}

// "LON1,LAT1,LON2,LAT2": the west and east edges (east longitudes; a west
// edge east of the east one crosses the 180th meridian) and two latitudes.
std::optional<predict::GrazeRegion> ParseBox(const std::string& text) {
  double v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',', start);
    if ((i < 3) != (comma != std::string::npos)) return std::nullopt;
    if (!ScanNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v[i]))
      return std::nullopt;
    start = comma + 1;
  }
  if (std::fabs(v[0]) > 180 || std::fabs(v[2]) > 180 || std::fabs(v[1]) > 90 || std::fabs(v[3]) > 90)
    return std::nullopt;
  // A box of no width: the same edge twice, or 180 and -180, which are one
  // meridian (while -180 to 180 is the whole of it).
  if (v[0] == v[2] || (v[0] == 180 && v[2] == -180) || v[1] == v[3]) return std::nullopt;
  predict::GrazeRegion box;
  box.IsBox = true;
  box.West = v[0];
  box.East = v[2];
  box.South = std::min(v[1], v[3]);
  box.North = std::max(v[1], v[3]);
  return box;
}

std::optional<GrazeFormat> GrazeFormatNamed(const std::string& name) {
  static const std::pair<const char*, GrazeFormat> kFormats[] = {{"table", GrazeFormat::Table},
                                                                 {"csv", GrazeFormat::Csv},
                                                                 {"json", GrazeFormat::Json},
                                                                 {"kml", GrazeFormat::Kml},
                                                                 {"gpx", GrazeFormat::Gpx}};
  for (const auto& [known, format] : kFormats) {
    if (name == known) return format;
  }
  return std::nullopt;
}

int Fail(const std::string& message) { return CliFail(message); }

int UsageError(const std::string& message) {
  CliTell(message);
  std::cerr << "\n" << GrazeUsage();
  return 2;
}

}  // namespace

bool WantsGrazes(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--grazes") != args.end();
}

const char* GrazeUsage() {
  static const std::string usage =
      std::string(Tr("Usage:")) +
      " tarvin-predict --grazes (--region LON1,LAT1,LON2,LAT2\n"
      "                       | (--place NAME | --lon DEG --lat DEG) --radius KM)\n"
      "                      --from YYYY-MM-DD --to YYYY-MM-DD [--step DEG]\n"
      "                      [--mag 5..16] [--height METRES] [--delta-t SECONDS]\n"
      "                      [--catalogue FILE] [--star NAME]... [--threads N]\n"
      "                      [--output FILE [--append | --overwrite]]\n"
      "                      [--format table|csv|json|kml|gpx]\n"
      "                      [--min-altitude DEG] [--sun-altitude DEG]\n"
      "                      [--map FILE.svg|FILE.png|FILE.pdf [--sites FILE]]\n"
      "\n" +
      std::string(Tr("Lists the northern and southern limit lines of every graze of the period that\n"
                     "crosses the region, in time order: the points of the line at every multiple of\n"
                     "--step degrees of east longitude (of latitude where the line runs more north-\n"
                     "south than east-west) inside the region, where the Moon stands above\n"
                     "--min-altitude and the Sun below --sun-altitude, each with its UT, the Sun's\n"
                     "altitude, the Moon's altitude and azimuth, the star's azimuth A*, TanZ (the\n"
                     "cotangent of the star's altitude), the position angle PA, the axis angle AA\n"
                     "(from the Moon's north pole of rotation, IAU WGCCRE 2009) and the cusp angle\n"
                     "CA. The reference method's Moon and stars, ET - UT of each moment unless\n"
                     "--delta-t gives one value.\n")) +
      "\n" +
      Tr("  --region           a box: west and south, east and north edges in degrees\n"
         "                     (east longitudes; a west edge east of the east edge\n"
         "                     crosses the 180th meridian)\n"
         "  --radius KM        the places within KM of --place or --lon/--lat\n"
         "  --step DEG         the spacing of the points, 0.01 to 10 (default 0.5)\n"
         "  --height METRES    the line's height above mean sea level (default 0); the\n"
         "                     geoid is EGM96 (PROJ, grid egm96_15.gtx). A station H\n"
         "                     metres higher finds the line H·TanZ metres towards the\n"
         "                     star's azimuth A* (to first order: within 5 m up to\n"
         "                     TanZ 4 for 1000 m)\n"
         "  --format           table (default), csv (RFC 4180), json (JSON Lines), kml\n"
         "                     (KML 2.2: a folder a graze, the line and its points) or\n"
         "                     gpx (GPX 1.1: a track a limit); all UTF-8; kml and gpx\n"
         "                     replace FILE\n"
         "  --map FILE         also a map of each limit, in the format of the extension\n"
         "                     (.svg, .png, .pdf): the line within the region over its\n"
         "                     shores and borders (GMT's GSHHG and DCW), UT along it, the\n"
         "                     side of the occultation shaded; FILE itself for one limit,\n"
         "                     FILE-1, FILE-2, ... before the extension for several\n"
         "  --sites FILE       with --map: the places of a sites file marked by name\n");
  return usage.c_str();
}

namespace {

// A graze run's options as they are read: its own, and the others for a
// place left for ParseCliOptions.
struct GrazeArgs {
  GrazeCliOptions Options;
  std::vector<std::string> Rest;
  bool HaveRadius = false;
  std::optional<std::string> Format;
};

// The value of one of the run's own options (--region, --radius, --step,
// --format, --map, --sites) taken into `g`; false, with the error, when it
// is refused.
bool TakeGrazeValue(const std::string& option, const std::string& v, GrazeArgs& g, std::string& error) {
  GrazeCliOptions& o = g.Options;
  if (option == "--region") {
    o.Box = ParseBox(v);
    if (!o.Box) {
      error = Fill(Tr("--region takes LON1,LAT1,LON2,LAT2 in degrees (longitudes -180 to 180, latitudes -90 to "
                      "90, two different of each, and 180 and -180 are one meridian), not '%s'"),
                   {v});
      return false;
    }
  } else if (option == "--radius") {
    double km;
    if (!ScanNumber(v, km) || !(km > 0 && km <= 20000)) {
      error = Fill(Tr("--radius takes kilometres above 0 and up to 20000, not '%s'"), {v});
      return false;
    }
    o.RadiusKm = km;
    g.HaveRadius = true;
  } else if (option == "--step") {
    double step;
    if (!ScanNumber(v, step) || !(step >= 0.01 && step <= 10)) {
      error = Fill(Tr("--step takes degrees from 0.01 to 10, not '%s'"), {v});
      return false;
    }
    o.StepDeg = step;
  } else if (option == "--format") {
    g.Format = v;
  } else {
    (option == "--map" ? o.Map : o.Sites) = v;
  }
  return true;
}

// The arguments read: the run's own options, each given once (those for a
// place are checked so by ParseCliOptions), and the rest kept with their
// values.
bool ReadGrazeArgs(const std::vector<std::string>& args, GrazeArgs& g, std::string& error) {
  std::vector<std::string> seen;
  static const char* const kOwn[] = {"--grazes", "--region", "--radius", "--step", "--format", "--map", "--sites"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    if (const std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    const bool own = std::find(std::begin(kOwn), std::end(kOwn), option) != std::end(kOwn);
    if (own && std::find(seen.begin(), seen.end(), option) != seen.end()) {
      error = GivenTwice(option);
      return false;
    }
    if (own) seen.push_back(option);
    if (option == "--grazes") {
      if (!inlineValue) continue;
      error = Fill(Tr("option %s takes no value"), {"--grazes"});
      return false;
    }
    if (own) {
      if (!inlineValue && i + 1 >= args.size()) {
        error = Fill(Tr("option %s needs a value"), {option});
        return false;
      }
      if (!TakeGrazeValue(option, inlineValue ? *inlineValue : args[++i], g, error)) return false;
    } else if (option == "--method" || option == "--per-event" || option == "--name") {
      error = Fill(Tr("%s does not go with --grazes"), {option});
      return false;
    } else {
      g.Rest.push_back(args[i]);
      if (inlineValue) continue;
      // The value of an option for a place goes with it.
      if (CliOptionTakesValue(option) && i + 1 < args.size()) g.Rest.push_back(args[++i]);
    }
  }
  return true;
}

// The run's own options together: the format, the region given one way,
// the sites with a map.
bool CheckGrazeArgs(GrazeArgs& g, std::string& error) {
  GrazeCliOptions& o = g.Options;
  if (g.Format) {
    const std::optional<GrazeFormat> known = GrazeFormatNamed(*g.Format);
    if (!known) {
      error = Fill(Tr("--format takes table, csv, json, kml or gpx with --grazes, not '%s'"), {*g.Format});
      return false;
    }
    o.Format = *known;
  }
  const bool hasPlace = std::any_of(g.Rest.begin(), g.Rest.end(), [](const std::string& a) {
    return a == "--place" || a == "--lon" || a == "--lat" || a.rfind("--place=", 0) == 0 || a.rfind("--lon=", 0) == 0 ||
           a.rfind("--lat=", 0) == 0;
  });
  if (o.Box && (g.HaveRadius || hasPlace)) {
    error = Tr("give either --region, or a place (--place, or --lon and --lat) with --radius");
    return false;
  }
  if (o.Sites && !o.Map) {
    error = Tr("--sites goes with --grazes only to mark the places on a --map");
    return false;
  }
  if (o.Map && !MapFormatKnown(*o.Map)) {
    error = MapNameRefusal(*o.Map);
    return false;
  }
  if (!o.Box && !g.HaveRadius) {
    error = Tr("give the region: --region LON1,LAT1,LON2,LAT2, or a place with --radius KM");
    return false;
  }
  return true;
}

// The options for a place (the box's middle standing for the run's place)
// read by ParseCliOptions, with what a graze run refuses of them.
bool TakeCommonOptions(GrazeArgs& g, std::string& error) {
  GrazeCliOptions& o = g.Options;
  if (o.Box) {
    const double span = o.Box->West <= o.Box->East ? o.Box->East - o.Box->West : o.Box->East + 360 - o.Box->West;
    const double lon = std::remainder(o.Box->West + span / 2, 360.0);
    g.Rest.insert(g.Rest.end(), {"--lon", astro::RealToText(static_cast<Real>(lon), 1, 6), "--lat",
                                 astro::RealToText(static_cast<Real>((o.Box->South + o.Box->North) / 2), 1, 6)});
  }
  std::optional<CliOptions> common = ParseCliOptions(g.Rest, error);
  if (!common) return false;
  // The limits are those of a point-like star: a planet's disc has no one
  // northern and southern limit.
  const auto planet = std::find_if(common->Stars.begin(), common->Stars.end(),
                                   [](const std::string& name) { return predict::IsBodyName(name); });
  if (common->Planets || common->PlanetsOnly || planet != common->Stars.end()) {
    error = planet != common->Stars.end()
                ? Fill(Tr("'%s' is a planet: grazes of planets are not computed; --grazes gives the limits of the "
                          "stars' occultations"),
                       {*planet})
                : Tr("grazes of planets are not computed; --grazes gives the limits of the stars' occultations");
    return false;
  }
  if (common->Append && (o.Format == GrazeFormat::Kml || o.Format == GrazeFormat::Gpx)) {
    error = Tr("a KML or GPX file holds one document: --append does not go with --format kml or gpx");
    return false;
  }
  o.Common = *common;
  return true;
}

}  // namespace

std::optional<GrazeCliOptions> ParseGrazeOptions(const std::vector<std::string>& args, std::string& error) {
  GrazeArgs g;
  if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    g.Options.Common.Help = true;
    return g.Options;
  }
  if (!ReadGrazeArgs(args, g, error) || !CheckGrazeArgs(g, error) || !TakeCommonOptions(g, error)) return std::nullopt;
  return g.Options;
}

namespace {

// The exit status when a step ends the run there; none when it goes on.
using Stop = std::optional<int>;

// The region: the box, or the circle round the place.
Stop TakeRegion(const GrazeCliOptions& options, predict::GrazeInput& input) {
  if (options.Box) {
    input.Region = *options.Box;
    return std::nullopt;
  }
  const CliOptions& common = options.Common;
  double lonEast = 0, lat = 0;
  if (common.Place) {
    std::string failure;
    bool usage = false;
    const std::optional<NamedPlace> place = CliNamedPlace(*common.Place, failure, usage);
    if (!place) return usage ? UsageError(failure) : Fail(failure);
    lonEast = static_cast<double>(place->LonEast);
    lat = static_cast<double>(place->Lat);
  } else {
    lonEast = static_cast<double>(*common.LonEast);
    lat = static_cast<double>(*common.Lat);
  }
  input.Region.IsBox = false;
  input.Region.CentreLon = lonEast;
  input.Region.CentreLat = lat;
  input.Region.RadiusKm = *options.RadiusKm;
  return std::nullopt;
}

// The period and its ET - UT: each instant takes the measured value of its
// own moment, as the reference method's contacts do, unless --delta-t
// gives one value.
Stop TakePeriod(const CliOptions& common, predict::GrazeInput& input) {
  std::string refusal;
  const std::optional<predict::Period> made = CliPeriod(common, refusal);
  if (!made) return UsageError(refusal);
  const predict::Period& period = *made;
  input.StartT = period.StartT;
  input.EndT = period.EndT;
  if (common.DeltaT) {
    input.DeltaT = *common.DeltaT;
    return std::nullopt;
  }
  bool known;
  std::int16_t middleYear;
  input.DeltaT = predict::MethodDeltaT(period, predict::kReferenceMethod, known, middleYear);
  input.OwnDeltaT = true;
  if (!known)
    std::cerr << "tarvin-predict: "
              << Fill(Tr("ET - UT has not been observed for %s; each point takes the prediction for its own moment, "
                         "%s s in the middle of the period (give --delta-t to set one value for all)"),
                      {std::to_string(middleYear), astro::RealToText(input.DeltaT, 1, 1)})
              << "\n";
  return std::nullopt;
}

int Refuse(const CliRefusal& refusal) {
  return refusal.Status == 2 ? UsageError(refusal.Message) : Fail(refusal.Message);
}

// Whether the limits replace the results file rather than add to it.
bool ReplacesOutput(const GrazeCliOptions& options) {
  return options.Common.Overwrite || options.Format == GrazeFormat::Kml || options.Format == GrazeFormat::Gpx;
}

// The files of the run, checked before the search as the table's run
// checks its own: the catalogue (a path, or a name looked for beside the
// program) and the stars asked of it, the results file (never the
// catalogue or the sites file, and writable), the sites file read and the
// maps' folder writable.
Stop TakeFiles(const GrazeCliOptions& options, const fs::path& programFolder, predict::GrazeInput& input,
               std::vector<maps::MapPlace>& places, std::size_t& refusedSites) {
  const CliOptions& common = options.Common;
  if (const CliCheck refused = CliCheckCatalogue(common.Catalogue, programFolder, input.CataloguePath))
    return Refuse(*refused);
  if (const CliCheck refused = CliCheckNamedStars(common.Stars, input.CataloguePath, common.MagTenths))
    return Refuse(*refused);
  if (common.Output) {
    std::error_code ec;
    if (options.Map && fs::weakly_canonical(fs::absolute(*common.Output, ec), ec) ==
                           fs::weakly_canonical(fs::absolute(*options.Map, ec), ec))
      return UsageError(Fill(Tr("--output %s is the map; give another file"), {*common.Output}));
    if (const CliCheck refused =
            CliCheckOutput(*common.Output, ReplacesOutput(options), input.CataloguePath, options.Sites))
      return Refuse(*refused);
  }
  if (options.Sites) {
    SitesList sites;
    if (const CliCheck refused = CliReadSites(*options.Sites, sites)) return Refuse(*refused);
    refusedSites = sites.Refused.size();
    places = MapPlacesOf(sites.Sites);
  }
  if (options.Map) {
    if (const std::string fault = CheckMapPath(*options.Map); !fault.empty())
      return Fail(Fill(Tr("cannot write the map %s: %s"), {*options.Map, fault}));
  }
  return std::nullopt;
}

void TakeSearchSettings(const GrazeCliOptions& options, predict::GrazeInput& input) {
  const CliOptions& common = options.Common;
  input.MagLimit = static_cast<Real>(common.MagTenths) / 10;
  if (!common.Stars.empty()) input.Stars = predict::StarSelection(common.Stars);
  if (common.MinAltitude) input.Filters.MinAltitude = *common.MinAltitude;
  if (common.SunAltitude) input.Filters.SunSineLimit = astro::SinDeg(*common.SunAltitude);
  input.StepDeg = options.StepDeg;
  // To the millimetre, as the limits print it: the height computed is the
  // one shown.
  input.HeightMsl = std::round(static_cast<double>(common.HeightMetres.value_or(0)) * 1000) / 1000;
  input.Threads =
      common.Threads > 0 ? common.Threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A search that could not be done ends the run: nothing is written.
Stop SearchFailure(const predict::GrazeOutcome& outcome, const predict::GrazeInput& input) {
  if (const Stop stop = CliSurfaceRunFailure(outcome, input.CataloguePath)) return stop;
  if (outcome.NoStar)
    return Fail(Fill(
        Tr("the star catalogue %s holds no star as bright as %s mag"),
        {input.CataloguePath, CliMagText(static_cast<int>(std::lround(static_cast<double>(input.MagLimit) * 10)))}));
  return std::nullopt;
}

// The limits kept for the maps in an unnamed temporary file, each as it
// comes, and read back one at a time: the maps need every point of a line,
// and a run's lines together may be far larger than memory.
class MapSpool {
 public:
  MapSpool() : file_(std::tmpfile()) {}
  ~MapSpool() {
    if (file_ != nullptr) std::fclose(file_);
  }
  MapSpool(const MapSpool&) = delete;
  MapSpool& operator=(const MapSpool&) = delete;

  bool Opened() const { return file_ != nullptr; }
  std::size_t Count() const { return offsets_.size(); }
  bool Put(const predict::Graze& g) {
    static_assert(std::is_trivially_copyable_v<predict::LimitPoint>);
    const long at = std::ftell(file_);
    const std::uint64_t nameSize = g.Star.size(), points = g.Line.Points.size();
    const auto side = static_cast<std::int32_t>(g.Line.Side);
    if (at < 0 || !Raw(&nameSize, sizeof nameSize) || !Raw(g.Star.data(), g.Star.size()) ||
        !Raw(&g.Mag, sizeof g.Mag) || !Raw(&side, sizeof side) || !Raw(&points, sizeof points) ||
        !Raw(g.Line.Points.data(), points * sizeof(predict::LimitPoint)))
      return false;
    offsets_.push_back(at);
    return true;
  }
  // The i-th limit put; the reason when it cannot be read back.
  std::string Get(std::size_t i, predict::Graze& g) {
    std::uint64_t nameSize = 0, points = 0;
    std::int32_t side = 0;
    const auto read = [&](void* to, std::size_t bytes) { return std::fread(to, 1, bytes, file_) == bytes; };
    bool ok = i < offsets_.size() && std::fseek(file_, offsets_[i], SEEK_SET) == 0 && read(&nameSize, sizeof nameSize);
    if (ok && nameSize < (1u << 16)) {
      g.Star.resize(nameSize);
      ok = read(g.Star.data(), nameSize) && read(&g.Mag, sizeof g.Mag) && read(&side, sizeof side) &&
           read(&points, sizeof points) && points < (std::uint64_t{1} << 32);
    }
    if (ok) {
      g.Line.Side = static_cast<predict::LimitSide>(side);
      g.Line.Points.resize(points);
      ok = read(g.Line.Points.data(), points * sizeof(predict::LimitPoint));
    }
    std::fseek(file_, 0, SEEK_END);
    return ok ? std::string() : Tr("cannot read back the limits kept for the maps");
  }

 private:
  bool Raw(const void* data, std::size_t bytes) { return std::fwrite(data, 1, bytes, file_) == bytes; }
  std::FILE* file_;
  std::vector<long> offsets_;
};

// Each limit written as it comes, in the format asked for, into the spool
// of the results file or of standard output (and kept for the maps when a
// run draws them); the first failure stops the search.
class LimitWriter : public predict::GrazeSink {
 public:
  LimitWriter(GrazeFormat format, const predict::GrazeContext& context, std::string outputName,
              platform::SpooledText& text, MapSpool* maps)
      : format_(format), context_(context), outputName_(std::move(outputName)), text_(text), maps_(maps) {}
  bool Take(predict::Graze&& graze) override {
    if (const std::string reason = text_.Write(predict::GrazeLimit(format_, context_, graze)); !reason.empty())
      failure_ = Fill(Tr("cannot write %s: %s"), {outputName_, reason});
    else if (maps_ != nullptr && !maps_->Put(graze))
      failure_ = Fill(Tr("cannot keep the limits of the maps in a temporary file: %s"), {std::strerror(errno)});
    return failure_.empty();
  }
  // The message of the failure that stopped the search; empty when none did.
  const std::string& Failure() const { return failure_; }

 private:
  GrazeFormat format_;
  const predict::GrazeContext& context_;
  std::string outputName_;
  platform::SpooledText& text_;
  MapSpool* maps_;
  std::string failure_;
};

// Where the text goes, by what it is called in messages.
std::string OutputName(const CliOptions& common) {
  return common.Output ? *common.Output : std::string(Tr("standard output"));
}

// The spool of the limit lines in the format asked for, its head written:
// for the results file (KML and GPX replace it; csv rows get their header
// only in an empty file) or for standard output.
std::optional<platform::SpooledText> OpenLimitText(const GrazeCliOptions& options, const predict::GrazeContext& context,
                                                   std::string& failure) {
  const CliOptions& common = options.Common;
  const bool replace = ReplacesOutput(options);
  const bool headIfEmpty = common.Output && !replace && options.Format == GrazeFormat::Csv;
  std::optional<platform::SpooledText> text =
      common.Output
          ? platform::SpooledText::ForFile(*common.Output, !replace,
                                           headIfEmpty ? predict::GrazeHead(options.Format, context) : "", failure)
          : platform::SpooledText::ForDescriptor(STDOUT_FILENO, failure);
  if (text && !headIfEmpty) failure = text->Write(predict::GrazeHead(options.Format, context));
  if (!failure.empty()) return std::nullopt;
  return text;
}

}  // namespace

int RunGrazes(const std::vector<std::string>& args, const fs::path& programFolder) {
  std::string error;
  const std::optional<GrazeCliOptions> options = ParseGrazeOptions(args, error);
  if (!options) return UsageError(error);
  const CliOptions& common = options->Common;
  if (common.Help) {
    std::cout << GrazeUsage();
    return 0;
  }

  predict::GrazeInput input;
  std::vector<maps::MapPlace> places;
  std::size_t refusedSites = 0;
  if (const Stop stop = TakeRegion(*options, input)) return *stop;
  if (const Stop stop = TakePeriod(common, input)) return *stop;
  if (const Stop stop = TakeFiles(*options, programFolder, input, places, refusedSites)) return *stop;
  TakeSearchSettings(*options, input);

  predict::GrazeContext context;
  context.Catalogue = fs::path(input.CataloguePath).filename().string();
  context.HeightMsl = input.HeightMsl;
  context.SeaLevelByGeoid = input.SeaLevelByGeoid;
  // The text goes into a spool as each limit is completed; it takes the
  // place of the results file, or goes to standard output, once the run
  // has done all else: a run that fails writes nothing.
  std::string failure;
  std::optional<platform::SpooledText> text = OpenLimitText(*options, context, failure);
  if (!text) return Fail(Fill(Tr("cannot write %s: %s"), {OutputName(common), failure}));
  std::optional<MapSpool> maps;
  if (options->Map) {
    maps.emplace();
    if (!maps->Opened()) return Fail(Tr("cannot make a temporary file for the limits of the maps"));
  }
  LimitWriter writer(options->Format, context, OutputName(common), *text, maps ? &*maps : nullptr);
  CliProgress observer(::isatty(STDERR_FILENO) == 1, "границ");
  const predict::GrazeOutcome outcome = predict::SearchGrazes(input, observer, writer);
  if (const Stop stop = SearchFailure(outcome, input)) return *stop;
  if (!writer.Failure().empty()) return Fail(writer.Failure());
  if (outcome.Stopped) return Fail(Tr("the search was stopped"));
  failure = text->Write(predict::GrazeTail(options->Format, outcome.Count));
  if (!failure.empty()) return Fail(Fill(Tr("cannot write %s: %s"), {OutputName(common), failure}));
  // The maps are made before the limits are put in place and put in place
  // after them: a map that cannot be made stops the run with nothing
  // written, and a failed writing of the limits leaves no map.
  MapFiles mapFiles;
  if (maps) {
    failure = StageGrazeMaps(
        *options->Map, places, input.Region, input.HeightMsl, context.Catalogue, maps->Count(),
        [&](std::size_t i, predict::Graze& g) { return maps->Get(i, g); }, mapFiles);
    if (!failure.empty()) return Fail(failure);
  }
  std::cout.flush();
  failure = text->Commit();
  if (!failure.empty()) return Fail(Fill(Tr("cannot write %s: %s"), {OutputName(common), failure}));
  if (failure = mapFiles.Commit(); !failure.empty()) return Fail(failure);
  return CliEndStatus(refusedSites, options->Sites, observer.RefusedCatalogueLines(), input.CataloguePath);
}

}  // namespace app
