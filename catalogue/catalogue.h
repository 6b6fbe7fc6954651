// The star catalogue: a text file with a header line (epoch and equinox as
// years) and one star per line:
//   RA h  m  s  pmRA(s/century)  Dec-token  '  "  pmDec("/century)  mag  name
// The degrees of declination are read as a token, so that "-00" is negative;
// the name is the 15 characters after the magnitude, blanks included.
// What is declared here is defined in the files of its parts: the record
// and the collection (catalogue_record.cpp), the collection's order
// (catalogue_sort.cpp), a star line read (catalogue_parse.cpp), one pass
// loaded (catalogue_load.cpp, over the file's lines of catalogue_lines.h)
// and the next pass loaded ahead (catalogue_prefetch.cpp).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "astro/timescale.h"
#include "catalogue/load_observer.h"
#include "platform/heapbudget.h"

namespace predict {

class TaskThread;
class WorkerPool;

// One star; the reals hold values rounded to the 6-byte real.
struct TStarRec {
  TStarRec() = default;  // zeros and no name
  TStarRec(Real ra, Real pmRa, Real dec, Real pmDec, Real mag, std::string name);
  Real RA = 0;     // hours
  Real PmRA = 0;   // seconds of time per Julian century
  Real Dec = 0;    // degrees
  Real PmDec = 0;  // arcseconds per Julian century
  Real Mag = 0;
  std::string Name;  // at most 15 characters
};

inline constexpr std::size_t kStarRecordBytes = 6 * 5 + 16 + 8;  // the record as the heap counts it

// Stars in ascending RA; a star whose RA equals others' comes before them.
class TStarCollection {
 public:
  explicit TStarCollection(platform::HeapBudget* budget = nullptr) : charge_(budget, 0) {}
  // Appends in reading order; Sort() then puts the collection in its order
  // (with the threads of `pool`, when given).
  void Add(TStarRec star);
  // Appends a star whose record stays where it is until Sort() moves it in
  // (the loader's threads read the stars into records of their own): it is
  // counted and charged as an added star, but not among Items() before
  // Sort(). The record must live until then.
  void AddHeld(TStarRec& star);
  void Reserve(std::size_t count);
  void Sort(WorkerPool* pool = nullptr);
  const std::vector<TStarRec>& Items() const { return items_; }
  std::size_t Count() const { return items_.size() + held_.size(); }
  // The charge of the records moved to `budget` (the stars stay).
  void ChargeTo(platform::HeapBudget* budget);
  // The room of the records, for a later collection's: the stars are let
  // go (and their charge), the memory stays with the records returned.
  std::vector<TStarRec> TakeRoom();
  // Room that Sort() puts the records into, when large enough, in place of
  // new memory; the records in it are overwritten.
  void GiveRoom(std::vector<TStarRec> room) { room_ = std::move(room); }

 private:
  bool SortWithHeld(WorkerPool* pool);

