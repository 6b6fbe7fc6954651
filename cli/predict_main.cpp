// tarvin-predict: the calculation run on the command line. The results
// table goes to standard output (UTF-8) or into a file (code page 866, CR
// LF); messages go to standard error, and progress too when it is a terminal.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "base/printable.h"
#include "cli/cli_common.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/graze_cli.h"
#include "cli/map_cli.h"
#include "cli/sites.h"
#include "common/moon_views.h"
#include "common/period.h"
#include "common/places.h"
#include "moon/lunarfit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/heapbudget.h"
#include "platform/worker_pool.h"
#include "predict/engine.h"
#include "predict/event_formats.h"
#include "predict/period.h"
#include "predict/planets.h"
#include "predict/run_method.h"

namespace {

namespace fs = std::filesystem;
using astro::Real;
using predict::MessageKind;

class ConsoleObserver : public predict::RunObserver {
 public:
  // `planetsOnly`: the run lists no catalogue star, and its finding of
  // nothing is said of the planets.
  ConsoleObserver(bool terminal, bool planetsOnly) : terminal_(terminal), planetsOnly_(planetsOnly) {}

  void PassNotice(bool) override {
    if (terminal_) Line("Внимание ! Недостаток памяти. Расчет будет проведен в насколько этапов.");
  }
  void RefusedLines(std::int32_t count, std::int32_t firstLine, const std::string& reason) override {
    refusedLines_ += count;
    Line(app::CliRefusedLinesText(count, firstLine, reason));
  }
  void ChunkStarted(const std::string& periodLine) override { period_ = periodLine; }
  bool StarDone(const predict::StarProgress& p) override {
    if (!terminal_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return false;
    last_ = now;
    std::fprintf(stderr, "\r%s %3d%%  покрывается звезд: %d ", period_.c_str(),
                 static_cast<int>(p.DoneFraction * 100 + 0.5L), p.OccultedCount);
    shown_ = true;
    return false;
  }
  void ProgressFinished() override { ClearProgress(); }
  void Message(MessageKind kind, const std::vector<std::string>& lines) override {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    // What the run found ("no star is occulted") is told once it is known
    // that the run ended: a run that failed found nothing out. A run of the
    // planets alone found that no planet is occulted.
    if (kind == MessageKind::Information) findings_.push_back(planetsOnly_ ? "Ни одна планета не покрывается" : text);
    else Line(text);
  }
  // The findings of a run that ended, on standard error.
  void TellFindings() {
    for (const std::string& text : findings_) Line(text);
    findings_.clear();
  }
  std::int32_t RefusedCatalogueLines() const { return refusedLines_; }

 private:
  void ClearProgress() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }
  // A line on standard error, its control characters escaped (a catalogue
  // line quoted in a warning may hold any byte, a NUL too).
  void Line(const std::string& text) {
    ClearProgress();
    const std::string shown = base::EscapeControls(text) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
  }

  bool terminal_;
  bool planetsOnly_;
  bool shown_ = false;
  std::string period_;
  std::vector<std::string> findings_;
  std::int32_t refusedLines_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

// Messages quote what was typed or read (a name, a line): their control
// characters are shown escaped, never sent to the terminal.
void Tell(const std::string& message) { app::CliTell(message); }

int Fail(const std::string& message) { return app::CliFail(message); }

int UsageError(const std::string& message) {
  Tell(message);
  std::cerr << "\n" << app::CliUsage();
  return 2;
}

// An iCalendar file holds one calendar: it is always replaced.
bool ReplacesOutput(const app::CliOptions& options) {
  return options.Overwrite || options.Format == app::OutputFormat::Ics;
}

// DTSTAMP of a calendar: SOURCE_DATE_EPOCH when it is set (reproducible
// output), else now; as an MJD.
Real CalendarStamp() {
  std::time_t now = platform::UnixNow();
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0') now = static_cast<std::time_t>(v);
  }
  return astro::kMjdUnixEpoch + static_cast<Real>(now) / astro::kSecondsPerDay;
}

// Texts to write one after the other, each with the thread that made it.
struct OutputTexts {
  std::vector<std::string> Parts;
  std::vector<std::thread::id> Makers;  // the id of no thread: made here

