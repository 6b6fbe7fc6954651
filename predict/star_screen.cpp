#include "predict/star_screen.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <vector>

#include "astro/constants.h"
#include "predict/star_screen_bounds.h"

namespace predict {

using namespace screen_bounds;  // NOLINT: this file is the screen itself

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

}  // namespace predict
