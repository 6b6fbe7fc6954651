// Command line of tarvin-predict.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "astro/timescale.h"
#include "predict/method.h"

namespace app {

using astro::Real;

struct CliDate {
  int Year = 0, Month = 0, Day = 0;
};

enum class OutputFormat { Table, Csv, Json, Ics };

struct CliOptions {
  bool Help = false;
  std::optional<std::string> Place;  // a name of the places list
  std::optional<Real> LonEast, Lat;  // decimal degrees, east and north positive
  std::string Name;                  // title for --lon/--lat
  CliDate From, To;
  int MagIndex = 2;                               // --mag 7
  int MagTenths = 70;                             // --mag: the limit in tenths of a magnitude, 50 to 160
  int AccuracyIndex = predict::kReferenceMethod;  // --method reference
  std::optional<Real> HeightMetres;               // --height, the reference method only
  std::optional<Real> DeltaT;
  std::optional<std::string> Catalogue;
  std::vector<std::string> Stars;  // --star, as typed
  std::optional<std::string> Output;
  bool Overwrite = false;
  bool Append = false;  // --append given
  OutputFormat Format = OutputFormat::Table;
  // Filters; without them the listing rules of the results table hold.
  std::optional<Real> MinAltitude;  // degrees
  std::optional<Real> SunAltitude;  // degrees
  bool PerEvent = false;
  // The planets, Pluto and the four bright minor planets too (--planets),
  // or they alone (--planets-only); the reference method only.
  bool Planets = false, PlanetsOnly = false;
  // Many places in one run, and the threads of the run.
  std::optional<std::string> Sites;  // --sites FILE
  int Threads = 0;                   // --threads; 0: the machine's cores
  // Instead of the table, a picture of the Moon at each occultation of the
  // one star named (--moon-view FILE), its second picture turned as the
  // optics show it (--optics direct|inverted|mirrored).
  std::optional<std::string> MoonView;
  std::string Optics = "direct";
};

// Parses the arguments after the program name. Returns the options, or an
// error text for a usage error; every option but --star is given at most
// once.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

const char* CliUsage();

// The usage error of an option of one value given a second time.
std::string GivenTwice(const std::string& name);

// Whether the option of that name (without "=VALUE") is one of
// ParseCliOptions' that takes a value: for a run of its own that passes
// the options for a place on with their values.
bool CliOptionTakesValue(const std::string& name);

// The name of a calculation method on the command line (and in the rows of
// csv and json), by accuracy index: its traits' Key.
const char* MethodKey(int accuracyIndex);

}  // namespace app
