#include "predict/events.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "astro/real48.h"
#include "astro/textformat.h"
#include "platform/textcodec.h"
#include "platform/worker_pool.h"

namespace predict {

using astro::RoundReal48;

// The texts are cut to lengths 6 and 15 and the figures go through RoundReal48, but the time is
// stored as given. IcsEvents matches contacts by equal times, so rounding the time here could
// break that match. kDisappearance and kReappearance must survive the cut, since Phenomenon is
// compared with them later.
TEventRec::TEventRec(Real time, Real posAngle, Real altitude, Real coeffA, Real coeffB, Real mag,
                     std::string phenomenon, std::string star)
    : Time(time),
      Phenomenon(astro::Utf8Prefix(phenomenon, 6)),
      PosAngle(RoundReal48(posAngle)),
      Altitude(RoundReal48(altitude)),
      CoeffA(RoundReal48(coeffA)),
      CoeffB(RoundReal48(coeffB)),
      Mag(RoundReal48(mag)),
      Star(astro::Utf8Prefix(star, 15)) {}

// Takes over only what a table line shows. The phenomenon shrinks to a flag, so any text other
// than kDisappearance will be printed as kReappearance, and the circumstances are not carried
// over.
TTableEvent::TTableEvent(const TEventRec& e)
    : Time(e.Time),
      Star(e.Star),
      PosAngle(static_cast<double>(e.PosAngle)),
      Altitude(static_cast<double>(e.Altitude)),
      CoeffA(static_cast<double>(e.CoeffA)),
      CoeffB(static_cast<double>(e.CoeffB)),
      Mag(static_cast<double>(e.Mag)),
      Disappearance(e.Phenomenon == kDisappearance) {}

namespace {

// `event` goes before the events of its time.
template <typename Rec>
void InsertByTime(std::vector<Rec>& items, Rec event) {
  // Finds the first place whose time is not earlier: with times 1, 2, 2, 3 held, a new 2 goes to
  // index 1, before both others. The vector must already be sorted, which this function and
  // MergeByTime both preserve.
  const auto at =
      std::lower_bound(items.begin(), items.end(), event.Time, [](const Rec& e, Real time) { return e.Time < time; });
  items.insert(at, std::move(event));
}

// Each insertion goes before the events of its time: among equal times the
// one inserted last comes first, that is a stable sort of the events in
// reverse order, placed before the equal ones already held.
template <typename Rec>
void MergeByTime(std::vector<Rec>& items, std::vector<Rec> events) {
  // With 5a held and 5b, 5c arriving, the reversal gives 5c, 5b, the stable sort leaves them so,
  // and the merge yields 5c, 5b, 5a, just as inserting b and then c would.
  std::reverse(events.begin(), events.end());
  const auto byTime = [](const Rec& a, const Rec& b) { return a.Time < b.Time; };
  std::stable_sort(events.begin(), events.end(), byTime);
  std::vector<Rec> merged;
  merged.reserve(items.size() + events.size());
  // On equal times std::merge takes from its first range, so the new events must be that range.
  // With the ranges exchanged, a batch would be ordered differently from single insertions.
  std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
             std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()), std::back_inserter(merged),
             byTime);
  items = std::move(merged);
}

}  // namespace

void TEventCollection::Insert(TEventRec event) {
  InsertUncharged(std::move(event));
  ChargeEvents(1);
}

// The caller has to account for the event itself, through ChargeEvents.
void TEventCollection::InsertUncharged(TEventRec event) {
  if (tableOnly_) InsertByTime(table_, TTableEvent(event));
  else InsertByTime(items_, std::move(event));
}

void TEventCollection::InsertUncharged(TTableEvent event) {
  // A table event lacks the circumstances of a full record, so there is nothing to convert it
  // into.
  if (!tableOnly_) throw std::logic_error("a table event for a collection of full records");
  InsertByTime(table_, std::move(event));
}

void TEventCollection::ChargeEvents(std::size_t count) { charge_.Add(count * kEventRecordBytes); }

void TEventCollection::InsertAll(std::vector<TEventRec> events, platform::BudgetCharge& charged) {
  InsertAllUncharged(std::move(events));
  // The caller's charge is taken over: its bytes are added here before they are dropped there, so
  // the events stay charged throughout. `charged` must cover exactly these events, or the total no
  // longer matches what is held.
  charge_.Add(charged.Bytes());
  charged.Reset();
}

void TEventCollection::InsertAll(std::vector<TTableEvent> events, platform::BudgetCharge& charged) {
  InsertAllUncharged(std::move(events));
  charge_.Add(charged.Bytes());
  charged.Reset();
}

