#include "predict/geometry.h"

#include <algorithm>
#include <cmath>

#include "astro/constants.h"
#include "astro/sun.h"
#include "astro/timescale.h"
#include "astro/transforms.h"

namespace predict {

using astro::CosDeg;
using astro::SinDeg;
using moon::T_EVAL;

namespace {

constexpr Real kMinutesPerDegree = 1.047L;  // hours per radian to minutes per degree
constexpr Real kRateStep = 0.25L;           // hours, forward step for X' and Y'
// Regula falsi on a smooth, growing RA converges in a handful of steps; the
// limit only guards against a fit that is not monotonic.
constexpr int kMaxConjunctionSteps = 10000;
// Two crossings closer than this are the same one, found by two windows
// that share an edge.
constexpr Real kSameCrossing = 1E-9L;  // hours

// SinDeg and CosDeg of one angle at once: the C library's sincos reduces
// the argument once and gives the same two values as its sin and cos.
void SinCosDeg(Real degrees, Real& sine, Real& cosine) { ::sincosl(degrees * astro::kDegree, &sine, &cosine); }

// Everything one contact search shares.
struct ShadowContext {
  const ChunkMoon& moon;
  Real Tc;
  Real StarRa;
  Real cd, sd;  // cosine and sine of the star's declination
  Real RhoCos, RhoSin;
  Real Lst0;                   // local sidereal time at the conjunction, hours
  MoonTrack* track = nullptr;  // the Moon's part at the scan's samples, shared by places

  // The Moon's centre on the fundamental plane, x hours from the
  // conjunction, without the observer's part.
  void MoonOffset(Real x, Real& mx, Real& my) const {
    const Real t = Tc + x / astro::kHoursPerCentury;
    const Real dec = T_EVAL(moon.Dec, t);
    const Real r = T_EVAL(moon.Dist, t);
    const Real dRa = T_EVAL(moon.Ra, t) - StarRa;
    Real sinDec, cosDec, sinDRa, cosDRa;
    SinCosDeg(dec, sinDec, cosDec);
    SinCosDeg(dRa, sinDRa, cosDRa);
    mx = r * cosDec * sinDRa;
    my = r * sinDec * cd - r * cosDec * sd * cosDRa;
  }

  // The Moon's part at sample i of the scan, x = 0.25 (i - 10) hours: the
  // track's, made by the first place that needs it, with a track.
  void SampleMoonOffset(std::size_t i, Real x, Real& mx, Real& my) const {
    if (track == nullptr) {
      MoonOffset(x, mx, my);
      return;
    }
    if (!track->Known[i]) {
      MoonOffset(x, track->X[i], track->Y[i]);
      track->Known[i] = true;
    }
    mx = track->X[i];
    my = track->Y[i];
  }

  // The Moon's part at any x, from the track where x is one of its samples
  // (x * 4 + 10 an integer from 0 to 20: rounding it to an integer leaves
  // it as it is; the conversions need no change of the rounding mode).
  void AnyMoonOffset(Real x, Real& mx, Real& my) const {
    const Real k = x * 4 + MoonTrack::kSamples / 2;
    if (track != nullptr && k >= 0 && k < MoonTrack::kSamples) {
      const long long n = std::llrint(k);
      if (static_cast<Real>(n) == k) {
        SampleMoonOffset(static_cast<std::size_t>(n), x, mx, my);
        return;
      }
    }
    MoonOffset(x, mx, my);
  }

  // The Moon's centre relative to the observer on the fundamental plane, x
  // hours from the conjunction: X east, Y north, Earth radii, from the
  // Moon's part and the sine and cosine of the hour angle at x. The sums
  // run in the same order with the Moon's part taken from the track or not.
  void ShadowOffset(Real mx, Real my, Real sinH, Real cosH, Real& X, Real& Y) const {
    X = mx - RhoCos * sinH;
    Y = my - RhoSin * cd + RhoCos * sd * cosH;
  }

