// Everything a person would see or answer during a calculation run goes
// through this interface: the interactive program implements it with
// windows, tarvin-predict with a progress line. The default of each
// operation does nothing and answers No.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/timescale.h"
#include "catalogue/load_observer.h"
#include "predict/events.h"

namespace predict {

using astro::Real;

enum class MessageKind { Error, Warning, Information };

// The state of the run after one star, handed over once per star: plain
// numbers only, so that reporting costs next to nothing.
struct StarProgress {
  std::int32_t StarCounter = 0;    // stars processed in this pass
  std::int32_t OccultedCount = 0;  // occultations found in the run
  std::int32_t StarIndex = 0;      // index of the star in the pass
  std::int32_t StarsInPass = 0;
  Real DoneFraction = 0;  // share of the run's period done, for the bar
  std::size_t FreeBytes = 0;
};

// What the progress window shows before the first chunk.
struct RunHeading {
  std::string PlaceName;   // trailing blanks removed
  Real Latitude = 0;       // north positive
  Real LongitudeEast = 0;  // east positive
  std::string MethodName;
  int MagLimit = 7;
};

// The catalogue's loading of each pass (LoadObserver), then the run's own.
class RunObserver : public LoadObserver {
 public:
  // Progress window.
  virtual void ProgressStarted(const RunHeading& /*heading*/) {}
  virtual void ChunkStarted(const std::string& /*periodLine*/) {}
  // Called once per star; true aborts the run after this star.
  virtual bool StarDone(const StarProgress& /*progress*/) { return false; }
  virtual void ProgressFinished() {}

  // A box of centred lines; Yes/No questions answer through AskYesNo.
  virtual void Message(MessageKind /*kind*/, const std::vector<std::string>& /*lines*/) {}
  virtual bool AskYesNo(const std::vector<std::string>& /*lines*/) { return false; }
  // Sound at `hertz` (0: silence) for `milliseconds`; the wait happens with
  // sound off as well.
  virtual void Tone(int /*hertz*/, int /*milliseconds*/) {}
  // The results file for a table too large for the window; empty: cancelled.
  virtual std::string ResultsFileName() { return {}; }

  // The events of the run in time order (none when nothing was found),
  // once after the last pass and before the results table is built from
  // them.
  virtual void EventsFound(const std::vector<TEventRec>& /*events*/) {}
};

}  // namespace predict