  void Add(std::string text, std::thread::id maker = {}) {
    Parts.push_back(std::move(text));
    Makers.push_back(maker);
  }
  // Lets go of the texts, those of each maker together on a thread of their
  // own: the texts of a thread lie in a heap of its own, whose pages go back
  // to the system as they are freed, at about a millisecond for 5 MB, which
  // after a thousand places would keep one thread busy for tens of
  // milliseconds.
  void Release() {
    std::vector<std::thread::id> makers;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < Parts.size(); ++k) {
      const auto group = static_cast<std::size_t>(std::find(makers.begin(), makers.end(), Makers[k]) - makers.begin());
      if (group == makers.size()) {
        makers.push_back(Makers[k]);
        groups.emplace_back();
      }
      groups[group].push_back(k);
    }
    const auto release = [this](const std::vector<std::size_t>& group) {
      for (const std::size_t k : group) std::string().swap(Parts[k]);
    };
    std::vector<std::thread> threads;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      try {
        threads.emplace_back(release, std::cref(groups[g]));
      } catch (const std::system_error&) {
        release(groups[g]);  // no thread to be had: here
      }
    }
    if (!groups.empty()) release(groups.front());
    for (std::thread& thread : threads) thread.join();
  }
};

// The events as the chosen format other than the table: the opening text of
// the format, the text of each place, made by one of `threads` threads (a
// thousand places hold some 800,000 events), and the closing text. Each
// place's events are let go on the thread that wrote them.
OutputTexts FormatEvents(app::OutputFormat format, const std::vector<predict::RowContext>& contexts,
                         std::vector<std::vector<predict::TEventRec>>& events, bool withHeader, int threads) {
  const Real stamp = format == app::OutputFormat::Ics ? CalendarStamp() : 0;
  OutputTexts out;
  out.Parts.resize(contexts.size() + 2);
  out.Makers.resize(contexts.size() + 2);
  if (format == app::OutputFormat::Csv && withHeader)
    out.Parts.front() = predict::CsvHeader(!contexts.empty() && contexts.front().Planets);
  if (format == app::OutputFormat::Ics) {
    out.Parts.front() = predict::IcsCalendarHead();
    out.Parts.back() = predict::IcsCalendarTail();
  }
  const auto place = [&](int k) {
    const auto p = static_cast<std::size_t>(k);
    std::string& text = out.Parts[p + 1];
    switch (format) {
      case app::OutputFormat::Csv:
        for (const predict::TEventRec& e : events[p]) text += predict::CsvRow(contexts[p], e);
        break;
      case app::OutputFormat::Json:
        for (const predict::TEventRec& e : events[p]) text += predict::JsonRow(contexts[p], e);
        break;
      case app::OutputFormat::Ics: text = predict::IcsEvents(contexts[p], events[p], stamp); break;
      case app::OutputFormat::Table: break;
    }
    out.Makers[p + 1] = std::this_thread::get_id();
    std::vector<predict::TEventRec>().swap(events[p]);
  };
  predict::WorkerPool pool(std::max(1, std::min(threads, static_cast<int>(contexts.size()))));
  pool.Run(static_cast<int>(contexts.size()), place);
  return out;
}

// The exit status when a step ends the program there; none when the run
// goes on.
using Stop = std::optional<int>;

// Every place of the sites file; its lines that cannot be read are told
// and counted.
// A check of the run's input that refused it, told as a failure or a usage
// error.
int Refuse(const app::CliRefusal& refusal) {
  return refusal.Status == 2 ? UsageError(refusal.Message) : Fail(refusal.Message);
}

Stop TakeSites(const std::string& path, predict::RunInput& input, std::size_t& refusedSites) {
  app::SitesList sites;
  if (const app::CliCheck refused = app::CliReadSites(path, sites)) return Refuse(*refused);
  refusedSites = sites.Refused.size();
  for (const app::SiteEntry& site : sites.Sites)
    input.Places.push_back(predict::RunPlace{site.Name, site.LonEast, site.Latitude, site.Height});
  return std::nullopt;
}

