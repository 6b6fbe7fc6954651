// The bounds and angle sums the star screen (predict/star_screen.h) is
// built of, shared by its chunk and conjunction part (star_screen.cpp) and
// its place part (star_screen_place.cpp): the constants in double, the
// widening margins, the sines and cosines of small angles and of turns,
// the bounds of a fitted series and of a parabola.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "astro/constants.h"
#include "predict/star_screen.h"

namespace predict::screen_bounds {

// The constants of astro/constants.h in double.
inline constexpr double kPi = static_cast<double>(astro::kPi);
inline constexpr double kRad = kPi / 180;
inline constexpr double kHoursPerCentury = static_cast<double>(astro::kHoursPerCentury);
inline constexpr double kMjdJ2000 = static_cast<double>(astro::kMjdJ2000);
inline constexpr double kDaysPerCentury = static_cast<double>(astro::kDaysPerCentury);
inline constexpr double kSiderealPerSolar = static_cast<double>(astro::kSiderealPerSolar);
// The apparent place in double precision against the exact one: the
// rounding of the mean place in double (below 1E-13 degree) and of a
// handful of operations on unit vectors, some 1E-14 degree away from the
// poles; allowed for 10,000 times over. Stars within 10
// degrees of a pole (the Moon never comes near them) and at 0 h (whose
// right ascension the two precisions could put on either side of 360) go
// to the exact test unscreened.
inline constexpr double kPlaceSlack = 1E-8;  // degrees
inline constexpr double kPolarDec = 80;      // degrees
// The screen's own search for the conjunction stops within this, far inside
// the exact search's tolerance.
inline constexpr double kScreenRaTolerance = 1E-10;  // degrees
inline constexpr int kScreenSteps = 200;
// The local sidereal time in double against the exact one, the sidereal
// rate of the exact clock (1.0027379093) against the scan's over 2.5 hours
// (3E-8 h) and rounding (the hour angle, some 1E4 degrees before it is
// reduced, is off by a few units of 1E-12 degree when its parts are summed
// in double or turned by angle sums): at most this many hours.
inline constexpr double kLstSlackHours = 1E-6;
// Rounding of the sine of an altitude and of the shadow function in the
// exact test, far below these.
inline constexpr double kSineRounding = 1E-9;
inline constexpr double kShadowRounding = 1E-9;
// The Sun over the scan: its declination moves less than 0.05 degree in
// 2.5 hours (sine and cosine by less than 0.001 each), its right ascension
// less than 0.01 hour; the double-precision Sun differs from the exact one
// by far less than the further 1E-6 in each.
inline constexpr double kSunSineSlack = 0.002 + 1E-6;
inline constexpr double kSunRaSlackHours = 0.01 + 1E-6;
// The hour angle's turn in an hour, for the first look at the scan, and
// the rounding there (of values below 100 and their squares) allowed for.
inline const double kHourSin = std::sin(static_cast<double>(kSiderealRate) * 15 * kRad);
inline const double kHourCos = std::cos(static_cast<double>(kSiderealRate) * 15 * kRad);
inline constexpr double kCoarseRounding = 1E-10;
// The track's grid of the fit: its points a step apart, and what the
// rounding of a straight line between two of them (values below 400, a few
// units of 1E-16 each) and of its moment (below 1E-16 century, the fit
// moving less than 1E6 degrees a century) can add, far above both.
inline constexpr double kGridPerHour = 12;
inline constexpr double kGridRounding = 1E-9;  // degrees, Earth radii
// The spacing of the right ascension's samples, (B - A) / hours up to the
// rounding of their moments (some 1E-16 century against a step of 1E-6),
// widened by a thousandth.
inline constexpr double kSampleStepWidening = 1.001;
// Earth radii: what the track's offsets, made from the grid's Moon with
// the small-angle series of SinCosSmall (below 1E-12 each), and their
// rounding can add, allowed for ten times over.
inline constexpr double kTrackSeriesError = 1E-11;

// The sine and cosine of an angle of at most kSmallAngle radians by their
// series to the terms in x^7 and x^8: alternating, with terms that shrink,
// they are off by less than the first term left out, x^9 / 9! < 3E-15 and
// x^10 / 10! < 3E-17, and the rounding of a few operations on values below
// 1. Times the Moon's distance (below 70 Earth radii) that stays under
// 1E-12 Earth radius in each offset of the track, far inside the
// kShadowRounding of the track's slack. Larger angles go to the library.
inline constexpr double kSmallAngle = 0.1;
inline void SinCosSmall(double x, double& sine, double& cosine) {
  if (!(std::fabs(x) <= kSmallAngle)) {
    sine = std::sin(x);
    cosine = std::cos(x);
    return;
  }
  const double x2 = x * x;
  sine = x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
  cosine = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30 * (1 - x2 / 56)));
}

