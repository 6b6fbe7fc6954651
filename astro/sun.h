// Low-precision geocentric Sun, used only to tell whether the sky is dark.
#pragma once

#include "astro/timescale.h"

namespace astro {

// Right ascension in HOURS [0, 24) and declination in degrees of the Sun at
// T (Julian centuries from J2000.0), with the obliquity fixed at
// cos eps = 0.91748, sin eps = 0.39778. At longitude exactly 180 degrees,
// where the half-angle formula has 0/0, RA is 12 h, the limit of its
// neighbours.
void SunPosition(Real T, Real& RA, Real& Dec);

}  // namespace astro
