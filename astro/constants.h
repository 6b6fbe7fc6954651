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

// ---------------------------------------------------------------- Earth

// The Earth's equatorial radius, km: WGS 84's (and GRS 80's), the one value
// of the program, in which the reference method gives its distances in
// Earth radii and the tests compare the lunar series' (whose unit is its
// theory's). ERFA: eraEform(ERFA_WGS84).
inline constexpr Real kEarthEquatorialRadiusKm = 6378.137L;
// The flattening of the WGS 84 ellipsoid, on which the reference method
// puts its observer (ERFA's eraGd2gc with ERFA_WGS84). ERFA: eraEform.
inline constexpr Real kWgs84Flattening = 1 / 298.257223563L;
// The ellipsoid of the classic methods' observer (GeocentricSite): the
// IAU 1976 one (a = 6378.140 km, f = 1/298.257, e^2 = 2f - f^2 = 0.00669439),
// its e^2 and 1 - e^2 rounded to six decimals as Montenbruck and Pfleger's
// SITE writes them. WGS 84's e^2 (0.00669438) rounds to the same; the
// values stay as written so that the tables stay as they are.
inline constexpr Real kClassicEllipsoidE2 = 0.006694L;
inline constexpr Real kClassicEllipsoidOneMinusE2 = 0.993306L;

// Sidereal time, hours, gained per hour of UT: the rate of the IAU 1982
// expression of GMST (Aoki et al. 1982), as LocalSiderealTime takes it.
inline constexpr Real kSiderealPerSolar = 1.0027379093L;
// The same to seven decimals, as the classic contact scan turns the star's
// hour angle from the conjunction (over its 2.5 hours the two part by
// 2.3E-8 hour, 8E-5 second of time).
inline constexpr Real kSiderealPerSolarClassic = 1.0027379L;

// ---------------------------------------------------------------- solar system

// The astronomical unit, km (IAU 2012 Resolution B2). ERFA: ERFA_DAU (in m).
inline constexpr Real kAstronomicalUnitKm = 149597870.7L;

// The Moon's radius k in Earth equatorial radii, the size of the shadow
// cylinder whose crossing by the observer is a contact.
// The k of the Moon's mean limb adopted by the IAU in 1982, the value of
// eclipse and occultation predictions: the reference method's.
inline constexpr Real kMoonRadiusK = 0.2725076L;
// The classic methods' k, the IAU value to four decimals, with its square
// written out as their shadow function takes it. Kept so that their tables
// stay as they have always been: the cylinder is 7.6E-6 Earth radii (48 m)
// narrower, which moves a central contact by some 0.05 s and a grazing one
// by more.
inline constexpr Real kMoonRadiusKClassic = 0.2725L;
inline constexpr Real kMoonRadiusKClassicSquared = 0.07425625L;

}  // namespace astro