// Upper bounds of one expansion over its interval, from its coefficients:
// |T_j| <= 1, |T_j'| <= j^2, |T_j''| <= j^2 (j^2 - 1) / 3 on [-1, 1].
struct PolyBounds {
  double Sum = 0;        // of |value|
  double Rate = 0;       // of |first derivative|, per century
  double Curvature = 0;  // of |second derivative|, per century squared
  double EvalError = 0;  // of the double evaluation against the exact one
};

inline PolyBounds BoundsOf(const ScreenPoly& p) {
  PolyBounds b;
  double slope = 0;  // per unit of x
  b.Sum = std::fabs(p.C[0]) / 2;
  for (int j = 1; j <= p.Degree; ++j) {
    const double c = std::fabs(p.C[static_cast<std::size_t>(j)]);
    const double jj = static_cast<double>(j) * j;
    b.Sum += c;
    slope += jj * c;
    b.Curvature += jj * (jj - 1) / 3 * c;
  }
  const double scale = 2 / (p.TB - p.TA);
  b.Rate = slope * scale;
  b.Curvature *= scale * scale;
  // Clenshaw's recurrence in double: a few units of rounding of the largest
  // partial sums a step (bounded by the coefficients' sum), and the
  // argument x = (2T - TA - TB) / (TB - TA) off by the rounding of T, TA
  // and TB against the width, through the slope. Allowed for 64 times
  // over; the exact evaluation's own rounding is 2,000 times smaller.
  const double xError = 8 * DBL_EPSILON * (std::fabs(p.TA) + std::fabs(p.TB) + (p.TB - p.TA)) / (p.TB - p.TA);
  b.EvalError = 64 * (DBL_EPSILON * (p.Degree + 2) * b.Sum + xError * slope);
  return b;
}

inline ScreenPoly ToDouble(const moon::TChebPoly& p) {
  ScreenPoly d;
  d.Degree = p.Degree;
  d.TA = static_cast<double>(p.TA);
  d.TB = static_cast<double>(p.TB);
  for (std::size_t j = 0; j < p.C.size(); ++j) d.C[j] = static_cast<double>(p.C[j]);
  return d;
}

inline ScreenTurn TurnOf(double degrees) { return {std::sin(degrees * kRad), std::cos(degrees * kRad)}; }

// The angle a + b and a - b from the sines and cosines of a and b. Each
// sum of two products of values at most 1 (each within a unit of rounding
// of its angle's) is off the sine or cosine of the angle by less than
// 1E-15: angle sums in a row add that much each.
inline ScreenTurn Sum(ScreenTurn a, ScreenTurn b) {
  return {a.Sin * b.Cos + a.Cos * b.Sin, a.Cos * b.Cos - a.Sin * b.Sin};
}
inline ScreenTurn Difference(ScreenTurn a, ScreenTurn b) {
  return {a.Sin * b.Cos - a.Cos * b.Sin, a.Cos * b.Cos + a.Sin * b.Sin};
}

