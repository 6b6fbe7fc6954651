#include "astro/sun.h"

#include <cmath>

#include "astro/transforms.h"

namespace astro {

void SunPosition(Real T, Real& RA, Real& Dec) {
  const Real m = kTwoPi * FracPositive(0.993133L + 99.997361L * T);  // mean anomaly
  const Real dl = 6893.0L * std::sin(m) + 72.0L * std::sin(2 * m);   // equation of centre, arcsec
  const Real l = kTwoPi * FracPositive(0.7859453L + m / kTwoPi + (6191.2L * T + dl) / kArcsecPerTurn);
  // The sine and cosine of the longitude from one sincosl: the C library
  // reduces the argument once and runs the same kernels as its sinl and
  // cosl, so the values are theirs.
  Real sl, x;
  ::sincosl(l, &sl, &x);
  const Real y = 0.91748L * sl;
  const Real z = 0.39778L * sl;
  const Real rho = std::sqrt(1.0L - z * z);
  Dec = kDegreesPerRadian * std::atan(z / rho);
  const Real denominator = x + rho;
  if (denominator == 0) {
    RA = 12.0L;  // longitude 180 degrees exactly
    return;
  }
  RA = kHoursPerRadian * std::atan(y / denominator);
  if (RA < 0) RA += 24.0L;
}

}  // namespace astro