  Real ShadowOf(Real mx, Real my, Real x) const {
    Real sinH, cosH, X, Y;
    SinCosDeg(HourAngle(x), sinH, cosH);
    ShadowOffset(mx, my, sinH, cosH, X, Y);
    return X * X + Y * Y - kMoonRadiusK2;
  }

  Real Shadow(Real x) const {
    Real mx, my;
    AnyMoonOffset(x, mx, my);
    return ShadowOf(mx, my, x);
  }

  // The same at sample i of the scan, x = 0.25 (i - 10) hours.
  Real SampleShadow(std::size_t i, Real x) const {
    Real mx, my;
    SampleMoonOffset(i, x, mx, my);
    return ShadowOf(mx, my, x);
  }

  // The star's local hour angle, degrees.
  Real HourAngle(Real x) const { return (x * kSiderealRate + Lst0) * 15 - StarRa; }

  // A contact at x hours from the conjunction: the sine and cosine of the
  // hour angle there (sincosl gives what sinl and cosl give, the same
  // reduction and kernels) and the star's altitude, degrees.
  struct Contact {
    Real x, sh, ch, Alt;
  };
  Contact ContactAt(Real x) const {
    Contact c{x, 0, 0, 0};
    SinCosDeg(HourAngle(x), c.sh, c.ch);
    c.Alt = astro::ArcSinDeg(RhoSin * sd + RhoCos * cd * c.ch);
    return c;
  }

