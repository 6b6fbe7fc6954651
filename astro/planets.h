// The planets, Pluto and the four bright minor planets from the Swiss
// Ephemeris: which bodies, their names, their geometric positions and their
// apparent disc and brightness. The planets and Pluto come from the `sepl`
// files, Ceres, Pallas, Juno and Vesta from the `seas` files (both 600
// years a file, as the Moon's `semo`). The Swiss Ephemeris keeps its state
// in the process: these calls belong to one thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "astro/ephemeris.h"

namespace astro {

struct BodyInfo {
  int SweId;             // the Swiss Ephemeris' body number
  const char* Russian;   // the name in the results' star column
  const char* Latin;     // the other name --star takes
  bool MinorPlanetFile;  // in the `seas` files rather than `sepl`
};

inline constexpr std::array<BodyInfo, 12> kBodies = {{
    {2, "Меркурий", "Mercury", false},
    {3, "Венера", "Venus", false},
    {4, "Марс", "Mars", false},
    {5, "Юпитер", "Jupiter", false},
    {6, "Сатурн", "Saturn", false},
    {7, "Уран", "Uranus", false},
    {8, "Нептун", "Neptune", false},
    {9, "Плутон", "Pluto", false},
    {17, "Церера", "Ceres", true},
    {18, "Паллада", "Pallas", true},
    {19, "Юнона", "Juno", true},
    {20, "Веста", "Vesta", true},
}};

// The files the bodies need for the years firstYear to lastYear, beside the
// Moon's and the planets' of EphemerisFilesFor: the `seas` files of the
// minor planets.
std::vector<EphemerisFile> MinorPlanetFilesFor(int firstYear, int lastYear);

// BodyGeometricVector: a body's geometric geocentric position.
//   Given:    sweId  the Swiss Ephemeris' body number (kBodies)
//             jdTT   Julian Date, TT
//   Returned: xyz    from the Earth's centre to the body's, both at jdTT,
//                    Earth equatorial radii, on the axes of the ICRS
//             error  the reason, when the function returns false
//             (function value) false when the Swiss Ephemeris has no file
//                    for that date: it never falls back to an analytic
//                    theory
//   Notes:
//   1. Geometric: no light time, aberration or deflection. As for the Moon
//      (MoonGeometricVector): what an observer at o sees at t is
//      BodyGeometricVector(t - tau) - o(t), tau its light time from the
//      observer.
//   2. Built on it, the bodies' geocentric places agree with the Swiss
//      Ephemeris' own apparent places (same flags, no light deflection)
//      within 0.0015" over 1900-2300, and the six contacts of nine
//      occultations of 2020-2033 with an independent construction of the
//      definition by a median of 0.0012 s, at most 0.0035 s
//      (tests/predict/planet_accuracy_test).
//   Reference: Swiss Ephemeris 2.10, swe_calc (the flags of
//             MoonGeometricVector).
bool BodyGeometricVector(int sweId, double jdTT, double xyz[3], std::string& error);

// BodyPhenomena: a body's disc and brightness.
//   Given:    sweId  the Swiss Ephemeris' body number (kBodies)
//             jdTT   Julian Date, TT
//   Returned: (function value) its radius, km, and its visual magnitude;
//                    none when the Swiss Ephemeris has no file for the date
//             error  the reason then
//   Notes:
//   1. Geocentric, from swe_pheno: the radius is the one its apparent
//      diameter 2 asin(R / distance) was made with (the IAU mean radii),
//      recovered with the apparent geocentric distance of swe_calc.
//   Reference: Swiss Ephemeris 2.10, swe_pheno.
struct BodyDisc {
  double RadiusKm = 0;
  double Magnitude = 0;
};
std::optional<BodyDisc> BodyPhenomena(int sweId, double jdTT, std::string& error);

}  // namespace astro
