#include "astro/timescale.h"

#include <cmath>

namespace astro {

std::int32_t Trunc(Real x) { return static_cast<std::int32_t>(x); }

Real Int(Real x) { return TruncReal(x); }

Real Frac(Real x) { return x - TruncReal(x); }

int DaysInMonth(int Month, int Year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return kDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

Real CalendarToMjd(std::int16_t Day, std::int16_t Month, std::int16_t Year, Real Hour) {
  // The calendar key is taken before January and February move to the
  // end of the previous year.
  const Real key = 10000.0L * Year + 100.0L * Month + Day;
  std::int32_t month = Month;
  std::int32_t year = Year;
  if (month <= 2) {
    month += 12;
    year -= 1;
  }
  std::int32_t b;
  if (key <= 15821004.1L) {
    b = Trunc((year + 4716) / 4.0L) - 1181;  // Julian calendar
  } else {
    b = Trunc(year / 400.0L) - Trunc(year / 100.0L) + Trunc(year / 4.0L);  // Gregorian
  }
  return 365.0L * year - 679004.0L + b + Trunc(30.6001L * (month + 1)) + Day + Hour / 24.0L;
}

namespace {

// The day numbers that CalendarOfWholeDay takes: the Gregorian calendar's
// first day to the year 4596.
constexpr std::int64_t kFirstWholeDayMjd = -100840;  // JD 2299160.5, 15 October 1582
constexpr std::int64_t kLastWholeDayMjd = 1000000;

// MjdToCalendar's steps for a whole day number of the Gregorian calendar,
// in integers: each quotient that it truncates is a positive rational whose
// distance to the next whole number (at least 1/146097 of a unit) is far
// above the rounding of the extended reals, so that the truncation of the
// rounded quotient is the integer quotient taken here.
void CalendarOfWholeDay(std::int64_t mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year) {
  const std::int64_t jd0 = mjd + 2400001;
  const std::int64_t b = (4 * jd0 - 7468865) / 146097;  // (jd0 - 1867216.25) / 36524.25
  const std::int64_t c = jd0 + (b - b / 4) + 1525;
  const std::int64_t d = (100 * c - 12210) / 36525;  // (c - 122.1) / 365.25
  const std::int64_t e = 365 * d + d / 4;
  const std::int64_t f = 10000 * (c - e) / 306001;  // (c - e) / 30.6001
  Day = static_cast<std::int16_t>(c - e - 306001 * f / 10000);
  Month = static_cast<std::int16_t>(f - 1 - 12 * (f / 14));
  Year = static_cast<std::int16_t>(d - 4715 - (7 + Month) / 10);
}

}  // namespace

void WholeDayToCalendar(std::int64_t Mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year) {
  if (Mjd >= kFirstWholeDayMjd && Mjd <= kLastWholeDayMjd) {
    CalendarOfWholeDay(Mjd, Day, Month, Year);
    return;
  }
  Real hour;
  MjdToCalendar(static_cast<Real>(Mjd), Day, Month, Year, hour);
}

void MjdToCalendar(Real Mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year, Real& Hour) {
  // A whole day number (the table's dates): the same date by integers.
  if (Mjd >= kFirstWholeDayMjd && Mjd <= kLastWholeDayMjd && Mjd == std::floor(Mjd)) {
    CalendarOfWholeDay(static_cast<std::int64_t>(Mjd), Day, Month, Year);
    Hour = 0;
    return;
  }
  const Real jd = Mjd + kJdMinusMjd;
  const Real jd0 = Int(jd + 0.5L);
  Real c;
  if (jd0 < kGregorianStartJd) {
    c = jd0 + 1524.0L;  // Julian calendar
  } else {
    const std::int32_t b = Trunc((jd0 - 1867216.25L) / 36524.25L);
    c = jd0 + (b - Trunc(b / 4.0L)) + 1525.0L;
  }
  const std::int32_t d = Trunc((c - 122.1L) / 365.25L);
  const std::int32_t e = 365 * d + Trunc(d / 4.0L);
  const std::int32_t f = Trunc((c - e) / 30.6001L);
  Day = static_cast<std::int16_t>(Trunc(c - e + 0.5L) - Trunc(30.6001L * f));
  Month = static_cast<std::int16_t>(f - 1 - 12 * Trunc(f / 14.0L));
  Year = static_cast<std::int16_t>(d - 4715 - Trunc((7 + Month) / 10.0L));
  Hour = 24.0L * (jd + 0.5L - jd0);
}

Real LocalSiderealTime(Real Mjd, Real LonWest) {
  const Real mjd0 = Int(Mjd);
  const Real ut = (Mjd - mjd0) * 24.0L;
  const Real t = MjdToT(mjd0);
  const Real gmst =
      6.697374558L + kSiderealPerSolar * ut + (8640184.812866L + (0.093104L - 6.2E-6L * t) * t) * t / 3600.0L;
  return 24.0L * FracPositive((gmst - LonWest / 15.0L) / 24.0L);
}

Real EstimateDeltaT(Real T, bool& Known) {
  Known = (T > -1.0L) && (T < -0.05L);
  Real dt = 0;
  if (T > -1.2L && T < 0.5L) {
    dt = (((-339.84L * T - 516.52L) * T - 160.22L) * T + 92.23L) * T + 71.28L;
  }
  return dt;
}

}  // namespace astro
