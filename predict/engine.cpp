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
#include "predict/planets.h"
#include "predict/reference_method.h"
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

// One observing place of the run and what it has found.
struct PlaceRun {
  std::string Name;  // trailing blanks removed
  Site site;
  TEventCollection events;
  std::int32_t occulted = 0;
  ReferencePlace reference;  // the same place for the reference method
  ScreenSite screen;         // and for the skip's screen
  // With threads, in the passes after the first, the events found in the
  // order found; they join `events` after the pass (an insertion each
  // would cost a move of the rest of the table, as a later pass fills in
  // the earlier months again).
  std::vector<TEventRec> pending = {};
  std::vector<TTableEvent> pendingTable = {};  // the same for a collection of the table only
  platform::BudgetCharge pendingCharge = {};
};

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

// What a chunk computes once for every pass and every place.
struct ChunkSetup {
  Real start = 0, end = 0, middle = 0;
  moon::TChebPoly ra, dec, dist;
  astro::TMatrix33 matrix{};
  Real vx = 0, vy = 0, vz = 0;
  ScreenChunk screen;  // with the skip, for the methods of the fit
  // The reference method's own Moon, Sun and star frames (the fit above
  // then only picks the stars the skip keeps).
  std::unique_ptr<ReferenceChunk> reference;
};

// The events a share of the stars gives at each place, in the order found.
// Only the places tested are touched, so that a run of many places merges
// and clears only those.
struct Findings {
  explicit Findings(std::size_t places) : events(places), occulted(places, 0), isTouched(places, 0) {}
  std::vector<std::vector<TEventRec>> events;
  std::vector<std::int32_t> occulted;
  // Of the star in hand, at each place: the contact scan's windows that can
  // hold a crossing; none where the screen turns the place away.
  std::vector<std::uint16_t> listable;
  std::vector<std::uint32_t> touched;
  std::vector<char> isTouched;
  std::int64_t apparentPlaces = 0;  // of the stars tested, by this share
  std::vector<TEventRec>& EventsOf(std::size_t p) {
    if (!isTouched[p]) {
      isTouched[p] = 1;
      touched.push_back(static_cast<std::uint32_t>(p));
    }
    return events[p];
  }
  void Occulted(std::size_t p) {
    EventsOf(p);
    ++occulted[p];
  }
  void Clear() {
    for (std::uint32_t p : touched) {
      events[p] = {};  // the events' room too: many shares of many places would keep much
      occulted[p] = 0;
      isTouched[p] = 0;
    }
    touched.clear();
  }
};

// The chunk loop of one pass over its stars, for every place at once.
struct PassRunner {
  const RunInput& input;
  RunObserver& observer;
  platform::HeapBudget& budget;
  TRunState& run;
  std::vector<PlaceRun>& places;
  std::vector<ChunkSetup>& chunkCache;  // the chunks of the period, filled by the first pass
  WorkerPool* pool;                     // with input.Threads >= 1
  bool& abort;
  std::vector<std::string> referenceError = {};  // why a chunk of the reference method failed
  bool keepPending = false;                      // its events wait pending (see the pass loop)
  ChunkSetup scratch = {};                       // the chunk of a run in one pass
  // The reference method with threads: its chunks set up a batch at a
  // time, their Swiss Ephemeris samples on this thread (the library keeps
  // its state for each thread), the rest, and the stars the skip keeps in
  // each, by the threads.
  std::vector<ChunkSetup> batch = {};
  std::vector<std::vector<std::string>> batchErrors = {};
  std::vector<std::vector<std::int32_t>> batchCandidates = {};
  std::size_t batchFirst = 0;
  std::int64_t apparentPlaces = 0;  // made so far in the pass

