// A request's parameters turned into the arguments of a run of
// tarvin-predict: each parameter is named as the command line's option
// without its dashes (place, lon, lat, from, to, mag, method, star, ...),
// checked by the command line's own parsers with their ranges and
// messages, then held to the server's bounds on what one request may ask.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace serve {

// A request's parameters, in their order; a name may come more than once
// (star).
using Params = std::vector<std::pair<std::string, std::string>>;

// The bounds of one request; beyond them 422.
struct Bounds {
  int MaxDays = 366;          // of a period
  int MaxMagTenths = 105;     // the faintest limit, in tenths of a magnitude
  int MaxGrazeDays = 62;      // of a period of grazes
  double MaxGrazeWork = 2e5;  // the region's width over the step, times the days
  int MaxStars = 20;          // star parameters
};

struct Refusal {
  int Status = 400;
  std::string Message;
};

enum class RunKind { Events, Grazes, Map, MoonView };

struct RunRequest {
  RunKind Kind = RunKind::Events;
  std::vector<std::string> Args;  // for tarvin-predict, the file to write (maps) left as "{file}"
  std::string Format;             // of the answer: table, csv, json, ics, kml, gpx, svg
  std::string Key;                // the request in a normal form, for the cache
};

// The request of `kind` from the parameters, or why not (400: a parameter
// unknown or refused by the command line's parsers; 422: beyond a bound).
// `catalogues` are the names of the catalogues a request may choose.
std::optional<RunRequest> MakeRunRequest(RunKind kind, const Params& params, const Bounds& bounds,
                                         const std::vector<std::string>& catalogues, Refusal& refusal);

// The value of the first parameter of that name, or none.
std::optional<std::string> Param(const Params& params, const std::string& name);

// The days from 1970-01-01 of a civil date.
long DaysFromCivil(int year, int month, int day);

// YYYY-MM-DD of a day number from 1970-01-01.
std::string CivilText(long days);

}  // namespace serve
