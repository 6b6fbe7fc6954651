/*
 * Checks a month calendar's arithmetic, key presses, drawn text and header clicks, then the
 * environment variables that replace the machine's date and shorten pauses. The calendar tests
 * build a picker from a day number, drive it by key, click or a new day number, and read its
 * public fields back. The later tests set variables shared by the whole process, so they unset
 * them at the end, for whatever runs next.
 */
#include "windowed/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "astro/timescale.h"
#include "platform/clock.h"

using namespace app;

namespace {

std::int32_t Day(int d, int m, int y) { return DayNumberOf(d, m, y); }

TEST(Calendar, WeekdayOf) {
  struct Case {
    int d, m, y, w;
  };
  // Weekdays count from 0 for Sunday, so Saturday 1 January 2000 gives 6. 1 February and 1 March
  // 1900 both give 4, because 1900 is no leap year and its February is exactly four weeks.
  const Case cases[] = {{1, 1, 2000, 6}, {22, 12, 2026, 2}, {1, 3, 1900, 4}, {29, 2, 2000, 2},
                        {1, 1, 1750, 4}, {31, 12, 2250, 2}, {1, 2, 1900, 4}};
  for (const Case& c : cases) EXPECT_EQ(WeekdayOf(c.d, c.m, c.y), c.w) << c.d << "." << c.m << "." << c.y;
}

TEST(Calendar, KeysMoveTheSelection) {
  struct Case {
    int d, m, y;
    PickerKey key;
    int d2, m2, y2;
  };
  // PgUp goes forward a year and PgDn back one; with Ctrl they move ten. 29 February 2028 has no
  // counterpart in 2029 or 2027, so either way it becomes 1 March. Up and Down move a week: 3
  // January 2027 less 7 days is 27 December 2026.
  const Case cases[] = {
      {31, 1, 2027, PickerKey::Plus, 1, 2, 2027},      {31, 12, 2026, PickerKey::Right, 1, 1, 2027},
      {29, 2, 2028, PickerKey::PgUp, 1, 3, 2029},      {1, 1, 2027, PickerKey::Minus, 1, 12, 2026},
      {1, 3, 2027, PickerKey::Left, 28, 2, 2027},      {3, 1, 2027, PickerKey::Up, 27, 12, 2026},
      {28, 12, 2026, PickerKey::Down, 4, 1, 2027},     {15, 6, 2027, PickerKey::CtrlPgUp, 15, 6, 2037},
      {15, 6, 2027, PickerKey::CtrlPgDn, 15, 6, 2017}, {29, 2, 2028, PickerKey::PgDn, 1, 3, 2027},
  };
  for (const Case& c : cases) {
    TDatePicker p(Day(c.d, c.m, c.y));
    p.Press(c.key);
    EXPECT_EQ(p.DayNumber, Day(c.d2, c.m2, c.y2)) << c.d << "." << c.m << "." << c.y;
    EXPECT_EQ(p.SelDay, c.d2);
    EXPECT_EQ(p.SelMonth, c.m2);
    EXPECT_EQ(p.SelYear, c.y2);
    // A key that leaves the month must turn the page too, or the selection would be out of sight.
    EXPECT_EQ(p.ShownMonth, c.m2);
    EXPECT_EQ(p.ShownYear, c.y2);
  }
}

TEST(Calendar, DrawsTheMonthAndTheJulianDay) {
  TDatePicker p(Day(1, 1, 2000));
  const std::vector<std::string> lines = p.Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "  Январь      2000  ");
  EXPECT_EQ(lines[1], "Вс Пн Вт Ср Чт Пт Сб");
  EXPECT_EQ(lines[2], "                   1");  // 1 January 2000 was a Saturday
  EXPECT_EQ(lines[3], " 2  3  4  5  6  7  8");
  EXPECT_EQ(lines[7], "30 31               ");
  EXPECT_EQ(lines[9], "   JD =   2451545   ");
  EXPECT_EQ(p.SelectedCell().Line, 2);
  // Each day takes two characters and a blank, so Saturday, the seventh column, starts at 6 * 3 =
  // 18.
  EXPECT_EQ(p.SelectedCell().Column, 18);

  // February 2000 has 29 days, February 1900 28.
  p.SetDayNumber(Day(10, 2, 2000));
  // The text is dropped; the call is there so that the month is drawn before ShownDays is read.
  p.Lines();
  EXPECT_EQ(p.ShownDays, 29);
  p.SetDayNumber(Day(10, 2, 1900));
  const std::vector<std::string> feb1900 = p.Lines();
  EXPECT_EQ(p.ShownDays, 28);
  EXPECT_EQ(feb1900[6], "25 26 27 28         ");
}

