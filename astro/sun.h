// Low-precision geocentric Sun, used only to tell whether the sky is dark.
#pragma once

#include "astro/timescale.h"

namespace astro {

// SunPosition: the Sun's geocentric place, of low precision.
//   Given:    T    Julian centuries from J2000.0 (the callers give UT: a
//                  minute of ET - UT moves the Sun by 2.5")
//   Returned: RA   right ascension, HOURS, [0, 24)
//             Dec  declination, degrees
//   Notes:    The mean anomaly and the equation of the centre (two terms),
//             the longitude referred to the mean equinox of date, the
//             ecliptic's latitude taken as 0 and the obliquity fixed at
//             cos eps = 0.91748, sin eps = 0.39778. Within 1.6' of the
//             Swiss Ephemeris' apparent place from 1880 to 2050: enough to
//             tell twilight from night. At longitude exactly 180 degrees,
//             where the half-angle formula has 0/0, RA is 12 h, the limit
//             of its neighbours.
//   Reference: Montenbruck & Pfleger, Astronomy on the Personal Computer
//             (Springer), MINI_SUN.
void SunPosition(Real T, Real& RA, Real& Dec);

}  // namespace astro
