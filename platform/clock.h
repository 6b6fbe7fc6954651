// The program's one reading of the calendar and the clock. Every date the
// program shows or defaults to (the period dialog's years and days, the
// calendars' today, the clock of the menu bar, a calendar file's stamp) comes
// from here, so that TARVIN_TODAY=YYYY-MM-DD can stand in for the machine's
// date in tests and in runs that must give the same output on any day.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace platform {

// A day of the proleptic Gregorian calendar.
struct CalendarDay {
  int Year = 0, Month = 0, Day = 0;
};

// The day TARVIN_TODAY names, none when it is unset or empty; `error` says
// why when it is set but is not a day YYYY-MM-DD (years 1 to 9999).
std::optional<CalendarDay> TodayOverride(std::string& error);

// The local time now: the machine's clock, with its date replaced by
// TARVIN_TODAY's day when that is set (the time of day stays the clock's).
std::tm LocalNow();

// Seconds of Unix time now, in UTC, with the date replaced the same way.
std::time_t UnixNow();

// A pause of the program's own (the loading counts left on the screen, the
// pass notice, a tone with the sound off) in milliseconds: as asked, or a
// tenth of it when TARVIN_SHORT_PAUSES is set to 1, for the screen tests.
int PauseMilliseconds(int milliseconds);

}  // namespace platform
