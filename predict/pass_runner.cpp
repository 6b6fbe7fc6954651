#include "predict/pass_runner.h"

#include <algorithm>
#include <utility>

#include "platform/worker_pool.h"
#include "predict/run_method.h"
#include "predict/star_window.h"

namespace predict {

namespace {

// The chunk loop of one pass over its stars, for every place at once: the
// pass's input, with the run's method and what the loop keeps.
struct PassRunner : PassInput {
  explicit PassRunner(const PassInput& pass) : PassInput(pass), method(RunMethodOf(pass.input.AccuracyIndex)) {}

  const RunMethod& method;
  std::vector<std::string> chunkError = {};  // why a chunk's setup failed (the ephemeris)
  ChunkSetup scratch = {};                   // the chunk of a run in one pass
  // A method whose chunks are set up in batches: the batch's chunks, their
  // Swiss Ephemeris samples taken on this thread (the library keeps its
  // state for each thread), the rest, and the stars the skip keeps in each,
  // by the threads.
  std::vector<ChunkSetup> batch = {};
  std::vector<std::vector<std::string>> batchErrors = {};
  std::vector<std::vector<std::int32_t>> batchCandidates = {};
  std::size_t batchFirst = 0;

  void CountApparentPlaces(Findings& found) {
    const std::int64_t made = std::exchange(found.apparentPlaces, 0);
    if (apparentPlaces != nullptr) *apparentPlaces += made;
  }

  // Events go into the run's collections in the order in which they were
  // found, as a run on one thread inserts them.
  void Merge(Findings& found) {
    CountApparentPlaces(found);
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
      CountApparentPlaces(found);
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
                              c.middle - run.CatalogueEpoch, method.FitPicksStars()},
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
      chunkError = std::move(batchErrors[k - batchFirst]);
    } else {
      c = MakeChunk(chunkStart, chunkEnd, chunkError);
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
    method.BeginChunk(c, input, run, error);
    return c;
  }

  // The rest, which any thread may do.
  void FinishChunk(ChunkSetup& c) const {
    const Real chunkStart = c.start, chunkEnd = c.end;
    // At the method's order (the reference method's picks the stars for its skip).
    moon::FitMoonPolys(chunkStart - moon::kFitMargin, chunkEnd + moon::kFitMargin, method.Traits().FitOrder, c.ra,
                       c.dec, c.dist);
    c.middle = (chunkStart + chunkEnd) / 2;
    astro::PrecNutMatrix(run.CatalogueEquinox, c.middle, c.matrix);
    astro::EarthVelocity(c.middle, c.vx, c.vy, c.vz);
    method.FinishChunk(c, input);
  }

  // A chunk of a group: its setup, its candidates, its fraction of the period.
  struct GroupChunk {
    const ChunkSetup* setup;
    std::vector<std::int32_t> candidates;
    Real doneBefore, fraction;  // of the period: before the chunk, and the chunk's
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
      const int s = t - firstShare[k], chunkFractions = firstShare[k + 1] - firstShare[k];
      const auto nCandidates = static_cast<long long>(g.candidates.size());
      TRunState counting;
      counting.CatalogueEpoch = run.CatalogueEpoch;
      const auto from = static_cast<std::size_t>(nCandidates * s / chunkFractions);
      const auto to = static_cast<std::size_t>(nCandidates * (s + 1) / chunkFractions);
      for (std::size_t i = from; i < to; ++i) {
        method.TestStar(*g.setup, index, g.candidates[i], input, places, counting,
                        shareFound[static_cast<std::size_t>(t)]);
      }
    });
    MergeShares(shares, shareFound);
    run.StarCounter += nWanted * static_cast<std::int32_t>(group.size());
    progress.StarCounter = run.StarCounter;
    progress.OccultedCount = run.OccultedCount;
    progress.StarIndex = nStars > 0 ? nStars - 1 : 0;
    progress.DoneFraction = std::min<Real>(1, group.back().doneBefore + group.back().fraction);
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
  // once, the chunks shared out among the threads; a method whose chunks
  // are set up in batches returns none.
  std::vector<std::vector<std::int32_t>> SetUpChunksAhead(const PassStarIndex& index, const std::vector<char>& wanted) {
    std::vector<std::vector<std::int32_t>> chunkCandidates;
    if (pool == nullptr || method.Schedule() != ChunkSchedule::AllAhead) return chunkCandidates;
    const std::vector<std::pair<Real, Real>> bounds = ChunkBounds();
    const auto n = static_cast<int>(bounds.size());
    if (chunkCache.empty()) {
      chunkCache.resize(bounds.size());
      pool->Run(n, [&](int k) {
        const auto& [from, to] = bounds[static_cast<std::size_t>(k)];
        chunkCache[static_cast<std::size_t>(k)] = MakeChunk(from, to, chunkError);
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
                     Real chunkFraction, StarProgress& progress, Findings& found) {
    const auto nStars = static_cast<std::int32_t>(index.Stars.Count());
    for (std::int32_t i : candidates) tested[static_cast<std::size_t>(i)] = 1;
    for (std::int32_t i = 0; !abort && i < nStars; ++i) {
      if (tested[static_cast<std::size_t>(i)]) {
        method.TestStar(c, index, i, input, places, run, found);
        Merge(found);
      } else if (wanted.empty() || wanted[static_cast<std::size_t>(i)]) {
        ++run.StarCounter;
      }
      progress.StarCounter = run.StarCounter;
      progress.OccultedCount = run.OccultedCount;
      progress.StarIndex = i;
      // The last chunk runs a little past the period's end: keep the bar full.
      progress.DoneFraction = std::min<Real>(1, doneBefore + chunkFraction * i / nStars);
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
    const bool chunksSetUp = pool != nullptr && method.Schedule() == ChunkSchedule::AllAhead;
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
      const bool batched = pool != nullptr && pool->Threads() >= 2 && method.Schedule() == ChunkSchedule::InBatches &&
                           k >= chunkCache.size();
      if (batched && !InBatch(k)) MakeBatch(k, chunkStart, index, wanted);
      const ChunkSetup& c = Chunk(k, chunkStart, chunkEnd);
      ++chunks;
      if (!chunkError.empty()) {
        observer.Message(MessageKind::Error, chunkError);
        abort = true;
        run.LastPass = true;
        break;
      }
      TakeCandidates(k, batched, c, index, wanted, chunkCandidates, candidates);
      const Real doneBefore = span > 0 ? (chunkStart - input.StartT) / span : 0;
      const Real chunkFraction = span > 0 ? (chunkEnd - chunkStart) / span : 0;
      if (pool == nullptr) {
        RunStarByStar(c, index, wanted, candidates, tested, doneBefore, chunkFraction, progress, found);
      } else if (!abort) {
        // With every chunk set up beforehand, a few chunks go to the
        // threads at once (fewer waits for the slowest share), as many as
        // make about kGroupTests tests of a star at a place, or all.
        groupTests += candidates.size() * places.size();
        group.push_back(GroupChunk{&c, std::exchange(candidates, {}), doneBefore, chunkFraction});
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

std::int32_t RunPass(const PassInput& pass, const TStarCollection& stars) { return PassRunner(pass).Run(stars); }

}  // namespace predict
