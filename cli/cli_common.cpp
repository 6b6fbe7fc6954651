/*
 * Writes the command line's messages and checks its arguments before a run. Text goes to stderr
 * through CliTell, and CliProgress wipes the line it draws in place before it passes a message on.
 * The checks share one convention: an empty CliCheck means go on, while a refusal hands back a
 * status and its text; what need not stop the run is told at once as a warning. Status 2 goes with
 * an argument to change, 1 with a file that cannot be used.
 */
#include "cli/cli_common.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <tuple>

#include "astro/textformat.h"
#include "base/printable.h"
#include "catalogue/starnames.h"
#include "cli/cli_messages.h"
#include "common/places.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "predict/engine.h"
#include "predict/events.h"
#include "predict/planets.h"

namespace app {

namespace fs = std::filesystem;

void CliTell(const std::string& message) {
  // The line end is added after the escaping, which is meant for control characters inside the
  // message.
  const std::string shown = "tarvin-predict: " + base::EscapeControls(message) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}

int CliFail(const std::string& message) {
  CliTell(message);
  return 1;
}

std::string CliRefusedLinesText(std::int32_t count, std::int32_t firstLine, const std::string& reason) {
  return "Предупреждение: строк каталога не прочитано: " + std::to_string(count) + "; первая — строка " +
         std::to_string(firstLine) + ": " + reason;
}

void CliMessages::RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) {
  refused_ += count;
  CliTell(CliRefusedLinesText(count, firstLine, reason));
}

void CliMessages::Message(predict::MessageKind, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  CliTell(text);
}

void CliProgress::RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) {
  // The progress line has no line end, so without this wipe the message would begin in the middle
  // of it.
  Clear();
  CliMessages::RefusedLines(count, firstLine, reason);
}

void CliProgress::Message(predict::MessageKind kind, const std::vector<std::string>& lines) {
  Clear();
  CliMessages::Message(kind, lines);
}

bool CliProgress::StarDone(const predict::StarProgress& p) {
  if (!terminal_) return false;
  const auto now = std::chrono::steady_clock::now();
  // At most one redraw in 100 ms: a star finished sooner is not shown, and the next one drawn
  // carries the newer figures.
  if (now - last_ < std::chrono::milliseconds(100)) return false;
  last_ = now;
  // The carriage return writes over the previous text, and adding one half rounds the percentage:
  // 0.426 gives 42.6, then 43.1, shown as 43.
  std::fprintf(stderr, "\r%s %3d%%  %s: %d ", period_.c_str(), static_cast<int>(p.DoneFraction * 100 + 0.5L),
               foundWord_.c_str(), p.OccultedCount);
  shown_ = true;
  return false;
}

void CliProgress::Clear() {
  // Goes back to the line's start and erases to its end, only when a line was drawn, so output
  // without progress gets no escape sequence.
  if (shown_) std::fputs("\r\033[K", stderr);
  shown_ = false;
}

std::optional<predict::Period> CliPeriod(const CliOptions& options, std::string& refusal) {
  const CliDate& from = options.From;
  const CliDate& to = options.To;
  // Tuples compare the year first, then month, then day: 2024-02-01 is after 2024-01-31 though its
  // day is smaller. The same date twice is accepted.
  if (std::tie(from.Year, from.Month, from.Day) > std::tie(to.Year, to.Month, to.Day)) {
    const auto date = [](const CliDate& d) {
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
      return std::string(text);
    };
    refusal = Fill(Tr("the period ends before it begins: --from %s is after --to %s"), {date(from), date(to)});
    return std::nullopt;
  }
  switch (predict::CheckPeriodYears(from.Year, to.Year)) {
    case predict::YearCheck::OutOfRange:
      refusal = std::string("Внимание ! Расчеты могут быть проведены на интервале 2000 ± 250 лет (") +
                Tr("1750 to 2250") + ")";
      return std::nullopt;
    // A warning only: the period is still returned below.
    case predict::YearCheck::NotGuaranteed:
      CliTell(std::string("Внимание ! Точность расчетов НЕ ГАРАНТИРУЕТСЯ ! (") + Tr("years outside 1900 to 2100") +
              ")");
      break;
    case predict::YearCheck::Ok: break;
  }
  // The narrowing comes after the year check, which sees the full int: a year past 32767 would
  // change its value in the cast.
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  return predict::PeriodFromDates(s16(from.Year), s16(from.Month), s16(from.Day), s16(to.Year), s16(to.Month),
                                  s16(to.Day));
}

