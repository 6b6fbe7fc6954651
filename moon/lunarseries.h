// The Moon's geocentric ecliptic place from a truncated series of Brown's
// lunar theory (Improved Lunar Ephemeris): 104 solar-perturbation terms,
// 10 terms of the latitude series N and 11 planetary terms in longitude.
#pragma once

#include "astro/timescale.h"

namespace moon {

using astro::Real;

// T: Julian centuries from J2000.0 in ephemeris time.
// Lambda: ecliptic longitude, degrees [0, 360); Beta: ecliptic latitude,
// degrees; Dist: distance in Earth equatorial radii. Mean ecliptic and mean
// equinox of date; geometric place (no light time, no aberration).
void MoonEcliptic(Real T, Real& Lambda, Real& Beta, Real& Dist);

}  // namespace moon
