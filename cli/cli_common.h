// What the runs of tarvin-predict (the places' table, the grazes, the maps)
// share: their lines on standard error, an observer for the runs that show
// no progress, the period of --from and --to, the catalogue's path and a
// place of the places list by its name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "predict/engine.h"
#include "predict/period.h"

namespace app {

// A line on standard error, "tarvin-predict: " before it, its control
// characters shown escaped (a name or a line quoted may hold any byte).
void CliTell(const std::string& message);
// CliTell, and the exit status of a run that failed (1).
int CliFail(const std::string& message);

// The limit as typed: 7, 10.5.
std::string CliMagText(int tenths);

// The catalogue's stars named by --star (a planet's name is not looked
// for): none when the catalogue holds each of them, each one fainter than
// the limit of `magTenths` told on standard error (the run lists none of its
// events); else the usage message of the first it lacks. A catalogue that
// cannot be read is left to the run to report.
std::optional<std::string> CliCheckNamedStars(const std::vector<std::string>& names, const std::string& cataloguePath,
                                              int magTenths);

// The observer of a run that shows no progress: the catalogue's refused
// lines and the run's messages as lines on standard error.
class CliMessages : public predict::RunObserver {
 public:
  void RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) override;
  void Message(predict::MessageKind kind, const std::vector<std::string>& lines) override;
};

// The period of --from and --to as the period dialog makes it from typed
// dates; the warning for years outside 1900 to 2100 is told. None, with
// the usage message in `refusal`, for years outside 1750 to 2250.
std::optional<predict::Period> CliPeriod(const CliOptions& options, std::string& refusal);

// The catalogue file: by default tarvin.dat of the program's folder. One
// named on the command line is the path itself when it exists; a bare file
// name that is not in the current folder is looked for in the program's
// folder, without regard to case.
std::string CliCataloguePath(const std::optional<std::string>& given, const std::filesystem::path& programFolder);

// A place of the places list (tarvin.plc of the current folder, else the
// built-in list), found by its name without regard to letter case and
// trailing blanks; longitude east positive, degrees, as the list's line
// gives them (extended reals: the run takes them as they stand).
struct NamedPlace {
  std::string Name;
  astro::Real LonEast = 0, Lat = 0;
};
// None when it cannot be had: `failure` then says why, and `usage` tells
// whether that is a usage error (no such place) or a failure (a places file
// that cannot be read, a line whose coordinates cannot be read).
std::optional<NamedPlace> CliNamedPlace(const std::string& given, std::string& failure, bool& usage);

// Why a run over the Earth's surface (the grazes, an occultation's band)
// could not read what it needs, told as a failure; none when it could.
template <typename Outcome>
std::optional<int> CliSurfaceRunFailure(const Outcome& outcome, const std::string& cataloguePath) {
  if (!outcome.CatalogueOpened) return CliFail("cannot open the star catalogue " + cataloguePath);
  if (outcome.CatalogueHeaderBad)
    return CliFail("the star catalogue " + cataloguePath + " has no epoch and equinox in its first line");
  if (!outcome.Error.empty()) {
    std::string text;
    for (const std::string& line : outcome.Error) text += (text.empty() ? "" : " ") + line;
    return CliFail(text);
  }
  return std::nullopt;
}

}  // namespace app
