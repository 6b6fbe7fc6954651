// The Moon's geocentric ecliptic place from a truncated series of Brown's
// lunar theory (Improved Lunar Ephemeris): 104 solar-perturbation terms,
// 10 terms of the latitude series N and 11 planetary terms in longitude.
#pragma once

#include "astro/timescale.h"

namespace moon {

using astro::Real;

// MoonEcliptic: the Moon's geocentric ecliptic place.
//   Given:    T       Julian centuries from J2000.0, ephemeris time
//   Returned: Lambda  ecliptic longitude, degrees, [0, 360)
//             Beta    ecliptic latitude, degrees
//             Dist    distance, Earth equatorial radii (from the sine
//                     parallax)
//   Notes:    Mean ecliptic and mean equinox of date; the geometric place
//             (no light time, no aberration). Against the Swiss Ephemeris
//             (DE431) from 1900 to 2100 it is within 3.1" in longitude,
//             1.2" in latitude and 0.0024 Earth radii (15 km) in distance
//             (tests/moon/swisseph_accuracy_test.cpp).
//   Reference: Brown's theory as tabulated in the Improved Lunar
//             Ephemeris (1954), its terms above the truncation.
void MoonEcliptic(Real T, Real& Lambda, Real& Beta, Real& Dist);

}  // namespace moon
