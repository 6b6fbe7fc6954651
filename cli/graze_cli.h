// tarvin-predict --grazes: the limit lines of the grazes of a period that
// cross a region, as a table, csv, json, KML or GPX.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "surface/graze_formats.h"
#include "surface/graze_search.h"

namespace app {

using GrazeFormat = predict::GrazeTextFormat;

struct GrazeCliOptions {
  CliOptions Common;                        // the period, magnitude, catalogue, stars, filters, height, output
  std::optional<predict::GrazeRegion> Box;  // --region
  std::optional<double> RadiusKm;           // --radius, round the place
  double StepDeg = 0.5;                     // --step
  GrazeFormat Format = GrazeFormat::Table;
  std::optional<std::string> Map;    // --map FILE.svg|png|pdf: a map a limit
  std::optional<std::string> Sites;  // --sites FILE: the places the maps mark
};

// Whether the arguments ask for grazes: --grazes among them.
bool WantsGrazes(const std::vector<std::string>& args);

// The options of a graze run: its own (--grazes, --region, --radius,
// --step, --format kml|gpx) and the others as for a place. Nothing, with
// the error, for a usage error.
std::optional<GrazeCliOptions> ParseGrazeOptions(const std::vector<std::string>& args, std::string& error);

const char* GrazeUsage();

// The whole run: the exit status (0, 1 for a failure, 2 for a usage
// error), messages on standard error.
int RunGrazes(const std::vector<std::string>& args, const std::filesystem::path& programFolder);

}  // namespace app