  // Tests star i of the pass in the chunk at every place. `counting`
  // carries the catalogue's epoch and counts the star.
  void TestStar(const ChunkSetup& c, const PassStarIndex& index, std::int32_t i, TRunState& counting,
                Findings& out) const {
    const TStarRec& star = index.Stars.Items()[static_cast<std::size_t>(i)];
    Real ra, dec;
    if (c.reference) {
      // The mean place in double precision: it only picks the stars and
      // starts the search of the conjunction.
      ++counting.StarCounter;
      double meanRa, meanDec;
      index.MeanPlace(static_cast<std::size_t>(i), static_cast<double>(c.middle - counting.CatalogueEpoch), meanRa,
                      meanDec);
      ReferenceStar at;
      if (!c.reference->Conjunction(star, meanRa, meanDec, at)) return;
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (places[p].reference.Test(*c.reference, at, star.Name, star.Mag, out.EventsOf(p))) out.Occulted(p);
      }
      return;
    }
    // With the skip, the screen turns away first what the exact test
    // would not list, star by star and place by place, from the star's
    // place in double precision (the star counted all the same); the exact
    // mean place is made only for what it keeps.
    ScreenStar screened;
    ScreenVerdict verdict = ScreenVerdict::Unscreened;
    if (input.SkipDistantStars) {
      double meanRa, meanDec;
      index.MeanPlace(static_cast<std::size_t>(i), static_cast<double>(c.middle - counting.CatalogueEpoch), meanRa,
                      meanDec);
      verdict = ScreenConjunction(c.screen, meanRa, meanDec, screened);
    }
    if (verdict == ScreenVerdict::Rejected) {
      ++counting.StarCounter;
      return;
    }
    if (verdict == ScreenVerdict::Screened) {
      out.listable.assign(places.size(), 0);
      bool any = false;
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (ScreenPlace(c.screen, screened, places[p].screen, &out.listable[p])) any = true;
      }
      if (!any) {
        ++counting.StarCounter;
        return;
      }
    }
    StarMeanPlace(c.middle, star, counting, ra, dec);
    const Real mag = star.Mag;
    const std::string& name = star.Name;
    astro::ApparentStarPlace(c.matrix, c.vx, c.vy, c.vz, ra, dec);
    ++out.apparentPlaces;
    const ChunkMoon moonFit{c.ra, c.dec, c.dist};
    bool found;
    Real tc;
    FindConjunction(c.start, c.end, moonFit, ra, dec, found, tc);
    if (!found) return;
    // What does not depend on the place is computed once for all of them
    // (the plain run, without the skip, computes everything for each). A
    // place the screen has kept needs no further filter before its contacts
    // are searched, and its contact scan looks only in the windows the
    // screen found a crossing can be in.
    MoonTrack track;
    if (verdict == ScreenVerdict::Screened) {
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (out.listable[p] != 0 && TestStarAtPlace(moonFit, tc, places[p].site, ra, dec, name, mag, out.EventsOf(p),
                                                    nullptr, &track, out.listable[p]))
          out.Occulted(p);
      }
      return;
    }
    const ConjunctionSky sky = SkyAtConjunction(tc, input.DeltaT);
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (TestStarAtPlace(moonFit, tc, places[p].site, ra, dec, name, mag, out.EventsOf(p),
                          input.SkipDistantStars ? &sky : nullptr, input.SkipDistantStars ? &track : nullptr))
        out.Occulted(p);
    }
  }

  // Events go into the run's collections in the order in which they were
  // found, as a run on one thread inserts them.
  void Merge(Findings& found) {
    apparentPlaces += std::exchange(found.apparentPlaces, 0);
    std::sort(found.touched.begin(), found.touched.end());
    for (std::uint32_t p : found.touched) {
      PlaceRun& place = places[p];
      if (pool != nullptr && keepPending) {
        place.pendingCharge.Add(found.events[p].size() * kEventRecordBytes);
        for (TEventRec& e : found.events[p]) place.pending.push_back(std::move(e));
      } else {
        for (TEventRec& e : found.events[p]) place.events.Insert(std::move(e));
      }
      places[p].occulted += found.occulted[p];
      run.OccultedCount += found.occulted[p];
    }
    found.Clear();
  }

  // The shares' events, share after share, as Merge of each in turn puts
  // them; the places filled side by side by the threads, the budget then
  // charged place by place.
  void MergeShares(int shares, std::vector<Findings>& shareFound) {
    std::vector<std::uint32_t> touched;
    std::vector<char> seen(places.size(), 0);
    for (int k = 0; k < shares; ++k) {
      for (std::uint32_t p : shareFound[static_cast<std::size_t>(k)].touched) {
        if (!seen[p]) touched.push_back(p);
        seen[p] = 1;
      }
    }
    std::sort(touched.begin(), touched.end());
    std::vector<std::size_t> counts(touched.size(), 0);
    const auto fill = [&](std::size_t t) {
      const std::uint32_t p = touched[t];
      PlaceRun& place = places[p];
      for (int k = 0; k < shares; ++k) {
        std::vector<TEventRec>& events = shareFound[static_cast<std::size_t>(k)].events[p];
        counts[t] += events.size();
        for (TEventRec& e : events) {
          // A later pass's events wait as the collection will keep them.
          // A collection of the table only takes what it keeps straight from
          // the record (not the whole record moved first).
          if (place.events.TableOnly()) {
            if (keepPending) place.pendingTable.emplace_back(e);
            else place.events.InsertUncharged(TTableEvent(e));
          } else if (keepPending) {
            place.pending.push_back(std::move(e));
          } else {
            place.events.InsertUncharged(std::move(e));
          }
        }
        events = {};  // let go here, by the threads: Clear below would free them one by one
      }
    };
    const auto tasks =
        static_cast<int>(std::min<std::size_t>(touched.size(), 4 * static_cast<std::size_t>(pool->Threads())));
    pool->Run(tasks, [&](int task) {
      for (std::size_t t = static_cast<std::size_t>(task); t < touched.size(); t += static_cast<std::size_t>(tasks))
        fill(t);
    });
    for (std::size_t t = 0; t < touched.size(); ++t) {
      PlaceRun& place = places[touched[t]];
      if (keepPending) place.pendingCharge.Add(counts[t] * kEventRecordBytes);
      else place.events.ChargeEvents(counts[t]);
    }
    for (int k = 0; k < shares; ++k) {
      Findings& found = shareFound[static_cast<std::size_t>(k)];
      apparentPlaces += std::exchange(found.apparentPlaces, 0);
      for (std::uint32_t p : found.touched) {
        places[p].occulted += found.occulted[p];
        run.OccultedCount += found.occulted[p];
      }
      found.Clear();
    }
  }

  bool CheckMemory() {
    if (!budget.LowMemory()) return false;
    abort = true;
    run.LastPass = true;
    budget.SetLowMemSize(platform::HeapBudget::kLoweredReserve);
    observer.Tone(input.SoundOn ? 1000 : 0, 500);
    observer.Tone(0, 0);
    observer.Message(MessageKind::Error, {"Расчет прерван из за нехватки памяти!"});
    return true;
  }

  // The chunks of the period as the chunk loop counts them.
  std::vector<std::pair<Real, Real>> ChunkBounds() const {
    std::vector<std::pair<Real, Real>> bounds;
    Real chunkEnd = input.StartT;
    do {
      const Real chunkStart = chunkEnd;
      chunkEnd = chunkStart + moon::kChunkLength;
      if (chunkEnd > input.EndT) chunkEnd = input.EndT + kLastChunkExtra;
      bounds.emplace_back(chunkStart, chunkEnd);
    } while (chunkEnd < input.EndT);
    return bounds;
  }

  // The stars of the pass the skip keeps in the chunk, of those chosen.
  void CandidatesOf(const PassStarIndex& index, const ChunkSetup& c, const std::vector<char>& wanted,
                    std::vector<std::int32_t>& candidates) const {
    const ChunkMoon moonFit{c.ra, c.dec, c.dist};
    // The methods of the fit test the stars by its conjunction over the
    // chunk; the reference method by its own Moon.
    ChunkCandidates(index,
                    ChunkView{c.start, c.end, moonFit, moon::kFitMargin, c.matrix, c.vx, c.vy, c.vz,
                              c.middle - run.CatalogueEpoch, !TraitsOf(input.AccuracyIndex).OwnMoon},
                    candidates);
    if (!wanted.empty()) {
      std::erase_if(candidates, [&](std::int32_t i) { return !wanted[static_cast<std::size_t>(i)]; });
    }
  }

  const ChunkSetup& Chunk(std::size_t k, Real chunkStart, Real chunkEnd) {
    if (k < chunkCache.size()) return chunkCache[k];
    ChunkSetup c;
    if (InBatch(k)) {
      c = std::move(batch[k - batchFirst]);
      referenceError = std::move(batchErrors[k - batchFirst]);
    } else {
      c = MakeChunk(chunkStart, chunkEnd, referenceError);
    }
    // Kept only for the passes to come: a run in one pass (the reference
    // method's chunks are large) holds one chunk at a time.
    if (run.LastPass && chunkCache.empty()) {
      scratch = std::move(c);
      return scratch;
    }
    chunkCache.push_back(std::move(c));
    return chunkCache.back();
  }

  bool InBatch(std::size_t k) const { return k >= batchFirst && k < batchFirst + batch.size(); }

  // The batch of chunks from chunk k on, which starts at chunkStart: as
  // many as twice the threads, or to the period's end, or to the first
  // whose ephemeris fails.
  void MakeBatch(std::size_t k, Real chunkStart, const PassStarIndex& index, const std::vector<char>& wanted) {
    batch.clear();
    batchErrors.clear();
    batchFirst = k;
    Real end = chunkStart;
    for (int n = 0; n < 2 * pool->Threads(); ++n) {
      const Real start = end;
      end = start + moon::kChunkLength;
      if (end > input.EndT) end = input.EndT + kLastChunkExtra;
      batchErrors.emplace_back();
      batch.push_back(BeginChunk(start, end, batchErrors.back()));
      if (!batchErrors.back().empty() || !(end < input.EndT)) break;
    }
    batchCandidates.assign(batch.size(), {});
    pool->Run(static_cast<int>(batch.size()), [&](int j) {
      const auto i = static_cast<std::size_t>(j);
      FinishChunk(batch[i]);
      if (input.SkipDistantStars && batchErrors[i].empty()) CandidatesOf(index, batch[i], wanted, batchCandidates[i]);
    });
  }

  ChunkSetup MakeChunk(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) const {
    ChunkSetup c = BeginChunk(chunkStart, chunkEnd, error);
    FinishChunk(c);
    return c;
  }

  // What a chunk's setup takes of the Swiss Ephemeris, on the calling thread.
  ChunkSetup BeginChunk(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) const {
    ChunkSetup c;
    c.start = chunkStart;
    c.end = chunkEnd;
    if (TraitsOf(input.AccuracyIndex).OwnMoon) {
      c.reference =
          std::make_unique<ReferenceChunk>(run.CatalogueEpoch, run.CatalogueEquinox, input.DeltaT, input.OwnDeltaT);
      c.reference->SetScreen(input.SkipDistantStars);
      if (!c.reference->SampleEphemeris(chunkStart, chunkEnd, error)) c.reference.reset();
    }
    return c;
  }

  // The rest, which any thread may do.
  void FinishChunk(ChunkSetup& c) const {
    const Real chunkStart = c.start, chunkEnd = c.end;
    // The reference method keeps the precise method's fit for the skip.
    moon::FitMoonPolys(chunkStart - moon::kFitMargin, chunkEnd + moon::kFitMargin, FitOrder(input.AccuracyIndex), c.ra,
                       c.dec, c.dist);
    c.middle = (chunkStart + chunkEnd) / 2;
    astro::PrecNutMatrix(run.CatalogueEquinox, c.middle, c.matrix);
    astro::EarthVelocity(c.middle, c.vx, c.vy, c.vz);
    if (input.SkipDistantStars && !TraitsOf(input.AccuracyIndex).OwnMoon) {
      PrepareScreen(ChunkMoon{c.ra, c.dec, c.dist}, chunkStart, chunkEnd, c.matrix, c.vx, c.vy, c.vz, input.DeltaT,
                    c.screen);
    }
    if (c.reference) c.reference->Finish();
  }

  // A chunk of a group: its setup, its candidates, its share of the period.
  struct GroupChunk {
    const ChunkSetup* setup;
    std::vector<std::int32_t> candidates;
    Real doneBefore, share;
  };
  // Tests of a star at a place that fill a group of chunks: the events of
  // a group wait in the shares until it is merged (a chunk of a default
  // catalogue at 1,000 places alone makes 480,000 tests and some 10 MB of
  // events; at one place a pass of 100,000 faint stars goes in two groups).
  static constexpr std::size_t kGroupTests = 250000;

  // The candidates of each chunk in consecutive shares, a few per thread so
  // that they even out, the shares of all the group's chunks given to the
  // threads at once; their events are merged chunk after chunk, share after
  // share, as a chunk at a time would merge them. Progress, the abort
  // question and the memory are seen to once a group.
  void RunGroup(std::vector<GroupChunk>& group, const PassStarIndex& index, std::vector<Findings>& shareFound,
                std::int32_t nWanted, std::int32_t nStars, StarProgress& progress) {
    std::vector<int> firstShare = {0};  // of each chunk, and the end of the last
    for (const GroupChunk& g : group) {
      const auto nCandidates = static_cast<int>(g.candidates.size());
      firstShare.push_back(firstShare.back() + std::min(nCandidates, 4 * pool->Threads()));
    }
    const int shares = firstShare.back();
    if (shareFound.size() < static_cast<std::size_t>(shares))
      shareFound.resize(static_cast<std::size_t>(shares), Findings(places.size()));
    pool->Run(shares, [&](int t) {
      const auto k =
          static_cast<std::size_t>(std::upper_bound(firstShare.begin(), firstShare.end(), t) - firstShare.begin() - 1);
      const GroupChunk& g = group[k];
      const int s = t - firstShare[k], chunkShares = firstShare[k + 1] - firstShare[k];
      const auto nCandidates = static_cast<long long>(g.candidates.size());
      TRunState counting;
      counting.CatalogueEpoch = run.CatalogueEpoch;
      const auto from = static_cast<std::size_t>(nCandidates * s / chunkShares);
      const auto to = static_cast<std::size_t>(nCandidates * (s + 1) / chunkShares);
      for (std::size_t i = from; i < to; ++i) {
        TestStar(*g.setup, index, g.candidates[i], counting, shareFound[static_cast<std::size_t>(t)]);
      }
    });
    MergeShares(shares, shareFound);
    run.StarCounter += nWanted * static_cast<std::int32_t>(group.size());
    progress.StarCounter = run.StarCounter;
    progress.OccultedCount = run.OccultedCount;
    progress.StarIndex = nStars > 0 ? nStars - 1 : 0;
    progress.DoneFraction = std::min<Real>(1, group.back().doneBefore + group.back().share);
    progress.FreeBytes = budget.FreeBytes();
    if (observer.StarDone(progress)) {
      abort = true;
      run.LastPass = true;
    }
    CheckMemory();
  }

  // The stars chosen by name (all when none is named, then empty); the
  // others are neither tested nor counted.
  std::vector<char> WantedStars(const TStarCollection& stars) const {
    std::vector<char> wanted;
    if (!input.Stars.Empty()) {
      for (const TStarRec& star : stars.Items()) wanted.push_back(input.Stars.Wants(star.Name) ? 1 : 0);
    }
    return wanted;
  }

  // With threads, the chunks' setups (in the first pass) and the stars the
  // skip keeps in each chunk (returned) are computed for every chunk at
  // once, the chunks shared out among the threads. The reference method's
  // large chunks are set up one at a time.
  std::vector<std::vector<std::int32_t>> SetUpChunksAhead(const PassStarIndex& index, const std::vector<char>& wanted) {
    std::vector<std::vector<std::int32_t>> chunkCandidates;
    if (pool == nullptr || TraitsOf(input.AccuracyIndex).OwnMoon) return chunkCandidates;
    const std::vector<std::pair<Real, Real>> bounds = ChunkBounds();
    const auto n = static_cast<int>(bounds.size());
    if (chunkCache.empty()) {
      chunkCache.resize(bounds.size());
      pool->Run(n, [&](int k) {
        const auto& [from, to] = bounds[static_cast<std::size_t>(k)];
        chunkCache[static_cast<std::size_t>(k)] = MakeChunk(from, to, referenceError);
      });
    }
    if (input.SkipDistantStars) {
      chunkCandidates.resize(bounds.size());
      pool->Run(n, [&](int k) {
        CandidatesOf(index, chunkCache[static_cast<std::size_t>(k)], wanted,
                     chunkCandidates[static_cast<std::size_t>(k)]);
      });
    }
    return chunkCandidates;
  }

  // The stars to test in chunk k: those the skip kept, computed ahead, in
  // the batch or now, or every star chosen.
  void TakeCandidates(std::size_t k, bool batched, const ChunkSetup& c, const PassStarIndex& index,
                      const std::vector<char>& wanted, std::vector<std::vector<std::int32_t>>& chunkCandidates,
                      std::vector<std::int32_t>& candidates) {
    if (!chunkCandidates.empty()) {
      candidates = std::exchange(chunkCandidates[k], {});
    } else if (input.SkipDistantStars && batched) {
      candidates = std::exchange(batchCandidates[k - batchFirst], {});
    } else if (input.SkipDistantStars) {
      CandidatesOf(index, c, wanted, candidates);
    } else {
      const auto nStars = static_cast<std::int32_t>(index.Stars.Count());
      candidates.resize(static_cast<std::size_t>(nStars));
      for (std::int32_t i = 0; i < nStars; ++i) candidates[static_cast<std::size_t>(i)] = i;
      if (!wanted.empty()) {
        std::erase_if(candidates, [&](std::int32_t i) { return !wanted[static_cast<std::size_t>(i)]; });
      }
    }
  }

  // The chunk star by star on this thread, as the interactive program shows
  // them; a star left out by the skip counts as processed. `tested` is all
  // 0 before and after.
  void RunStarByStar(const ChunkSetup& c, const PassStarIndex& index, const std::vector<char>& wanted,
                     const std::vector<std::int32_t>& candidates, std::vector<char>& tested, Real doneBefore,
                     Real chunkShare, StarProgress& progress, Findings& found) {
    const auto nStars = static_cast<std::int32_t>(index.Stars.Count());
    for (std::int32_t i : candidates) tested[static_cast<std::size_t>(i)] = 1;
    for (std::int32_t i = 0; !abort && i < nStars; ++i) {
      if (tested[static_cast<std::size_t>(i)]) {
        TestStar(c, index, i, run, found);
        Merge(found);
      } else if (wanted.empty() || wanted[static_cast<std::size_t>(i)]) {
        ++run.StarCounter;
      }
      progress.StarCounter = run.StarCounter;
      progress.OccultedCount = run.OccultedCount;
      progress.StarIndex = i;
      // The last chunk runs a little past the period's end: keep the bar full.
      progress.DoneFraction = std::min<Real>(1, doneBefore + chunkShare * i / nStars);
      progress.FreeBytes = budget.FreeBytes();
      if (observer.StarDone(progress)) {
        abort = true;
        run.LastPass = true;
      }
      CheckMemory();
    }
    for (std::int32_t i : candidates) tested[static_cast<std::size_t>(i)] = 0;
  }

  std::int32_t Run(const TStarCollection& stars) {
    const Real span = input.EndT - input.StartT;
    const auto nStars = static_cast<std::int32_t>(stars.Count());
    const PassStarIndex index(stars, pool);
    StarProgress progress;
    progress.StarsInPass = nStars;
    std::vector<std::int32_t> candidates;
    std::vector<char> tested(static_cast<std::size_t>(nStars), 0);
    const std::vector<char> wanted = WantedStars(stars);
    std::int32_t nWanted = nStars;
    if (!wanted.empty()) nWanted = static_cast<std::int32_t>(std::count(wanted.begin(), wanted.end(), 1));
    Findings found(places.size());
    std::vector<Findings> shareFound;  // kept from chunk to chunk
    std::vector<std::vector<std::int32_t>> chunkCandidates = SetUpChunksAhead(index, wanted);
    // The chunks gathered for the threads.
    const bool chunksSetUp = pool != nullptr && !TraitsOf(input.AccuracyIndex).OwnMoon;
    std::vector<GroupChunk> group;
    std::size_t groupTests = 0;
    std::int32_t chunks = 0;
    Real chunkEnd = input.StartT;
    do {
      const Real chunkStart = chunkEnd;
      chunkEnd = chunkStart + moon::kChunkLength;
      if (chunkEnd > input.EndT) chunkEnd = input.EndT + kLastChunkExtra;
      observer.ChunkStarted(PeriodLine(chunkStart, chunkEnd));
      const auto k = static_cast<std::size_t>(chunks);
      const bool batched =
          pool != nullptr && pool->Threads() >= 2 && TraitsOf(input.AccuracyIndex).OwnMoon && k >= chunkCache.size();
      if (batched && !InBatch(k)) MakeBatch(k, chunkStart, index, wanted);
      const ChunkSetup& c = Chunk(k, chunkStart, chunkEnd);
      ++chunks;
      if (!referenceError.empty()) {
        observer.Message(MessageKind::Error, referenceError);
        abort = true;
        run.LastPass = true;
        break;
      }
      TakeCandidates(k, batched, c, index, wanted, chunkCandidates, candidates);
      const Real doneBefore = span > 0 ? (chunkStart - input.StartT) / span : 0;
      const Real chunkShare = span > 0 ? (chunkEnd - chunkStart) / span : 0;
      if (pool == nullptr) {
        RunStarByStar(c, index, wanted, candidates, tested, doneBefore, chunkShare, progress, found);
      } else if (!abort) {
        // With every chunk set up beforehand, a few chunks go to the
        // threads at once (fewer waits for the slowest share), as many as
        // make about kGroupTests tests of a star at a place, or all.
        groupTests += candidates.size() * places.size();
        group.push_back(GroupChunk{&c, std::exchange(candidates, {}), doneBefore, chunkShare});
        if (!chunksSetUp || !(chunkEnd < input.EndT) || groupTests >= kGroupTests) {
          RunGroup(group, index, shareFound, nWanted, nStars, progress);
          group.clear();
          groupTests = 0;
        }
      }
    } while (chunkEnd < input.EndT && !abort);
    // The shares' findings are let go by the threads: the event vectors of
    // every share at every place, freed one by one here, kept this thread
    // alone for some 10 ms after a pass of a thousand places.
    if (pool != nullptr && !shareFound.empty())
      pool->Run(static_cast<int>(shareFound.size()),
                [&](int k) { shareFound[static_cast<std::size_t>(k)] = Findings(0); });
    return chunks;
  }
};

}  // namespace