  // The rest of the circumstances of the contact.
  void EventCircumstances(const Contact& contact, Real& Pos, Real& A, Real& B) const {
    const Real x = contact.x, sh = contact.sh, ch = contact.ch;
    Real mx, my, X, Y, X1, Y1;
    AnyMoonOffset(x, mx, my);
    ShadowOffset(mx, my, sh, ch, X, Y);
    const Real x1 = x + kRateStep;
    Real sh1, ch1;
    AnyMoonOffset(x1, mx, my);
    SinCosDeg(HourAngle(x1), sh1, ch1);
    ShadowOffset(mx, my, sh1, ch1, X1, Y1);
    const Real dX = (X1 - X) / kRateStep;
    const Real dY = (Y1 - Y) / kRateStep;
    Pos = astro::ArcTan2Deg(-X, -Y);
    if (Pos < 0) Pos += 360;
    const Real k = kMinutesPerDegree / (X * dX + Y * dY);
    A = k * RhoCos * (X * ch + Y * sh * sd);
    B = k * (RhoCos * Y * cd - RhoSin * (X * sh - Y * ch * sd));
  }
};

// The conjunction as a Universal Time MJD.
Real ConjunctionUt(Real Tc, const Site& site) { return astro::TToMjd(Tc) - site.DeltaT / astro::kSecondsPerDay; }

// With a track, the star's cosine and sine of declination are the track's,
// made by its first place (the same functions of the same declination).
ShadowContext ContextOf(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                        MoonTrack* track = nullptr) {
  Real cd, sd;
  if (track != nullptr) {
    if (!track->StarKnown) {
      track->CosDec = CosDeg(StarDec);
      track->SinDec = SinDeg(StarDec);
      track->StarKnown = true;
    }
    cd = track->CosDec;
    sd = track->SinDec;
  } else {
    cd = CosDeg(StarDec);
    sd = SinDeg(StarDec);
  }
  return ShadowContext{moon, Tc,          StarRa,      cd,
                       sd,   site.RhoCos, site.RhoSin, astro::LocalSiderealTime(ConjunctionUt(Tc, site), site.LonWest),
                       track};
}

// The contact scan: ten windows of half an hour from -2.5 to +2.5 hours,
// each a parabola through three samples a quarter hour apart, of which
// those in `windows` are looked at; the first two crossings, in time
// order, hours from the conjunction. The shadow function depends on x
// alone (the track holds the values MoonOffset gives at the same x), so a
// window passed over changes neither the samples of the others nor the
// crossing before the next.
bool ScanCrossings(const ShadowContext& ctx, std::uint16_t windows, Real (&slot)[2]) {
  slot[0] = slot[1] = 0;
  int count = 0;
  Real c = -2.75L;
  Real fPrev = 0;
  bool prevKnown = false;  // fPrev is the shadow at c + 0.25
  int window = -1;
  bool ok = false;
  do {
    c += 0.5L;
    ++window;
    if ((windows & (1U << window)) == 0) {
      prevKnown = false;
      continue;
    }
    // The window's samples 2 w, 2 w + 1 and 2 w + 2, at c - 0.25, c and
    // c + 0.25 hours (sums of quarters, exact).
    const auto sample = static_cast<std::size_t>(2 * window);
    const Real yMinus = prevKnown ? fPrev : ctx.SampleShadow(sample, c - 0.25L);
    const Real y0 = ctx.SampleShadow(sample + 1, c);
    const Real yPlus = ctx.SampleShadow(sample + 2, c + 0.25L);
    fPrev = yPlus;
    prevKnown = true;
    Real xe, ye, root1 = 0, root2 = 0;
    std::int16_t nRoots;
    astro::QuadInterpolate(yMinus, y0, yPlus, xe, ye, root1, root2, nRoots);
    const Real roots[2] = {root1, root2};
    for (int i = 0; i < nRoots && count < 2; ++i) {
      const Real crossing = c + 0.25L * roots[i];
      if (count > 0 && std::fabs(crossing - slot[count - 1]) < kSameCrossing) continue;  // shared edge
      slot[count++] = crossing;
    }
    ok = count == 2;
  } while (!ok && c < 2.25L);
  return ok;
}

// The two crossings of the scan as contacts: their hours from the
// conjunction, their moments and the star's altitude at each, with what the
// rest of their circumstances start from; false when the scan finds fewer
// than two (`c` then as it was).
bool ScanContacts(const ShadowContext& ctx, Real mjd0, std::uint16_t windows, Contacts& c,
                  ShadowContext::Contact& first, ShadowContext::Contact& second) {
  Real slot[2];
  if (!ScanCrossings(ctx, windows, slot)) return false;
  c.X1 = slot[0];
  c.X2 = slot[1];
  c.T1 = mjd0 + slot[0] / 24;
  c.T2 = mjd0 + slot[1] / 24;
  first = ctx.ContactAt(slot[0]);
  second = ctx.ContactAt(slot[1]);
  c.Alt1 = first.Alt;
  c.Alt2 = second.Alt;
  return true;
}

}  // namespace

void FindConjunction(Real A, Real B, const ChunkMoon& moon, Real StarRa, Real StarDec, bool& Found, Real& Tc) {
  Tc = 0;
  const Real ra0 = T_EVAL(moon.Ra, A);
  const Real ra1 = T_EVAL(moon.Ra, B);
  Real r = StarRa;
  Found = ra1 >= r && r >= ra0;
  if (!Found) {
    r = StarRa - 360;  // the fitted RA may run below zero
    Found = ra1 >= r && r >= ra0;
    if (!Found) return;
  }
  Real xLow = A, fLow = ra0 - r, xHigh = B, fHigh = ra1 - r;
  Real x = A, f = fLow;
  int steps = 0;
  do {
    x = fHigh == fLow ? xLow : xHigh - (xHigh - xLow) * fHigh / (fHigh - fLow);
    f = T_EVAL(moon.Ra, x) - r;
    if (f > 0) {
      xHigh = x;
      fHigh = f;
    } else {
      xLow = x;
      fLow = f;
    }
  } while (std::fabs(f) >= kConjunctionRaTolerance && ++steps < kMaxConjunctionSteps);
  if (std::fabs(f) >= kConjunctionRaTolerance) {
    Found = false;
    return;
  }
  Tc = x;
  const Real dm = T_EVAL(moon.Dec, Tc);
  const Real rm = T_EVAL(moon.Dist, Tc);
  Found = std::fabs(SinDeg(dm - StarDec) * rm) < kConjunctionCloseness;
}

void FindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, bool& Ok,
                  Contacts& contacts, MoonTrack* track, std::uint16_t windows) {
  const Real mjd0 = ConjunctionUt(Tc, site);
  const ShadowContext ctx = ContextOf(moon, Tc, site, StarRa, StarDec, track);
  ShadowContext::Contact first{}, second{};
  Ok = ScanContacts(ctx, mjd0, windows, contacts, first, second);
  if (!Ok) return;
  ctx.EventCircumstances(first, contacts.Pos1, contacts.A1, contacts.B1);
  ctx.EventCircumstances(second, contacts.Pos2, contacts.A2, contacts.B2);
}

