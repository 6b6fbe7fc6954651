// The constants of the program's astronomy, each with its unit and where it
// comes from (after the manner of ERFA's erfam.h; the ERFA name is given
// where ERFA has the same constant). The coefficients of a published
// formula stay in the routine that evaluates it.
#pragma once

namespace astro {

using Real = long double;  // the 80-bit extended real of every computation

// ---------------------------------------------------------------- time

// Julian Date minus Modified Julian Date, days (MJD = JD - 2400000.5, IAU
// 1973). ERFA: ERFA_DJM0.
inline constexpr Real kJdMinusMjd = 2400000.5L;
// MJD of the epoch J2000.0 (JD 2451545.0). ERFA: ERFA_DJM00.
inline constexpr Real kMjdJ2000 = 51544.5L;
// Days per Julian century. ERFA: ERFA_DJC.
inline constexpr Real kDaysPerCentury = 36525.0L;
// Hours per Julian century, 24 x 36525.
inline constexpr Real kHoursPerCentury = 876600.0L;
// Seconds per day. ERFA: ERFA_DAYSEC.
inline constexpr Real kSecondsPerDay = 86400.0L;
// The first Julian Day number of the Gregorian calendar (15 October 1582).
inline constexpr Real kGregorianStartJd = 2299161.0L;
// MJD of 1970-01-01 0 h UTC, the origin of the system clock's seconds.
inline constexpr Real kMjdUnixEpoch = 40587.0L;

// ---------------------------------------------------------------- angles

inline constexpr Real kPi = 3.14159265358979323846L;  // ERFA: ERFA_DPI
inline constexpr Real kHalfPi = 1.5707963267948966L;  // pi / 2
inline constexpr Real kTwoPi = 6.283185307179586L;    // ERFA: ERFA_D2PI, to 16 digits
// Radians per degree, to 15 digits. ERFA: ERFA_DD2R.
inline constexpr Real kDegree = 0.0174532925199433L;
// Degrees per radian, to 16 digits. ERFA: ERFA_DR2D.
inline constexpr Real kDegreesPerRadian = 57.29577951308232L;
// Hours of right ascension per radian, 12 / pi, to 16 digits.
inline constexpr Real kHoursPerRadian = 7.639437268410976L;
// Arcseconds per radian, to 10 digits. ERFA: ERFA_DR2AS.
inline constexpr Real kArcsecPerRadian = 206264.8062L;
// Arcseconds in a full circle. ERFA: ERFA_TURNAS.
inline constexpr Real kArcsecPerTurn = 1296000.0L;

}  // namespace astro