namespace {

// The occultations of the planets at every place of the run, inserted
// among the stars' (predict/planets.h). False when the ephemeris failed
// (the message said why).
bool AddBodyEvents(const RunInput& input, std::vector<PlaceRun>& places, TRunState& run, RunObserver& observer) {
  std::vector<BodyPlace> bodyPlaces;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const Real height = input.Places.empty() ? input.HeightMetres : input.Places[k].Height;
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
  const auto addPlace = [&](const std::string& name, Real lonEast, Real lat, Real heightMetres) {
    Real rhoCos, rhoSin;
    astro::GeocentricSite(lat, rhoCos, rhoSin);
    const Site site{input.DeltaT, -lonEast, rhoCos, rhoSin, lat, input.Filters, input.KeepEvents};
    places.push_back(PlaceRun{TrimPlaceName(name), site, TEventCollection(&budget, !input.KeepEvents), 0,
                              ReferencePlace(site, lat, heightMetres), ScreenSite(site)});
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
    if (TraitsOf(input_.AccuracyIndex).OwnMoon && !ReferenceEphemerisReady(input_, observer_)) {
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
    if (input_.Planets && TraitsOf(input_.AccuracyIndex).OwnMoon && !abort_ &&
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
    PassRunner runner{input_, observer_, budget_, run_, places_, chunkCache_, pool_.get(), abort_};
    // The events of every pass of a run of several wait pending and join
    // the collections on the join's thread (the first pass's too: joined at
    // once they are the same as inserted one by one, and the pass need not
    // insert them one by one on one thread).
    runner.keepPending = outcome_.Passes > 1 || (pool_ != nullptr && !run_.LastPass);
    outcome_.Chunks = runner.Run(stars);
    outcome_.ApparentPlaces += runner.apparentPlaces;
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

  // The one place's table where the events found go: the window when its
  // lines fit in memory, else the results file, if the user wants one.
  OutputMode TableDestination(const TEventCollection& events) {
    // Table lines need about 80 bytes an event; they must fit in what is
    // free above the safety reserve, with 10,000 bytes to spare.
    const auto needed = static_cast<std::uint64_t>(events.Count()) * 80;
    const std::size_t free = budget_.FreeBytes();
    const std::size_t keep = budget_.ReserveBytes() + 10000;
    const std::uint64_t room = free > keep ? free - keep : 0;
    if (input_.AlwaysKeepLines || needed <= room) return OutputMode::Window;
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