Real SunAltitudeSine(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin) {
  const Real t = astro::MjdToT(Mjd);
  Real raSun, decSun;
  astro::SunPosition(t, raSun, decSun);
  const Real h = (astro::LocalSiderealTime(Mjd, LonWest) - raSun) * 15;
  return SinDeg(decSun) * RhoSin + CosDeg(decSun) * RhoCos * CosDeg(h);
}

void ContactDetails(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                    const Contacts& contacts, TEventCircumstances& first, TEventCircumstances& second) {
  const ShadowContext ctx = ContextOf(moon, Tc, site, StarRa, StarDec);
  const auto one = [&](Real x, Real pos, Real alt) {
    const Real t = Tc + x / astro::kHoursPerCentury;
    ContactGeometry g;
    g.PosAngle = pos;
    g.StarRa = StarRa;
    g.StarDec = StarDec;
    g.StarAltitude = alt;
    g.MoonRa = T_EVAL(moon.Ra, t);
    g.MoonDec = T_EVAL(moon.Dec, t);
    g.MoonDist = T_EVAL(moon.Dist, t);
    Real sunRaHours;
    astro::SunPosition(t, sunRaHours, g.SunDec);
    g.SunRa = sunRaHours * 15;
    g.LocalSiderealDeg = ctx.HourAngle(x) + StarRa;
    g.Latitude = site.Latitude;
    g.RhoCos = site.RhoCos;
    g.RhoSin = site.RhoSin;
    return ComputeCircumstances(g);
  };
  first = one(contacts.X1, contacts.Pos1, contacts.Alt1);
  second = one(contacts.X2, contacts.Pos2, contacts.Alt2);
  // The deepest point of the track between the contacts: the least distance
  // from the Moon's centre on the fundamental plane, by golden section.
  constexpr Real kGolden = 0.6180339887498949L;
  Real lo = contacts.X1, hi = contacts.X2;
  Real a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
  Real fa = ctx.Shadow(a), fb = ctx.Shadow(b);
  for (int i = 0; i < 40; ++i) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - kGolden * (hi - lo);
      fa = ctx.Shadow(a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + kGolden * (hi - lo);
      fb = ctx.Shadow(b);
    }
  }
  const Real k = std::sqrt(kMoonRadiusK2);
  const Real least = std::sqrt(std::max<Real>(0, std::min(fa, fb) + kMoonRadiusK2));
  const Real depth = (k - least) / k;
  for (TEventCircumstances* c : {&first, &second}) {
    c->Depth = depth;
    c->NearGraze = depth < kNearGrazeShare;
  }
  first.PairTime = contacts.T2;
  first.PairPosAngle = contacts.Pos2;
  second.PairTime = contacts.T1;
  second.PairPosAngle = contacts.Pos1;
}

namespace {

// Sine and cosine in double precision for the bounds below, whose margins
// are far wider than its rounding (the extended ones are slow).
Real SinBound(Real degrees) { return std::sin(static_cast<double>(degrees) * (static_cast<double>(astro::kPi) / 180)); }
Real CosBound(Real degrees) { return std::cos(static_cast<double>(degrees) * (static_cast<double>(astro::kPi) / 180)); }

// The largest cosine of an angle that runs over [from, from + width]
// degrees (width below 360), and the smallest.
void CosineRange(Real from, Real width, Real& lowest, Real& highest) {
  const Real a = from - 360 * std::floor(from / 360);
  const Real b = a + width;
  const Real ca = CosBound(a), cb = CosBound(b);
  highest = b >= 360 ? 1 : std::max(ca, cb);
  lowest = a <= 180 && b >= 180 ? -1 : (b >= 540 ? -1 : std::min(ca, cb));
}

// Rounding of the altitude's sine between this bound and the contacts' own.
constexpr Real kSineRounding = 1E-9L;
// The Sun over the scan: its declination moves less than 0.05 degree in
// 2.5 hours (sine and cosine by less than 0.001 each), its right ascension
// less than 0.01 hour.
constexpr Real kSunSineSlack = 0.002L;
constexpr Real kSunRaSlackHours = 0.01L;
// Rounding of the shadow function between the bounds and the scan's samples.
constexpr Real kShadowRounding = 1E-9L;
// The sine and cosine of the hour angle move by at most its change in
// radians within a window; the bound is widened by a ten-thousandth (some
// 6E-6) for the rounding of the windows' centres, a double sine and cosine
// turned by ten angle sums (a few units of 1E-16).
constexpr Real kWindowTurnWidening = 1.0001L;

}  // namespace