std::string CliCataloguePath(const std::optional<std::string>& given, const fs::path& programFolder) {
  std::error_code ec;
  // A path with a folder in it is returned even when nothing is there, so the failure to open
  // names what was given. Only a bare name not found in the current folder, or no name, goes on to
  // the program folder.
  if (given && (fs::exists(*given, ec) || fs::path(*given).has_parent_path())) return *given;
  const std::string name = given.value_or("tarvin.dat");
  const auto found = platform::FindFileNoCase(programFolder, name);
  return (found ? *found : programFolder / name).string();
}

std::optional<NamedPlace> CliNamedPlace(const std::string& given, std::string& failure, bool& usage) {
  // Becomes true only where no line bears the name; a list that cannot be read or bad coordinates
  // leave it false.
  usage = false;
  std::string problem;
  const PlaceList places = LoadPlaces(fs::current_path(), "tarvin.plc", problem);
  if (!problem.empty()) {
    failure = problem;
    return std::nullopt;
  }
  const std::string wanted = platform::FoldCase(predict::TrimPlaceName(given));
  for (const std::string& line : places.Lines()) {
    std::string name;
    astro::Real lonWest, lat;
    const bool ok = DecodePlaceLine(line, name, lonWest, lat);
    // Names are compared before ok is looked at, so a broken line stops the search only when it is
    // the place asked for. The first match wins.
    if (platform::FoldCase(predict::TrimPlaceName(name)) != wanted) continue;
    if (!ok) {
      failure = Fill(Tr("the place line of '%s' has no valid coordinates: %s"), {given, line});
      return std::nullopt;
    }
    // The places list keeps its longitudes west positive.
    return NamedPlace{name, -lonWest, lat};
  }
  failure = Fill(Tr("no place '%s' in the places list"), {given});
  usage = true;
  return std::nullopt;
}