// The largest and the smallest cosine of an angle within w of h, from the
// sines and cosines of h and of w (w in [0, 180] degrees). With h reduced
// to [-180, 180], the largest is 1 where |h| <= w (cos h >= cos w), else
// cos(|h| - w); the smallest is -1 where |h| >= 180 - w (cos h <= -cos w),
// else cos(|h| + w). Both are continuous where they change form, so
// rounding that puts h on the wrong side moves them by no more than it
// moves cos h.
inline double HighestCosine(ScreenTurn h, ScreenTurn w) {
  return h.Cos >= w.Cos ? 1 : h.Cos * w.Cos + std::fabs(h.Sin) * w.Sin;
}
inline double LowestCosine(ScreenTurn h, ScreenTurn w) {
  return h.Cos <= -w.Cos ? -1 : h.Cos * w.Cos - std::fabs(h.Sin) * w.Sin;
}

// The half-width w of a range of hour angles, degrees, as a turn: beyond
// 180 degrees the range holds every angle, as it does at 180.
inline ScreenTurn HalfWidth(double degrees) { return TurnOf(std::min(degrees, 180.0)); }

// The star's hour angle moves by these from the conjunction at the
// sixteenths of an hour of the scan, -2.5 h + q / 16 h for q = 0 to 80:
// the start of the scan (q = 0), the middles of its pieces of an eighth of
// an hour (q = 2 s + 1) and of runs of pieces.
inline const std::array<ScreenTurn, 81> kSixteenthTurns = [] {
  std::array<ScreenTurn, 81> turns{};
  for (std::size_t q = 0; q < turns.size(); ++q)
    turns[q] = TurnOf((-2.5 + static_cast<double>(q) / 16) * static_cast<double>(kSiderealRate) * 15);
  return turns;
}();

// Each window of the scan in four pieces of an eighth of an hour, each
// widened by this on either side: a contact the exact scan finds lies in a
// piece where the window's parabola can reach zero.
inline constexpr double kPieceSlackHours = 1E-4;
// The unit roundoff of the extended precision (a 64-bit significand).
inline constexpr double kExtendedRoundoff = 0x1p-64;
// The farthest |u| of a piece widened twice by kPieceSlackHours (1.0008),
// rounded up: it bounds the change of 2 a u in the slope of RootPieces.
inline constexpr double kWidenedPieceReach = 1.01;
static_assert(1 + 2 * kPieceSlackHours / 0.25 <= kWidenedPieceReach);

