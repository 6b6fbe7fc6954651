// Chebyshev expansions of the Moon's geocentric right ascension, declination
// and distance over a stretch of time, fitted at the Chebyshev nodes from the
// lunar series and evaluated by Clenshaw's recurrence.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "astro/timescale.h"

namespace moon {

using astro::Real;

inline constexpr int kMaxDegree = 13;

// The run fits the Moon chunk by chunk: 10 days as Julian centuries (as
// the run has always counted them: a fraction of a second short of 10 days),
// each fit reaching about 3 hours past both ends of its chunk.
inline constexpr Real kChunkLength = 0.0002737850787L;  // Julian centuries
inline constexpr Real kFitMargin = 0.00000342L;         // Julian centuries

// One expansion: value(T) = C[0]/2 + sum_{j=1..Degree} C[j] T_j(x),
// x = (2T - TA - TB) / (TB - TA).
struct TChebPoly {
  std::int16_t Degree = 0;
  Real TA = 0;
  Real TB = 0;
  std::array<Real, kMaxDegree + 1> C{};
};

// Where the fitting and evaluation routines write their one-line
// diagnostics ("N is not in T_FIT_LBR", the T_EVAL range line). The
// executable chooses it; the default writes the line to standard error.
using DiagnosticSink = std::function<void(std::string_view line)>;
void SetDiagnosticSink(DiagnosticSink sink);

// A three-valued function of time: T -> (L, B, R).
using PositionFunction = void (*)(Real T, Real& L, Real& B, Real& R);

// T_FIT_LBR: Chebyshev expansions of three functions of time.
//   Given:    Position  T -> (L, B, R); L an angle in degrees growing with
//                       time
//             TA, TB    the interval, Julian centuries
//             N         degree, 0..13
//   Returned: LPoly, BPoly, RPoly  the expansions of degree N over [TA, TB],
//                       in the units of Position
//   Notes:    Interpolation at the N + 1 Chebyshev nodes (zeros of T_{N+1}),
//             so the error is near the minimax one. A passage of L through
//             0/360 is unwrapped: earlier values run below 0. N outside
//             0..13 is reported on the diagnostic sink and taken as the
//             nearest degree the records hold.
//   Reference: Press et al., Numerical Recipes, chebft; Montenbruck &
//             Pfleger, Astronomy on the Personal Computer, T_FIT_LBR.
void T_FIT_LBR(PositionFunction Position, Real TA, Real TB, std::int16_t N, TChebPoly& LPoly, TChebPoly& BPoly,
               TChebPoly& RPoly);

// T_EVAL: the value of an expansion at T (Julian centuries), in its unit,
// by Clenshaw's recurrence. T outside [TA, TB] is reported on the
// diagnostic sink and the expansion extrapolated.
//   Reference: Clenshaw 1955, Math. Tables Aids Comput. 9, 118;
//             Montenbruck & Pfleger, T_EVAL.
Real T_EVAL(const TChebPoly& P, Real T);

// EclipticToEquatorial: a vector of the mean ecliptic of date T (Julian
// centuries from J2000.0) turned to the mean equator of date, by the IAU
// 1976 mean obliquity 23 26' 21.448" - 46.815" T - 0.00059" T^2 +
// 0.001813" T^3 (Lieske et al. 1977, Astron. Astrophys. 58, 1).
void EclipticToEquatorial(Real T, Real& X, Real& Y, Real& Z);

// MoonEquatorial: the Moon's geocentric equatorial place.
//   Given:    T     Julian centuries from J2000.0, ephemeris time
//   Returned: Ra    right ascension, degrees, [0, 360)
//             Dec   declination, degrees
//             Dist  distance, Earth equatorial radii
//   Notes:    MoonEcliptic turned to the mean equator (EclipticToEquatorial)
//             and to the true equator and equinox of date (NutationCorrect).
//             Geometric: no light time (1.3 s, 0.7"), no aberration.
void MoonEquatorial(Real T, Real& Ra, Real& Dec, Real& Dist);

// T_FIT_LBR with MoonEquatorial.
void FitMoonPolys(Real TA, Real TB, std::int16_t N, TChebPoly& RaPoly, TChebPoly& DecPoly, TChebPoly& DistPoly);

}  // namespace moon