void TEventCollection::InsertAllUncharged(std::vector<TEventRec> events) {
  if (tableOnly_) {
    // Converted in the given order, which MergeByTime needs to settle equal times.
    std::vector<TTableEvent> compact(events.begin(), events.end());
    std::vector<TEventRec>().swap(events);  // the full records' room too, before the merge takes more
    MergeByTime(table_, std::move(compact));
  } else {
    MergeByTime(items_, std::move(events));
  }
}

void TEventCollection::InsertAllUncharged(std::vector<TTableEvent> events) {
  // The mode is tested before the contents, so even an empty batch is refused.
  if (!tableOnly_) throw std::logic_error("table events for a collection of full records");
  MergeByTime(table_, std::move(events));
}

void TEventCollection::Clear() {
  items_.clear();
  // clear() alone would keep the capacity, so the storage is asked back before the charge is
  // reset.
  items_.shrink_to_fit();
  table_.clear();
  table_.shrink_to_fit();
  charge_.Reset();
}

std::vector<TEventRec> TEventCollection::ReleaseEvents() {
  std::vector<TEventRec> items;
  // The swap hands the records over without copying and leaves items_ empty. Events held for the
  // table only are dropped, not returned, so a table-only collection yields an empty vector.
  items.swap(items_);
  std::vector<TTableEvent>().swap(table_);  // its storage too, not only its elements
  return items;
}

void TLineCollection::Append(std::string line) {
  // The size is read before the move empties the string. AppendAll has to use the same formula,
  // length plus 8, for a batch to cost what its lines cost singly.
  charge_.Add(line.size() + 8);
  lines_.push_back(std::move(line));
}

void TLineCollection::AppendAll(std::vector<std::string> lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 8;
  charge_.Add(bytes);
  // An empty collection adopts the whole vector at once; otherwise the strings are moved to the
  // end one by one.
  if (lines_.empty()) {
    lines_ = std::move(lines);
  } else {
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
}

std::vector<std::string> TLineCollection::TakeLines() {
  // The charge ends as the lines leave, so the caller holds them uncharged.
  charge_.Reset();
  return std::move(lines_);
}

const char* MethodName(int accuracyIndex) { return TraitsOf(accuracyIndex).Title; }

// The captions are spaced to stand over the columns of AppendEventLineOf, so a width changed there
// needs a change here.
std::vector<std::string> TableHeaderLines(const std::string& placeName, int methodIndex) {
  return {"      Покрытия звезд Луной / " + placeName + " /  Метод расчета - " + MethodName(methodIndex),
          std::string(40, ' '), "     DATE     TIME(UT)  Явление   POS     h      a     b    Mag     STAR",
          "   D  M  Y     h  m  s              o     o      m     m"};
}

void AddTableHeader(TLineCollection& lines, const std::string& placeName, int methodIndex) {
  for (std::string& line : TableHeaderLines(placeName, methodIndex)) lines.Append(std::move(line));
}

namespace {

// Nearest whole number, halves upward.
std::int32_t RoundHalfUp(Real x) {
  // Since floor follows the added half, 2.5 gives 3 and -2.5 gives -2.
  const Real y = x + 0.5L;
  // Below 2^62 the floor fits in 64 bits, and the clamp comes before the narrowing, so 3e9 gives
  // 2147483647 instead of wrapping. Larger magnitudes meet the same limits in floating point
  // below.
  if (std::fabs(y) < 0x1p62L) {
    const std::int64_t r = astro::FloorToInt64(y);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, -2147483647 - 1, 2147483647));
  }
  const Real r = std::floor(y);
  if (r > 2147483647.0L) return 2147483647;
  if (r < -2147483648.0L) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

}  // namespace

void TableMoment(Real mjd, std::int16_t& day, std::int16_t& month, std::int16_t& year, std::int32_t& secondOfDay) {
  using astro::kSecondsPerDay;
  // Rounding to the second comes before the split, so a carry reaches the date: 0.999995 of a day
  // is 86399.568 s, with the half 86400.068, hence second 0 of the next day.
  const Real moment = mjd * kSecondsPerDay + 0.5L;
  // A whole number of seconds below 2^40 (some 35,000 years): split in
  // integers. Its quotient by 86400, when not whole, lies at least 1/86400
  // from a whole number, far beyond the rounding of the extended division,
  // so the day is the one the reals give.
  constexpr std::int64_t kSplitLimit = std::int64_t{1} << 40;
  // A magnitude of 2^62 or more is replaced by the limit itself, which fails the next test and
  // leads to the floating-point path.
  const std::int64_t whole = std::fabs(moment) < 0x1p62L ? astro::FloorToInt64(moment) : kSplitLimit;
  if (whole > -kSplitLimit && whole < kSplitLimit) {
    const std::int64_t s = whole;
    constexpr std::int64_t kDay = 86400;
    // Integer division truncates, so negative seconds are rounded down by hand. For s = -1 this is
    // -(86400 / 86400) = -1, leaving second 86399; for s = -86400 it is -(172799 / 86400) = -1,
    // leaving second 0.
    const std::int64_t dayStart = s >= 0 ? s / kDay : -((-s + kDay - 1) / kDay);
    secondOfDay = static_cast<std::int32_t>(s - dayStart * kDay);
    astro::WholeDayToCalendar(dayStart, day, month, year);
    return;
  }
  // The same split in reals; floor rounds down below zero too, so both paths treat dates before
  // the epoch alike.
  const Real seconds = std::floor(moment);
  const Real dayStart = std::floor(seconds / kSecondsPerDay);
  secondOfDay = static_cast<std::int32_t>(seconds - dayStart * kSecondsPerDay);
  Real hour;
  astro::MjdToCalendar(dayStart, day, month, year, hour);
}