// The place of that name in the places list.
Stop TakeNamedPlace(const std::string& given, predict::RunInput& input) {
  std::string failure;
  bool usage = false;
  const std::optional<app::NamedPlace> place = app::CliNamedPlace(given, failure, usage);
  if (!place) return usage ? UsageError(failure) : Fail(failure);
  input.PlaceName = place->Name;
  input.LongitudeEast = place->LonEast;
  input.Latitude = place->Lat;
  return std::nullopt;
}

// The place, or the places of a sites file.
Stop TakePlaces(const app::CliOptions& options, predict::RunInput& input, std::size_t& refusedSites) {
  if (options.Sites) return TakeSites(*options.Sites, input, refusedSites);
  if (options.Place) return TakeNamedPlace(*options.Place, input);
  input.PlaceName = options.Name;
  input.LongitudeEast = *options.LonEast;
  input.Latitude = *options.Lat;
  return std::nullopt;
}

// ET - UT when --delta-t does not give it: the method's value for the
// period's middle, told when it is an estimate not trusted or a prediction.
void TakeMethodDeltaT(const app::CliOptions& options, const predict::Period& period, predict::RunInput& input) {
  bool known;
  std::int16_t middleYear;
  input.DeltaT = predict::MethodDeltaT(period, options.AccuracyIndex, known, middleYear);
  // The reference method takes the measured value of each contact's moment.
  input.OwnDeltaT = predict::RunMethodOf(options.AccuracyIndex).DeltaTOfEachContact();
  if (known) return;
  // The value as the interactive program's question proposes it and this
  // notice prints it, to a tenth of a second: accepted there, it runs on
  // that text, so both programs give the same table, and the delta_t of
  // the csv and json rows is the value used.
  input.DeltaT = app::AcceptDeltaT(astro::RealToText(input.DeltaT, 5, 1)).value_or(input.DeltaT);
  const std::string year = std::to_string(middleYear), value = astro::RealToText(input.DeltaT, 1, 1);
  std::cerr << "tarvin-predict: "
            << (input.OwnDeltaT
                    ? app::Fill(app::Tr("ET - UT has not been observed for %s; each contact takes the prediction for "
                                        "its own moment, using the prediction %s s in the middle of the period (give "
                                        "--delta-t to set one value for all)"),
                                {year, value})
                    : app::Fill(app::Tr("the estimate of ET - UT for %s is not trusted; using %s s (give --delta-t "
                                        "to set it)"),
                                {year, value}))
            << "\n";
}

// The period, as the period dialog turns typed dates into one, and its
// ET - UT.
Stop TakePeriod(const app::CliOptions& options, predict::RunInput& input) {
  std::string refusal;
  const std::optional<predict::Period> made = app::CliPeriod(options, refusal);
  if (!made) return UsageError(refusal);
  const predict::Period& period = *made;
  input.StartT = period.StartT;
  input.EndT = period.EndT;
  if (options.DeltaT) input.DeltaT = *options.DeltaT;
  else TakeMethodDeltaT(options, period, input);
  return std::nullopt;
}

int CannotOpenCatalogue(const app::CliOptions& options, const predict::RunInput& input, const fs::path& programFolder) {
  return Fail(app::CliCannotOpenCatalogue(options.Catalogue, input.CataloguePath, programFolder));
}

// The files of the run, checked before it: the catalogue there, the results
// file writable and neither the catalogue nor the sites file.
Stop TakeFiles(const app::CliOptions& options, predict::RunInput& input, const fs::path& programFolder) {
  // Told here rather than by the run, whose message sends the user to the
  // interactive program's menu.
  const app::CliCheck catalogue = app::CliCheckCatalogue(options.Catalogue, programFolder, input.CataloguePath);
  input.StarFileName = fs::path(input.CataloguePath).filename().string();
  if (catalogue) return Refuse(*catalogue);
  if (!options.Output) return std::nullopt;
  if (const app::CliCheck refused =
          app::CliCheckOutput(*options.Output, ReplacesOutput(options), input.CataloguePath, options.Sites))
    return Refuse(*refused);
  return std::nullopt;
}

