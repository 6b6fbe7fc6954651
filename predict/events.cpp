#include "predict/events.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "astro/real48.h"
#include "astro/textformat.h"
#include "platform/textcodec.h"

namespace predict {

using astro::RoundReal48;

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

void TEventCollection::Insert(TEventRec event) {
  const auto at = std::lower_bound(items_.begin(), items_.end(), event.Time,
                                   [](const TEventRec& e, Real time) { return e.Time < time; });
  items_.insert(at, std::move(event));
  charge_.Add(kEventRecordBytes);
}

void TEventCollection::InsertAll(std::vector<TEventRec> events, platform::BudgetCharge& charged) {
  // Each insertion goes before the events of its time: among equal times
  // the one inserted last comes first, that is a stable sort of the events
  // in reverse order, placed before the equal ones already held.
  std::reverse(events.begin(), events.end());
  const auto byTime = [](const TEventRec& a, const TEventRec& b) { return a.Time < b.Time; };
  std::stable_sort(events.begin(), events.end(), byTime);
  std::vector<TEventRec> merged;
  merged.reserve(items_.size() + events.size());
  std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
             std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()), std::back_inserter(merged),
             byTime);
  items_ = std::move(merged);
  charge_.Add(charged.Bytes());
  charged.Reset();
}

void TEventCollection::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  charge_.Reset();
}

void TLineCollection::Append(std::string line) {
  charge_.Add(line.size() + 8);
  lines_.push_back(std::move(line));
}

std::vector<std::string> TLineCollection::TakeLines() {
  charge_.Reset();
  return std::move(lines_);
}

const char* MethodName(int accuracyIndex) {
  switch (accuracyIndex) {
    case 0: return "быстрый   ";
    case 2: return "точный    ";
    case 3: return "эталонный ";
    default: return "нормальный";
  }
}

void AddTableHeader(TLineCollection& lines, const std::string& placeName, int methodIndex) {
  lines.Append("      Покрытия звезд Луной / " + placeName + " /  Метод расчета - " + MethodName(methodIndex));
  lines.Append(std::string(40, ' '));
  lines.Append("     DATE     TIME(UT)  Явление   POS     h      a     b    Mag     STAR");
  lines.Append("   D  M  Y     h  m  s              o     o      m     m");
}

namespace {

// Nearest whole number, halves upward.
std::int32_t RoundHalfUp(Real x) {
  const Real r = std::floor(x + 0.5L);
  if (r > 2147483647.0L) return 2147483647;
  if (r < -2147483648.0L) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

}  // namespace

void TableMoment(Real mjd, std::int16_t& day, std::int16_t& month, std::int16_t& year, std::int32_t& secondOfDay) {
  using astro::kSecondsPerDay;
  const Real seconds = std::floor(mjd * kSecondsPerDay + 0.5L);
  const Real dayStart = std::floor(seconds / kSecondsPerDay);
  secondOfDay = static_cast<std::int32_t>(seconds - dayStart * kSecondsPerDay);
  Real hour;
  astro::MjdToCalendar(dayStart, day, month, year, hour);
}

std::string EventLine(const TEventRec& e) {
  std::int16_t day, month, year;
  std::int32_t secondOfDay;
  TableMoment(e.Time, day, month, year, secondOfDay);
  std::string line;
  line += astro::IntToText(day, 4);
  line += ".";
  line += astro::IntToText(month, 2);
  line += ".";
  line += astro::IntToText(year, 4);
  line += "  ";
  line += astro::WholeSecondsToText(secondOfDay);
  line += "    ";
  line += e.Phenomenon;
  line += "  ";
  line += astro::IntToText(RoundHalfUp(e.PosAngle), 5);
  line += astro::IntToText(RoundHalfUp(e.Altitude), 6);
  line += astro::RealToText(e.CoeffA, 8, 1);
  line += astro::RealToText(e.CoeffB, 6, 1);
  line += " ";
  line += astro::RealToText(e.Mag, 5, 1);
  line += "  ";
  line += e.Star;
  return line;
}

void BuildResultsTable(OutputMode mode, const std::string& placeName, int methodIndex, TEventCollection& events,
                       TLineCollection& lines, std::string& fileText) {
  AddTableHeader(lines, placeName, methodIndex);
  for (const TEventRec& event : events.Items()) {
    switch (mode) {
      case OutputMode::Window:
        lines.Append(EventLine(event));
        break;
      case OutputMode::File:
        fileText += platform::Utf8ToCp866(EventLine(event));
        fileText += "\r\n";
        break;
      case OutputMode::Nowhere:
        break;
    }
  }
  lines.Append(std::string(6, ' '));
  events.Clear();
}

}  // namespace predict
