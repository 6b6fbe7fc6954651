// The passes of a calculation run over its chunks, for every place at once:
// the chunks set up, the stars each can hold picked, tested by the run's
// method (predict/run_method.h) on this thread or on the worker pool's, and
// their events merged into the places' collections in the order a run on
// one thread finds them.
//
// The units of work, each called by one word here and in engine.cpp:
//   pass   the stars of the catalogue that fit in memory at once, loaded
//          together (the catalogue's loader calls a pass's load a portion:
//          LoadStarPortion, PortionPrefetch) and run over every chunk of the
//          period; a catalogue too large for memory takes several passes.
//   chunk  a stretch of the period of moon::kChunkLength over which the
//          Moon is fitted once (ChunkSetup); set up by the first pass and
//          kept for the others.
//   batch  with threads, the reference method's chunks set up together, as
//          many as twice the threads: their ephemeris samples on the calling
//          thread, the rest by the threads.
//   group  with threads, consecutive chunks whose stars the threads test
//          together, about kGroupTests tests of a star at a place.
//   share  a consecutive slice of one chunk's candidate stars, tested by one
//          task of the pool; its events wait in a Findings until merged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "platform/heapbudget.h"
#include "predict/engine.h"
#include "predict/reference_method.h"
#include "predict/star_screen.h"

namespace predict {

class WorkerPool;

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

// What one pass runs on: the run's input and state, its places, the chunks
// kept from the first pass, the threads.
struct PassInput {
  const RunInput& input;
  RunObserver& observer;
  platform::HeapBudget& budget;
  TRunState& run;
  std::vector<PlaceRun>& places;
  std::vector<ChunkSetup>& chunkCache;  // the chunks of the period, filled by the first pass
  WorkerPool* pool;                     // with input.Threads >= 1
  bool& abort;
  bool keepPending = false;  // the pass's events wait pending in the places (PlaceRun::pending)
  // The apparent places of date made in full, counted into when given.
  std::int64_t* apparentPlaces = nullptr;
};

// The chunks of the period over the pass's stars at every place; the
// number of chunks run.
std::int32_t RunPass(const PassInput& pass, const TStarCollection& stars);

}  // namespace predict