// The stars asked for by name, each one that the catalogue holds (a
// catalogue that cannot be read is reported by the run); one fainter than
// the limit is told. A planet's name asks for the planets; --planets-only
// keeps to them.
Stop TakeNamedStars(const app::CliOptions& options, predict::RunInput& input) {
  std::vector<std::string> bodiesNamed, starsNamed;
  for (const std::string& wanted : options.Stars)
    (predict::IsBodyName(wanted) ? bodiesNamed : starsNamed).push_back(wanted);
  if (!bodiesNamed.empty() && !predict::RunMethodOf(options.AccuracyIndex).ListsPlanets())
    return UsageError(
        app::Fill(app::Tr("'%s' is a planet: planets go with --method reference only"), {bodiesNamed.front()}));
  input.Planets = options.Planets || options.PlanetsOnly || !bodiesNamed.empty();
  if (options.PlanetsOnly && !starsNamed.empty())
    return UsageError(app::Fill(app::Tr("--planets-only lists no star: '%s' is not a planet"), {starsNamed.front()}));
  // The planets alone: a selection that names no catalogue star.
  if (options.PlanetsOnly) {
    input.Stars = predict::StarSelection(bodiesNamed.empty() ? predict::BodyNames() : bodiesNamed);
    return std::nullopt;
  }
  if (options.Stars.empty()) return std::nullopt;
  if (const app::CliCheck refused = app::CliCheckNamedStars(starsNamed, input.CataloguePath, options.MagTenths))
    return Refuse(*refused);
  input.Stars = predict::StarSelection(options.Stars);
  return std::nullopt;
}

// The rest of the run's settings: the limit, the method, the threads, the
// filters, and what comes back.
void TakeRunSettings(const app::CliOptions& options, predict::RunInput& input) {
  input.MagIndex = options.MagIndex;
  input.MagLimit = static_cast<Real>(options.MagTenths) / 10;
  input.Threads =
      options.Threads > 0 ? options.Threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Larger passes than the interactive program's (about 11 megabytes),
  // and room for the events of many places.
  input.Limits.StarCap = 100000;
  input.KeepEvents = options.Format != app::OutputFormat::Table || options.MoonView.has_value();
  // The tables of many places come back as the texts to write (none when
  // the events go out in another format).
  input.TableForm = options.Format != app::OutputFormat::Table ? predict::PlaceTableForm::None
                    : options.Output                           ? predict::PlaceTableForm::Cp866Text
                                                               : predict::PlaceTableForm::Utf8Text;
  input.AccuracyIndex = options.AccuracyIndex;
  input.HeightMetres = options.HeightMetres.value_or(0);
  input.SoundOn = false;
  input.AlwaysKeepLines = true;
  if (options.MinAltitude) input.Filters.MinAltitude = *options.MinAltitude;
  if (options.SunAltitude) input.Filters.SunSineLimit = astro::SinDeg(*options.SunAltitude);
  input.Filters.PerEvent = options.PerEvent;
}

// A run that computed nothing, or stopped midway, ends the program: no
// table, not even an empty one, goes out, and a results file keeps what it
// held.
Stop RunFailure(const predict::RunOutcome& outcome, const app::CliOptions& options, const predict::RunInput& input,
                const fs::path& programFolder) {
  if (!outcome.CatalogueOpened) return CannotOpenCatalogue(options, input, programFolder);
  if (outcome.CatalogueHeaderBad)
    return Fail(
        app::Fill(app::Tr("the star catalogue %s has no epoch and equinox in its first line"), {input.CataloguePath}));
  if (outcome.EphemerisMissing) return Fail(app::Tr("the ephemeris files of the period are missing (see above)"));
  if (outcome.NoStarWithinLimit && outcome.StarLinesRead == 0)
    return Fail(app::Fill(app::Tr("the star catalogue %s holds no star"), {input.CataloguePath}));
  if (outcome.NoStarWithinLimit)
    return Fail(app::Fill(app::Tr("the star catalogue %s holds no star as bright as %s mag"),
                          {input.CataloguePath, app::CliMagText(options.MagTenths)}));
  // A run stopped midway: an ephemeris file that cannot be read, a lack of
  // memory.
  if (outcome.Aborted)
    return Fail(options.Output
                    ? app::Fill(app::Tr("the calculation failed before the end of the period (see above); %s is "
                                        "left as it was"),
                                {*options.Output})
                    : app::Tr("the calculation failed before the end of the period (see above); no results were "
                              "written"));
  return std::nullopt;
}

