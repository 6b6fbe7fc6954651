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

// Fits the three values of Position over [TA, TB] with degree N at the N+1
// Chebyshev nodes. The first value is an angle in degrees growing with time;
// a passage through 0/360 is unwrapped so that earlier values run below 0.
// N outside 0..13 is reported on the diagnostic sink and taken as the
// nearest degree the records hold.
void T_FIT_LBR(PositionFunction Position, Real TA, Real TB, std::int16_t N, TChebPoly& LPoly, TChebPoly& BPoly,
               TChebPoly& RPoly);

// The value of an expansion at T. T outside [TA, TB] is reported on the
// diagnostic sink and the expansion extrapolated.
Real T_EVAL(const TChebPoly& P, Real T);

// Rotates a vector from the mean ecliptic to the mean equator of date T.
void EclipticToEquatorial(Real T, Real& X, Real& Y, Real& Z);

// Geocentric right ascension (degrees, [0, 360)), declination (degrees) and
// distance (Earth equatorial radii) of the Moon, true equator and equinox of
// date.
void MoonEquatorial(Real T, Real& Ra, Real& Dec, Real& Dist);

// T_FIT_LBR with MoonEquatorial.
void FitMoonPolys(Real TA, Real TB, std::int16_t N, TChebPoly& RaPoly, TChebPoly& DecPoly, TChebPoly& DistPoly);

}  // namespace moon
