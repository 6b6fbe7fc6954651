/*
 * Supplies the positional astronomy from which the other calculations build star places and
 * observer positions. Angles pass through the degree helpers, directions become rectangular
 * vectors, matrices turn those vectors, and the results go back to angles. No state is kept
 * between calls: results return through reference parameters, several of which are also inputs and
 * are overwritten. For a star, the precession-nutation matrix and the Earth's velocity are
 * computed once for a date, then used for many places.
 */
#include "astro/transforms.h"

#include <cmath>

namespace astro {

Real SinDeg(Real x) { return std::sin(x * kDegree); }
Real CosDeg(Real x) { return std::cos(x * kDegree); }
Real RadToDeg(Real x) { return x * 180.0L / kPi; }

Real ArcSinRad(Real x) {
  // At +-1 the square root below is zero, so the division must not be reached.
  if (std::fabs(x) == 1.0L) return x * kHalfPi;
  if (std::fabs(x) <= 1E-7L) return x;
  return std::atan(x / std::sqrt(1.0L - x * x));
}

Real ArcSinDeg(Real x) { return RadToDeg(ArcSinRad(x)); }

Real ArcTan2Deg(Real Y, Real X) {
  if (X == 0 && Y == 0) return 0;
  const Real ax = std::fabs(X);
  const Real ay = std::fabs(Y);
  Real phi;
  // Dividing the smaller magnitude by the larger keeps the quotient within [0, 1] and the divisor
  // nonzero. The signs are then restored by reflection, X before Y: (-1, -1) gives 45, then 135,
  // then -135.
  if (ay >= ax) {
    phi = 90.0L - RadToDeg(std::atan(ax / ay));
  } else {
    phi = RadToDeg(std::atan(ay / ax));
  }
  if (X < 0) phi = 180.0L - phi;
  if (Y < 0) phi = -phi;
  return phi;
}

Real DegMinToDeg(Real x) { return Int(x) + Frac(x) / 0.6L; }
Real DegToDegMin(Real x) { return Int(x) + Frac(x) * 0.6L; }

void DmsToDeg(std::int16_t D, std::int16_t M, Real S, Real& Result) {
  // The sign is gathered from all parts because zero degrees cannot carry one: 0, -30, 0 gives
  // -0.5.
  const Real sign = (D < 0 || M < 0 || S < 0) ? -1.0L : 1.0L;
  Result = sign * (std::abs(D) + std::abs(M) / 60.0L + std::fabs(S) / 3600.0L);
}

void SphericalToCartesian(Real R, Real Theta, Real Phi, Real& X, Real& Y, Real& Z) {
  const Real ct = CosDeg(Theta);
  X = R * ct * CosDeg(Phi);
  Y = R * ct * SinDeg(Phi);
  Z = R * SinDeg(Theta);
}

void CartesianToSpherical(Real X, Real Y, Real Z, Real& R, Real& Theta, Real& Phi) {
  const Real rho2 = X * X + Y * Y;
  R = std::sqrt(rho2 + Z * Z);
  Phi = ArcTan2Deg(Y, X);
  if (Phi < 0) Phi += 360.0L;
  Theta = ArcTan2Deg(Z, std::sqrt(rho2));
}

void PrecessionMatrix(Real T1, Real T2, TMatrix33& M) {
  const Real dt = T2 - T1;
  const Real zeta =
      ((2306.2181L + (1.39656L - 0.000139L * T1) * T1) + ((0.30188L - 0.000345L * T1) + 0.017998L * dt) * dt) * dt /
      3600.0L;
  // z shares zeta's linear term and differs only from the second order in dt.
  const Real z = zeta + ((0.79280L + 0.000411L * T1) + 0.000205L * dt) * dt * dt / 3600.0L;
  const Real theta =
      ((2004.3109L - (0.85330L + 0.000217L * T1) * T1) - ((0.42665L + 0.000217L * T1) + 0.041833L * dt) * dt) * dt /
      3600.0L;
  const Real c1 = CosDeg(z), s1 = SinDeg(z);
  const Real c2 = CosDeg(theta), s2 = SinDeg(theta);
  const Real c3 = CosDeg(zeta), s3 = SinDeg(zeta);
  M = {-s1 * s3 + c1 * c2 * c3,
       -s1 * c3 - c1 * c2 * s3,
       -c1 * s2,
       c1 * s3 + s1 * c2 * c3,
       c1 * c3 - s1 * c2 * s3,
       -s1 * s2,
       s2 * c3,
       -s2 * s3,
       c2};
}

void MatrixApply(const TMatrix33& M, Real& X, Real& Y, Real& Z) {
  // Copies are needed because X and Y are overwritten before the later rows use them.
  const Real x = X, y = Y, z = Z;
  X = M[0] * x + M[1] * y + M[2] * z;
  Y = M[3] * x + M[4] * y + M[5] * z;
  Z = M[6] * x + M[7] * y + M[8] * z;
}

void NutationCorrect(Real T, Real& X, Real& Y, Real& Z) {
  // Whole revolutions are dropped before scaling to radians, which keeps the sine and cosine
  // arguments small.
  const Real ls = kTwoPi * Frac(0.993133L + 99.997306L * T);
  const Real d = kTwoPi * Frac(0.827362L + 1236.853087L * T);
  const Real f = kTwoPi * Frac(0.259089L + 1342.227826L * T);
  const Real n = kTwoPi * Frac(0.347346L - 5.372447L * T);
  const Real eps = 0.4090928L - 0.00022696L * T;
  const Real dpsi = (-17.200L * std::sin(n) - 1.319L * std::sin(2 * (f - d + n)) - 0.227L * std::sin(2 * (f + n)) +
                     0.206L * std::sin(2 * n) + 0.143L * std::sin(ls)) /
                    kArcsecPerRadian;
  const Real deps = (9.203L * std::cos(n) + 0.574L * std::cos(2 * (f - d + n)) + 0.098L * std::cos(2 * (f + n)) -
                     0.090L * std::cos(2 * n)) /
                    kArcsecPerRadian;
  const Real c = dpsi * std::cos(eps);
  const Real s = dpsi * std::sin(eps);
  const Real x = X, y = Y, z = Z;
  X = x - (c * y + s * z);
  Y = y + (c * x - deps * z);
  Z = z + (s * x + deps * y);
}

void PrecNutMatrix(Real T0, Real T, TMatrix33& M) {
  PrecessionMatrix(T0, T, M);
  // Each pass nutates one column of M in place, which amounts to multiplying by the nutation
  // matrix on the left, so precession acts first.
  for (int j = 0; j < 3; ++j) {
    NutationCorrect(T, M[j], M[3 + j], M[6 + j]);
  }
}

void EarthVelocity(Real T, Real& VX, Real& VY, Real& VZ) {
  const Real l = kTwoPi * FracPositive(0.27908L + 100.00214L * T);
  VX = -0.0000994L * std::sin(l);
  VY = 0.0000912L * std::cos(l);
  VZ = 0.0000395L * std::cos(l);
}

void GeocentricSite(Real Latitude, Real& RhoCos, Real& RhoSin) {
  const Real s = SinDeg(Latitude);
  const Real n = 1.0L / std::sqrt(1.0L - kClassicEllipsoidE2 * s * s);
  RhoCos = n * CosDeg(Latitude);
  RhoSin = kClassicEllipsoidOneMinusE2 * n * s;
}

void ApparentStarPlace(const TMatrix33& M, Real VX, Real VY, Real VZ, Real& RA, Real& Dec) {
  Real x, y, z, r;
  SphericalToCartesian(1.0L, Dec, RA, x, y, z);
  MatrixApply(M, x, y, z);
  // The velocity is added after the rotation, in the axes of date. The sum is no longer a unit
  // vector, but only its direction is used and r is dropped.
  x += VX;
  y += VY;
  z += VZ;
  CartesianToSpherical(x, y, z, r, Dec, RA);
}

void QuadInterpolate(Real YMinus, Real Y0, Real YPlus, Real& XE, Real& YE, Real& Root1, Real& Root2,
                     std::int16_t& NRoots) {
  NRoots = 0;
  // Samples 4.5, 1, -0.5 give a = 1, b = -2.5, c = 1, hence XE = 1.25 and roots 0.5 and 2, of
  // which one counts.
  const Real a = 0.5L * (YMinus + YPlus) - Y0;
  const Real b = 0.5L * (YPlus - YMinus);
  const Real c = Y0;
  if (a == 0) {
    // Three samples on a straight line: no extremum, at most one root.
    XE = 0;
    YE = c;
    if (b != 0) {
      const Real root = -c / b;
      if (std::fabs(root) <= 1.0L) {
        Root1 = root;
        Root2 = root;
        NRoots = 1;
      }
    }
    return;
  }
  XE = -b / (2.0L * a);
  YE = (a * XE + b) * XE + c;
  const Real dis = b * b - 4.0L * a * c;
  if (dis < 0) return;
  // The absolute value keeps Root1 <= Root2 whichever way the parabola opens.
  const Real dx = 0.5L * std::sqrt(dis) / std::fabs(a);
  Root1 = XE - dx;
  Root2 = XE + dx;
  if (std::fabs(Root1) <= 1.0L) ++NRoots;
  if (std::fabs(Root2) <= 1.0L) ++NRoots;
  // With roots -2 and 0.5 the single valid one moves into Root1.
  if (Root1 < -1.0L) Root1 = Root2;
}

}  // namespace astro
