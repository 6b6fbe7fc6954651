#include "predict/geometry.h"

#include <algorithm>
#include <cmath>

#include "astro/sun.h"
#include "astro/transforms.h"

namespace predict {

using astro::CosDeg;
using astro::SinDeg;
using moon::T_EVAL;

namespace {

constexpr Real kRaTolerance = 1E-6L;      // degrees, at conjunction
constexpr Real kClosenessLimit = 1.5L;    // Earth radii
constexpr Real kSiderealRate = 1.0027379L;
constexpr Real kMinutesPerDegree = 1.047L;  // hours per radian to minutes per degree
constexpr Real kRateStep = 0.25L;           // hours, forward step for X' and Y'
// Regula falsi on a smooth, growing RA converges in a handful of steps; the
// limit only guards against a fit that is not monotonic.
constexpr int kMaxConjunctionSteps = 10000;
// Two crossings closer than this are the same one, found by two windows
// that share an edge.
constexpr Real kSameCrossing = 1E-9L;  // hours

// Everything one contact search shares.
struct ShadowContext {
  const ChunkMoon& moon;
  Real Tc;
  Real StarRa;
  Real cd, sd;  // cosine and sine of the star's declination
  Real RhoCos, RhoSin;
  Real Lst0;  // local sidereal time at the conjunction, hours

  // The Moon's centre relative to the observer on the fundamental plane, x
  // hours from the conjunction: X east, Y north, Earth radii.
  void ShadowOffset(Real x, Real& X, Real& Y) const {
    const Real t = Tc + x / astro::kHoursPerCentury;
    const Real dec = T_EVAL(moon.Dec, t);
    const Real r = T_EVAL(moon.Dist, t);
    const Real dRa = T_EVAL(moon.Ra, t) - StarRa;
    const Real h = HourAngle(x);
    const Real cosDec = CosDeg(dec);
    const Real cosDRa = CosDeg(dRa);
    X = r * cosDec * SinDeg(dRa) - RhoCos * SinDeg(h);
    Y = r * SinDeg(dec) * cd - r * cosDec * sd * cosDRa - RhoSin * cd + RhoCos * sd * CosDeg(h);
  }

  Real Shadow(Real x) const {
    Real X, Y;
    ShadowOffset(x, X, Y);
    return X * X + Y * Y - kMoonRadiusK2;
  }

  // The star's local hour angle, degrees.
  Real HourAngle(Real x) const { return (x * kSiderealRate + Lst0) * 15 - StarRa; }

  void EventCircumstances(Real x, Real& Pos, Real& Alt, Real& A, Real& B) const {
    Real X, Y, X1, Y1;
    ShadowOffset(x, X, Y);
    ShadowOffset(x + kRateStep, X1, Y1);
    const Real dX = (X1 - X) / kRateStep;
    const Real dY = (Y1 - Y) / kRateStep;
    Pos = astro::ArcTan2Deg(-X, -Y);
    if (Pos < 0) Pos += 360;
    const Real k = kMinutesPerDegree / (X * dX + Y * dY);
    const Real h = HourAngle(x);
    const Real ch = CosDeg(h);
    const Real sh = SinDeg(h);
    A = k * RhoCos * (X * ch + Y * sh * sd);
    B = k * (RhoCos * Y * cd - RhoSin * (X * sh - Y * ch * sd));
    Alt = astro::ArcSinDeg(RhoSin * sd + RhoCos * cd * ch);
  }
};

// The conjunction as a Universal Time MJD.
Real ConjunctionUt(Real Tc, const Site& site) { return astro::TToMjd(Tc) - site.DeltaT / astro::kSecondsPerDay; }

ShadowContext ContextOf(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec) {
  return ShadowContext{moon,        Tc,          StarRa,
                       CosDeg(StarDec), SinDeg(StarDec), site.RhoCos,
                       site.RhoSin, astro::LocalSiderealTime(ConjunctionUt(Tc, site), site.LonWest)};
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
  } while (std::fabs(f) >= kRaTolerance && ++steps < kMaxConjunctionSteps);
  if (std::fabs(f) >= kRaTolerance) {
    Found = false;
    return;
  }
  Tc = x;
  const Real dm = T_EVAL(moon.Dec, Tc);
  const Real rm = T_EVAL(moon.Dist, Tc);
  Found = std::fabs(SinDeg(dm - StarDec) * rm) < kClosenessLimit;
}

void FindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, bool& Ok,
                  Contacts& contacts) {
  const Real mjd0 = ConjunctionUt(Tc, site);
  const ShadowContext ctx = ContextOf(moon, Tc, site, StarRa, StarDec);
  // Ten windows of half an hour from -2.5 to +2.5 hours, each a parabola
  // through three samples a quarter hour apart; crossings in time order.
  Real slot[2] = {0, 0};
  int count = 0;
  Real c = -2.75L;
  Real fPrev = ctx.Shadow(-2.5L);
  Ok = false;
  do {
    c += 0.5L;
    const Real yMinus = fPrev;
    const Real y0 = ctx.Shadow(c);
    const Real yPlus = ctx.Shadow(c + 0.25L);
    fPrev = yPlus;
    Real xe, ye, root1 = 0, root2 = 0;
    std::int16_t nRoots;
    astro::QuadInterpolate(yMinus, y0, yPlus, xe, ye, root1, root2, nRoots);
    const Real roots[2] = {root1, root2};
    for (int i = 0; i < nRoots && count < 2; ++i) {
      const Real crossing = c + 0.25L * roots[i];
      if (count > 0 && std::fabs(crossing - slot[count - 1]) < kSameCrossing) continue;  // shared edge
      slot[count++] = crossing;
    }
    Ok = count == 2;
  } while (!Ok && c < 2.25L);
  if (!Ok) return;
  contacts.X1 = slot[0];
  contacts.X2 = slot[1];
  contacts.T1 = mjd0 + slot[0] / 24;
  contacts.T2 = mjd0 + slot[1] / 24;
  ctx.EventCircumstances(slot[0], contacts.Pos1, contacts.Alt1, contacts.A1, contacts.B1);
  ctx.EventCircumstances(slot[1], contacts.Pos2, contacts.Alt2, contacts.A2, contacts.B2);
}

