// The month calendar of the calendars dialog: the selected day as a Modified
// Julian Day number, the month on display, its ten keys and the two month
// arrows of its header, and the ten lines it draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// 0 = Sunday ... 6 = Saturday, for a Gregorian date.
int WeekdayOf(int day, int month, int year);

enum class PickerKey { CtrlPgUp, PgUp, Plus, Down, Right, CtrlPgDn, PgDn, Minus, Up, Left };

class TDatePicker {
 public:
  static constexpr int kWidth = 20, kHeight = 10;

  explicit TDatePicker(std::int32_t dayNumber) { SetDayNumber(dayNumber); }

  std::int32_t DayNumber = 0;
  std::uint16_t ShownYear = 0, ShownMonth = 1, ShownDays = 31;
  std::uint16_t SelYear = 0, SelMonth = 1, SelDay = 1;

  void SetDayNumber(std::int32_t n);
  // A key moves the selection (and shows its month).
  void Press(PickerKey key);
  // A press at (x, y) of the view: (15,0) shows the next month, (18,0) the
  // previous one; the selection stays.
  void Click(int x, int y);

  // The ten lines of 20 characters; the selected day's cell when the month
  // on display holds it (line, column, 2 characters), else line -1.
  std::vector<std::string> Lines();
  struct Cell {
    int Line = -1, Column = 0;
  };
  Cell SelectedCell() const;
};

// The day number (MJD at 0 h) of a date whose day or month may lie past its
// range (day 0 is the last of the month before), rounded to a whole day.
std::int32_t DayNumberOf(int day, int month, int year);

// Today as a day number (0 h of the system date), and the year of today.
std::int32_t TodayDayNumber();
int CurrentYear();

}  // namespace app
