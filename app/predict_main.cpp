// tarvin-predict: the calculation run on the command line. The results
// table goes to standard output (UTF-8) or into a file (code page 866, CR
// LF); messages go to standard error, and progress too when it is a terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/cli_options.h"
#include "app/period.h"
#include "app/places.h"
#include "astro/textformat.h"
#include "moon/lunarfit.h"
#include "platform/files.h"
#include "platform/heapbudget.h"
#include "predict/engine.h"
#include "predict/method.h"

namespace {

namespace fs = std::filesystem;
using predict::MessageKind;
using astro::Real;

// Prints the run's messages on standard error and, on a terminal, keeps one progress line that is
// rewritten in place. shown_ records that such a line stands unfinished; messages go through Line,
// which erases it first, so that text and progress do not run together.
class ConsoleObserver : public predict::RunObserver {
 public:
  explicit ConsoleObserver(bool terminal) : terminal_(terminal) {}

  void PassNotice(bool) override {
    if (terminal_) Line("Внимание ! Недостаток памяти. Расчет будет проведен в насколько этапов.");
  }
  void RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) override {
    Line("Предупреждение: строк каталога не прочитано: " + std::to_string(count) + "; первая — строка " +
         std::to_string(firstLine) + ": " + reason);
  }
  void ChunkStarted(const std::string& periodLine) override { period_ = periodLine; }
  bool StarDone(const predict::StarProgress& p) override {
    // The clock is read just for star indexes divisible by 64 (0, 64, 128), and the line is
    // redrawn at most once in 100 ms, so drawing does not slow the pass through the catalogue.
    if (!terminal_ || (p.StarIndex & 63) != 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return false;
    last_ = now;
    // "\r" goes back to the start of the line and no newline follows, so the next print overwrites
    // this one. Adding 0.5 rounds the percentage: a fraction of 0.126 gives 13.1, printed as 13.
    std::fprintf(stderr, "\r%s %3d%%  покрывается звезд: %d ", period_.c_str(),
                 static_cast<int>(p.DoneFraction * 100 + 0.5L), p.OccultedCount);
    shown_ = true;
    return false;
  }
  void ProgressFinished() override { ClearProgress(); }
  void Message(MessageKind, const std::vector<std::string>& lines) override {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    Line(text);
  }

 private:
  void ClearProgress() {
    // The escape sequence erases to the end of the line. shown_ becomes true only after StarDone
    // has tested for a terminal, so the sequence does not get into redirected error output.
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }
  void Line(const std::string& text) {
    ClearProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
  }

  bool terminal_;
  bool shown_ = false;
  std::string period_;
  std::chrono::steady_clock::time_point last_{};
};

int Fail(const std::string& message) {
  std::cerr << "tarvin-predict: " << message << "\n";
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "tarvin-predict: " << message << "\n\n" << app::CliUsage();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<app::CliOptions> options = app::ParseCliOptions(args, error);
  if (!options) return UsageError(error);
  if (options->Help) {
    std::cout << app::CliUsage();
    return 0;
  }
  moon::SetDiagnosticSink([](std::string_view line) { std::cerr << line << "\n"; });

  // The place.
  predict::RunInput input;
  if (options->Place) {
    const app::PlaceList places = app::LoadPlaces(fs::current_path(), "tarvin.plc");
    const std::string wanted = platform::FoldCase(predict::TrimPlaceName(*options->Place));
    bool found = false;
    for (const std::string& line : places.Lines()) {
      std::string name;
      Real lonWest, lat;
      const bool ok = app::DecodePlaceLine(line, name, lonWest, lat);
      // The name is compared before `ok` is tested, so a damaged line of another place does no
      // harm; a damaged line of the wanted place stops the program. The first match wins, and the
      // coordinates are read only after `ok` held.
      if (platform::FoldCase(predict::TrimPlaceName(name)) != wanted) continue;
      if (!ok) return Fail("the place line of '" + *options->Place + "' has no valid coordinates: " + line);
      input.PlaceName = name;
      input.Longitude = lonWest;
      input.Latitude = lat;
      found = true;
      break;
    }
    if (!found) return UsageError("no place '" + *options->Place + "' in the places list");
  } else {
    input.PlaceName = options->Name;
    // RunInput counts longitude positive to the west, so an eastern 37.6 becomes -37.6. The
    // dereferences rely on ParseCliOptions having supplied both coordinates when no place is
    // named.
    input.Longitude = -*options->LonEast;
    input.Latitude = *options->Lat;
  }

  // The period, as the period dialog turns typed dates into one.
  const app::CliDate& from = options->From;
  const app::CliDate& to = options->To;
  switch (app::CheckPeriodYears(from.Year, to.Year)) {
    case app::YearCheck::OutOfRange:
      return UsageError("Внимание ! Расчеты могут быть проведены на интервале 2000 ± 250 лет (1750 to 2250)");
    case app::YearCheck::NotGuaranteed:
      std::cerr << "tarvin-predict: Внимание ! Точность расчетов НЕ ГАРАНТИРУЕТСЯ ! (years outside 1900 to 2100)\n";
      break;
    case app::YearCheck::Ok:
      break;
  }
  // Narrowing comes after the year check, which has already refused years outside 1750 to 2250, so
  // the years fit in 16 bits.
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  const app::Period period = app::PeriodFromDates(s16(from.Year), s16(from.Month), s16(from.Day), s16(to.Year),
                                                  s16(to.Month), s16(to.Day));
  input.StartT = period.StartT;
  input.EndT = period.EndT;
  if (options->DeltaT) {
    input.DeltaT = *options->DeltaT;
  } else {
    bool known;
    std::int16_t middleYear;
    // An ET - UT that is not known only brings a warning here and the run goes on with the value
    // returned; the interactive program stops to ask for one instead.
    input.DeltaT = app::MethodDeltaT(period, options->AccuracyIndex, known, middleYear);
    if (!known) {
      std::cerr << "tarvin-predict: "
                << (options->AccuracyIndex == predict::kReferenceMethod
                        ? "ET - UT has not been observed for " + std::to_string(middleYear) + "; using the prediction "
                        : "the estimate of ET - UT for " + std::to_string(middleYear) + " is not trusted; using ")
                << astro::RealToText(input.DeltaT, 1, 1) << " s (give --delta-t to set it)\n";
    }
  }

  // The catalogue.
  if (options->Catalogue) {
    input.CataloguePath = *options->Catalogue;
  } else {
    const fs::path folder = platform::OwnProgramPath("tarvin-predict").parent_path();
    const auto found = platform::FindFileNoCase(folder, "tarvin.dat");
    // When no file is found the plain name is still passed on, so that the failure message after
    // the run can say which catalogue was looked for.
    input.CataloguePath = (found ? *found : folder / "tarvin.dat").string();
  }
  input.StarFileName = fs::path(input.CataloguePath).filename().string();
  input.MagIndex = options->MagIndex;
  input.AccuracyIndex = options->AccuracyIndex;
  input.HeightMetres = options->HeightMetres.value_or(0);
  input.SoundOn = false;
  // The table is taken out of outcome.Lines after the run, so the run has to keep its lines.
  input.AlwaysKeepLines = true;

  // Standard error is tested, not standard output: progress still shows when the table is
  // redirected to a file.
  ConsoleObserver observer(::isatty(STDERR_FILENO) == 1);
  platform::HeapBudget budget;
  predict::RunOutcome outcome = predict::RunCalculation(input, observer, budget);
  if (!outcome.CatalogueOpened) return Fail("cannot open the star catalogue " + input.CataloguePath);
  if (outcome.EphemerisMissing) return Fail("the ephemeris files of the period are missing (see above)");

  std::vector<std::string> lines;
  if (outcome.OccultedCount > 0) {
    lines = outcome.Lines.TakeLines();
  } else {
    // With no occultation the run leaves no table to print, so a header and one line of six spaces
    // are made here; the output then still names the place.
    predict::TLineCollection empty;
    predict::AddTableHeader(empty, predict::TrimPlaceName(input.PlaceName), input.AccuracyIndex);
    empty.Append(std::string(6, ' '));
    lines = empty.TakeLines();
  }

  if (options->Output) {
    const std::string content = platform::EncodeCp866Lines(lines);
    const std::string failure = options->Overwrite ? platform::WriteFileReplacing(*options->Output, content)
                                                   : platform::AppendToFile(*options->Output, content);
    if (!failure.empty()) return Fail("cannot write " + *options->Output + ": " + failure);
  } else {
    for (const std::string& line : lines) std::cout << line << "\n";
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; the stream
    // is tested after it.
    std::cout.flush();
    if (!std::cout) return Fail("cannot write the table to standard output");
  }
  // Tested last, so the lines found before the stop are written out, yet the exit status is 1.
  if (outcome.Aborted) return Fail("the calculation was stopped before the end of the period");
  return 0;
}
