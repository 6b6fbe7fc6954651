// The Moon and the Sun of the reference method from the Swiss Ephemeris
// (its DE431-based files) and its measured ET - UT. The Swiss Ephemeris
// keeps its state in the process: these calls belong to one thread.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "astro/timescale.h"

namespace astro {

// Earth's equatorial radius (WGS 84) and the astronomical unit, km.
inline constexpr double kEarthRadiusKm = 6378.137;
inline constexpr double kAuKm = 149597870.700;

// The folder of the ephemeris files: the one named by TARVIN_EPHE_PATH when
// that is set, else the folder where Debian's packages put them.
std::string EphemerisFolder();

// One 600-year ephemeris file the period needs, with the years it covers
// and the Debian package that installs it.
struct EphemerisFile {
  std::string Name;
  int FirstYear = 0, LastYear = 0;
  std::string Package;
};

// The files of the Moon and of the planets (the Sun is found through the
// Earth) for the years firstYear to lastYear.
std::vector<EphemerisFile> EphemerisFilesFor(int firstYear, int lastYear);
// The files of the given kinds ("semo" the Moon, "sepl" the planets, "seas"
// the main-belt asteroids), block by block of 600 years, for the years
// firstYear to lastYear.
std::vector<EphemerisFile> EphemerisFilesOf(std::initializer_list<const char*> kinds, int firstYear, int lastYear);

// The first needed file that `folder` does not hold; none when all are there.
const EphemerisFile* MissingEphemerisFile(const std::vector<EphemerisFile>& files, const std::string& folder);

// The message about a missing file: the years it covers and its package.
std::vector<std::string> MissingEphemerisMessage(const EphemerisFile& file, const std::string& folder);

// Points the Swiss Ephemeris at `folder`.
void OpenEphemeris(const std::string& folder);

// MoonGeometricVector, MoonGeometricState: the Moon's geometric geocentric
// position (and velocity).
//   Given:    jdTT      Julian Date, TT
//   Returned: xyz       the vector from the Earth's centre to the Moon's
//                       centre, both at jdTT, Earth equatorial radii
//                       (kEarthRadiusKm), on the axes of the ICRS (GCRS)
//             velocity  its rate, Earth equatorial radii a day (TT)
//             error     the reason, when the function returns false
//             (function value) false when the Swiss Ephemeris could not
//                       read its files for that date
//   Notes:
//   1. Geometric: no light time, no aberration, no light deflection. What
//      an observer at geocentric position o sees at t is the Moon where it
//      stood one light time earlier: MoonGeometricVector(t - tau) - o(t),
//      tau = MoonLightTimeDays(|that vector|) iterated once from the
//      observer (not from the Earth's centre: the two differ by up to
//      0.02 s, 20 m at the Moon).
//   2. That vector is compared with the stars' geocentric apparent
//      directions (annual aberration and light deflection applied, as
//      star_reduction gives them): the Moon's own annual aberration cancels
//      against the Earth's motion over the light time, and diurnal
//      aberration moves star and Moon alike. It is not to be aberrated
//      again. The caller turns it to the equator of date with the stars'
//      matrix (GcrsToTrueOfDate).
//   3. The Swiss Ephemeris' files (DE431 compressed), swe_calc with
//      SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_J2000 |
//      SEFLG_ICRS | SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR |
//      SEFLG_NOGDEFL; an answer not from the files is refused: it never
//      falls back to the analytic theory.
//      Built on it, the reference method's contacts stand within 0.0006 to
//      0.0007 s (median), 0.002 s (95 %) and 0.005 s (largest) of an
//      independent construction of the contacts' definition (Moscow 2027,
//      Santiago 1988, stars to 7 mag: tests/predict/reference_accuracy_test).
//   4. One thread: the Swiss Ephemeris keeps its state in the process.
//   Reference: Koch & Dieter, Swiss Ephemeris 2.10, swe_calc;
//             Folkner et al. 2014, IPN Progress Report 42-196 (DE430/431).
bool MoonGeometricVector(double jdTT, double xyz[3], std::string& error);
bool MoonGeometricState(double jdTT, double xyz[3], double velocity[3], std::string& error);

// The light time over a distance in Earth equatorial radii, in days.
inline constexpr double kSpeedOfLightKmPerS = 299792.458;
inline constexpr double MoonLightTimeDays(double earthRadii) {
  return earthRadii * kEarthRadiusKm / kSpeedOfLightKmPerS / 86400.0;
}

// SunVector: the Sun's geocentric apparent place.
//   Given:    jdTT   Julian Date, TT
//   Returned: xyz    the Sun, au, on the axes of the GCRS
//             error  the reason, when the function returns false
//             (function value) false as for MoonGeometricVector
//   Notes:
//   1. Apparent: light time and annual aberration applied. It serves for
//      the Sun's altitude and the Moon's phase and lit limb, where its
//      aberration (20") is far below what they need.
//   2. The caller turns it to the equator of date (GcrsToTrueOfDate).
//   Reference: Swiss Ephemeris 2.10, swe_calc.
bool SunVector(double jdTT, double xyz[3], std::string& error);

// EarthState: what the stars' aberration and light deflection need of the
// Earth (the arguments of ERFA's eraApci).
//   Given:    jdTT         Julian Date, TT
//   Returned: barycentric  the Earth's barycentric geometric position (au)
//                          and velocity (au a day, TT), ICRS axes
//             fromSun      its position from the Sun's centre, au
//             error        the reason, when the function returns false
//             (function value) false as for MoonGeometricVector
//   Reference: Swiss Ephemeris 2.10, swe_calc (SEFLG_BARYCTR);
//             IAU SOFA Board, ERFA eraApci.
bool EarthState(double jdTT, double barycentric[2][3], double fromSun[3], std::string& error);

// MeasuredDeltaT, MeasuredDeltaTForT: ET - UT (TT - UT1) of an instant.
//   Given:    jdUT   Julian Date, UT
//             T      Julian centuries from J2000.0, UT
//   Returned: (function value) ET - UT, seconds
//   Notes:
//   1. The Swiss Ephemeris' table of observed values (computed from IERS
//      data) to kLastObservedDeltaTYear, then its own short extrapolation
//      and the long-term parabola of Stephenson, Morrison and Hohenkerk
//      (2016), adjusted to the tidal acceleration of the Moon of DE431.
//   2. Against 32.184 s + (TAI - UTC) - (UT1 - UTC) with the leap seconds
//      of tzdata it is within 0.9 s (UTC is kept within 0.9 s of UT1), and
//      within 0.5 s of the published yearly values
//      (tests/predict/reference_method_test: ReferenceDeltaT).
//   Reference: Swiss Ephemeris 2.10, swe_deltat_ex; Stephenson, Morrison &
//             Hohenkerk 2016, Proc. R. Soc. A 472, 20160404.
Real MeasuredDeltaT(double jdUT);
Real MeasuredDeltaTForT(Real T);

// The last year for which the table of the Swiss Ephemeris 2.10 holds an
// observed value (its entry for 1 January 2023); the values of later years
// are predictions.
inline constexpr int kLastObservedDeltaTYear = 2023;

}  // namespace astro
