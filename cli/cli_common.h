// What the runs of tarvin-predict (the places' table, the grazes, the maps)
// share: their lines on standard error, an observer for the runs that show
// no progress, the period of --from and --to, the catalogue's path, a
// place of the places list by its name, and the checks of the files a run
// reads and writes, made before it computes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/sites.h"
#include "predict/engine.h"
#include "predict/period.h"

namespace app {

// A line on standard error, "tarvin-predict: " before it, its control
// characters shown escaped (a name or a line quoted may hold any byte).
void CliTell(const std::string& message);
// CliTell, and the exit status of a run that failed (1).
int CliFail(const std::string& message);

// The observer of a run that shows no progress: the catalogue's refused
// lines and the run's messages as lines on standard error.
// The catalogue's refused lines are counted for the exit status.
class CliMessages : public predict::RunObserver {
 public:
  void RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) override;
  void Message(predict::MessageKind kind, const std::vector<std::string>& lines) override;
  std::int32_t RefusedCatalogueLines() const { return refused_; }

 private:
  std::int32_t refused_ = 0;
};

// The same with a line of progress on standard error when it is a
// terminal, as the places' table shows it: the period of 10 days under way,
// the share of the run done and what was found so far ("границ: 12"),
// at most ten times a second, cleared before any other line and at the end.
class CliProgress : public CliMessages {
 public:
  CliProgress(bool terminal, std::string foundWord) : terminal_(terminal), foundWord_(std::move(foundWord)) {}
  void RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) override;
  void Message(predict::MessageKind kind, const std::vector<std::string>& lines) override;
  void ChunkStarted(const std::string& periodLine) override { period_ = periodLine; }
  bool StarDone(const predict::StarProgress& progress) override;
  void ProgressFinished() override { Clear(); }

 private:
  void Clear();
  bool terminal_;
  std::string foundWord_;
  bool shown_ = false;
  std::string period_;
  std::chrono::steady_clock::time_point last_{};
};

// The warning of the catalogue's refused lines, as every run words it.
std::string CliRefusedLinesText(std::int32_t count, std::int32_t firstLine, const std::string& reason);

// The period of --from and --to as the period dialog makes it from typed
// dates; the warning for years outside 1900 to 2100 is told. None, with
// the usage message in `refusal`, for years outside 1750 to 2250 and for
// a --from after --to.
std::optional<predict::Period> CliPeriod(const CliOptions& options, std::string& refusal);

// Why a run refuses to start: the message, and the exit status (1 for a
// failure, 2 for a usage error). Each run tells it in its own way (a usage
// error with its own usage text).
struct CliRefusal {
  int Status = 1;
  std::string Message;
};
using CliCheck = std::optional<CliRefusal>;

// The catalogue of the run (CliCataloguePath) into `path`: refused unless it
// is a regular file (a folder holds no stars; a device or a FIFO may never
// end, or block the opening) whose first line ends within
// kCatalogueHeaderLimit bytes.
inline constexpr std::size_t kCatalogueHeaderLimit = 4096;
CliCheck CliCheckCatalogue(const std::optional<std::string>& given, const std::filesystem::path& programFolder,
                           std::string& path);
// The message of a catalogue that cannot be opened; a bare name given is
// said to have been looked for in the current folder and the program's.
std::string CliCannotOpenCatalogue(const std::optional<std::string>& given, const std::string& path,
                                   const std::filesystem::path& programFolder);

// A magnitude limit in tenths as typed: 7, 10.5.
std::string CliMagText(int tenths);

// The stars named by --star (none of them a planet): a name the catalogue
// does not hold is a usage error, as a typo must not read as "no event"; a
// star fainter than the limit is told. The catalogue is read a line at a
// time within the line bound of the star names' reader.
CliCheck CliCheckNamedStars(const std::vector<std::string>& starsNamed, const std::string& cataloguePath,
                            int magTenths);

// The results file of --output checked before the run: never the catalogue
// or the sites file, and writable as it will be written (replaced, or
// appended to).
CliCheck CliCheckOutput(const std::string& output, bool replacing, const std::string& cataloguePath,
                        const std::optional<std::string>& sitesPath);

// The places of a sites file, read within its bounds (kSitesFileLimit,
// kSiteLineLimit) by every kind of run alike. Each refused line is told
// ("FILE:N: reason; the line is left out"); a file that cannot be read, or
// holds no place that can be, refuses the run.
CliCheck CliReadSites(const std::string& path, SitesList& sites);

// The exit status of a run that computed and wrote its results: 1, told,
// when lines of the sites file or of the catalogue were left out, else 0.
int CliEndStatus(std::size_t refusedSites, const std::optional<std::string>& sitesPath,
                 std::int32_t refusedCatalogueLines, const std::string& cataloguePath);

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
  if (!outcome.CatalogueOpened) return CliFail(Fill(Tr("cannot open the star catalogue %s"), {cataloguePath}));
  if (outcome.CatalogueHeaderBad)
    return CliFail(Fill(Tr("the star catalogue %s has no epoch and equinox in its first line"), {cataloguePath}));
  if (!outcome.Error.empty()) {
    std::string text;
    for (const std::string& line : outcome.Error) text += (text.empty() ? "" : " ") + line;
    return CliFail(text);
  }
  return std::nullopt;
}

}  // namespace app