namespace {

// Both record forms print through here, so their lines cannot drift apart. With eight characters
// for the time, the fixed part is 4+1+2+1+4+2+8+4 = 26 before the phenomenon and 2+5+6+8+6+1+5+2 =
// 35 after it, 61 in all.
void AppendEventLineOf(std::string& line, Real time, const std::string& phenomenon, Real posAngle, Real altitude,
                       Real coeffA, Real coeffB, Real mag, const std::string& star) {
  std::int16_t day, month, year;
  std::int32_t secondOfDay;
  TableMoment(time, day, month, year, secondOfDay);
  astro::AppendIntText(line, day, 4);
  line += '.';
  astro::AppendIntText(line, month, 2);
  line += '.';
  astro::AppendIntText(line, year, 4);
  line += "  ";
  astro::AppendWholeSecondsText(line, secondOfDay);
  line += "    ";
  line += phenomenon;
  line += "  ";
  astro::AppendIntText(line, RoundHalfUp(posAngle), 5);
  astro::AppendIntText(line, RoundHalfUp(altitude), 6);
  astro::AppendRealText(line, coeffA, 8, 1);
  astro::AppendRealText(line, coeffB, 6, 1);
  line += ' ';
  astro::AppendRealText(line, mag, 5, 1);
  line += "  ";
  line += star;
}

const std::string& PhenomenonOf(const TTableEvent& e) {
  // Built once and returned by reference, so no string is made per line. The language guards the
  // first initialization, which may be reached by several pool threads at once.
  static const std::string disappearance = kDisappearance, reappearance = kReappearance;
  return e.Disappearance ? disappearance : reappearance;
}

// Room for an event line beside its phenomenon and star: 61 characters,
// more only where a number overflows its column.
constexpr std::size_t kEventLineFixed = 64;

// The line of `event` as the mode wants it.
template <typename Rec>
void AddEventLine(OutputMode mode, const Rec& event, TLineCollection& lines, std::string& fileText) {
  switch (mode) {
    // Window lines stay in UTF-8 and are charged by the collection; File lines are converted to
    // CP866 and go to the plain string fileText.
    case OutputMode::Window: lines.Append(EventLine(event)); break;
    case OutputMode::File:
      fileText += platform::Utf8ToCp866(EventLine(event));
      fileText += "\r\n";
      break;
    case OutputMode::Nowhere: break;
  }
}

}  // namespace

void AppendEventLine(std::string& out, const TEventRec& e) {
  AppendEventLineOf(out, e.Time, e.Phenomenon, e.PosAngle, e.Altitude, e.CoeffA, e.CoeffB, e.Mag, e.Star);
}

void AppendEventLine(std::string& out, const TTableEvent& e) {
  AppendEventLineOf(out, e.Time, PhenomenonOf(e), e.PosAngle, e.Altitude, e.CoeffA, e.CoeffB, e.Mag, e.Star);
}

std::string EventLine(const TEventRec& e) {
  std::string line;
  line.reserve(kEventLineFixed + e.Phenomenon.size() + e.Star.size());
  AppendEventLine(line, e);
  return line;
}

std::string EventLine(const TTableEvent& e) {
  std::string line;
  line.reserve(kEventLineFixed + PhenomenonOf(e).size() + e.Star.size());
  AppendEventLine(line, e);
  return line;
}