CliCheck CliCheckCatalogue(const std::optional<std::string>& given, const fs::path& programFolder, std::string& path) {
  path = CliCataloguePath(given, programFolder);
  std::error_code ec;
  // With the error code a missing path gives false instead of an exception; a folder or a device
  // is refused here too, before it is opened.
  if (!fs::is_regular_file(path, ec)) return CliRefusal{1, CliCannotOpenCatalogue(given, path, programFolder)};
  // The first line, the epoch and the equinox, is some 30 bytes: one that
  // does not end within the bound (a file of zeros) is no header, and is
  // not read on.
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return CliRefusal{1, CliCannotOpenCatalogue(given, path, programFolder)};
  std::string head(kCatalogueHeaderLimit, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  // Both conditions are needed: a file shorter than the bound may lack a line end and still pass.
  if (head.size() == kCatalogueHeaderLimit && head.find('\n') == std::string::npos)
    return CliRefusal{1, Fill(Tr("the star catalogue %s has no epoch and equinox in its first line (it runs on for "
                                 "%s bytes and more)"),
                              {path, std::to_string(kCatalogueHeaderLimit)})};
  return std::nullopt;
}

std::string CliCannotOpenCatalogue(const std::optional<std::string>& given, const std::string& path,
                                   const fs::path& programFolder) {
  // A bare name was looked for in two folders, so the message names both; otherwise the path alone
  // is told.
  const bool bareName = given && !fs::path(*given).has_parent_path();
  if (!bareName) return Fill(Tr("cannot open the star catalogue %s"), {path});
  return Fill(Tr("cannot open the star catalogue %s (neither in the current folder nor in %s)"),
              {*given, programFolder.string()});
}

std::string CliMagText(int tenths) {
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

CliCheck CliCheckNamedStars(const std::vector<std::string>& starsNamed, const std::string& cataloguePath,
                            int magTenths) {
  if (starsNamed.empty()) return std::nullopt;
  std::ifstream file(cataloguePath, std::ios::binary);
  if (!file.is_open()) return std::nullopt;  // told by the run, as for any catalogue that cannot be read
  const std::vector<predict::CatalogueStarName> known = predict::ReadStarNames(file);
  const Real limit = static_cast<Real>(magTenths) / 10;
  const std::string fileName = fs::path(cataloguePath).filename().string();
  for (const std::string& wanted : starsNamed) {
    const predict::StarSelection one({wanted});
    const auto named = [&](const predict::CatalogueStarName& s) { return one.Wants(s.Name); };
    const auto brightEnough = [&](const predict::CatalogueStarName& s) { return named(s) && s.Mag <= limit; };
    const auto star = std::find_if(known.begin(), known.end(), named);
    if (star == known.end()) return CliRefusal{2, Fill(Tr("no star '%s' in the catalogue %s"), {wanted, fileName})};
    // Several stars may match one name: the warning comes only when none of them is within the
    // limit, and it quotes the first. The run is not refused.
    if (std::none_of(known.begin(), known.end(), brightEnough))
      CliTell(Fill(Tr("%s is of %s mag, fainter than the limit of %s mag (--mag)"),
                   {predict::TrimPlaceName(star->Name.substr(star->Name.find_first_not_of(' '))),
                    astro::RealToText(star->Mag, 1, 2), CliMagText(magTenths)}));
  }
  return std::nullopt;
}

CliCheck CliCheckOutput(const std::string& output, bool replacing, const std::string& cataloguePath,
                        const std::optional<std::string>& sitesPath) {
  // The results never go over what the run reads.
  std::error_code ec;
  // Compares the files themselves, not the spelling of the paths, so a link or a relative path to
  // the catalogue is caught; an output not there yet gives false.
  if (fs::equivalent(output, cataloguePath, ec))
    return CliRefusal{2, Fill(Tr("--output %s is the star catalogue; give another file"), {output})};
  if (sitesPath && fs::equivalent(output, *sitesPath, ec))
    return CliRefusal{2, Fill(Tr("--output %s is the sites file; give another file"), {output})};
  // A results file that cannot be written is told now, not after a run of
  // minutes.
  const std::string fault = platform::CheckWritable(output, replacing);
  if (!fault.empty()) return CliRefusal{1, Fill(Tr("cannot write %s: %s"), {output, fault})};
  return std::nullopt;
}

CliCheck CliReadSites(const std::string& path, SitesList& sites) {
  std::string reason;
  const std::optional<std::string> text = platform::ReadFileBounded(path, kSitesFileLimit, reason);
  if (!text) return CliRefusal{1, Fill(Tr("cannot read the sites file %s: %s"), {path, reason})};
  sites = ParseSites(*text);
  // A bad line costs a warning; the list is refused only when no place is left.
  for (const SiteRefusal& r : sites.Refused)
    CliTell(Fill(Tr("%s:%s: %s; the line is left out"), {path, std::to_string(r.LineNumber), r.Reason}));
  if (sites.Sites.empty()) return CliRefusal{1, Fill(Tr("the sites file %s holds no place that can be read"), {path})};
  return std::nullopt;
}

int CliEndStatus(std::size_t refusedSites, const std::optional<std::string>& sitesPath,
                 std::int32_t refusedCatalogueLines, const std::string& cataloguePath) {
  // Both reports are made when both counts are above zero, and either one turns the status to 1.
  int status = 0;
  if (refusedSites > 0)
    status = CliFail(Fill(Tr("%s line(s) of the sites file %s could not be read; the other places were computed"),
                          {std::to_string(refusedSites), sitesPath.value_or("")}));
  if (refusedCatalogueLines > 0)
    status = CliFail(Fill(Tr("%s line(s) of the star catalogue %s could not be read; the other stars were computed"),
                          {std::to_string(refusedCatalogueLines), cataloguePath}));
  return status;
}

}  // namespace app