ConjunctionSky SkyAtConjunction(Real Tc, Real DeltaT) {
  ConjunctionSky sky;
  sky.Mjd0 = astro::TToMjd(Tc) - DeltaT / astro::kSecondsPerDay;
  astro::SunPosition(astro::MjdToT(sky.Mjd0), sky.SunRa, sky.SunDec);
  return sky;
}

bool CanListAtPlace(const ConjunctionSky& sky, const Site& site, Real StarRa, Real StarDec) {
  const Real lst0 = astro::LocalSiderealTime(sky.Mjd0, site.LonWest);
  const Real sweep = 2 * kScanHours * kSiderealRate * 15;  // degrees of hour angle over the scan
  // The star's altitude: its sine is RhoSin sd + RhoCos cd cos H, highest
  // where cos H is.
  Real cosLow, cosHigh;
  CosineRange((-kScanHours * kSiderealRate + lst0) * 15 - StarRa, sweep, cosLow, cosHigh);
  const Real highest = site.RhoSin * SinBound(StarDec) + site.RhoCos * CosBound(StarDec) * cosHigh;
  if (highest < SinBound(site.Filters.MinAltitude) - kSineRounding) return false;
  // The Sun: an event is listed only in a dark enough sky at some moment
  // of the scan.
  const Real hourAngle = (lst0 - kScanHours * kSiderealRate - kSunRaSlackHours - sky.SunRa) * 15;
  CosineRange(hourAngle, sweep + 2 * kSunRaSlackHours * 15, cosLow, cosHigh);
  const Real darkest = SinBound(sky.SunDec) * site.RhoSin + CosBound(sky.SunDec) * site.RhoCos * cosLow - kSunSineSlack;
  return darkest < site.Filters.SunSineLimit;
}

