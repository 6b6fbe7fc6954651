// Trigonometry in degrees, angle notations, spherical and rectangular
// coordinates, precession (IAU 1976), the five main terms of the IAU 1980
// nutation, the Earth's velocity for annual aberration, the observer's
// geocentric coordinates, the apparent place of a star, and the three-point
// parabola of the contact search.
//
// Angles are degrees unless a name says otherwise; epochs are Julian centuries
// from J2000.0. Equatorial axes: x towards the equinox, z towards the north
// pole; lengths in the caller's unit. The routines are those of Montenbruck
// and Pfleger, Astronomy on the Personal Computer (Springer), whose names are
// given at each.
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

// (R, latitude Theta, longitude Phi) to rectangular and back; Theta in
// [-90, 90], Phi in [0, 360) degrees; R in the unit of X, Y, Z. A point on
// the axis gets Phi = 0, the origin Theta = Phi = 0. (CART, POLAR.)
void SphericalToCartesian(Real R, Real Theta, Real Phi, Real& X, Real& Y, Real& Z);
void CartesianToSpherical(Real X, Real Y, Real Z, Real& R, Real& Theta, Real& Phi);

// PrecessionMatrix: precession of equatorial coordinates.
//   Given:    T1, T2  epochs, Julian centuries from J2000.0
//   Returned: M       rotation from the mean equator and equinox of T1 to
//                     those of T2 (a vector is turned by MatrixApply)
//   Notes:    The IAU 1976 angles zeta, z, theta: within 3E-5" of
//             ERFA's eraPrec76 from 1800 to 2200 (one coefficient of zeta,
//             0.000345" for Lieske's 0.000344"). Their rate drifts from the
//             IAU 2006 precession by some 0.3" a century
//             (tests/astro/transforms_test.cpp).
//   Reference: Lieske et al. 1977, Astron. Astrophys. 58, 1;
//             Montenbruck & Pfleger, PMATEQU.
void PrecessionMatrix(Real T1, Real T2, TMatrix33& M);
// (X, Y, Z) := M * (X, Y, Z).
void MatrixApply(const TMatrix33& M, Real& X, Real& Y, Real& Z);
// NutationCorrect: nutation, mean to true equator and equinox.
//   Given:    T        epoch, Julian centuries from J2000.0
//   Given and returned: X, Y, Z  a vector of the mean equator and equinox
//                      of T, turned to the true ones (first order in the
//                      nutation angles)
//   Notes:    The five largest terms of the IAU 1980 nutation (17.2" and
//             9.2" in Omega, 1.3" and 0.6" in 2(F - D + Omega), ...); the
//             largest left out is 0.07" (in the Moon's mean anomaly), and
//             together those left out make the result differ from the
//             whole series (ERFA's eraNut80) by up to 0.29" in longitude
//             and 0.10" in obliquity from 1800 to 2200
//             (tests/astro/transforms_test.cpp).
//   Reference: Seidelmann 1982, Celest. Mech. 27, 79;
//             Montenbruck & Pfleger, NUTEQU.
void NutationCorrect(Real T, Real& X, Real& Y, Real& Z);
// PrecNutMatrix: precession from T0 to T, then nutation at T.
//   Given:    T0, T  epochs, Julian centuries from J2000.0
//   Returned: M      rotation from the mean equator and equinox of T0 to
//                    the true equator and equinox of T
void PrecNutMatrix(Real T0, Real T, TMatrix33& M);
// EarthVelocity: the Earth's orbital velocity, for annual aberration.
//   Given:    T           Julian centuries from J2000.0
//   Returned: VX, VY, VZ  in units of the speed of light, mean equator
//   Notes:    A circular orbit (v/c = 0.0000994, 20.5"): the eccentricity
//             left out changes the aberration by up to 0.34"; the Sun's
//             own motion about the barycentre, by less than 0.01".
//   Reference: Montenbruck & Pfleger, ABERRAT.
void EarthVelocity(Real T, Real& VX, Real& VY, Real& VZ);
// GeocentricSite: the observer's geocentric coordinates.
//   Given:    Latitude  geographic (geodetic) latitude, degrees
//   Returned: RhoCos    rho cos phi', Earth equatorial radii
//             RhoSin    rho sin phi', Earth equatorial radii
//   Notes:    On the classic ellipsoid of astro/constants.h (e^2 =
//             0.006694), at its surface: a height of 1 km would add
//             1.6E-4 radii, 0.5" at the Moon.
//   Reference: Montenbruck & Pfleger, SITE.
void GeocentricSite(Real Latitude, Real& RhoCos, Real& RhoSin);
// ApparentStarPlace: a star's apparent place of date.
//   Given:    M           PrecNutMatrix from the catalogue's equinox to date
//             VX, VY, VZ  EarthVelocity of date
//   Given and returned: RA, Dec  the mean place of the catalogue's equinox,
//                      replaced by the apparent place of date, degrees (RA
//                      in [0, 360))
//   Notes:    Aberration to first order (v/c added to the unit vector:
//             the second order is about 0.001"). No light deflection, no
//             parallax; proper motion is the caller's.
void ApparentStarPlace(const TMatrix33& M, Real VX, Real VY, Real VZ, Real& RA, Real& Dec);

// QuadInterpolate: the parabola through three equidistant samples.
//   Given:    YMinus, Y0, YPlus  samples at x = -1, 0, +1 (x in units of
//                                the step)
//   Returned: XE, YE   the extremum
//             Root1, Root2, NRoots  the roots within [-1, 1] (NRoots of
//                      them, the earlier in Root1; a single one is always
//                      in Root1). Roots outside that range may still be
//                      written; with no real root they are left as they
//                      were.
//   Notes:    When the samples lie on a straight line the extremum is not
//             defined: XE and YE are left at 0 and Y0, and the root of the
//             line is returned when it lies within [-1, 1].
//   Reference: Montenbruck & Pfleger, QUAD.
void QuadInterpolate(Real YMinus, Real Y0, Real YPlus, Real& XE, Real& YE, Real& Root1, Real& Root2,
                     std::int16_t& NRoots);

}  // namespace astro