// Every place with its events and its table as the text written; one
// place when no sites file was given.
struct PlaceResults {
  std::vector<predict::RowContext> Contexts;
  std::vector<std::vector<predict::TEventRec>> Events;
  // Made by the run's threads for many places and for one place with
  // threads (joined here from the lines of the one table otherwise).
  OutputTexts Tables;
};

// The one place's table as the text written: the run's parts, or its
// lines joined (the header of an empty table when nothing was found).
void TakeOnePlaceTable(predict::RunOutcome& outcome, const app::CliOptions& options, const std::string& name,
                       const predict::RunInput& input, OutputTexts& tables) {
  if (!outcome.TextParts.empty()) {
    // Made by the run's threads in the form written.
    for (std::string& part : outcome.TextParts) tables.Add(std::move(part));
    outcome.TextCharge.Reset();
    return;
  }
  std::vector<std::string> lines;
  if (outcome.OccultedCount > 0) {
    lines = outcome.Lines.TakeLines();
  } else {
    lines = predict::TableHeaderLines(name, input.AccuracyIndex);
    lines.push_back(std::string(6, ' '));
  }
  if (options.Output) {
    tables.Add(platform::EncodeCp866Lines(lines));
  } else {
    std::string text;
    for (const std::string& line : lines) (text += line) += '\n';
    tables.Add(std::move(text));
  }
}

PlaceResults CollectResults(predict::RunOutcome& outcome, const app::CliOptions& options,
                            const predict::RunInput& input) {
  PlaceResults results;
  const char* method = app::MethodKey(input.AccuracyIndex);
  if (input.Places.empty()) {
    const std::string name = predict::TrimPlaceName(input.PlaceName);
    results.Contexts.push_back({name, input.LongitudeEast, input.Latitude, method, input.DeltaT, input.HeightMetres});
    results.Events.push_back(std::move(outcome.Events));
    TakeOnePlaceTable(outcome, options, name, input, results.Tables);
    results.Contexts.back().Planets = input.Planets;  // the disc's columns
    return results;
  }
  for (std::size_t p = 0; p < input.Places.size(); ++p) {
    predict::RunOutcome::PlaceTable& table = outcome.PlaceTables[p];
    results.Contexts.push_back({table.PlaceName, input.Places[p].LongitudeEast, input.Places[p].Latitude, method,
                                input.DeltaT, input.Places[p].Height});
    results.Events.push_back(std::move(table.Events));
    results.Tables.Add(std::move(table.Text), table.TextMaker);
    table.TextCharge.Reset();
  }
  for (predict::RowContext& c : results.Contexts) c.Planets = input.Planets;  // the disc's columns
  return results;
}

// The texts go out whole, in order, and are let go after.
Stop WriteResults(PlaceResults& results, const app::CliOptions& options, int threads) {
  const bool table = options.Format == app::OutputFormat::Table;
  const bool replace = ReplacesOutput(options);
  // Appended csv rows get their header only in an empty file, as seen
  // under the file's lock when they are written.
  const bool headerWhenEmpty = options.Output && !replace && options.Format == app::OutputFormat::Csv;
  OutputTexts texts = table ? std::move(results.Tables)
                            : FormatEvents(options.Format, results.Contexts, results.Events, !headerWhenEmpty, threads);
  if (options.Output) {
    const std::string head = headerWhenEmpty
                                 ? predict::CsvHeader(!results.Contexts.empty() && results.Contexts.front().Planets)
                                 : std::string();
    const std::string failure = replace ? platform::WriteFileReplacing(*options.Output, texts.Parts)
                                        : platform::AppendToFile(*options.Output, texts.Parts, head);
    if (!failure.empty()) return Fail(app::Fill(app::Tr("cannot write %s: %s"), {*options.Output, failure}));
  } else {
    for (const std::string& text : texts.Parts) std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (!std::cout)
      return Fail(table ? app::Tr("cannot write the table to standard output")
                        : app::Tr("cannot write to standard output"));
  }
  texts.Release();
  return std::nullopt;
}