bool ScanCanFindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                         MoonTrack& track) {
  ShadowContext ctx = ContextOf(moon, Tc, site, StarRa, StarDec);
  // The Moon's samples are taken as the windows need them: the search of
  // the contacts finds those of the windows looked at here.
  const auto sample = [&](std::size_t k) {
    if (!track.Known[k]) {
      ctx.MoonOffset(0.25L * (static_cast<int>(k) - MoonTrack::kSamples / 2), track.X[k], track.Y[k]);
      track.Known[k] = true;
    }
  };
  // The observer's hour angle at the windows' centres, by turning a step
  // of half an hour at a time (rounding far below the slack).
  constexpr Real kRad = astro::kPi / 180;
  const Real step = 0.5L * kSiderealRate * 15;                                // degrees a window
  const Real half = 0.25L * kSiderealRate * 15 * kRad * kWindowTurnWidening;  // |change of sin, cos| within a window
  Real sh = SinBound(ctx.HourAngle(-2.25L)), ch = CosBound(ctx.HourAngle(-2.25L));
  const Real ss = SinBound(step), cs = CosBound(step);
  const Real sdAbs = std::fabs(ctx.sd);
  const auto range = [](Real lo, Real hi, Real& nearest, Real& farthest) {
    nearest = lo > 0 ? lo : (hi < 0 ? -hi : 0);
    farthest = std::max(std::fabs(lo), std::fabs(hi));
  };
  for (int j = 0; j < 10; ++j) {
    // The observer within the window: xi = RhoCos sin H, eta = RhoSin cd -
    // RhoCos sd cos H, each within RhoCos * half of its value at the centre.
    const Real xi = ctx.RhoCos * sh, eta = ctx.RhoSin * ctx.cd - ctx.RhoCos * ctx.sd * ch;
    const Real dXi = ctx.RhoCos * half, dEta = ctx.RhoCos * sdAbs * half;
    Real low = 0, high = 0;
    for (int k = 0; k < 3; ++k) {
      const auto i = static_cast<std::size_t>(2 * j + k);
      sample(i);
      Real nx, fx, ny, fy;
      range(track.X[i] - xi - dXi, track.X[i] - xi + dXi, nx, fx);
      range(track.Y[i] - eta - dEta, track.Y[i] - eta + dEta, ny, fy);
      const Real lo = nx * nx + ny * ny - kMoonRadiusK2, hi = fx * fx + fy * fy - kMoonRadiusK2;
      if (k == 0 || lo < low) low = lo;
      if (k == 0 || hi > high) high = hi;
    }
    // Three samples of F in [low, high] with high < 4 low: the parabola
    // through them stays above low - (high - low) / 4 > 0 on its window
    // (its vertex, when inside, lies at most |B| / 2 below the middle
    // sample), so the window yields no crossing.
    low -= kShadowRounding;
    high += kShadowRounding;
    if (!(low > kShadowRounding && high < 4 * low)) return true;
    const Real s2 = sh * cs + ch * ss;
    ch = ch * cs - sh * ss;
    sh = s2;
  }
  return false;
}

bool TestStarAtPlace(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                     const std::string& StarName, Real StarMag, std::vector<TEventRec>& found,
                     const ConjunctionSky* sky, MoonTrack* track, std::uint16_t windows) {
  if (sky != nullptr && !CanListAtPlace(*sky, site, StarRa, StarDec)) return false;
  if (sky != nullptr && track != nullptr && !ScanCanFindContacts(moon, Tc, site, StarRa, StarDec, *track)) return false;
  // The crossings and their moments and altitudes first: the rest of the
  // contacts' circumstances only for an occultation the filters list (the
  // same values FindContacts gives).
  const Real mjd0 = ConjunctionUt(Tc, site);
  const ShadowContext ctx = ContextOf(moon, Tc, site, StarRa, StarDec, track);
  Contacts c;
  ShadowContext::Contact contact1{}, contact2{};
  if (!ScanContacts(ctx, mjd0, windows, c, contact1, contact2)) return false;
  const EventFilters& filter = site.Filters;
  const auto sunDown = [&](Real mjd) {
    return SunAltitudeSine(mjd, site.LonWest, site.RhoCos, site.RhoSin) < filter.SunSineLimit;
  };
  bool list1 = true, list2 = true;
  if (filter.PerEvent) {
    list1 = c.Alt1 > filter.MinAltitude && sunDown(c.T1);
    list2 = c.Alt2 > filter.MinAltitude && sunDown(c.T2);
    if (!list1 && !list2) return false;
  } else {
    if (!(c.Alt1 > filter.MinAltitude) && !(c.Alt2 > filter.MinAltitude)) return false;
    if (!sunDown((c.T1 + c.T2) / 2)) return false;
  }
  ctx.EventCircumstances(contact1, c.Pos1, c.A1, c.B1);
  ctx.EventCircumstances(contact2, c.Pos2, c.A2, c.B2);
  TEventRec first(c.T1, c.Pos1, c.Alt1, c.A1, c.B1, StarMag, kDisappearance, StarName);
  TEventRec second(c.T2, c.Pos2, c.Alt2, c.A2, c.B2, StarMag, kReappearance, StarName);
  if (site.Circumstances) ContactDetails(moon, Tc, site, StarRa, StarDec, c, first.Circ, second.Circ);
  first.Circ.PairListed = list2;
  second.Circ.PairListed = list1;
  if (list1) found.push_back(std::move(first));
  if (list2) found.push_back(std::move(second));
  return true;
}

}  // namespace predict