  std::vector<TStarRec> items_;
  std::vector<TStarRec*> held_;  // after items_ in reading order
  std::vector<TStarRec> room_;   // for the sorted records
  platform::BudgetCharge charge_;
};

// Variables of a run shared by the loader and the calculation.
struct TRunState {
  Real CatalogueEpoch = 0;    // Julian centuries from J2000.0
  Real CatalogueEquinox = 0;  // Julian centuries from J2000.0
  Real MagLimit = 7;
  std::int32_t StarCounter = 0;
  std::int32_t LinesConsumed = 0;
  // Where the next pass starts reading: the byte offset in the file just
  // after the LinesConsumed star lines, and the physical lines before it.
  std::int64_t FilePosition = 0;
  std::int32_t FileLinesBefore = 0;
  std::int32_t OccultedCount = 0;
  bool LastPass = true;
  bool SoundOn = true;
  std::string StarFileName;  // shown in the loading window
};

struct LoaderLimits {
  std::size_t StarCap = 16370;       // stars per pass
  std::size_t MemoryMargin = 20000;  // bytes kept free above the safety reserve
  // With threads, the file is read and parsed in runs of whole lines of
  // about this many bytes (a run is read while the one before is parsed).
  std::size_t ParseRunBytes = std::size_t{1} << 21;
  bool operator==(const LoaderLimits&) const = default;
};

// What was wrong with the catalogue in one pass.
struct LoadReport {
  bool HeaderOk = true;
  std::int32_t RefusedCount = 0;
  std::int32_t FirstRefusedLine = 0;  // line number in the file (the header is line 1)
  std::string FirstReason;
};

// Reads one pass of the catalogue from `file` (opened by the caller) into
// `stars`: the header, then, unless run.LastPass, the reading continues at
// run.FilePosition (or skips the run.LinesConsumed star lines of earlier
// passes when no position is kept), then stars are read while memory and
// the cap allow. Blank lines hold no star and do not count. A star line
// whose fields cannot be read, or a line of more than 4,096 bytes
// (kCatalogueLineLimit, whatever it holds: its rest is passed over unheld),
// is refused: not stored, but counted as read and reported. Sets
// run.LastPass, run.LinesConsumed and run.FilePosition for the next pass.
// With `pool`, the lines are parsed and the stars sorted by its threads;
// the stars, the counts and the position are the same. The stream is read
// ahead: where the next pass starts is run.FilePosition, not the stream's
// position.
LoadReport LoadStarPortion(std::istream& file, TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                           LoadObserver& observer, const LoaderLimits& limits = {}, WorkerPool* pool = nullptr);

// The pass that follows the one just loaded, loaded ahead on a thread of
// its own (with threads of its own to parse and sort) while that pass runs:
// from a file stream, a copy of the run state, a budget and an observer of
// its own, so that it shares nothing with the calculation. The next pass
// takes it in place of calling LoadStarPortion, and has then the same
// stars, counts, report and position, and its observer sees the same calls
// with the same figures, from the taking thread.
//
// Why that is exact: LoadStarPortion's outcome depends on the file, the
// fields of TRunState it reads (kept and compared at the take), and the
// budget only through its room test, free > reserve + margin. Loaded ahead,
// that test meets a budget that is never short, so a pass ends only at the
// star cap or at the end of the file. Take accepts the load only when the
// real budget has room for a whole pass of the cap above the reserve and
// the margin: a load at that moment would then never find the memory short
// either, and so stops where the load ahead stopped. The free bytes the
// observer is shown are the real free bytes less the stars charged so far,
// as a load at that moment would have shown them.
class PortionPrefetch {
 public:
  // `threads` parse and sort the portion (the loading thread one of them).
  explicit PortionPrefetch(int threads);
  ~PortionPrefetch();
  PortionPrefetch(const PortionPrefetch&) = delete;
  PortionPrefetch& operator=(const PortionPrefetch&) = delete;

  // Whether a load ahead can be taken with `budget` as it is (see above).
  static bool Exact(const platform::HeapBudget& budget, const LoaderLimits& limits);
  // Starts loading the pass after the one `run` has just loaded (run is not
  // at its last pass) from the file at `path`. A load still under way or
  // not taken is dropped first.
  void Start(const std::string& path, const TRunState& run, const LoaderLimits& limits);
  // Waits for the load and, when it is the pass `run` would load now with
  // `budget` (the same state it started from, and Exact), moves its stars
  // into `stars` (empty) charged to `budget`, its state into `run`, plays
  // its observer calls to `observer` and returns its report. Otherwise
  // nothing changes and the caller loads the pass itself.
  std::optional<LoadReport> Take(TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                                 LoadObserver& observer);
  // Waits for a load under way; it, what is left of the load taken and the
  // room recycled are let go on the loading thread as the caller goes on.
  void Drop();
  // The room of a pass's records that are done with, for a later load.
  void Recycle(std::vector<TStarRec> room) { room_ = std::move(room); }

 private:
  struct Loaded;
  int threads_;
  std::unique_ptr<WorkerPool> pool_;    // made with the first load
  std::unique_ptr<TaskThread> loader_;  // made with the first load
  std::unique_ptr<Loaded> loaded_;      // a load started and not yet taken
  std::unique_ptr<Loaded> spent_;       // what is left of the load taken
  std::vector<TStarRec> room_;
};

// Mean place of a star at T with proper motion from the catalogue epoch: RA
// and Dec in degrees (RA not reduced to [0, 360)). Counts the star.
void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec, Real& mag, std::string& name);
// The same place without the magnitude and the name (the star's own).
void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec);

}  // namespace predict

namespace predict {
// One star line read into a record; nothing, with the reason, when a field
// cannot be read.
std::optional<TStarRec> ParseStarLine(std::string_view line, std::string& reason);
}  // namespace predict
