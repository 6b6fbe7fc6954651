/*
 * Turns the geometry of one contact into horizon positions, lunar phase and limb data, using
 * vectors and spherical trigonometry in degrees. ComputeCircumstances drives the other functions:
 * it shifts the Moon to the observing place before taking its altitude, but uses the Sun's
 * geocentric direction as it is. The bright limb angle from MoonPhase then feeds LimbOfContact, so
 * that order must stay. Nothing is kept between calls.
 */
#include "predict/circumstances.h"

#include <algorithm>
#include <cmath>

#include "astro/transforms.h"

namespace predict {

using astro::ArcTan2Deg;
using astro::CosDeg;
using astro::SinDeg;

namespace {

Real Wrap360(Real a) {
  // fmod keeps the sign of its argument, so -30 stays -30 here and becomes 330 below.
  a = std::fmod(a, 360.0L);
  return a < 0 ? a + 360 : a;
}

// (-180, 180]
Real Wrap180(Real a) {
  a = Wrap360(a);
  // 270 becomes -90, while exactly 180 stays positive.
  return a > 180 ? a - 360 : a;
}

struct Vec {
  Real x, y, z;
};

Vec Direction(Real ra, Real dec, Real r) {
  return {r * CosDeg(dec) * CosDeg(ra), r * CosDeg(dec) * SinDeg(ra), r * SinDeg(dec)};
}

Real Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Real Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

}  // namespace

void HorizonPlace(Real ra, Real dec, Real lstDeg, Real latitude, Real& altitude, Real& azimuth) {
  const Real h = lstDeg - ra;
  const Real sinAlt = SinDeg(latitude) * SinDeg(dec) + CosDeg(latitude) * CosDeg(dec) * CosDeg(h);
  // Rounding can push the sum just past 1 near the zenith, where an arc sine would have no value.
  altitude = astro::ArcSinDeg(std::clamp<Real>(sinAlt, -1, 1));
  const Real north = SinDeg(dec) * CosDeg(latitude) - CosDeg(dec) * CosDeg(h) * SinDeg(latitude);
  const Real east = -CosDeg(dec) * SinDeg(h);
  azimuth = Wrap360(ArcTan2Deg(east, north));
}

void TopocentricPlace(Real ra, Real dec, Real dist, Real lstDeg, Real rhoCos, Real rhoSin, Real& topoRa,
                      Real& topoDec) {
  const Vec m = Direction(ra, dec, dist);
  // The place lies in the direction whose right ascension is the local sidereal time; subtracting
  // its vector needs dist in the same Earth radii.
  const Vec t{m.x - rhoCos * CosDeg(lstDeg), m.y - rhoCos * SinDeg(lstDeg), m.z - rhoSin};
  topoRa = Wrap360(ArcTan2Deg(t.y, t.x));
  topoDec = ArcTan2Deg(t.z, std::hypot(t.x, t.y));
}

void MoonPhase(Real moonRa, Real moonDec, Real moonDist, Real sunRa, Real sunDec, Real sunDist, Real obliquity,
               Real& elongation, Real& illuminated, Real& brightLimbPA) {
  const Vec m = Direction(moonRa, moonDec, moonDist);
  const Vec s = Direction(sunRa, sunDec, sunDist);
  const Real cosE = Dot(m, s) / (Norm(m) * Norm(s));
  elongation = astro::RadToDeg(std::acos(std::clamp<Real>(cosE, -1, 1)));
  // Phase angle at the Moon between the directions to the Earth and the Sun.
  const Vec toEarth{-m.x, -m.y, -m.z};
  const Vec toSun{s.x - m.x, s.y - m.y, s.z - m.z};
  const Real cosI = Dot(toEarth, toSun) / (Norm(toEarth) * Norm(toSun));
  // A phase angle of 90 degrees gives cosine 0 and so a half-lit disc.
  const Real fraction = (1 + std::clamp<Real>(cosI, -1, 1)) / 2;
  // Waxing while the Moon runs ahead of the Sun in ecliptic longitude: the
  // turn from the Sun to the Moon is positive about the ecliptic's pole.
  const Vec pole{0, -SinDeg(obliquity), CosDeg(obliquity)};
  const Vec sxm{s.y * m.z - s.z * m.y, s.z * m.x - s.x * m.z, s.x * m.y - s.y * m.x};
  // A zero product counts as waxing, so the sign is defined even when the two directions line up.
  const bool waxing = Dot(sxm, pole) >= 0;
  illuminated = (waxing ? 100 : -100) * fraction;
  const Real dRa = sunRa - moonRa;
  brightLimbPA = Wrap360(ArcTan2Deg(CosDeg(sunDec) * SinDeg(dRa),
                                    SinDeg(sunDec) * CosDeg(moonDec) - CosDeg(sunDec) * SinDeg(moonDec) * CosDeg(dRa)));
}

void LimbOfContact(Real pa, Real brightLimbPA, Limb& limb, Real& cuspAngle, char& cusp) {
  // With pa 350 and the bright limb at 100, theta is 250 wrapped to -110: dark limb, 20 degrees
  // from the cusp at 100 - 90 = 10, which is 'N'.
  const Real theta = Wrap180(pa - brightLimbPA);  // from the bright limb's midpoint
  const Real off = std::fabs(theta);
  limb = off < 90 ? Limb::Bright : Limb::Dark;
  cuspAngle = limb == Limb::Bright ? 90 - off : off - 90;
  // The nearer cusp lies on the same side of the midpoint as the contact, hence the sign of theta.
  const Real cuspPA = brightLimbPA + (theta >= 0 ? 90 : -90);
  cusp = CosDeg(cuspPA) >= 0 ? 'N' : 'S';
}

TEventCircumstances ComputeCircumstances(const ContactGeometry& g) {
  TEventCircumstances c;
  c.Known = true;
  Real topoRa, topoDec;
  TopocentricPlace(g.MoonRa, g.MoonDec, g.MoonDist, g.LocalSiderealDeg, g.RhoCos, g.RhoSin, topoRa, topoDec);
  HorizonPlace(topoRa, topoDec, g.LocalSiderealDeg, g.Latitude, c.MoonAltitude, c.MoonAzimuth);
  Real sunAz;
  HorizonPlace(g.SunRa, g.SunDec, g.LocalSiderealDeg, g.Latitude, c.SunAltitude, sunAz);
  c.StarAltitude = g.StarAltitude;
  MoonPhase(g.MoonRa, g.MoonDec, g.MoonDist, g.SunRa, g.SunDec, g.SunDist, g.ObliquityDeg, c.Elongation, c.Illuminated,
            c.BrightLimbPA);
  LimbOfContact(g.PosAngle, c.BrightLimbPA, c.ContactLimb, c.CuspAngle, c.Cusp);
  c.StarRa = Wrap360(g.StarRa);
  c.StarDec = g.StarDec;
  return c;
}

}  // namespace predict
