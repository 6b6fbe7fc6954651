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

// The Moon's geometric geocentric position: the vector from the Earth's
// centre to the Moon's centre with both taken at the same instant, a Julian
// Date in TT; no light time, no aberration, no light deflection. On the axes
// of the ICRS (the GCRS), in Earth equatorial radii (kEarthRadiusKm).
//
// What an observer at geocentric position o sees at t is the Moon where it
// stood one light time earlier: MoonGeometricVector(t - tau) - o(t), with tau
// = MoonLightTimeDays(|that vector|) iterated once from the observer (not
// from the Earth's centre: the two differ by up to 0.02 s, 20 m at the
// Moon). That vector is compared with the stars' geocentric apparent
// directions (annual aberration and light deflection applied, as
// star_reduction gives them): the Moon's own annual aberration cancels
// against the Earth's motion over the light time, and diurnal aberration
// moves star and Moon alike. The vector is not to be aberrated again.
//
// False, with the reason, when the Swiss Ephemeris could not read its files
// for that date: it never falls back to its analytic theory here.
bool MoonGeometricVector(double jdTT, double xyz[3], std::string& error);
// The same with the Moon's geocentric velocity, Earth equatorial radii a
// day (TT).
bool MoonGeometricState(double jdTT, double xyz[3], double velocity[3], std::string& error);

// The light time over a distance in Earth equatorial radii, in days.
inline constexpr double kSpeedOfLightKmPerS = 299792.458;
inline constexpr double MoonLightTimeDays(double earthRadii) {
  return earthRadii * kEarthRadiusKm / kSpeedOfLightKmPerS / 86400.0;
}

// The Sun's geocentric apparent place (light time, annual aberration), on
// the axes of the GCRS, in au, at a Julian Date in TT. Its apparent place
// serves for the altitude of the Sun and the Moon's phase and lit limb,
// where its aberration (20") is far below what they need. False, with the
// reason, as above.
bool SunVector(double jdTT, double xyz[3], std::string& error);

// The Earth's barycentric geometric position and velocity (au, au a day),
// and its position from the Sun's centre (au), on the ICRS axes, at a
// Julian Date in TT: what the stars' aberration and light deflection need
// (ERFA's eraApci takes them). False, with the reason, as above.
bool EarthState(double jdTT, double barycentric[2][3], double fromSun[3], std::string& error);

// The caller turns the Moon's and the Sun's vectors to the equator of date with the same
// precession-nutation matrix as the stars (GcrsToTrueOfDate).

// ET - UT in seconds at a Julian Date in UT: the Swiss Ephemeris' table of
// observed values (computed from IERS data), past its last observed year its
// own short extrapolation and then the long-term parabola of Stephenson,
// Morrison and Hohenkerk (2016), adjusted to the tidal acceleration of the
// Moon of DE431.
Real MeasuredDeltaT(double jdUT);
Real MeasuredDeltaTForT(Real T);  // T: Julian centuries from J2000.0, UT

// The last year for which the table of the Swiss Ephemeris 2.10 holds an
// observed value (its entry for 1 January 2023); the values of later years
// are predictions.
inline constexpr int kLastObservedDeltaTYear = 2023;

}  // namespace astro
