// The Moon and the Sun of the reference method from the Swiss Ephemeris
// (its DE431-based files) and its measured ET - UT. The Swiss Ephemeris
// keeps its state in the process: these calls belong to one thread.
#pragma once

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

// The first needed file that `folder` does not hold; none when all are there.
const EphemerisFile* MissingEphemerisFile(const std::vector<EphemerisFile>& files, const std::string& folder);

// The message about a missing file: the years it covers and its package.
std::vector<std::string> MissingEphemerisMessage(const EphemerisFile& file, const std::string& folder);

// Points the Swiss Ephemeris at `folder`.
void OpenEphemeris(const std::string& folder);

// Geocentric apparent place (light time, annual aberration) on the axes of
// the GCRS, at a Julian Date in TT, as a vector: Moon in Earth equatorial
// radii, Sun in au. The caller turns it to the equator of date with the same
// IAU 2006/2000A matrix as the stars (GcrsToTrueOfDate). False, with the reason, when the Swiss
// Ephemeris could not read its files for that date: it never falls back to
// its analytic theory here.
bool MoonVector(double jdTT, double xyz[3], std::string& error);
bool SunVector(double jdTT, double xyz[3], std::string& error);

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
