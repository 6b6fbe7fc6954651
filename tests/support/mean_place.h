// The mean place whose apparent place, by the given matrix and the Earth's
// velocity, is (apparentRa, apparentDec) to the last digits: for tests that
// set a star exactly where the apparent place must fall.
#pragma once

#include <cmath>

#include "astro/constants.h"
#include "astro/transforms.h"

inline void MeanPlaceOf(const astro::TMatrix33& matrix, astro::Real vx, astro::Real vy, astro::Real vz,
                        astro::Real apparentRa, astro::Real apparentDec, astro::Real& meanRa, astro::Real& meanDec) {
  meanRa = apparentRa;
  meanDec = apparentDec;
  for (int i = 0; i < 4; ++i) {
    astro::Real r = meanRa, d = meanDec;
    astro::ApparentStarPlace(matrix, vx, vy, vz, r, d);
    meanRa += std::remainder(apparentRa - r, 360.0L);
    meanDec += apparentDec - d;
  }
}
