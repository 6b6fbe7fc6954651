#include "predict/star_screen.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cfloat>
#include <cmath>
#include <vector>

#include "astro/constants.h"

namespace predict {

namespace {

// The constants of astro/constants.h in double.
constexpr double kPi = static_cast<double>(astro::kPi);
constexpr double kRad = kPi / 180;
constexpr double kHoursPerCentury = static_cast<double>(astro::kHoursPerCentury);
constexpr double kMjdJ2000 = static_cast<double>(astro::kMjdJ2000);
constexpr double kDaysPerCentury = static_cast<double>(astro::kDaysPerCentury);
constexpr double kSiderealPerSolar = static_cast<double>(astro::kSiderealPerSolar);
// The apparent place in double precision against the exact one: the
// rounding of the mean place in double (below 1E-13 degree) and of a
// handful of operations on unit vectors, some 1E-14 degree away from the
// poles; allowed for 10,000 times over. Stars within 10
// degrees of a pole (the Moon never comes near them) and at 0 h (whose
// right ascension the two precisions could put on either side of 360) go
// to the exact test unscreened.
constexpr double kPlaceSlack = 1E-8;  // degrees
constexpr double kPolarDec = 80;      // degrees
// The screen's own search for the conjunction stops within this, far inside
// the exact search's tolerance.
constexpr double kScreenRaTolerance = 1E-10;  // degrees
constexpr int kScreenSteps = 200;
// The local sidereal time in double against the exact one, the sidereal
// rate of the exact clock (1.0027379093) against the scan's over 2.5 hours
// (3E-8 h) and rounding (the hour angle, some 1E4 degrees before it is
// reduced, is off by a few units of 1E-12 degree when its parts are summed
// in double or turned by angle sums): at most this many hours.
constexpr double kLstSlackHours = 1E-6;
// Rounding of the sine of an altitude and of the shadow function in the
// exact test, far below these.
constexpr double kSineRounding = 1E-9;
constexpr double kShadowRounding = 1E-9;
// The Sun over the scan: its declination moves less than 0.05 degree in
// 2.5 hours (sine and cosine by less than 0.001 each), its right ascension
// less than 0.01 hour; the double-precision Sun differs from the exact one
// by far less than the further 1E-6 in each.
constexpr double kSunSineSlack = 0.002 + 1E-6;
constexpr double kSunRaSlackHours = 0.01 + 1E-6;
// The hour angle's turn in an hour, for the first look at the scan, and
// the rounding there (of values below 100 and their squares) allowed for.
const double kHourSin = std::sin(static_cast<double>(kSiderealRate) * 15 * kRad);
const double kHourCos = std::cos(static_cast<double>(kSiderealRate) * 15 * kRad);
constexpr double kCoarseRounding = 1E-10;
// The track's grid of the fit: its points a step apart, and what the
// rounding of a straight line between two of them (values below 400, a few
// units of 1E-16 each) and of its moment (below 1E-16 century, the fit
// moving less than 1E6 degrees a century) can add, far above both.
constexpr double kGridPerHour = 12;
constexpr double kGridRounding = 1E-9;  // degrees, Earth radii
// The spacing of the right ascension's samples, (B - A) / hours up to the
// rounding of their moments (some 1E-16 century against a step of 1E-6),
// widened by a thousandth.
constexpr double kSampleStepWidening = 1.001;
// Earth radii: what the track's offsets, made from the grid's Moon with
// the small-angle series of SinCosSmall (below 1E-12 each), and their
// rounding can add, allowed for ten times over.
constexpr double kTrackSeriesError = 1E-11;

// The sine and cosine of an angle of at most kSmallAngle radians by their
// series to the terms in x^7 and x^8: alternating, with terms that shrink,
// they are off by less than the first term left out, x^9 / 9! < 3E-15 and
// x^10 / 10! < 3E-17, and the rounding of a few operations on values below
// 1. Times the Moon's distance (below 70 Earth radii) that stays under
// 1E-12 Earth radius in each offset of the track, far inside the
// kShadowRounding of the track's slack. Larger angles go to the library.
constexpr double kSmallAngle = 0.1;
void SinCosSmall(double x, double& sine, double& cosine) {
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

PolyBounds BoundsOf(const ScreenPoly& p) {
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

ScreenPoly ToDouble(const moon::TChebPoly& p) {
  ScreenPoly d;
  d.Degree = p.Degree;
  d.TA = static_cast<double>(p.TA);
  d.TB = static_cast<double>(p.TB);
  for (std::size_t j = 0; j < p.C.size(); ++j) d.C[j] = static_cast<double>(p.C[j]);
  return d;
}

ScreenTurn TurnOf(double degrees) { return {std::sin(degrees * kRad), std::cos(degrees * kRad)}; }

// The angle a + b and a - b from the sines and cosines of a and b. Each
// sum of two products of values at most 1 (each within a unit of rounding
// of its angle's) is off the sine or cosine of the angle by less than
// 1E-15: angle sums in a row add that much each.
ScreenTurn Sum(ScreenTurn a, ScreenTurn b) { return {a.Sin * b.Cos + a.Cos * b.Sin, a.Cos * b.Cos - a.Sin * b.Sin}; }
ScreenTurn Difference(ScreenTurn a, ScreenTurn b) {
  return {a.Sin * b.Cos - a.Cos * b.Sin, a.Cos * b.Cos + a.Sin * b.Sin};
}

// The largest and the smallest cosine of an angle within w of h, from the
// sines and cosines of h and of w (w in [0, 180] degrees). With h reduced
// to [-180, 180], the largest is 1 where |h| <= w (cos h >= cos w), else
// cos(|h| - w); the smallest is -1 where |h| >= 180 - w (cos h <= -cos w),
// else cos(|h| + w). Both are continuous where they change form, so
// rounding that puts h on the wrong side moves them by no more than it
// moves cos h.
double HighestCosine(ScreenTurn h, ScreenTurn w) {
  return h.Cos >= w.Cos ? 1 : h.Cos * w.Cos + std::fabs(h.Sin) * w.Sin;
}
double LowestCosine(ScreenTurn h, ScreenTurn w) {
  return h.Cos <= -w.Cos ? -1 : h.Cos * w.Cos - std::fabs(h.Sin) * w.Sin;
}

// The half-width w of a range of hour angles, degrees, as a turn: beyond
// 180 degrees the range holds every angle, as it does at 180.
ScreenTurn HalfWidth(double degrees) { return TurnOf(std::min(degrees, 180.0)); }

// The star's hour angle moves by these from the conjunction at the
// sixteenths of an hour of the scan, -2.5 h + q / 16 h for q = 0 to 80:
// the start of the scan (q = 0), the middles of its pieces of an eighth of
// an hour (q = 2 s + 1) and of runs of pieces.
const std::array<ScreenTurn, 81> kSixteenthTurns = [] {
  std::array<ScreenTurn, 81> turns{};
  for (std::size_t q = 0; q < turns.size(); ++q)
    turns[q] = TurnOf((-2.5 + static_cast<double>(q) / 16) * static_cast<double>(kSiderealRate) * 15);
  return turns;
}();

// Each window of the scan in four pieces of an eighth of an hour, each
// widened by this on either side: a contact the exact scan finds lies in a
// piece where the window's parabola can reach zero.
constexpr double kPieceSlackHours = 1E-4;
// The unit roundoff of the extended precision (a 64-bit significand).
constexpr double kExtendedRoundoff = 0x1p-64;
// The farthest |u| of a piece widened twice by kPieceSlackHours (1.0008),
// rounded up: it bounds the change of 2 a u in the slope of RootPieces.
constexpr double kWidenedPieceReach = 1.01;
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
unsigned RootPieces(double yMinus, double y0, double yPlus, double slack, double margin, unsigned& single) {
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

}  // namespace

void ScreenSunPlace(double t, double& raHours, double& decDeg) {
  const auto frac = [](double x) {
    double f = x - std::trunc(x);
    return f < 0 ? f + 1 : f;
  };
  constexpr double kTwoPi = 2 * kPi;
  const double m = kTwoPi * frac(0.993133 + 99.997361 * t);
  const double dl = 6893.0 * std::sin(m) + 72.0 * std::sin(2 * m);
  const double l =
      kTwoPi * frac(0.7859453 + m / kTwoPi + (6191.2 * t + dl) / static_cast<double>(astro::kArcsecPerTurn));
  const double sl = std::sin(l);
  const double x = std::cos(l);
  const double y = 0.91748 * sl;
  const double z = 0.39778 * sl;
  const double rho = std::sqrt(1.0 - z * z);
  decDeg = std::atan(z / rho) / kRad;
  const double denominator = x + rho;
  // The half-angle formula: tan(RA / 2) = y / (x + rho).
  raHours = denominator == 0 ? 12.0 : std::atan(y / denominator) * (24 / kPi);
  if (raHours < 0) raHours += 24;
}

double ScreenGmst(double mjd) {
  const double mjd0 = std::trunc(mjd);
  const double ut = (mjd - mjd0) * 24;
  const double t = (mjd0 - kMjdJ2000) / kDaysPerCentury;
  return 6.697374558 + kSiderealPerSolar * ut + (8640184.812866 + (0.093104 - 6.2E-6 * t) * t) * t / 3600.0;
}

namespace {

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
void ParabolaRange(double yMinus, double y0, double yPlus, double& least, double& largest) {
  least = std::min(yMinus, yPlus);
  largest = std::max(yMinus, yPlus);
  const double a = (yMinus + yPlus) / 2 - y0, b = (yPlus - yMinus) / 2;
  if (a != 0 && std::fabs(b) <= 2 * std::fabs(a)) {
    const double vertex = y0 - b * b / (4 * a);
    least = std::min(least, vertex);
    largest = std::max(largest, vertex);
  }
}

}  // namespace

ScreenSite::ScreenSite(const Site& site)
    : RhoCos(static_cast<double>(site.RhoCos)),
      RhoSin(static_cast<double>(site.RhoSin)),
      Lon(TurnOf(static_cast<double>(site.LonWest))),
      AltitudeLimited(site.Filters.MinAltitude >= -90 && site.Filters.MinAltitude <= 90),
      SinMinAltitude(std::sin(static_cast<double>(site.Filters.MinAltitude) * kRad)),
      SunSineLimit(static_cast<double>(site.Filters.SunSineLimit)),
      PerEvent(site.Filters.PerEvent) {}

double ScreenPoly::Eval(double t) const {
  const double x = (2 * t - TA - TB) / (TB - TA);
  double f1 = 0, f2 = 0;
  for (int i = Degree; i >= 1; --i) {
    const double next = 2 * x * f1 - f2 + C[static_cast<std::size_t>(i)];
    f2 = f1;
    f1 = next;
  }
  return x * f1 - f2 + C[0] / 2;
}

void ScreenChunk::MoonAt(double t, double& ra, double& dec, double& dist) const {
  if (Ra.Degree != Dec.Degree || Ra.Degree != Dist.Degree || Ra.TA != Dec.TA || Ra.TA != Dist.TA || Ra.TB != Dec.TB ||
      Ra.TB != Dist.TB) {
    ra = Ra.Eval(t);
    dec = Dec.Eval(t);
    dist = Dist.Eval(t);
    return;
  }
  const double x = (2 * t - Ra.TA - Ra.TB) / (Ra.TB - Ra.TA);
  double a1 = 0, a2 = 0, d1 = 0, d2 = 0, r1 = 0, r2 = 0;
  for (int i = Ra.Degree; i >= 1; --i) {
    const auto k = static_cast<std::size_t>(i);
    const double a = 2 * x * a1 - a2 + Ra.C[k], d = 2 * x * d1 - d2 + Dec.C[k], r = 2 * x * r1 - r2 + Dist.C[k];
    a2 = a1;
    a1 = a;
    d2 = d1;
    d1 = d;
    r2 = r1;
    r1 = r;
  }
  ra = x * a1 - a2 + Ra.C[0] / 2;
  dec = x * d1 - d2 + Dec.C[0] / 2;
  dist = x * r1 - r2 + Dist.C[0] / 2;
}

void ScreenChunk::TrackMoonAt(double t, double& ra, double& dec, double& dist) const {
  const double u = (t - GridStart) / GridStep;
  if (!(u >= 0 && u < static_cast<double>(Grid.size() - 1))) {
    MoonAt(t, ra, dec, dist);
    return;
  }
  const auto k = static_cast<std::size_t>(u);
  const double w = u - static_cast<double>(k);
  const std::array<double, 3>& p = Grid[k];
  const std::array<double, 3>& q = Grid[k + 1];
  ra = p[0] + (q[0] - p[0]) * w;
  dec = p[1] + (q[1] - p[1]) * w;
  dist = p[2] + (q[2] - p[2]) * w;
}

void PrepareScreen(const ChunkMoon& moon, Real A, Real B, const astro::TMatrix33& matrix, Real vx, Real vy, Real vz,
                   Real deltaT, ScreenChunk& out) {
  out = ScreenChunk{};
  out.A = static_cast<double>(A);
  out.B = static_cast<double>(B);
  out.RaA = static_cast<double>(moon::T_EVAL(moon.Ra, A));
  out.RaB = static_cast<double>(moon::T_EVAL(moon.Ra, B));
  out.Ra = ToDouble(moon.Ra);
  out.Dec = ToDouble(moon.Dec);
  out.Dist = ToDouble(moon.Dist);
  for (std::size_t i = 0; i < 9; ++i) out.Matrix[i] = static_cast<double>(matrix[i]);
  out.VX = static_cast<double>(vx);
  out.VY = static_cast<double>(vy);
  out.VZ = static_cast<double>(vz);
  out.DeltaTDays = static_cast<double>(deltaT) / static_cast<double>(astro::kSecondsPerDay);
  const PolyBounds ra = BoundsOf(out.Ra), dec = BoundsOf(out.Dec), dist = BoundsOf(out.Dist);
  // The right ascension's least rate over the fit: each chord of an hour
  // has the slope the curve has somewhere on it, and the curve's slope
  // departs from that by at most its curvature times the hour.
  const double ta = out.Ra.TA, tb = out.Ra.TB;
  const int pieces = std::max(1, static_cast<int>(std::ceil((tb - ta) * kHoursPerCentury)));
  const double piece = (tb - ta) / pieces;
  double minRate = 0, maxDist = 0;
  double prev = out.Ra.Eval(ta);
  for (int k = 1; k <= pieces; ++k) {
    const double t = ta + piece * k;
    const double next = out.Ra.Eval(t);
    const double rate = (next - prev - 2 * ra.EvalError) / piece - ra.Curvature * piece;
    if (k == 1 || rate < minRate) minRate = rate;
    maxDist = std::max(maxDist, out.Dist.Eval(t));
    prev = next;
  }
  maxDist += dist.Rate * piece + dist.EvalError;
  if (!(minRate > 0) || !std::isfinite(ra.Sum + dec.Sum + dist.Sum)) return;
  // The right ascension over the chunk every hour or less, ends included,
  // for the search's first bracket.
  const int hours = std::max(1, static_cast<int>(std::ceil((out.B - out.A) * kHoursPerCentury)));
  for (int k = 0; k <= hours; ++k) {
    const double t = k == hours ? out.B : out.A + (out.B - out.A) * k / hours;
    out.SampleTimes.push_back(t);
    out.SampleRas.push_back(out.Ra.Eval(t));
  }
  // Both searches end where the fitted right ascension is within their
  // tolerance of the star's (and the star's within kPlaceSlack of itself):
  // the right ascension growing at least minRate, the two moments are at
  // most this far apart; twice that is allowed.
  out.TcSlack = 2 *
                (static_cast<double>(kConjunctionRaTolerance) + kScreenRaTolerance + 2 * ra.EvalError + kPlaceSlack) /
                minRate;
  out.HoursSlack = out.TcSlack * kHoursPerCentury;
  // The star's hour angle over [from, to] hours of the conjunction: the
  // range's half-width of sidereal hours, the screen's moments against the
  // exact conjunction's, the hour angle's own uncertainty; the Sun's moves
  // by its right ascension's change over the scan more.
  const double rate = static_cast<double>(kSiderealRate);
  out.AngleSlack = (rate * out.HoursSlack + kLstSlackHours) * 15 + kPlaceSlack;
  const auto starHalf = [&](double span) { return HalfWidth((span + out.HoursSlack) * rate * 15 + out.AngleSlack); };
  const auto sunHalf = [&](double span) {
    return HalfWidth(((span + out.HoursSlack) * rate + kSunRaSlackHours) * 15 + out.AngleSlack);
  };
  const double scan = static_cast<double>(kScanHours);
  out.StarScanHalf = starHalf(scan);
  out.StarPieceHalf = starHalf(1.0 / 16 + kPieceSlackHours);
  out.SunScanHalf = sunHalf(scan);
  out.SunPieceHalf = sunHalf(1.0 / 16 + kPieceSlackHours);
  // The straight line through two samples (each within the evaluation's
  // error of the fit) departs from the fit by at most its curvature times
  // the step squared over 8: where it meets the star's right ascension the
  // fit is that far from it, and the exact conjunction's right ascension
  // within its tolerance and kPlaceSlack of it. The rounding of the samples'
  // differences and of the moment (1E-12 degree, 1E-15 century) is far
  // above that of values below 1,000 and 1.
  const double bracket = (out.B - out.A) / hours * kSampleStepWidening;
  out.BracketSlack = (ra.Curvature * bracket * bracket / 8 + ra.EvalError +
                      static_cast<double>(kConjunctionRaTolerance) + kPlaceSlack + 1E-12) /
                         minRate +
                     1E-15;
  out.DecRate = dec.Rate;
  out.DistRate = dist.Rate;
  out.DecEvalError = dec.EvalError;
  out.DistEvalError = dist.EvalError;
  out.DecSlack = dec.Rate * out.TcSlack + dec.EvalError;
  out.DistSlack = dist.Rate * out.TcSlack + dist.EvalError;
  // The Moon's part of the offsets, r cos(dec) sin(dRa) and r (sin(dec) cd -
  // cos(dec) sd cos(dRa)): each moves by at most twice the change of r plus
  // r times the changes of dec (twice), of dRa (the Moon's and the star's)
  // and of the star's declination (twice), in radians.
  // The track's Moon comes from the grid: a straight line between two
  // values of the fit departs from the fit by at most its curvature times
  // step^2 / 8, the rounding of the interpolation and of the moment adds
  // less than kGridRounding.
  const int steps = std::max(1, static_cast<int>(std::ceil((tb - ta) * kHoursPerCentury * kGridPerHour)));
  out.GridStart = ta;
  out.GridStep = (tb - ta) / steps;
  out.Grid.resize(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= steps; ++k) {
    std::array<double, 3>& g = out.Grid[static_cast<std::size_t>(k)];
    out.MoonAt(k == steps ? tb : ta + out.GridStep * k, g[0], g[1], g[2]);
  }
  const double straight = out.GridStep * out.GridStep / 8;
  const double raGrid = ra.Curvature * straight + kGridRounding;
  const double decGrid = dec.Curvature * straight + kGridRounding;
  const double distGrid = dist.Curvature * straight + kGridRounding;
  // The Moon's place R = r u(ra, dec): |R''| <= |r''| + 2 |r'| |u'| +
  // r |u''|, with |u'| <= |ra'| + |dec'| and |u''| <= |ra''| + |dec''| +
  // (|ra'| + |dec'|)^2 (radians; every partial derivative of u is at most
  // 1 long). A change of r, dec and ra moves each offset by at most the
  // change of r plus r times those of the angles.
  const double perHour = 1 / kHoursPerCentury;
  const double turning = (ra.Rate + dec.Rate) * perHour * kRad;
  out.TrackCurvature = dist.Curvature * perHour * perHour + 2 * dist.Rate * perHour * turning +
                       maxDist * ((ra.Curvature + dec.Curvature) * perHour * perHour * kRad + turning * turning);
  out.GridTrackError = 2 * (distGrid + maxDist * (raGrid + decGrid) * kRad) + kTrackSeriesError;
  const double raSlack = ra.Rate * out.TcSlack + ra.EvalError + kPlaceSlack + raGrid;
  out.TrackSlack = 2 * (out.DistSlack + distGrid) +
                   maxDist * (2 * (out.DecSlack + decGrid) + raSlack + 2 * kPlaceSlack) * kRad + kShadowRounding;
  out.Ready = true;
}

ScreenVerdict ScreenConjunction(const ScreenChunk& chunk, double meanRa, double meanDec, ScreenStar& star) {
  if (!chunk.Ready) return ScreenVerdict::Unscreened;
  const double ra = meanRa * kRad, dec = meanDec * kRad;
  if (!std::isfinite(ra) || !std::isfinite(dec)) return ScreenVerdict::Unscreened;
  // The apparent place as astro::ApparentStarPlace computes it.
  const double cd = std::cos(dec);
  double x = cd * std::cos(ra), y = cd * std::sin(ra), z = std::sin(dec);
  const std::array<double, 9>& m = chunk.Matrix;
  const double px = m[0] * x + m[1] * y + m[2] * z + chunk.VX;
  const double py = m[3] * x + m[4] * y + m[5] * z + chunk.VY;
  const double pz = m[6] * x + m[7] * y + m[8] * z + chunk.VZ;
  x = px;
  y = py;
  z = pz;
  star.Ra = std::atan2(y, x) / kRad;
  if (star.Ra < 0) star.Ra += 360;
  star.Dec = std::atan2(z, std::hypot(x, y)) / kRad;
  if (std::fabs(star.Dec) > kPolarDec || star.Ra < kPlaceSlack || star.Ra > 360 - kPlaceSlack)
    return ScreenVerdict::Unscreened;
  // The exact test takes the star's right ascension, else that less 360,
  // when it lies within the chunk's range of the Moon's.
  const auto within = [&](double r, double margin) { return r >= chunk.RaA + margin && r <= chunk.RaB - margin; };
  const bool maybe = within(star.Ra, -kPlaceSlack), maybeBelow = within(star.Ra - 360, -kPlaceSlack);
  if (!maybe && !maybeBelow) return ScreenVerdict::Rejected;
  double r;
  if (within(star.Ra, kPlaceSlack)) r = star.Ra;
  else if (!maybe && within(star.Ra - 360, kPlaceSlack)) r = star.Ra - 360;
  else return ScreenVerdict::Unscreened;
  // The conjunction by regula falsi (the Illinois variant), from the hour
  // of the chunk's samples that brackets it.
  const std::vector<double>& times = chunk.SampleTimes;
  const std::vector<double>& ras = chunk.SampleRas;
  const auto above = std::lower_bound(ras.begin(), ras.end(), r);
  if (above == ras.begin() || above == ras.end()) return ScreenVerdict::Unscreened;
  const auto k = static_cast<std::size_t>(above - ras.begin());
  double lo = times[k - 1], hi = times[k];
  double fLo = ras[k - 1] - r, fHi = ras[k] - r;
  if (!(fLo <= 0 && fHi >= 0)) return ScreenVerdict::Unscreened;
  // A star that passes far enough north or south of the Moon is turned
  // away before the search: the conjunction lies within BracketSlack of
  // t0, where the Moon's declination and distance are known to within
  // their rates times that; the sine grows on [0, 90] degrees and stays
  // above sin(g) up to 180 - g.
  const double t0 = fHi == fLo ? lo : lo - (hi - lo) * fLo / (fHi - fLo);
  double ra0, dec0, dist0;
  chunk.MoonAt(t0, ra0, dec0, dist0);
  const double wDec = chunk.DecRate * chunk.BracketSlack + chunk.DecEvalError + kPlaceSlack;
  const double wDist = chunk.DistRate * chunk.BracketSlack + chunk.DistEvalError;
  const double apart = std::fabs(dec0 - star.Dec);
  const double g = apart - wDec;
  if (g > 0 && apart + wDec < 180 - g &&
      std::sin(g * kRad) * (dist0 - wDist) >= static_cast<double>(kConjunctionCloseness) + kSineRounding)
    return ScreenVerdict::Rejected;
  // The search then starts from t0 and a moment BracketSlack away on the
  // other side of the star's right ascension when the two bracket it
  // within the hour (they do, but for a fit the bound does not hold),
  // else from the hour.
  const double f0 = ra0 - r;
  const double t1 = f0 <= 0 ? t0 + chunk.BracketSlack : t0 - chunk.BracketSlack;
  if (t1 >= lo && t1 <= hi) {
    const double f1 = chunk.Ra.Eval(t1) - r;
    if (f0 <= 0 && f1 >= 0) lo = t0, fLo = f0, hi = t1, fHi = f1;
    else if (f0 >= 0 && f1 <= 0) lo = t1, fLo = f1, hi = t0, fHi = f0;
  }
  double t = t0, f = f0;
  int side = 0;
  int steps = 0;
  for (; std::fabs(f) >= kScreenRaTolerance && steps < kScreenSteps; ++steps) {
    t = fHi == fLo ? lo : hi - (hi - lo) * fHi / (fHi - fLo);
    f = chunk.Ra.Eval(t) - r;
    if (std::fabs(f) < kScreenRaTolerance) break;
    if (f > 0) {
      hi = t;
      fHi = f;
      if (side == 1) fLo /= 2;
      side = 1;
    } else {
      lo = t;
      fLo = f;
      if (side == -1) fHi /= 2;
      side = -1;
    }
  }
  if (steps == kScreenSteps) return ScreenVerdict::Unscreened;
  // The closeness test |sin(dm - dec) rm| < 1.5: the sine moves by at most
  // the change of its angle, the product by that times rm and the change of
  // rm.
  const double dm = chunk.Dec.Eval(t), rm = chunk.Dist.Eval(t);
  const double closeness = std::fabs(std::sin((dm - star.Dec) * kRad) * rm);
  const double slack =
      (chunk.DecSlack + kPlaceSlack) * kRad * (std::fabs(rm) + chunk.DistSlack) + chunk.DistSlack + kSineRounding;
  if (closeness >= static_cast<double>(kConjunctionCloseness) + slack) return ScreenVerdict::Rejected;
  star.Tc = t;
  star.MoonDec = dm * kRad;
  star.Cd = std::cos(star.Dec * kRad);
  star.Sd = std::sin(star.Dec * kRad);
  star.Mjd0 = t * 36525 + 51544.5 - chunk.DeltaTDays;
  star.Gmst = ScreenGmst(star.Mjd0);
  star.Hour = TurnOf(star.Gmst * 15 - star.Ra);
  star.SunKnown = false;
  star.TrackStarted = false;
  star.Known.fill(false);
  return ScreenVerdict::Screened;
}

namespace {

// The Sun at the conjunction, made when a place first asks for it.
void KnowSun(ScreenStar& star) {
  if (star.SunKnown) return;
  ScreenSunPlace((star.Mjd0 - 51544.5) / 36525, star.SunRa, star.SunDec);
  star.SinSunDec = std::sin(star.SunDec * kRad);
  star.CosSunDec = std::cos(star.SunDec * kRad);
  star.SunHour = TurnOf((star.Gmst - star.SunRa) * 15);
  star.SunKnown = true;
}

}  // namespace

namespace {

// A first look at the contact scan from every fourth of its samples, an
// hour apart, that can tell without the others that none of the ten
// windows can hold a crossing. Between two of them the samples the scan
// takes (the offsets X, Y of the Moon from the observer) lie within E of
// the straight line through them: the line departs from the offsets by at
// most their largest second derivative times an hour squared over 8 (the
// kernel of linear interpolation is positive), plus twice GridTrackError
// between the samples and the fit, and rounding. The observer's part has
// second derivative RhoCos omega^2 at most. With those samples' shadow
// function within delta of the line's, the window's parabola is off the
// line's by at most 1.25 delta (the Lebesgue constant), and the window is
// left out by the scan's own test when the line's parabola stays above
// the scan's margin by that much more: the scan would turn the place away.
// The two windows of the hour from (x0, y0) to (x1, y1) at once, with the
// same margins, by bounds that hold over the whole line between them. The
// line's shadow function is a quadratic along it, so the parabola through
// three of its values is the function itself, no lower than at the line's
// point nearest the origin: dMin^2 - k^2; |X| + |Y| on the line is at
// most offMax, the largest |x| of the ends plus the largest |y|. The
// nearest point is an end where the line runs away from the origin from
// it, else inside, at dMin^2 = (p0 x v)^2 / |v|^2 (v = p1 - p0), compared
// without the division. The rounding of these (values below 100 and their
// squares) is inside kCoarseRounding; larger values go to the windows one
// by one.
bool SegmentMisses(double x0, double y0, double x1, double y1, double E, double slack) {
  const double offMax = std::max(std::fabs(x0), std::fabs(x1)) + std::max(std::fabs(y0), std::fabs(y1));
  if (!(offMax < 100)) return false;
  const double delta = 2 * offMax * E + 2 * E * E;
  const double slackMost = 2 * (offMax + 2 * E) * slack + 2 * slack * slack + kShadowRounding;
  const double margin = 1.25 * slackMost + kShadowRounding;
  // dMin^2 - k^2 - 1.25 delta > margin + kCoarseRounding, as dMin^2 > need.
  const double need = static_cast<double>(kMoonRadiusK2) + 1.25 * delta + margin + kCoarseRounding;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const double along = x0 * dx + y0 * dy;
  if (along >= 0) return x0 * x0 + y0 * y0 > need;
  if (-along >= length2) return x1 * x1 + y1 * y1 > need;
  const double across = x0 * dy - y0 * dx;
  return across * across > need * length2;
}

// The Moon's offsets X, Y from the star at sample i of the contact scan, a
// quarter hour apart around Tc, made when a place first asks for them.
void KnowMoonOffsets(const ScreenChunk& chunk, ScreenStar& star, std::size_t i) {
  if (star.Known[i]) return;
  const double x = 0.25 * (static_cast<int>(i) - MoonTrack::kSamples / 2);
  const double t = star.Tc + x / kHoursPerCentury;
  // The Moon's declination within 2.5 hours of Tc, and its right
  // ascension less the star's, stay small angles (about 0.01 and
  // 0.03 radian): their sines and cosines by the series, the
  // declination's by the angle sum from Tc's.
  double moonRa, moonDec, r;
  chunk.TrackMoonAt(t, moonRa, moonDec, r);
  const double dm = moonDec * kRad, dRa = (moonRa - star.Ra) * kRad;
  double sinStep, cosStep, sinDRa, cosDRa;
  SinCosSmall(dm - star.MoonDec, sinStep, cosStep);
  SinCosSmall(dRa, sinDRa, cosDRa);
  const double sinDec = star.SinMoonDec * cosStep + star.CosMoonDec * sinStep;
  const double cosDec = star.CosMoonDec * cosStep - star.SinMoonDec * sinStep;
  star.X[i] = r * cosDec * sinDRa;
  star.Y[i] = r * sinDec * star.Cd - r * cosDec * star.Sd * cosDRa;
  star.Known[i] = true;
}

// The sine and cosine of the Moon's declination at Tc, which the offsets
// turn from, made when a place first asks for them.
void StartTrack(ScreenStar& star) {
  if (star.TrackStarted) return;
  star.SinMoonDec = std::sin(star.MoonDec);
  star.CosMoonDec = std::cos(star.MoonDec);
  star.TrackStarted = true;
}

// The windows it cannot tell so of come back as bits (none: the place sees
// no crossing); the others hold none.
std::uint16_t CoarseLook(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, double slack,
                         ScreenTurn start) {
  const double omega = static_cast<double>(kSiderealRate) * 15 * kRad;  // radians an hour
  const double E =
      (chunk.TrackCurvature + std::fabs(site.RhoCos) * omega * omega) / 8 + 2 * chunk.GridTrackError + kCoarseRounding;
  const double k2 = static_cast<double>(kMoonRadiusK2);
  std::array<double, 6> cx{}, cy{};
  double sinH = start.Sin, cosH = start.Cos;
  for (std::size_t m = 0; m < 6; ++m) {
    const std::size_t i = 4 * m;
    KnowMoonOffsets(chunk, star, i);
    cx[m] = star.X[i] - site.RhoCos * sinH;
    cy[m] = star.Y[i] - (site.RhoSin * star.Cd - site.RhoCos * star.Sd * cosH);
    const double turned = sinH * kHourCos + cosH * kHourSin;
    cosH = cosH * kHourCos - sinH * kHourSin;
    sinH = turned;
  }
  std::uint16_t open = 0;
  for (int j = 0; j < 10; ++j) {
    const auto m = static_cast<std::size_t>(j / 2);
    if (j % 2 == 0 && SegmentMisses(cx[m], cy[m], cx[m + 1], cy[m + 1], E, slack)) {
      ++j;  // both windows of the hour
      continue;
    }
    const double w0 = j % 2 == 0 ? 0 : 0.5;
    double fLine[3], delta = 0, slackMost = 0;
    for (int q = 0; q < 3; ++q) {
      const double w = w0 + 0.25 * q;
      const double lx = cx[m] + (cx[m + 1] - cx[m]) * w, ly = cy[m] + (cy[m + 1] - cy[m]) * w;
      const double off = std::fabs(lx) + std::fabs(ly);
      fLine[q] = lx * lx + ly * ly - k2;
      delta = std::max(delta, 2 * off * E + 2 * E * E);
      slackMost = std::max(slackMost, 2 * (off + 2 * E) * slack + 2 * slack * slack + kShadowRounding);
    }
    const double margin = 1.25 * slackMost + kShadowRounding;
    double least, largest;
    ParabolaRange(fLine[0], fLine[1], fLine[2], least, largest);
    if (!(least - 1.25 * delta > margin + kCoarseRounding)) open = static_cast<std::uint16_t>(open | (1U << j));
  }
  return open;
}

// How far the samples in double may be off the exact ones in each offset:
// the observer's by the uncertainty of the hour angle and of the star's
// declination, the Moon's by the chunk's track slack. The observer's sine
// and cosine of the hour angle at the scan's start come from two angle
// sums, and go from sample to sample by turning an hour at a time (the
// first look) or from the conjunction's by one more angle sum (the
// windows' samples): their rounding stays below 1E-13.
double SampleSlack(const ScreenChunk& chunk, const ScreenSite& site) {
  return std::fabs(site.RhoCos) * (chunk.AngleSlack * kRad + 1E-13) +
         (std::fabs(site.RhoCos) + std::fabs(site.RhoSin)) * kPlaceSlack * kRad + chunk.TrackSlack;
}

// The shadow function at the samples of the contact scan at a place, each
// made when first asked for, with how far it may be off the exact one.
class ShadowSamples {
 public:
  ShadowSamples(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, ScreenTurn hour, double slack)
      : chunk_(chunk), star_(star), site_(site), hour_(hour), slack_(slack) {}

  void Make(std::size_t i) {
    if ((made_ >> i & 1U) != 0) return;
    made_ |= 1U << i;
    KnowMoonOffsets(chunk_, star_, i);
    // The hour angle a quarter hour a sample from the scan's start.
    const ScreenTurn h = Sum(hour_, kSixteenthTurns[4 * i]);
    const double X = star_.X[i] - site_.RhoCos * h.Sin;
    const double Y = star_.Y[i] - (site_.RhoSin * star_.Cd - site_.RhoCos * star_.Sd * h.Cos);
    f_[i] = X * X + Y * Y - static_cast<double>(kMoonRadiusK2);
    // (X + d)^2 - X^2 = 2 X d + d^2 in each offset, and the rounding of both.
    slackOf_[i] = 2 * (std::fabs(X) + std::fabs(Y)) * slack_ + 2 * slack_ * slack_ + kShadowRounding;
  }
  double F(std::size_t i) const { return f_[i]; }
  double Slack(std::size_t i) const { return slackOf_[i]; }

 private:
  const ScreenChunk& chunk_;
  ScreenStar& star_;
  const ScreenSite& site_;
  const ScreenTurn hour_;
  const double slack_;
  std::array<double, MoonTrack::kSamples> f_{}, slackOf_{};
  std::uint32_t made_ = 0;  // bit i: f_[i] and slackOf_[i] are made
};

// Of the windows `open`, those that can hold a crossing, and the pieces of
// them (a quarter of a window each) that can hold a contact.
struct CrossingPieces {
  std::uint16_t windows = 0;  // bit j: window j can hold a crossing
  std::uint64_t pieces = 0;   // bit s: piece s, 4 j to 4 j + 3 in window j, can hold a contact
  std::uint64_t single = 0;   // bit s: piece s holds at most one
};

CrossingPieces FindCrossings(ShadowSamples& samples, std::uint16_t open) {
  CrossingPieces found;
  for (int j = 0; j < 10; ++j) {
    if ((open >> j & 1U) == 0) continue;
    const auto i = static_cast<std::size_t>(2 * j);
    samples.Make(i);
    samples.Make(i + 1);
    samples.Make(i + 2);
    // The exact parabola is off this one by at most 1.25 times the largest
    // slack of its samples (the Lebesgue constant of three equally spaced
    // nodes); one positive or negative throughout the window by more has
    // no root in it.
    const double slackMost = std::max({samples.Slack(i), samples.Slack(i + 1), samples.Slack(i + 2)});
    const double margin = 1.25 * slackMost + kShadowRounding;
    const double f0 = samples.F(i), f1 = samples.F(i + 1), f2 = samples.F(i + 2);
    double least, largest;
    ParabolaRange(f0, f1, f2, least, largest);
    if (least > margin || largest < -margin) continue;
    found.windows = static_cast<std::uint16_t>(found.windows | (1U << j));
    unsigned one;
    found.pieces |= static_cast<std::uint64_t>(RootPieces(f0, f1, f2, slackMost, margin, one)) << (4 * j);
    found.single |= static_cast<std::uint64_t>(one) << (4 * j);
  }
  return found;
}

// Whether the contacts in `found` can be listed at the place. A contact
// listed on its own needs its altitude and its Sun in one piece that can
// hold a crossing; a pair needs one of its contacts high enough and the Sun
// at its middle. The middle of piece s lies 2 s + 1 sixteenths of an hour
// after the scan's start; the middle of two contacts in pieces s and s'
// lies within half a piece (and the pieces' widening) of s + s' + 1. Both
// contacts lie in one piece s only where it can hold two.
class ContactSky {
 public:
  ContactSky(const ScreenChunk& chunk, const PlaceSky& sky, ScreenTurn hour, ScreenTurn sunHour,
             const CrossingPieces& found)
      : chunk_(chunk),
        sky_(sky),
        hour_(hour),
        sunHour_(sunHour),
        found_(found),
        first_(std::countr_zero(found.pieces)),
        last_(63 - std::countl_zero(found.pieces)) {}

  // A piece that can hold a contact with the star high enough in it, and,
  // with `dark`, the Sun low enough too.
  bool AnyPieceSeen(bool dark) const {
    for (int s = first_; s <= last_; ++s) {
      if ((found_.pieces >> s & 1U) == 0 || !sky_.HighEnough(Sum(hour_, Middle(2 * s + 1)), chunk_.StarPieceHalf))
        continue;
      if (!dark || sky_.DarkEnough(Sum(sunHour_, Middle(2 * s + 1)), chunk_.SunPieceHalf)) return true;
    }
    return false;
  }
  // Two pieces that can hold the two contacts with the Sun low enough at
  // their middle.
  bool AnyPairDark() const {
    std::bitset<128> sums;  // bit q: two pieces that can hold the two contacts make q
    for (int s = first_; s <= last_; ++s) {
      if ((found_.pieces >> s & 1U) == 0) continue;
      if ((found_.single >> s & 1U) == 0) sums.set(static_cast<std::size_t>(2 * s));
      for (int t = s + 1; t <= last_; ++t) {
        if ((found_.pieces >> t & 1U) != 0) sums.set(static_cast<std::size_t>(s + t));
      }
    }
    for (int q = 2 * first_; q <= 2 * last_; ++q) {
      if (sums[static_cast<std::size_t>(q)] && sky_.DarkEnough(Sum(sunHour_, Middle(q + 1)), chunk_.SunPieceHalf))
        return true;
    }
    return false;
  }

 private:
  static ScreenTurn Middle(int sixteenths) { return kSixteenthTurns[static_cast<std::size_t>(sixteenths)]; }

  const ScreenChunk& chunk_;
  const PlaceSky& sky_;
  const ScreenTurn hour_, sunHour_;
  const CrossingPieces& found_;
  const int first_, last_;
};

}  // namespace

bool ScreenPlace(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, std::uint16_t* windows) {
  const PlaceSky sky{star, site};
  // The hour angles at the place at the screen's conjunction: the
  // Greenwich ones less the longitude.
  const ScreenTurn hour = Difference(star.Hour, site.Lon);
  if (!sky.HighEnough(hour, chunk.StarScanHalf)) return false;
  KnowSun(star);
  const ScreenTurn sunHour = Difference(star.SunHour, site.Lon);
  if (!sky.DarkEnough(sunHour, chunk.SunScanHalf)) return false;
  StartTrack(star);
  // The contact scan's ten windows of half an hour, each a parabola
  // through three samples of the shadow function a quarter hour apart:
  // which of them can hold a crossing. Only the windows the first look
  // leaves open are looked at again, from their own samples.
  const double slack = SampleSlack(chunk, site);
  const std::uint16_t open = CoarseLook(chunk, star, site, slack, Sum(hour, kSixteenthTurns[0]));
  if (open == 0) return false;
  ShadowSamples samples(chunk, star, site, hour, slack);
  const CrossingPieces found = FindCrossings(samples, open);
  if (found.pieces == 0) return false;
  // The contacts lie in the pieces that can hold a crossing.
  const ContactSky contacts(chunk, sky, hour, sunHour, found);
  const bool seen =
      site.PerEvent ? contacts.AnyPieceSeen(true) : contacts.AnyPieceSeen(false) && contacts.AnyPairDark();
  if (seen && windows != nullptr) *windows = found.windows;
  return seen;
}

}  // namespace predict