TEST(Calendar, HeaderArrowsChangeTheMonthShownOnly) {
  TDatePicker p(Day(15, 12, 2026));
  // Click takes the column, then the line. Here it turns December 2026 to January 2027; column 18
  // turns back.
  p.Click(15, 0);
  EXPECT_EQ(p.ShownMonth, 1);
  EXPECT_EQ(p.ShownYear, 2027);
  EXPECT_EQ(p.SelectedCell().Line, -1);  // the selection is not in January
  p.Click(18, 0);
  p.Click(18, 0);
  EXPECT_EQ(p.ShownMonth, 11);
  EXPECT_EQ(p.ShownYear, 2026);
  // Neither column 16 of the header nor column 15 one line lower turns the page.
  p.Click(16, 0);
  p.Click(15, 1);
  EXPECT_EQ(p.ShownMonth, 11);
  EXPECT_EQ(p.DayNumber, Day(15, 12, 2026));
}

}  // namespace

// TARVIN_TODAY stands in for the machine's date wherever the program reads
// the calendar; a value that is no day is refused with what it was.
TEST(Today, TheDaySetStandsInForTheClocksAndOnlyADayIsTaken) {
  struct Case {
    const char* value;
    bool taken;
    int year, month, day;
  };
  // The form is strict: "26-01-15xx" and "+026-01-15" have the right length of ten characters and
  // are still refused. 2100 is no leap year though 2000 is, and year 1 is taken but year 0 is not.
  const Case cases[] = {
      {"1957-10-04", true, 1957, 10, 4}, {"2100-02-28", true, 2100, 2, 28}, {"2000-02-29", true, 2000, 2, 29},
      {"0001-01-01", true, 1, 1, 1},     {"2100-02-29", false, 0, 0, 0},    {"2026-13-01", false, 0, 0, 0},
      {"2026-04-31", false, 0, 0, 0},    {"2026-1-15", false, 0, 0, 0},     {"26-01-15xx", false, 0, 0, 0},
      {"2026-01-15 ", false, 0, 0, 0},   {"+026-01-15", false, 0, 0, 0},    {"0000-01-01", false, 0, 0, 0},
      {"today", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Replaces the previous case's value, so the date has to be read from the environment anew at
    // each call.
    ASSERT_EQ(setenv("TARVIN_TODAY", c.value, 1), 0);
    std::string error;
    const auto day = platform::TodayOverride(error);
    EXPECT_EQ(day.has_value(), c.taken) << c.value;
    EXPECT_EQ(error.empty(), c.taken) << c.value << ": " << error;
    if (!c.taken) {
      EXPECT_NE(error.find(c.value), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(day->Year, c.year) << c.value;
    const std::tm local = platform::LocalNow();
    EXPECT_EQ(local.tm_year + 1900, c.year) << c.value;
    EXPECT_EQ(local.tm_mon + 1, c.month) << c.value;
    EXPECT_EQ(local.tm_mday, c.day) << c.value;
    EXPECT_EQ(app::CurrentYear(), c.year) << c.value;
    EXPECT_EQ(app::TodayDayNumber(), app::DayNumberOf(c.day, c.month, c.year)) << c.value;
    // The weekday and the day of the year follow the day set.
    std::tm noon{};
    noon.tm_year = c.year - 1900, noon.tm_mon = c.month - 1, noon.tm_mday = c.day, noon.tm_hour = 12;
    // timegm reads the fields as UTC, so the expected weekday and day of the year do not depend on
    // the machine's time zone.
    const std::time_t t = timegm(&noon);
    std::tm check{};
    gmtime_r(&t, &check);
    EXPECT_EQ(local.tm_wday, check.tm_wday) << c.value;
    EXPECT_EQ(local.tm_yday, check.tm_yday) << c.value;
    // Unix time: that day, at the clock's time of day.
    const std::time_t now = platform::UnixNow();
    EXPECT_EQ(now / 86400, t / 86400) << c.value;
  }
  unsetenv("TARVIN_TODAY");
  std::string error;
  // An unset variable is no error: there is no day and no message.
  EXPECT_FALSE(platform::TodayOverride(error).has_value());
  EXPECT_TRUE(error.empty());
  // The clock may tick between calls, so the result is held between two readings rather than
  // compared with one.
  const std::time_t before = std::time(nullptr);
  const std::time_t now = platform::UnixNow();
  EXPECT_LE(before, now);
  EXPECT_LE(now, std::time(nullptr));
}

// The program's own pauses are as asked unless the screen tests shorten
// them to a tenth.
TEST(Today, PausesAreShortenedOnlyWhenAsked) {
  unsetenv("TARVIN_SHORT_PAUSES");
  EXPECT_EQ(platform::PauseMilliseconds(2000), 2000);
  // Only the exact value "1" shortens pauses; "10" and an empty value leave 3000 as it is.
  for (const char* value : {"0", "", "yes", "10"}) {
    ASSERT_EQ(setenv("TARVIN_SHORT_PAUSES", value, 1), 0);
    EXPECT_EQ(platform::PauseMilliseconds(3000), 3000) << value;
  }
  ASSERT_EQ(setenv("TARVIN_SHORT_PAUSES", "1", 1), 0);
  EXPECT_EQ(platform::PauseMilliseconds(3000), 300);
  EXPECT_EQ(platform::PauseMilliseconds(0), 0);
  unsetenv("TARVIN_SHORT_PAUSES");
}
