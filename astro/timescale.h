// Time base of the program: Modified Julian Dates, calendar dates, local mean
// sidereal time and the estimate of ET - UT.
//
// An instant is either a Modified Julian Date (MJD = JD - 2400000.5, days) or
// a number T of Julian centuries of 36525 days from J2000.0,
// T = (MJD - 51544.5) / 36525.
#pragma once

#include <cstdint>

namespace astro {

using Real = long double;  // the 80-bit extended real of every computation

inline constexpr Real kMjdJ2000 = 51544.5L;       // MJD of J2000.0
inline constexpr Real kDaysPerCentury = 36525.0L;  // Julian century
inline constexpr Real kHoursPerCentury = 876600.0L;  // 24 * 36525

// Truncation towards zero to a 32-bit integer (Pascal Trunc).
std::int32_t Trunc(Real x);
// The same truncation returned as a real (Pascal Int).
Real Int(Real x);
// x - Int(x): keeps the sign of x (Pascal Frac).
Real Frac(Real x);

// Day number of a calendar date. Day, Month, Year in astronomical numbering
// (year 0 is 1 BC); Hour in hours. The Julian calendar holds up to and
// including 4 October 1582, the Gregorian from then on. Impossible dates roll
// over (29 February 1900 is 1 March 1900). Returns MJD.
Real CalendarToMjd(std::int16_t Day, std::int16_t Month, std::int16_t Year, Real Hour);

// Calendar date and hour of day (0 <= Hour < 24) of an MJD; the Julian
// calendar before JD 2299161 (15 October 1582).
void MjdToCalendar(Real Mjd, std::int16_t& Day, std::int16_t& Month, std::int16_t& Year, Real& Hour);

// Local mean sidereal time in hours [0, 24) for a Universal Time MJD and a
// longitude in degrees, positive WEST. IAU 1982 expression of GMST, no
// equation of the equinoxes.
Real LocalSiderealTime(Real Mjd, Real LonWest);

// ET - UT in seconds for T (Julian centuries from J2000.0): a polynomial for
// the years 1880 to 2050, 0 outside. Known is true only for 1900 to 1995
// (ends excluded), where the polynomial follows the observed values.
Real EstimateDeltaT(Real T, bool& Known);

}  // namespace astro
