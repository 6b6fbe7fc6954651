/*
 * Reads the machine's clock and lets an environment variable replace its date, looked up afresh on
 * each call. Both time functions get the replacement day from one parser and drop its error text,
 * so a malformed day leaves the machine's date in force. Day counts from 1970-01-01 supply the
 * weekday, the day of the year and the Unix seconds.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the given day (H. Hinnant's days_from_civil).
long long DaysFromCivil(int y, int m, int d) {
  // Years start in March here, so a leap day falls last: 2024-03-01 has era 5, yoe 24, doy 0 and
  // doe 8766, giving 19783.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Weekday (0 Sunday) and day of the year (0 on 1 January) of a day.
void FillDayFields(std::tm& t) {
  const long long days = DaysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  // The 11 keeps days before 1970 non-negative: day 0 gives 4, day -1 gives 3.
  t.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.tm_yday = static_cast<int>(days - DaysFromCivil(t.tm_year + 1900, 1, 1));
}

}  // namespace

std::optional<CalendarDay> TodayOverride(std::string& error) {
  error.clear();
  const char* text = std::getenv("TARVIN_TODAY");
  if (!text || !*text) return std::nullopt;
  CalendarDay day;
  int used = 0;
  const bool shaped = std::strlen(text) == 10 && text[4] == '-' && text[7] == '-' &&
                      std::sscanf(text, "%4d-%2d-%2d%n", &day.Year, &day.Month, &day.Day, &used) == 3 && used == 10;
  bool digits = shaped;
  // sscanf also takes blanks and signs, so "2024-+1- 5" gets this far and is refused here.
  for (int i = 0; digits && i < 10; ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) digits = false;
  // The month is checked before DaysInMonth uses it as an index.
  if (!digits || day.Year < 1 || day.Month < 1 || day.Month > 12 || day.Day < 1 ||
      day.Day > DaysInMonth(day.Year, day.Month)) {
    error = std::string("TARVIN_TODAY=") + text + " is not a day YYYY-MM-DD";
    return std::nullopt;
  }
  return day;
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string error;
  if (const auto day = TodayOverride(error)) {
    local.tm_year = day->Year - 1900;
    local.tm_mon = day->Month - 1;
    local.tm_mday = day->Day;
    FillDayFields(local);
  }
  return local;
}

std::time_t UnixNow() {
  const std::time_t now = std::time(nullptr);
  std::string error;
  const auto day = TodayOverride(error);
  if (!day) return now;
  // Stays within 0 to 86399 even for a negative time.
  const long long secondOfDay = ((static_cast<long long>(now) % 86400) + 86400) % 86400;
  return static_cast<std::time_t>(DaysFromCivil(day->Year, day->Month, day->Day) * 86400 + secondOfDay);
}

int PauseMilliseconds(int milliseconds) {
  const char* quick = std::getenv("TARVIN_SHORT_PAUSES");
  // Integer division: a pause under 10 becomes 0.
  return quick && std::strcmp(quick, "1") == 0 ? milliseconds / 10 : milliseconds;
}

}  // namespace platform
