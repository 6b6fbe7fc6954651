// Trigonometry in degrees, angle notations, spherical and rectangular
// coordinates, precession (IAU 1976), the five main terms of the IAU 1980
// nutation, the Earth's velocity for annual aberration, the observer's
// geocentric coordinates, the apparent place of a star, and the three-point
// parabola of the contact search.
//
// Angles are degrees unless a name says otherwise; epochs are Julian centuries
// from J2000.0.
#pragma once

#include <array>
#include <cstdint>

#include "astro/timescale.h"

namespace astro {

// Nine reals in row order: a11, a12, a13, a21, ..., a33.
using TMatrix33 = std::array<Real, 9>;

Real SinDeg(Real x);
Real CosDeg(Real x);
Real RadToDeg(Real x);
// Arc sine in radians of x in [-1, 1]; exact at +-1 and the identity for
// |x| <= 1E-7.
Real ArcSinRad(Real x);
Real ArcSinDeg(Real x);
// Angle of the point (X, Y) in degrees, (-180, 180]; 0 at the origin.
Real ArcTan2Deg(Real Y, Real X);

// Packed degrees.minutes (37.30 is 37 deg 30') to decimal degrees and back.
Real DegMinToDeg(Real x);
Real DegToDegMin(Real x);
// Degrees (or hours), minutes, seconds to decimal; a minus on any part makes
// the whole angle negative.
void DmsToDeg(std::int16_t D, std::int16_t M, Real S, Real& Result);

// (R, latitude Theta, longitude Phi) to rectangular and back; Phi in [0, 360).
void SphericalToCartesian(Real R, Real Theta, Real Phi, Real& X, Real& Y, Real& Z);
void CartesianToSpherical(Real X, Real Y, Real Z, Real& R, Real& Theta, Real& Phi);

// Precession matrix taking mean equatorial coordinates of epoch T1 to T2.
void PrecessionMatrix(Real T1, Real T2, TMatrix33& M);
// (X, Y, Z) := M * (X, Y, Z).
void MatrixApply(const TMatrix33& M, Real& X, Real& Y, Real& Z);
// Moves a vector from the mean to the true equator and equinox of T.
void NutationCorrect(Real T, Real& X, Real& Y, Real& Z);
// Mean place of equinox T0 to the true equator and equinox of T.
void PrecNutMatrix(Real T0, Real T, TMatrix33& M);
// Earth's velocity in units of the speed of light (first-order aberration).
void EarthVelocity(Real T, Real& VX, Real& VY, Real& VZ);
// rho cos phi' and rho sin phi' in Earth equatorial radii for a geographic
// latitude in degrees.
void GeocentricSite(Real Latitude, Real& RhoCos, Real& RhoSin);
// Replaces a mean place (RA, Dec in degrees) by the apparent place of date
// with the matrix of PrecNutMatrix and the velocity of EarthVelocity.
void ApparentStarPlace(const TMatrix33& M, Real VX, Real VY, Real VZ, Real& RA, Real& Dec);

// Parabola through samples at x = -1, 0, +1: extremum (XE, YE) and the roots
// within [-1, 1] (NRoots of them; a single one is always in Root1). Roots
// outside that range may still be written. When the samples lie on a
// straight line the extremum is not defined: XE and YE are left at 0 and Y0,
// and the root of the line is returned when it lies within [-1, 1].
void QuadInterpolate(Real YMinus, Real Y0, Real YPlus, Real& XE, Real& YE, Real& Root1, Real& Root2,
                     std::int16_t& NRoots);

}  // namespace astro