// A picture's file: its format by the extension, its folder writable;
// told before the run.
Stop CheckMoonViewPath(const app::CliOptions& options) {
  if (!options.MoonView) return std::nullopt;
  const std::string& path = *options.MoonView;
  if (!app::MapFormatKnown(path) || fs::path(path).stem().empty())
    return UsageError(app::Fill(app::Tr("--moon-view %s: give a file name ending in .svg, .png or .pdf"), {path}));
  const std::string fault = platform::CheckWritable(path, true);
  if (!fault.empty()) return Fail(app::Fill(app::Tr("cannot write %s: %s"), {path, fault}));
  return std::nullopt;
}

// The pictures of the Moon at each occultation of the star, instead of the
// table.
Stop WriteMoonViews(PlaceResults& results, const app::CliOptions& options, const predict::RunInput& input) {
  // A place given by its coordinates alone is named by them.
  std::string place = predict::TrimPlaceName(input.PlaceName);
  if (place.empty())
    place = "долгота " + predict::FixedText(input.LongitudeEast, 4) + "°, широта " +
            predict::FixedText(input.Latitude, 4) + "°";
  const std::string failure = app::WriteMoonViews(results.Events.front(), place, static_cast<double>(input.Latitude),
                                                  options.Optics, input.StarFileName, *options.MoonView);
  if (!failure.empty()) return Fail(failure);
  return std::nullopt;
}

// The run of the options: the input taken step by step (each may end the
// program with its message), the calculation, and its results written.
int Predict(const app::CliOptions& options) {
  predict::RunInput input;
  std::size_t refusedSites = 0;
  if (const Stop stop = TakePlaces(options, input, refusedSites)) return *stop;
  if (const Stop stop = TakePeriod(options, input)) return *stop;
  const fs::path programFolder = platform::OwnProgramPath("tarvin-predict").parent_path();
  if (const Stop stop = TakeFiles(options, input, programFolder)) return *stop;
  if (const Stop stop = CheckMoonViewPath(options)) return *stop;
  if (const Stop stop = TakeNamedStars(options, input)) return *stop;
  TakeRunSettings(options, input);

  // A run whose stars are planets alone.
  const bool noCatalogueStar =
      options.PlanetsOnly ||
      (!options.Stars.empty() && std::all_of(options.Stars.begin(), options.Stars.end(),
                                             [](const std::string& s) { return predict::IsBodyName(s); }));
  ConsoleObserver observer(::isatty(STDERR_FILENO) == 1, noCatalogueStar);
  platform::HeapBudget budget(std::size_t{4} << 30);
  predict::RunOutcome outcome = predict::RunCalculation(input, observer, budget);
  if (const Stop stop = RunFailure(outcome, options, input, programFolder)) return *stop;
  observer.TellFindings();

  PlaceResults results = CollectResults(outcome, options, input);
  if (options.MoonView) {
    if (const Stop stop = WriteMoonViews(results, options, input)) return *stop;
  } else if (const Stop stop = WriteResults(results, options, input.Threads)) {
    return *stop;
  }
  return app::CliEndStatus(refusedSites, options.Sites, observer.RefusedCatalogueLines(), input.CataloguePath);
}

}  // namespace

int main(int argc, char** argv) {
  // Blocks of a megabyte and more (a pass's stars, the events as they are
  // merged, the table) go straight to the system and back: with the
  // threshold that glibc otherwise raises to the largest block freed, such
  // blocks come from the heaps of the threads that load and merge while a
  // pass runs, and what those heaps keep of them raises the peak of a run
  // of many passes by tens of megabytes.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const std::vector<std::string> args(argv + 1, argv + argc);
  app::InitCliMessages(platform::OwnProgramPath("tarvin-predict").parent_path());
  // The limit lines of grazes are a run of their own.
  if (app::WantsGrazes(args)) return app::RunGrazes(args, platform::OwnProgramPath("tarvin-predict").parent_path());
  if (app::WantsOccultationMap(args))
    return app::RunOccultationMap(args, platform::OwnProgramPath("tarvin-predict").parent_path().string());
  std::string error;
  const std::optional<app::CliOptions> options = app::ParseCliOptions(args, error);
  if (!options) return UsageError(error);
  if (platform::TodayOverride(error); !error.empty()) return UsageError(error);
  if (options->Help) {
    std::cout << app::CliUsage();
    return 0;
  }
  moon::SetDiagnosticSink([](std::string_view line) { std::cerr << line << "\n"; });
  return Predict(*options);
}