std::vector<std::string> ResultsTableLines(const std::string& placeName, int methodIndex,
                                           const TEventCollection& events, WorkerPool* pool) {
  TLineCollection lines;
  AddTableHeader(lines, placeName, methodIndex);
  std::vector<std::string> out = lines.TakeLines();
  const std::size_t header = out.size(), items = events.Items().size(), count = items + events.TableItems().size();
  // One slot per event and one for the closing line, made before the work starts. Each share then
  // writes only its own slots, and the vector does not reallocate under another thread.
  out.resize(header + count + 1);
  const auto format = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      out[header + i] = i < items ? EventLine(events.Items()[i]) : EventLine(events.TableItems()[i - items]);
  };
  // One share per 256 events, at most four per thread. 1000 events on 8 threads give min(3 + 1,
  // 32) = 4 shares, while fewer than 256 give one, which is formatted without the pool.
  const std::size_t shares =
      pool == nullptr ? 1 : std::min<std::size_t>(count / 256 + 1, 4 * static_cast<std::size_t>(pool->Threads()));
  if (shares < 2) {
    format(0, count);
  } else {
    pool->Run(static_cast<int>(shares), [&](int k) {
      const auto s = static_cast<std::size_t>(k);
      // Multiplying before dividing leaves no gap and no overlap: 1001 events in 4 shares split at
      // 250, 500 and 750, and the last share takes 251.
      format(count * s / shares, count * (s + 1) / shares);
    });
  }
  out.back() = std::string(6, ' ');
  return out;
}

namespace {

// Puts `line` (UTF-8) at the end of `text` in the form `form`.
void PutLine(std::string& text, std::string_view line, TableText form) {
  // Any form other than Utf8Lf is written as CP866 with CR LF.
  if (form == TableText::Utf8Lf) {
    text += line;
    text += '\n';
  } else {
    platform::AppendCp866(text, line);
    text += "\r\n";
  }
}

// Room for `count` lines of events with names of up to 15 ASCII letters; a
// longer name only makes the text grow.
std::size_t TextRoom(std::size_t count) { return count * (kEventLineFixed + 28); }

// The part of a table's text that holds events [from, to) of the collection
// (the kept events first, then those held for the table only), in the form
// `form`: with the header before them in the first part, and the closing
// line after them in the last.
std::string TablePart(const std::string& placeName, int methodIndex, const TEventCollection& events, std::size_t from,
                      std::size_t to, bool first, bool last, TableText form) {
  // `line` is used only for the CP866 form and is shared by all events of the part, so its storage
  // can be reused.
  std::string text, line;
  text.reserve(TextRoom(to - from + (first ? 5 : 0) + (last ? 1 : 0)) + (first ? placeName.size() : 0));
  if (first) {
    for (const std::string& header : TableHeaderLines(placeName, methodIndex)) PutLine(text, header, form);
  }
  const auto put = [&](const auto& event) {
    if (form == TableText::Utf8Lf) {
      AppendEventLine(text, event);
      text += '\n';
    } else {
      // Encoded as the whole line is: a name cut inside a character turns
      // into the same "?" as it does in a line encoded at once.
      line.clear();
      AppendEventLine(line, event);
      PutLine(text, line, form);
    }
  };
  const std::size_t items = events.Items().size();
  for (std::size_t i = from; i < to; ++i) {
    if (i < items) put(events.Items()[i]);
    else put(events.TableItems()[i - items]);
  }
  if (last) PutLine(text, std::string(6, ' '), form);
  return text;
}

}  // namespace

std::string ResultsTableText(const std::string& placeName, int methodIndex, const TEventCollection& events,
                             TableText form) {
  // A single part that is both first and last, hence header, all events and closing line.
  return TablePart(placeName, methodIndex, events, 0, events.Count(), true, true, form);
}

std::vector<std::string> ResultsTableTextParts(const std::string& placeName, int methodIndex,
                                               const TEventCollection& events, TableText form, WorkerPool& pool) {
  const std::size_t count = events.Count();
  // No events still give 0 / 256 + 1 = 1 share, which writes the header and the closing line.
  const std::size_t shares = std::min<std::size_t>(count / 256 + 1, 4 * static_cast<std::size_t>(pool.Threads()));
  std::vector<std::string> parts(shares);
  pool.Run(static_cast<int>(shares), [&](int k) {
    const auto s = static_cast<std::size_t>(k);
    // Only part 0 gets the header and only the last part the closing line, so the parts joined in
    // order equal ResultsTableText. Each share assigns its own element, so the shares need no
    // lock.
    parts[s] = TablePart(placeName, methodIndex, events, count * s / shares, count * (s + 1) / shares, s == 0,
                         s + 1 == shares, form);
  });
  return parts;
}

// The mode steers only the event lines. The header and the closing line go to `lines` in every
// mode, also when the events go to fileText or nowhere.
void BuildResultsTable(OutputMode mode, const std::string& placeName, int methodIndex, TEventCollection& events,
                       TLineCollection& lines, std::string& fileText) {
  AddTableHeader(lines, placeName, methodIndex);
  for (const TEventRec& event : events.Items()) AddEventLine(mode, event, lines, fileText);
  for (const TTableEvent& event : events.TableItems()) AddEventLine(mode, event, lines, fileText);
  lines.Append(std::string(6, ' '));
  // The collection is empty on return, so whatever else needs these events must read them before
  // this call.
  events.Clear();
}

}  // namespace predict
