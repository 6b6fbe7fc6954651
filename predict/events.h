// Events of a run and the results table built from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "astro/timescale.h"
#include "platform/heapbudget.h"
#include "predict/circumstances.h"
#include "predict/method.h"

namespace predict {

using astro::Real;

inline constexpr const char* kDisappearance = "покр";
inline constexpr const char* kReappearance = "откр";

// One contact; the five middle reals hold values rounded to the 6-byte real.
struct TEventRec {
  TEventRec(Real time, Real posAngle, Real altitude, Real coeffA, Real coeffB, Real mag, std::string phenomenon,
            std::string star);
  Real Time;               // MJD, UT
  std::string Phenomenon;  // "покр" or "откр"
  Real PosAngle;           // degrees
  Real Altitude;           // degrees
  Real CoeffA;             // minutes of time per degree of longitude east
  Real CoeffB;             // minutes of time per degree of latitude north
  Real Mag;
  std::string Star;
  // Found with the contact; not part of the table.
  TEventCircumstances Circ;
};

inline constexpr std::size_t kEventRecordBytes = 10 + 7 + 5 * 6 + 16 + 8;

// What a table line and the order of the table need of a contact, without
// its circumstances: about a fifth of a TEventRec, for runs that print only
// the table. The five middle values are 6-byte reals, which a double holds
// exactly.
struct TTableEvent {
  explicit TTableEvent(const TEventRec& event);
  Real Time;
  std::string Star;
  double PosAngle, Altitude, CoeffA, CoeffB, Mag;
  bool Disappearance;
};

// Events in ascending time; an event at the time of others comes before them.
// A collection for the table only keeps each event as a TTableEvent: its
// Items() stay empty and TableItems() hold the events.
class TEventCollection {
 public:
  explicit TEventCollection(platform::HeapBudget* budget = nullptr, bool tableOnly = false)
      : charge_(budget, 0), tableOnly_(tableOnly) {}
  void Insert(TEventRec event);
  // Insert in two steps, for threads that fill collections side by side:
  // the event without the budget's charge, then the charge of `count`
  // such events.
  void InsertUncharged(TEventRec event);
  // The same for a collection of the table only, from what it keeps.
  void InsertUncharged(TTableEvent event);
  void ChargeEvents(std::size_t count);
  // The same as inserting each of `events` in its order, in O(n log n); the
  // budget was charged for them already (`charged` bytes move to this
  // collection).
  void InsertAll(std::vector<TEventRec> events, platform::BudgetCharge& charged);
  // The same for a collection of the table only, from what it keeps.
  void InsertAll(std::vector<TTableEvent> events, platform::BudgetCharge& charged);
  // InsertAll without the budget (ChargeEvents charges the events): only
  // the events held are touched, so that another thread may use the budget
  // meanwhile.
  void InsertAllUncharged(std::vector<TEventRec> events);
  void InsertAllUncharged(std::vector<TTableEvent> events);
  const std::vector<TEventRec>& Items() const { return items_; }
  const std::vector<TTableEvent>& TableItems() const { return table_; }
  bool TableOnly() const { return tableOnly_; }
  std::size_t Count() const { return tableOnly_ ? table_.size() : items_.size(); }
  void Clear();
  // Lets go of the events, the full records handed to the caller, but keeps
  // the budget's charge: a thread that must not touch the budget frees them,
  // and Clear() then gives the charge back.
  std::vector<TEventRec> ReleaseEvents();

 private:
  std::vector<TEventRec> items_;
  std::vector<TTableEvent> table_;
  platform::BudgetCharge charge_;
  bool tableOnly_ = false;
};

// Text lines of a table; an empty line stands for a blank one.
class TLineCollection {
 public:
  explicit TLineCollection(platform::HeapBudget* budget = nullptr) : charge_(budget, 0) {}
  void Append(std::string line);
  // Appends every line, charged as Append charges them one by one.
  void AppendAll(std::vector<std::string> lines);
  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string> TakeLines();

 private:
  std::vector<std::string> lines_;
  platform::BudgetCharge charge_;
};

// Method names by accuracy index, 10 characters each.
const char* MethodName(int accuracyIndex);

// Title and the three header lines of a results table.
void AddTableHeader(TLineCollection& lines, const std::string& placeName, int methodIndex);
std::vector<std::string> TableHeaderLines(const std::string& placeName, int methodIndex);

// The date and time of day of a table line: the moment rounded to the whole
// second first and then split, so that 23:59:59.6 on 31 December is 0:00:00
// on 1 January of the next year.
void TableMoment(Real mjd, std::int16_t& day, std::int16_t& month, std::int16_t& year, std::int32_t& secondOfDay);

// One event line of the table; the Append forms put it at the end of `out`.
std::string EventLine(const TEventRec& event);
std::string EventLine(const TTableEvent& event);
void AppendEventLine(std::string& out, const TEventRec& event);
void AppendEventLine(std::string& out, const TTableEvent& event);

enum class OutputMode : std::uint8_t { Window = 0, File = 1, Nowhere = 2 };

// The bytes the window's lines are reckoned at: 80 an event, a line of at
// most 80 characters.
inline constexpr std::uint64_t kTableBytesPerEvent = 80;
// The room allowed to the window's lines beyond the safety reserve.
inline constexpr std::uint64_t kTableSpareBytes = 10000;
// Whether a table of `events` events goes to a window without the question
// that offers the results file: 80 bytes an event against the safety
// reserve (in bytes) plus 10,000 bytes, whatever the machine has free. With
// the normal reserve of 16,384 bytes, up to 329 events.
constexpr bool TableFitsWindow(std::uint64_t events, std::uint64_t reserveBytes) {
  return events <= (reserveBytes + kTableSpareBytes) / kTableBytesPerEvent;
}

// Turns the events into the table: header lines into `lines`, then each
// event line into `lines` (Window), onto `fileText` as code page 866 with CR
// LF (File) or nowhere; then the closing line of six blanks. Empties
// `events`. The caller writes the file's text in one go, so that a write
// that fails leaves the file as it was.
void BuildResultsTable(OutputMode mode, const std::string& placeName, int methodIndex, TEventCollection& events,
                       TLineCollection& lines, std::string& fileText);

class WorkerPool;
// The lines BuildResultsTable gives the window, without the budget's
// charge and leaving the events in place; with `pool`, the event lines are
// made by its threads.
std::vector<std::string> ResultsTableLines(const std::string& placeName, int methodIndex,
                                           const TEventCollection& events, WorkerPool* pool = nullptr);

// How a table is written as one text: each line in UTF-8 ended by LF (as
// standard output gets it), or in code page 866 ended by CR LF (as a results
// file holds it).
enum class TableText : std::uint8_t { Utf8Lf, Cp866CrLf };

// The lines ResultsTableLines gives, as one text of the form `form`, made
// without a string for each line; the events stay in place.
std::string ResultsTableText(const std::string& placeName, int methodIndex, const TEventCollection& events,
                             TableText form);
// The same text in consecutive parts, made side by side by the threads of
// `pool`: joined in order, they are ResultsTableText's text.
std::vector<std::string> ResultsTableTextParts(const std::string& placeName, int methodIndex,
                                               const TEventCollection& events, TableText form, WorkerPool& pool);

}  // namespace predict
