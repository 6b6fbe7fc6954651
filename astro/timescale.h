// Time base of the program: Modified Julian Dates and Julian centuries,
// calendar dates, leap years and month lengths, local mean sidereal time and
// the estimate of ET - UT. The constants are astro/constants.h.
//
// An instant is either a Modified Julian Date (MJD = JD - 2400000.5, days) or
// a number T of Julian centuries of 36525 days from J2000.0,
// T = (MJD - 51544.5) / 36525.
//
// The calendar, sidereal time and ET - UT routines are those of Montenbruck
// and Pfleger, Astronomy on the Personal Computer (Springer): MJD, CALDAT,
// LMST and ETMINUT, under the names the program has always given them.
#pragma once

#include <cmath>
#include <cstdint>

#include "astro/constants.h"

namespace astro {

// Truncation towards zero to a 32-bit integer (Pascal Trunc).
std::int32_t Trunc(Real x);
// The same truncation returned as a real (Pascal Int).
Real Int(Real x);
// x - Int(x): keeps the sign of x (Pascal Frac).
Real Frac(Real x);
// x rounded to the nearest whole number, for |x| < 2^62, without the x87
// rounding control that truncl, floorl and a conversion to an integer set
// and restore around every value: x + 2^63 (x - 2^63 below zero) lies where
// a long double's last place is 1, so the sum is x rounded to a whole
// number, to nearest (the program never changes the rounding mode), and
// taking 2^63 off again is exact.
inline Real NearestWholeBelow2To62(Real x) { return x >= 0 ? (x + 0x1p63L) - 0x1p63L : (x - 0x1p63L) + 0x1p63L; }
// std::trunc(x) by that rounding (a whole number is exact, so the two give
// the same value): a whole number farther from zero than x is one too far.
// A zero keeps the sign of x. Larger values, infinities and NaN go to
// std::trunc.
inline Real TruncReal(Real x) {
  if (!(std::fabs(x) < 0x1p62L)) return std::trunc(x);
  Real whole = NearestWholeBelow2To62(x);
  if (x >= 0 && whole > x) whole -= 1;
  if (x < 0 && whole < x) whole += 1;
  return whole == 0 ? std::copysign(Real(0), x) : whole;
}
// x - Trunc(x), plus 1 when that is negative: a value in [0, 1), for the
// revolutions of an angle.
inline Real FracPositive(Real x) {
  Real f = x - TruncReal(x);
  if (f < 0) f += 1;
  return f;
}

// Julian centuries from J2000.0 of an MJD, and the MJD of such a T.
inline Real MjdToT(Real Mjd) { return (Mjd - kMjdJ2000) / kDaysPerCentury; }
inline Real TToMjd(Real T) { return T * kDaysPerCentury + kMjdJ2000; }

// Leap years and month lengths of the Gregorian calendar; 0 days for a
// month outside 1..12.
inline bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }
int DaysInMonth(int Month, int Year);

// CalendarToMjd: the day number of a calendar date.
//   Given:    Day, Month, Year  astronomical numbering (year 0 is 1 BC)
//             Hour              hours of the day
//   Returned: MJD, days
//   Notes:    The Julian calendar up to and including 4 October 1582, the
//             Gregorian from then on (a date of 5 to 14 October 1582 is
//             counted as Gregorian). Impossible dates roll over (29
//             February 1900 is 1 March 1900). Holds from JD 0 onwards.
//   Reference: Montenbruck & Pfleger, MJD.
Real CalendarToMjd(std::int16_t Day, std::int16_t Month, std::int16_t Year, Real Hour);

// MjdToCalendar: the calendar date and hour of day of an MJD.
//   Given:    Mjd    days
//   Returned: Day, Month, Year  the Julian calendar before JD 2299161 (15
//                               October 1582), the Gregorian from then on
//             Hour   hours, 0 <= Hour < 24
//   Notes:    A whole day number of 1582 to 4596 is taken by integer
//             steps, with the same result.
//   Reference: Montenbruck & Pfleger, CALDAT.
void MjdToCalendar(Real Mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year, Real& Hour);
// The date of a whole day number: MjdToCalendar's date of that MJD (its
// hour is 0).
void WholeDayToCalendar(std::int64_t Mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year);

// LocalSiderealTime: local mean sidereal time.
//   Given:    Mjd      Universal Time, MJD (UT1; the program makes no
//                      difference between UT1 and UTC, within 0.9 s)
//             LonWest  longitude, degrees, positive WEST
//   Returned: hours, [0, 24)
//   Notes:    GMST of 0 h UT of the day by the IAU 1982 expression, plus
//             the hours since times kSiderealPerSolar. Mean sidereal time:
//             the equation of the equinoxes (up to 1.2 s) is left out.
//   Reference: Aoki et al. 1982, Astron. Astrophys. 105, 359;
//             Montenbruck & Pfleger, LMST.
Real LocalSiderealTime(Real Mjd, Real LonWest);

// EstimateDeltaT: an estimate of ET - UT (TT - UT1).
//   Given:    T      Julian centuries from J2000.0
//   Returned: ET - UT, seconds
//             Known  true for 1900 to 1995 (T from -1 to -0.05, ends
//                    excluded), the years the polynomial was fitted to
//   Notes:    71.28 + 92.23 T - 160.22 T^2 - 516.52 T^3 - 339.84 T^4 for
//             1880 to 2050 (T from -1.2 to 0.5, ends excluded), 0 outside.
//             Against the Swiss Ephemeris' measured values (swe_deltat)
//             it is within 2.5 s from 1900 to 1985 and 5.6 s by 1995
//             (tests/astro/timescale_test.cpp); outside it parts
//             from them fast (12 s too large in 2010, 3.7 s in 2027, 79 s
//             and 83 s too small in 1880 and 2050): the period dialog asks for
//             ET - UT when Known is false.
//   Reference: Montenbruck & Pfleger, ETMINUT.
Real EstimateDeltaT(Real T, bool& Known);

}  // namespace astro
