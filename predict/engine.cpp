#include "predict/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

#include "astro/ephemeris.h"
#include "astro/planets.h"
#include "astro/real48.h"
#include "astro/textformat.h"
#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "platform/files.h"
#include "platform/worker_pool.h"
#include "predict/geometry.h"
#include "predict/pass_runner.h"
#include "predict/planets.h"
#include "predict/reference_method.h"
#include "predict/run_method.h"
#include "predict/star_screen.h"
#include "predict/star_window.h"

namespace predict {

std::string TrimPlaceName(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string PeriodLine(Real chunkStart, Real chunkEnd) {
  const auto date = [](Real t) {
    std::int16_t d, m, y;
    Real h;
    astro::MjdToCalendar(astro::TToMjd(t), d, m, y, h);
    return astro::IntToText(d, 2) + "." + astro::IntToText(m, 2) + "." + astro::IntToText(y, 4);
  };
  return "  Период расчета : " + date(chunkStart) + " - " + date(chunkEnd) + ".";
}

bool ReferenceEphemerisReady(const RunInput& input, RunObserver& observer) {
  const auto year = [](Real t) {
    std::int16_t d, m, y;
    Real h;
    astro::MjdToCalendar(astro::TToMjd(t), d, m, y, h);
    return static_cast<int>(y);
  };
  // The chunks reach a few hours past either end of the period.
  const Real margin = 2 * moon::kFitMargin;
  std::vector<astro::EphemerisFile> files =
      astro::EphemerisFilesFor(year(input.StartT - margin), year(input.EndT + kLastChunkExtra + margin));
  if (input.Planets) {  // and the minor planets' files
    for (astro::EphemerisFile& f :
         astro::MinorPlanetFilesFor(year(input.StartT - margin), year(input.EndT + kLastChunkExtra + margin)))
      files.push_back(std::move(f));
  }
  const std::string folder = astro::EphemerisFolder();
  if (const astro::EphemerisFile* missing = astro::MissingEphemerisFile(files, folder)) {
    observer.Message(MessageKind::Error, astro::MissingEphemerisMessage(*missing, folder));
    return false;
  }
  astro::OpenEphemeris(folder);
  return true;
}

namespace {

// The events a pass after the first has found join the places' collections
// on a thread of its own while the next pass runs, pass after pass in their
// order and the places in theirs, as a join after each pass would put them.
// The join touches only the events the collections hold, which nothing
// looks at before the run ends (a later pass keeps its events pending);
// the budget, which the next pass uses meanwhile, keeps the pending charges
// of the events until the end of the run, when the collections take them
// over.
class PendingJoin {
 public:
  explicit PendingJoin(std::vector<PlaceRun>& places) : places_(places), joined_(places.size(), 0) {}
  ~PendingJoin() = default;  // the thread waits for its join
  PendingJoin(const PendingJoin&) = delete;
  PendingJoin& operator=(const PendingJoin&) = delete;

  // The events pending now go to the thread, once the join before is done.
  void Start() {
    Wait();
    std::vector<std::pair<std::size_t, std::vector<TEventRec>>> full;
    std::vector<std::pair<std::size_t, std::vector<TTableEvent>>> table;
    for (std::size_t p = 0; p < places_.size(); ++p) {
      // One of the two holds the events, as the collection keeps them.
      PlaceRun& place = places_[p];
      joined_[p] += place.pending.size() + place.pendingTable.size();
      if (!place.pending.empty()) full.emplace_back(p, std::exchange(place.pending, {}));
      if (!place.pendingTable.empty()) table.emplace_back(p, std::exchange(place.pendingTable, {}));
    }
    if (full.empty() && table.empty()) return;
    if (!thread_) thread_ = std::make_unique<TaskThread>();
    thread_->Start([this, full = std::move(full), table = std::move(table)]() mutable {
      try {
        for (auto& [p, events] : full) places_[p].events.InsertAllUncharged(std::move(events));
        for (auto& [p, events] : table) places_[p].events.InsertAllUncharged(std::move(events));
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  // Waits for the join and moves the charges of every event joined to the
  // collections.
  void Finish() {
    Wait();
    for (std::size_t p = 0; p < places_.size(); ++p) {
      if (joined_[p] == 0) continue;
      places_[p].events.ChargeEvents(joined_[p]);
      places_[p].pendingCharge.Reset();
      joined_[p] = 0;
    }
  }

 private:
  void Wait() {
    if (thread_) thread_->Wait();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

  std::vector<PlaceRun>& places_;
  std::vector<std::size_t> joined_;  // events handed over, place by place
  std::exception_ptr failure_;
  // Made with the first join; last, as it waits for its join before the
  // rest goes.
  std::unique_ptr<TaskThread> thread_;
};

// The occultations of the planets at every place of the run, inserted
// among the stars' (predict/planets.h). False when the ephemeris failed
// (the message said why).
bool AddBodyEvents(const RunInput& input, std::vector<PlaceRun>& places, TRunState& run, RunObserver& observer) {
  std::vector<BodyPlace> bodyPlaces;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const astro::EllipsoidHeight height = input.Places.empty() ? input.HeightMetres : input.Places[k].Height;
    bodyPlaces.push_back({places[k].site, places[k].site.Latitude, height});
  }
  std::vector<std::vector<TEventRec>> found;
  std::vector<std::string> error;
  if (!FindBodyOccultations(input.StartT, input.EndT, input.DeltaT, input.OwnDeltaT, bodyPlaces, input.Stars, found,
                            error)) {
    observer.Message(MessageKind::Error, error);
    return false;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    for (TEventRec& e : found[k]) {
      // An occultation counts once, by its first listed contact.
      if (e.Phenomenon == kDisappearance || !e.Circ.PairListed) {
        ++places[k].occulted;
        ++run.OccultedCount;
      }
      places[k].events.Insert(std::move(e));
    }
  }
  return true;
}

// The threads that load a pass ahead: about half of the run's, which share
// the cores with the pass's; the loading takes about half the time of the
// chunk work on as many threads, so that the next pass is ready in time
// without crowding out the chunks.
int LoadAheadThreads(int threads) { return std::max(2, threads / 2); }

// The text form of a table asked for as one of the text forms.
TableText TextFormOf(PlaceTableForm form) {
  return form == PlaceTableForm::Utf8Text ? TableText::Utf8Lf : TableText::Cp866CrLf;
}

// The run's state at its start. A limit given as such is rounded as the
// stars' magnitudes are, so that a star of exactly the limit is within it.
TRunState StartingRunState(const RunInput& input) {
  TRunState run;
  run.MagLimit = input.MagLimit > 0 ? astro::RoundReal48(input.MagLimit) : input.MagIndex + 5;
  run.LinesConsumed = 0;
  run.OccultedCount = 0;
  run.LastPass = true;
  run.SoundOn = input.SoundOn;
  run.StarFileName = input.StarFileName;
  return run;
}

// The places of the run: the one place, or every place of the list. The
// longitudes come in east positive; the method's site record keeps them
// west positive, as its formulas take them.
std::vector<PlaceRun> PlacesOfRun(const RunInput& input, platform::HeapBudget& budget) {
  std::vector<PlaceRun> places;
  const auto addPlace = [&](const std::string& name, Real lonEast, Real lat, astro::EllipsoidHeight height) {
    Real rhoCos, rhoSin;
    astro::GeocentricSite(lat, rhoCos, rhoSin);
    const Site site{input.DeltaT, -lonEast, rhoCos, rhoSin, lat, input.Filters, input.KeepEvents};
    places.push_back(PlaceRun{TrimPlaceName(name), site, TEventCollection(&budget, !input.KeepEvents), 0,
                              ReferencePlace(site, lat, height), ScreenSite(site)});
    places.back().pendingCharge = platform::BudgetCharge(&budget, 0);
  };
  if (input.Places.empty()) {
    addPlace(input.PlaceName, input.LongitudeEast, input.Latitude, input.HeightMetres);
  } else {
    for (const RunPlace& p : input.Places) addPlace(p.Name, p.LongitudeEast, p.Latitude, p.Height);
  }
  return places;
}

// One calculation run: the passes over the catalogue, each loaded (or
// taken from the load ahead) and run over the chunks at every place, then
// the results of the places as the input asks for them.
class CalculationRun {
 public:
  CalculationRun(const RunInput& input, RunObserver& observer, platform::HeapBudget& budget)
      : input_(input),
        observer_(observer),
        budget_(budget),
        run_(StartingRunState(input)),
        placeName_(TrimPlaceName(input.PlaceName)),
        places_(PlacesOfRun(input, budget)) {
    if (input.Threads >= 1) pool_ = std::make_unique<WorkerPool>(input.Threads);
  }

  RunOutcome Run() {
    if (!RunMethodOf(input_.AccuracyIndex).EphemerisReady(input_, observer_)) {
      outcome_.EphemerisMissing = true;
      return std::move(outcome_);
    }
    if (!RunPasses()) return std::move(outcome_);
    outcome_.Aborted = abort_;
    outcome_.OccultedCount = run_.OccultedCount;
    for (int k = 1; k <= 5; ++k) observer_.Tone(input_.SoundOn ? 220 * k : 0, 100);
    observer_.Tone(0, 0);
    observer_.EventsFound(places_.front().events.Items());
    if (!input_.Places.empty() && input_.TableForm != PlaceTableForm::Lines) {
      MakePlaceTexts();
    } else if (!input_.Places.empty()) {
      MakePlaceLines();
    } else if (run_.OccultedCount > 0) {
      MakeTable();
    } else {
      observer_.Message(MessageKind::Information, {"Ни одной звезды не покрывается"});
    }
    budget_.SetLowMemSize(platform::HeapBudget::kNormalReserve);
    return std::move(outcome_);
  }

 private:
  // Pass after pass until the last; false when the catalogue could not be
  // opened (the outcome says so).
  bool RunPasses() {
    PendingJoin join(places_);
    // With threads, each pass after the first is loaded while the one
    // before runs, on threads of its own that share the cores with the
    // pass's.
    std::unique_ptr<PortionPrefetch> prefetch;
    if (input_.Threads >= 2 && input_.LoadAhead)
      prefetch = std::make_unique<PortionPrefetch>(LoadAheadThreads(input_.Threads));
    do {
      std::ifstream file;
      if (!OpenCatalogue(file)) {
        join.Finish();
        return false;
      }
      ++outcome_.Passes;
      TStarCollection stars(&budget_);
      const LoadReport report = LoadPass(file, stars, prefetch.get());
      if (!CheckPassStars(report, stars)) {
        // The rest of the catalogue holds no star within the limit: the
        // earlier passes have done the whole run.
        join.Finish();
        break;
      }
      run_.StarCounter = 0;
      // The next pass is read while this one runs, where that is exact.
      if (prefetch && !run_.LastPass && PortionPrefetch::Exact(budget_, input_.Limits))
        prefetch->Start(input_.CataloguePath, run_, input_.Limits);
      if (report.HeaderOk) RunPass(stars, join);
      if (run_.LastPass) join.Finish();
      // The records' memory, mapped already, holds the pass after next.
      if (prefetch && !run_.LastPass) prefetch->Recycle(stars.TakeRoom());
    } while (!run_.LastPass);
    if (prefetch) prefetch->Drop();  // a load ahead that an abort left untaken
    // The planets join each place's events after the stars' passes.
    if (input_.Planets && RunMethodOf(input_.AccuracyIndex).ListsPlanets() && !abort_ &&
        !AddBodyEvents(input_, places_, run_, observer_))
      abort_ = true;
    return true;
  }

  // Only a regular file is a catalogue: a folder holds no stars, and a
  // device or FIFO (/dev/zero typed as the star file) may never end, or
  // block the opening until something writes to it.
  bool OpenCatalogue(std::ifstream& file) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(input_.CataloguePath, ec)) file.open(input_.CataloguePath, std::ios::binary);
    if (file.is_open()) return true;
    observer_.Message(MessageKind::Error,
                      {"Файл с данными по звездам не найден!", "Измените данные в меню", "Options\\Stars"});
    outcome_.CatalogueOpened = false;
    return false;
  }

  // The stars of the pass, loaded ahead or read now; a catalogue without
  // its epoch line stops the run, refused lines are told.
  LoadReport LoadPass(std::ifstream& file, TStarCollection& stars, PortionPrefetch* prefetch) {
    std::optional<LoadReport> loadedAhead;
    if (prefetch) loadedAhead = prefetch->Take(run_, stars, budget_, observer_);
    if (loadedAhead) ++outcome_.PassesLoadedAhead;
    const LoadReport report =
        loadedAhead ? *loadedAhead : LoadStarPortion(file, run_, stars, budget_, observer_, input_.Limits, pool_.get());
    file.close();
    if (!report.HeaderOk) {
      outcome_.CatalogueHeaderBad = true;
      observer_.Message(MessageKind::Error,
                        {"Файл " + input_.StarFileName + ":", "в первой строке нет эпохи и равноденствия"});
      abort_ = true;
      run_.LastPass = true;
    } else if (report.RefusedCount > 0) {
      observer_.RefusedLines(report.RefusedCount, report.FirstRefusedLine, report.FirstReason);
    }
    outcome_.StarLinesRead += run_.StarCounter;
    outcome_.StarsLoaded += static_cast<std::int32_t>(stars.Count());
    return report;
  }

  // A pass without stars: false when the earlier passes did the whole run;
  // else, when there are none at all, the run stops with the reason told.
  bool CheckPassStars(const LoadReport& report, const TStarCollection& stars) {
    if (stars.Count() != 0 || !report.HeaderOk) return true;
    if (outcome_.Passes > 1 && run_.LastPass) return false;
    // The whole catalogue was read and held no star within the limit.
    outcome_.NoStarWithinLimit = run_.LastPass;
    if (outcome_.StarLinesRead == 0 && run_.LastPass)
      observer_.Message(MessageKind::Error, {"Файл " + input_.StarFileName + ":", "в нём нет ни одной звезды"});
    else observer_.Message(MessageKind::Error, {"Не хватает памяти, чтобы", "загрузить звезды"});
    abort_ = true;
    run_.LastPass = true;
    return true;
  }

  // The chunks of the period over the pass's stars at every place.
  void RunPass(const TStarCollection& stars, PendingJoin& join) {
    observer_.ProgressStarted(RunHeading{placeName_, input_.Latitude, 0 + input_.LongitudeEast,
                                         MethodName(input_.AccuracyIndex), input_.MagIndex + 5});
    // The events of every pass of a run of several wait pending and join
    // the collections on the join's thread (the first pass's too: joined at
    // once they are the same as inserted one by one, and the pass need not
    // insert them one by one on one thread).
    const bool keepPending = outcome_.Passes > 1 || (pool_ != nullptr && !run_.LastPass);
    outcome_.Chunks = predict::RunPass(PassInput{input_, observer_, budget_, run_, places_, chunkCache_, pool_.get(),
                                                 abort_, keepPending, &outcome_.ApparentPlaces},
                                       stars);
    join.Start();
    observer_.ProgressFinished();
  }

  // Many places, each table as one text (or none): the threads take the
  // places one by one, each making its text without a string a line and
  // letting go of its events (those kept move to the table), so that the
  // events of a place give way to its text as it is made and nothing of the
  // kind is left to free on this thread. The budget is charged here.
  void MakePlaceTexts() {
    outcome_.PlaceTables.resize(places_.size());
    const auto make = [&](int k) {
      PlaceRun& p = places_[static_cast<std::size_t>(k)];
      RunOutcome::PlaceTable& table = outcome_.PlaceTables[static_cast<std::size_t>(k)];
      table.PlaceName = p.Name;
      table.OccultedCount = p.occulted;
      if (input_.TableForm != PlaceTableForm::None)
        table.Text = ResultsTableText(p.Name, input_.AccuracyIndex, p.events, TextFormOf(input_.TableForm));
      table.TextMaker = std::this_thread::get_id();
      std::vector<TEventRec> items = p.events.ReleaseEvents();
      if (input_.KeepEvents) table.Events = std::move(items);
    };
    if (pool_ != nullptr) {
      pool_->Run(static_cast<int>(places_.size()), make);
    } else {
      for (std::size_t k = 0; k < places_.size(); ++k) make(static_cast<int>(k));
    }
    for (std::size_t k = 0; k < places_.size(); ++k) {
      RunOutcome::PlaceTable& table = outcome_.PlaceTables[k];
      table.TextCharge = platform::BudgetCharge(&budget_, table.Text.size());
      places_[k].events.Clear();
    }
  }

  // Many places: every table goes to the lines, one after the other. The
  // tables' lines are made side by side by the threads, a group of places
  // at a time (the lines of every table at once would double the memory the
  // events hold), then charged and the events let go place by place, as the
  // table of one place is.
  void MakePlaceLines() {
    const std::size_t group = pool_ != nullptr ? 4 * static_cast<std::size_t>(pool_->Threads()) : 1;
    std::vector<std::vector<std::string>> texts(group);
    for (std::size_t first = 0; first < places_.size(); first += group) {
      const std::size_t n = std::min(group, places_.size() - first);
      const auto format = [&](int k) {
        const PlaceRun& p = places_[first + static_cast<std::size_t>(k)];
        texts[static_cast<std::size_t>(k)] = ResultsTableLines(p.Name, input_.AccuracyIndex, p.events);
      };
      if (pool_ != nullptr) {
        pool_->Run(static_cast<int>(n), format);
      } else {
        format(0);
      }
      for (std::size_t k = 0; k < n; ++k) {
        PlaceRun& p = places_[first + k];
        RunOutcome::PlaceTable table;
        table.PlaceName = p.Name;
        table.OccultedCount = p.occulted;
        table.Lines = TLineCollection(&budget_);
        if (input_.KeepEvents) table.Events = p.events.ReleaseEvents();
        table.Lines.AppendAll(std::exchange(texts[k], {}));
        p.events.Clear();
        outcome_.PlaceTables.push_back(std::move(table));
      }
    }
  }

  // The one place's table where the events found go: the window when it
  // takes that many events, else the results file, if the user wants one.
  OutputMode TableDestination(const TEventCollection& events) {
    // The fixed rule of the table's size against the reserve, not the free
    // memory of the machine: a window that still finds too little memory
    // for its lines is refused when it takes them (and its table offered to
    // the file then).
    if (input_.AlwaysKeepLines || TableFitsWindow(events.Count(), budget_.ReserveBytes())) return OutputMode::Window;
    if (observer_.AskYesNo(
            {"Не хватит памяти для", "размещения результатов в окне.", "Сохранить ли результаты в файле?"})) {
      outcome_.ResultsFile = observer_.ResultsFileName();
      if (!outcome_.ResultsFile.empty()) return OutputMode::File;
    }
    return OutputMode::Nowhere;
  }

  // The one place's table, of the events found: as lines or text parts for
  // the window, or appended to the results file.
  void MakeTable() {
    TEventCollection& events = places_.front().events;
    outcome_.Mode = TableDestination(events);
    // The table for the file is made whole first and then appended in one
    // go: a write that fails leaves the file as it was.
    std::string fileText;
    TLineCollection lines(&budget_);
    if (outcome_.Mode == OutputMode::Window && input_.KeepEvents) outcome_.Events = events.Items();
    const bool text = input_.TableForm == PlaceTableForm::Utf8Text || input_.TableForm == PlaceTableForm::Cp866Text;
    if (outcome_.Mode == OutputMode::Window && pool_ != nullptr && text) {
      // The table as the text to write, its parts made by the threads: no
      // string a line to be joined and let go one by one afterwards.
      outcome_.TextParts =
          ResultsTableTextParts(placeName_, input_.AccuracyIndex, events, TextFormOf(input_.TableForm), *pool_);
      std::size_t bytes = 0;
      for (const std::string& part : outcome_.TextParts) bytes += part.size();
      outcome_.TextCharge = platform::BudgetCharge(&budget_, bytes);
      events.Clear();
    } else if (outcome_.Mode == OutputMode::Window && pool_ != nullptr) {
      // The same lines, made by the threads.
      lines.AppendAll(ResultsTableLines(placeName_, input_.AccuracyIndex, events, pool_.get()));
      events.Clear();
    } else {
      BuildResultsTable(outcome_.Mode, placeName_, input_.AccuracyIndex, events, lines, fileText);
    }
    if (outcome_.Mode == OutputMode::File) {
      const std::string failure = platform::AppendToFile(outcome_.ResultsFile, fileText);
      if (!failure.empty())
        observer_.Message(MessageKind::Error, {"Ошибка записи в файл результатов", outcome_.ResultsFile, failure});
    }
    if (outcome_.Mode == OutputMode::Window) outcome_.Lines = std::move(lines);
  }

  const RunInput& input_;
  RunObserver& observer_;
  platform::HeapBudget& budget_;
  RunOutcome outcome_;
  TRunState run_;
  const std::string placeName_;
  std::vector<PlaceRun> places_;
  std::vector<ChunkSetup> chunkCache_;  // the chunks of the period, filled by the first pass
  std::unique_ptr<WorkerPool> pool_;    // with input.Threads >= 1
  bool abort_ = false;
};

}  // namespace

RunOutcome RunCalculation(const RunInput& input, RunObserver& observer, platform::HeapBudget& budget) {
  return CalculationRun(input, observer, budget).Run();
}

}  // namespace predict
