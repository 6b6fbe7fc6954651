/*
 * Turns calendar dates into whole day numbers and back, and uses them to drive a month-grid date
 * picker. Keys move the selection by computing a new day number, from which the selected date and
 * the shown month are both reset; clicks turn the shown month alone. The text lines and the
 * selected cell are then derived from that state, using the same weekday offset so that they
 * agree.
 */
#include "windowed/calendar.h"

#include <cmath>
#include <ctime>

#include "astro/textformat.h"
#include "astro/timescale.h"
#include "platform/clock.h"

namespace app {

namespace {

// Each name is padded to ten characters, which keeps the year in the same column for every month.
const char* const kMonthNames[] = {"Январь    ", "Февраль   ", "Март      ", "Апрель    ", "Май       ", "Июнь      ",
                                   "Июль      ", "Август    ", "Сентябрь  ", "Октябрь   ", "Ноябрь    ", "Декабрь   "};

std::tm Today() { return platform::LocalNow(); }

}  // namespace

// The date is taken at 0 h, where the MJD is whole, and rounding removes any floating-point
// residue.
std::int32_t DayNumberOf(int day, int month, int year) {
  return static_cast<std::int32_t>(std::lround(static_cast<double>(astro::CalendarToMjd(
      static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0))));
}

// Zeller's rule, 0 for Sunday. March counts as month 1, so January and February become 11 and 12
// of the year before, which puts the leap day last. For 1 January 2000: 28 + 1 + 99 + 24 + 4 - 38
// = 118, and 118 % 7 = 6, Saturday.
int WeekdayOf(int day, int month, int year) {
  if (month < 3) {
    month += 10;
    year -= 1;
  } else month -= 2;
  const int century = year / 100;
  const int yy = year % 100;
  int w = ((26 * month - 2) / 10 + day + yy + yy / 4 + century / 4 - 2 * century) % 7;
  // The sum can be negative, and % keeps its sign: 1 March 2000 gives -32, then -4, then 3,
  // Wednesday.
  if (w < 0) w += 7;
  return w;
}

void TDatePicker::SetDayNumber(std::int32_t n) {
  DayNumber = n;
  std::int16_t d, m, y;
  astro::Real h;
  astro::MjdToCalendar(n, d, m, y, h);
  SelDay = static_cast<std::uint16_t>(d);
  SelMonth = static_cast<std::uint16_t>(m);
  SelYear = static_cast<std::uint16_t>(y);
  ShownYear = SelYear;
  ShownMonth = SelMonth;
}

// Days and months are passed on unnormalised, such as month 13 for Plus in December or day 38 for
// Down on the 31st; the picker relies on CalendarToMjd to carry them, and SetDayNumber reads back
// the resulting date.
void TDatePicker::Press(PickerKey key) {
  const int d = SelDay, m = SelMonth, y = SelYear;
  switch (key) {
    case PickerKey::CtrlPgUp: SetDayNumber(DayNumberOf(d, m, y + 10)); break;
    case PickerKey::PgUp: SetDayNumber(DayNumberOf(d, m, y + 1)); break;
    case PickerKey::Plus: SetDayNumber(DayNumberOf(1, m + 1, y)); break;
    case PickerKey::Down: SetDayNumber(DayNumberOf(d + 7, m, y)); break;
    case PickerKey::Right: SetDayNumber(DayNumberOf(d + 1, m, y)); break;
    case PickerKey::CtrlPgDn: SetDayNumber(DayNumberOf(d, m, y - 10)); break;
    case PickerKey::PgDn: SetDayNumber(DayNumberOf(d, m, y - 1)); break;
    case PickerKey::Minus: SetDayNumber(DayNumberOf(1, m - 1, y)); break;
    case PickerKey::Up: SetDayNumber(DayNumberOf(d - 7, m, y)); break;
    case PickerKey::Left: SetDayNumber(DayNumberOf(d - 1, m, y)); break;
  }
}

// Only the shown month turns, across the year's end if need be; DayNumber and the selection stay.
void TDatePicker::Click(int x, int y) {
  if (y != 0) return;
  if (x == 15) {
    if (++ShownMonth > 12) {
      ShownMonth = 1;
      ++ShownYear;
    }
  } else if (x == 18) {
    if (--ShownMonth < 1) {
      ShownMonth = 12;
      --ShownYear;
    }
  }
}

std::vector<std::string> TDatePicker::Lines() {
  ShownDays = static_cast<std::uint16_t>(astro::DaysInMonth(ShownMonth, ShownYear));
  std::vector<std::string> lines;
  lines.push_back("  " + std::string(kMonthNames[ShownMonth - 1]) + "  " + astro::IntToText(ShownYear, 4) + "  ");
  lines.push_back("Вс Пн Вт Ср Чт Пт Сб");
  // Starts at or before day 1 so that the first row begins on Sunday. January 2000 starts at -5,
  // giving six blank cells before the 1st; with 31 days it fills 37 cells, hence six rows.
  int day = 1 - WeekdayOf(1, ShownMonth, ShownYear);
  for (int week = 0; week < 6; ++week) {
    std::string line;
    for (int i = 0; i < 7; ++i, ++day)
      line += (day < 1 || day > ShownDays ? std::string("  ") : astro::IntToText(day, 2)) + " ";
    // Seven three-character cells end in a spare blank, which the cut to kWidth removes.
    lines.push_back(line.substr(0, kWidth));
  }
  std::string rule;
  for (int i = 0; i < kWidth; ++i) rule += "─";
  lines.push_back(rule);
  // The Julian date at noon of the selected day: day number 51544 (1 January 2000) gives 2451545.
  lines.push_back("   JD = " + astro::IntToText(DayNumber + 2400001, 9) + "   ");
  return lines;
}

// A default Cell when another month is shown. Otherwise the 2 skips the two heading lines: 15
// January 2000 has index 14 + 6 = 20, so row 4, column 18.
TDatePicker::Cell TDatePicker::SelectedCell() const {
  if (SelYear != ShownYear || SelMonth != ShownMonth) return {};
  const int index = SelDay - 1 + WeekdayOf(1, ShownMonth, ShownYear);
  return {2 + index / 7, (index % 7) * 3};
}

std::int32_t TodayDayNumber() {
  const std::tm local = Today();
  // std::tm counts months from 0 and years from 1900.
  return DayNumberOf(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

int CurrentYear() { return Today().tm_year + 1900; }

}  // namespace app