Real SunAltitudeSine(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin) {
  const Real t = astro::MjdToT(Mjd);
  Real raSun, decSun;
  astro::SunPosition(t, raSun, decSun);
  const Real h = (astro::LocalSiderealTime(Mjd, LonWest) - raSun) * 15;
  return SinDeg(decSun) * RhoSin + CosDeg(decSun) * RhoCos * CosDeg(h);
}

bool IsSunDown(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin) {
  return SunAltitudeSine(Mjd, LonWest, RhoCos, RhoSin) < -0.1L;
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

// The largest cosine of an angle that runs over [from, from + width]
// degrees (width below 360), and the smallest.
void CosineRange(Real from, Real width, Real& lowest, Real& highest) {
  const Real a = from - 360 * std::floor(from / 360);
  const Real b = a + width;
  const Real ca = CosDeg(a), cb = CosDeg(b);
  highest = b >= 360 ? 1 : std::max(ca, cb);
  lowest = a <= 180 && b >= 180 ? -1 : (b >= 540 ? -1 : std::min(ca, cb));
}

constexpr Real kScanHours = 2.5L;  // contacts lie within this of the conjunction
// Rounding of the altitude's sine between this bound and the contacts' own.
constexpr Real kSineRounding = 1E-9L;
// The Sun over the scan: its declination moves less than 0.05 degree in
// 2.5 hours (sine and cosine by less than 0.001 each), its right ascension
// less than 0.01 hour.
constexpr Real kSunSineSlack = 0.002L;
constexpr Real kSunRaSlackHours = 0.01L;

}  // namespace

bool CanListAtPlace(Real Tc, const Site& site, Real StarRa, Real StarDec) {
  const Real mjd0 = Tc * astro::kDaysPerCentury + astro::kMjdJ2000 - site.DeltaT / 86400;
  const Real lst0 = astro::LocalSiderealTime(mjd0, site.LonWest);
  const Real sweep = 2 * kScanHours * kSiderealRate * 15;  // degrees of hour angle over the scan
  // The star's altitude: its sine is RhoSin sd + RhoCos cd cos H, highest
  // where cos H is.
  Real cosLow, cosHigh;
  CosineRange((-kScanHours * kSiderealRate + lst0) * 15 - StarRa, sweep, cosLow, cosHigh);
  const Real highest = site.RhoSin * SinDeg(StarDec) + site.RhoCos * CosDeg(StarDec) * cosHigh;
  if (highest < SinDeg(site.Filters.MinAltitude) - kSineRounding) return false;
  // The Sun: an event is listed only in a dark enough sky at some moment
  // of the scan.
  Real raSun, decSun;
  astro::SunPosition((mjd0 - astro::kMjdJ2000) / astro::kDaysPerCentury, raSun, decSun);
  const Real hourAngle = (lst0 - kScanHours * kSiderealRate - kSunRaSlackHours - raSun) * 15;
  CosineRange(hourAngle, sweep + 2 * kSunRaSlackHours * 15, cosLow, cosHigh);
  const Real darkest =
      SinDeg(decSun) * site.RhoSin + CosDeg(decSun) * site.RhoCos * cosLow - kSunSineSlack;
  return darkest < site.Filters.SunSineLimit;
}

bool TestStarAtPlace(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                     const std::string& StarName, Real StarMag, std::vector<TEventRec>& found, bool quickCheck) {
  if (quickCheck && !CanListAtPlace(Tc, site, StarRa, StarDec)) return false;
  bool ok;
  Contacts c;
  FindContacts(moon, Tc, site, StarRa, StarDec, ok, c);
  if (!ok) return false;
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
  TEventRec first(c.T1, c.Pos1, c.Alt1, c.A1, c.B1, StarMag, kDisappearance, StarName);
  TEventRec second(c.T2, c.Pos2, c.Alt2, c.A2, c.B2, StarMag, kReappearance, StarName);
  ContactDetails(moon, Tc, site, StarRa, StarDec, c, first.Circ, second.Circ);
  first.Circ.PairListed = list2;
  second.Circ.PairListed = list1;
  if (list1) found.push_back(std::move(first));
  if (list2) found.push_back(std::move(second));
  return true;
}

void TestStarOccultation(Real A, Real B, const ChunkMoon& moon, const Site& site, Real StarRa, Real StarDec,
                         const std::string& StarName, Real StarMag, TEventCollection& events,
                         std::int32_t& occultedCount) {
  bool found;
  Real tc;
  FindConjunction(A, B, moon, StarRa, StarDec, found, tc);
  if (!found) return;
  std::vector<TEventRec> pair;
  if (!TestStarAtPlace(moon, tc, site, StarRa, StarDec, StarName, StarMag, pair, false)) return;
  ++occultedCount;
  for (TEventRec& e : pair) events.Insert(std::move(e));
}

}  // namespace predict
