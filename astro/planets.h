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

// A body's geometric geocentric position at a Julian Date in TT (no light
// time, aberration or deflection), on the axes of the ICRS, in Earth
// equatorial radii. As for the Moon (MoonGeometricVector): what an observer
// at o sees at t is BodyGeometricVector(t - tau) - o(t), tau its light
// time from the observer. False, with the reason, when the Swiss Ephemeris
// has no file for that date: it never falls back to an analytic theory.
bool BodyGeometricVector(int sweId, double jdTT, double xyz[3], std::string& error);

// The body's disc and brightness at a Julian Date in TT, from the Swiss
// Ephemeris' swe_pheno (geocentric): its radius in km (the one swe_pheno's
// apparent diameter 2 asin(R / distance) was made with: the IAU mean radii)
// and its visual magnitude. False, with the reason, as above.
struct BodyDisc {
  double RadiusKm = 0;
  double Magnitude = 0;
};
std::optional<BodyDisc> BodyPhenomena(int sweId, double jdTT, std::string& error);

}  // namespace astro