// Of the exact scan's window whose three samples lie within `slack` of
// (yMinus, y0, yPlus), the pieces (bit k: u from -1 + k / 2 to -1 + (k + 1)
// / 2, u = (x - c) / 0.25 hours from the window's middle c) that can hold
// a crossing it reports. The exact parabola Q is off this one, P, by at
// most `margin` (the window's). Its roots are those of astro's
// QuadInterpolate, XE +- dx with XE = -b / 2a, dx = sqrt(b^2 - 4ac) / 2|a|,
// in extended precision: with |a| >= A, |b| <= B, |c| <= C and
// D = 3 roundoff (B^2 + 4 |a| C) the rounding of the discriminant, each
// lies within sqrt(D) / 2A (the square root's change) plus a few roundoffs
// of |XE| + 1 (the rest) of a point where |Q| <= D / 4A (a true root, or
// where the discriminant is that close to zero, the vertex), taken twice
// over as du. A piece widened by du (below kPieceSlackHours) where P stays
// beyond margin + D / 4A of zero holds none. A window whose curvature
// cannot be bounded away from zero so, or whose du is larger, keeps all
// four pieces.
// A piece holds at most one of the crossings (`single`, bit k) where Q is
// monotonic over it widened twice: two reported roots in it would put
// their middle XE (within rounding) there, where Q' = b + 2 a u is zero;
// Q' is off P' by at most the changes of b and 2 a u, so P' of one sign
// and beyond that at both ends of the piece rules it out.
inline unsigned RootPieces(double yMinus, double y0, double yPlus, double slack, double margin, unsigned& single) {
  constexpr unsigned kAll = 0xF;
  single = 0;
  const double a = (yMinus + yPlus) / 2 - y0, b = (yPlus - yMinus) / 2;
  const double A = std::fabs(a) - 2 * slack - kShadowRounding;
  if (!(A > 1E-6)) return kAll;
  const double B = std::fabs(b) + slack + kShadowRounding, C = std::fabs(y0) + slack + kShadowRounding;
  const double aHigh = std::fabs(a) + 2 * slack + kShadowRounding;
  const double D = 3 * kExtendedRoundoff * (B * B + 4 * aHigh * C);
  const double du = 2 * (std::sqrt(D) / (2 * A) + 16 * kExtendedRoundoff * (B / A + 1));
  const double pieceSlack = kPieceSlackHours / 0.25;
  if (!(du <= pieceSlack)) return kAll;
  const double reach = margin + D / (4 * A) + kShadowRounding;
  const auto value = [&](double u) { return y0 + (b + a * u) * u; };
  unsigned pieces = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const double from = -1 + 0.5 * k - pieceSlack, to = -0.5 + 0.5 * k + pieceSlack;
    const double vFrom = value(from), vTo = value(to);
    double least = std::min(vFrom, vTo), largest = std::max(vFrom, vTo);
    const double vertex = -b / (2 * a);
    if (vertex > from && vertex < to) {
      const double v = value(vertex);
      least = std::min(least, v);
      largest = std::max(largest, v);
    }
    if (!(least > reach || largest < -reach)) pieces |= 1U << k;
    const double slopeSlack =
        (slack + kShadowRounding) + 2 * (2 * slack + kShadowRounding) * kWidenedPieceReach + kShadowRounding;
    const double sFrom = b + 2 * a * (from - pieceSlack), sTo = b + 2 * a * (to + pieceSlack);
    if ((sFrom > slopeSlack && sTo > slopeSlack) || (sFrom < -slopeSlack && sTo < -slopeSlack)) single |= 1U << k;
  }
  return pieces;
}

// What the place sees of the star and the Sun over a range of moments
// about the exact conjunction (as CanListAtPlace bounds them, with the
// screen's margins): from the hour angles at the range's middle, turned
// from the screen's conjunction by angle sums, and half the range's width
// (ScreenChunk), which covers the screen's moment and hour angle against
// the exact ones.
struct PlaceSky {
  const ScreenStar& star;
  const ScreenSite& site;

  // False when the star stays no higher than the place's lowest altitude.
  bool HighEnough(ScreenTurn hour, ScreenTurn half) const {
    if (!site.AltitudeLimited) return true;
    // The sine of the altitude, RhoSin sd + RhoCos cd cos H, with the
    // declination uncertain by kPlaceSlack.
    const double rhoSum = std::fabs(site.RhoCos) + std::fabs(site.RhoSin);
    const double highest =
        site.RhoSin * star.Sd + site.RhoCos * star.Cd * HighestCosine(hour, half) + rhoSum * kPlaceSlack * kRad;
    return highest >= site.SinMinAltitude - kSineRounding;
  }

  // False when the Sun stays no lower than the place's darkness limit.
  bool DarkEnough(ScreenTurn sunHour, ScreenTurn half) const {
    const double darkest =
        star.SinSunDec * site.RhoSin + star.CosSunDec * site.RhoCos * LowestCosine(sunHour, half) - kSunSineSlack;
    return darkest < site.SunSineLimit;
  }
};

// The least and the largest value on [-1, 1] of the parabola through
// (-1, yMinus), (0, y0), (1, yPlus).
inline void ParabolaRange(double yMinus, double y0, double yPlus, double& least, double& largest) {
  least = std::min(yMinus, yPlus);
  largest = std::max(yMinus, yPlus);
  const double a = (yMinus + yPlus) / 2 - y0, b = (yPlus - yMinus) / 2;
  if (a != 0 && std::fabs(b) <= 2 * std::fabs(a)) {
    const double vertex = y0 - b * b / (4 * a);
    least = std::min(least, vertex);
    largest = std::max(largest, vertex);
  }
}

}  // namespace predict::screen_bounds
