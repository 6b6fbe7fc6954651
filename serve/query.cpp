#include "serve/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "cli/cli_options.h"
#include "cli/graze_cli.h"

namespace serve {

namespace {

// The options a request may give, as the command line names them; those
// that take no value are given as flags (planets=1).
struct Allowed {
  const char* Name;
  bool Flag;
};

const std::vector<Allowed>& EventParams() {
  static const std::vector<Allowed> names = {
      {"place", false},     {"lon", false},    {"lat", false},         {"name", false},         {"height", false},
      {"from", false},      {"to", false},     {"mag", false},         {"method", false},       {"delta-t", false},
      {"catalogue", false}, {"star", false},   {"format", false},      {"min-altitude", false}, {"sun-altitude", false},
      {"per-event", true},  {"planets", true}, {"planets-only", true},
  };
  return names;
}

const std::vector<Allowed>& GrazeParams() {
  static const std::vector<Allowed> names = {
      {"place", false},  {"lon", false},    {"lat", false},     {"height", false},    {"from", false},
      {"to", false},     {"mag", false},    {"delta-t", false}, {"catalogue", false}, {"star", false},
      {"format", false}, {"region", false}, {"radius", false},  {"step", false},
  };
  return names;
}

// Parameters of the page and the server's own that are not options.
bool IsPageParam(const std::string& name) { return name == "lang" || name == "optics"; }

bool FlagOn(const std::string& v) { return v.empty() || v == "1" || v == "on" || v == "true" || v == "yes"; }

}  // namespace

std::optional<std::string> Param(const Params& params, const std::string& name) {
  for (const auto& [n, v] : params)
    if (n == name) return v;
  return std::nullopt;
}

long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string CivilText(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp + (mp < 10 ? 3 : -9);
  const long y = yoe + era * 400 + (m <= 2);
  char text[80];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
  return text;
}

namespace {

// What the parameters ask for, before the command line's parsers have read
// them: the run's arguments and the parameters in their normal form.
struct Asked {
  RunRequest Request;
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Normal;
};

// The parameters as options of tarvin-predict, each one a request may give,
// the stars within their bound and a catalogue by the name of one beside
// the server, never a path.
bool TakeParams(const Params& params, const Bounds& bounds, const std::vector<std::string>& catalogues, Asked& asked,
                Refusal& refusal) {
  const bool grazes = asked.Request.Kind == RunKind::Grazes;
  const std::vector<Allowed>& allowed = grazes ? GrazeParams() : EventParams();
  if (grazes) asked.Args.push_back("--grazes");
  int stars = 0;
  for (const auto& [name, value] : params) {
    if (IsPageParam(name)) continue;
    const auto option = std::find_if(allowed.begin(), allowed.end(), [&](const Allowed& a) { return name == a.Name; });
    if (option == allowed.end()) {
      refusal = {400, "unknown parameter '" + name + "'"};
      return false;
    }
    if (name == "format") {
      asked.Request.Format = value;
      continue;
    }
    if (name == "star" && ++stars > bounds.MaxStars) {
      refusal = {422, "at most " + std::to_string(bounds.MaxStars) + " stars in one request"};
      return false;
    }
    if (name == "catalogue" && std::find(catalogues.begin(), catalogues.end(), value) == catalogues.end()) {
      refusal = {400, "no catalogue '" + value + "' on this server"};
      return false;
    }
    if (option->Flag) {
      if (!FlagOn(value)) continue;
      asked.Args.push_back("--" + name);
      asked.Normal.emplace_back(name, "");
    } else {
      asked.Args.push_back("--" + name);
      asked.Args.push_back(value);
      asked.Normal.emplace_back(name, value);
    }
  }
  return true;
}

// The format of the answer, and the file a picture is written to.
bool TakeFormat(const Params& params, Asked& asked, Refusal& refusal) {
  RunRequest& request = asked.Request;
  const bool grazes = request.Kind == RunKind::Grazes;
  if (request.Kind == RunKind::Map || request.Kind == RunKind::MoonView) {
    request.Format = "svg";
    asked.Args.push_back(request.Kind == RunKind::Map ? "--map" : "--moon-view");
    asked.Args.push_back("{file}");
    if (request.Kind == RunKind::MoonView) {
      const std::string optics = Param(params, "optics").value_or("direct");
      asked.Args.push_back("--optics");
      asked.Args.push_back(optics);
      asked.Normal.emplace_back("optics", optics);
    }
    return true;
  }
  const std::set<std::string> eventFormats = {"table", "csv", "json", "ics"};
  const std::set<std::string> grazeFormats = {"table", "csv", "json", "kml", "gpx"};
  if (request.Format.empty()) request.Format = "table";
  if (!(grazes ? grazeFormats : eventFormats).count(request.Format)) {
    refusal = {400, "format takes " + std::string(grazes ? "table, csv, json, kml or gpx" : "table, csv, json or ics") +
                        ", not '" + request.Format + "'"};
    return false;
  }
  if (request.Format != "table") {
    asked.Args.push_back("--format");
    asked.Args.push_back(request.Format);
  }
  return true;
}

// What the server's bounds judge of a request, as the command line's own
// parsers read its options.
struct Measure {
  int FromDays = 0, ToDays = 0, MagTenths = 70;
  double Work = 0;  // of grazes: the region's width over the step, times the days
};

// The command line's own parsers, ranges and messages over the arguments.
bool ParseAsTheCommandLine(const Asked& asked, Measure& m, Refusal& refusal) {
  std::string error;
  if (asked.Request.Kind == RunKind::Grazes) {
    const std::optional<app::GrazeCliOptions> o = app::ParseGrazeOptions(asked.Args, error);
    if (!o) {
      refusal = {400, error};
      return false;
    }
    m.FromDays = static_cast<int>(DaysFromCivil(o->Common.From.Year, o->Common.From.Month, o->Common.From.Day));
    m.ToDays = static_cast<int>(DaysFromCivil(o->Common.To.Year, o->Common.To.Month, o->Common.To.Day));
    m.MagTenths = o->Common.MagTenths;
    double width = 360;
    if (o->Box) {
      width = o->Box->East - o->Box->West;
      if (width <= 0) width += 360;
    } else if (o->RadiusKm) {
      width = std::min(360.0, 2 * *o->RadiusKm / 111.0);
    }
    m.Work = width / o->StepDeg * (m.ToDays - m.FromDays + 1);
    return true;
  }
  // The picture's file stands for the one the run will write; the world
  // map's option is a run of its own that the table's parser does not take.
  std::vector<std::string> parsed;
  for (const std::string& a : asked.Args) {
    if (a == "{file}" && parsed.back() == "--map") parsed.pop_back();
    else parsed.push_back(a == "{file}" ? "x.svg" : a);
  }
  const std::optional<app::CliOptions> o = app::ParseCliOptions(parsed, error);
  if (!o) {
    refusal = {400, error};
    return false;
  }
  m.FromDays = static_cast<int>(DaysFromCivil(o->From.Year, o->From.Month, o->From.Day));
  m.ToDays = static_cast<int>(DaysFromCivil(o->To.Year, o->To.Month, o->To.Day));
  m.MagTenths = o->MagTenths;
  return true;
}

// The server's bounds on one request.
bool WithinBounds(RunKind kind, const Measure& m, const Bounds& bounds, Refusal& refusal) {
  const bool grazes = kind == RunKind::Grazes;
  if (m.ToDays < m.FromDays) {
    refusal = {400, "--to is before --from: give the period's first day, then its last"};
    return false;
  }
  const int maxDays = grazes ? bounds.MaxGrazeDays : bounds.MaxDays;
  if (m.ToDays - m.FromDays + 1 > maxDays) {
    refusal = {422, "a period of at most " + std::to_string(maxDays) + " days in one request"};
    return false;
  }
  if (m.MagTenths > bounds.MaxMagTenths) {
    refusal = {422, "a limit of at most " + std::to_string(bounds.MaxMagTenths / 10) + "." +
                        std::to_string(bounds.MaxMagTenths % 10) + " mag on this server"};
    return false;
  }
  if (grazes && m.Work > bounds.MaxGrazeWork) {
    refusal = {422, "the region's width over the step, times the days, is at most " +
                        std::to_string(static_cast<long>(bounds.MaxGrazeWork)) + " in one request"};
    return false;
  }
  return true;
}

}  // namespace

std::optional<RunRequest> MakeRunRequest(RunKind kind, const Params& params, const Bounds& bounds,
                                         const std::vector<std::string>& catalogues, Refusal& refusal) {
  Asked asked;
  asked.Request.Kind = kind;
  Measure measure;
  if (!TakeParams(params, bounds, catalogues, asked, refusal) || !TakeFormat(params, asked, refusal) ||
      !ParseAsTheCommandLine(asked, measure, refusal) || !WithinBounds(kind, measure, bounds, refusal))
    return std::nullopt;
  RunRequest request = std::move(asked.Request);
  // Each computation on one thread: the server shares its cores among requests.
  asked.Args.push_back("--threads");
  asked.Args.push_back("1");
  request.Args = std::move(asked.Args);
  // The normal form: the kind, the format and the parameters in the order
  // of their names (the stars keep theirs).
  std::stable_sort(asked.Normal.begin(), asked.Normal.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  request.Key = std::to_string(static_cast<int>(kind)) + "|" + request.Format;
  // Each value with its length, so that a value holding "|name=" cannot
  // pass for two parameters and share another request's answer.
  for (const auto& [n, v] : asked.Normal) request.Key += "|" + n + "=" + std::to_string(v.size()) + ":" + v;
  return request;
}

}  // namespace serve
