/*
 * Finds when the Moon hides a star, or the disc of another body, from a place on the Earth, using
 * Swiss Ephemeris positions and ERFA's Earth rotation. The searches follow a distance in km from
 * the Moon's limb to the line of sight, below zero while the target is hidden. Steps of 20 seconds
 * bracket its sign changes or its least value, golden section refines the least value, and
 * bisection gives the contacts. Instants are TT inside and UT1 in the results. An Earth needs
 * Around called near an instant before it can turn vectors there.
 */
#include "definition/contacts.h"

#include <erfa.h>
#include <erfam.h>
#include <swephexp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace definition {

namespace {

constexpr double kDeg = M_PI / 180;
constexpr double kAuKm = 149597870.700;
constexpr double kCKmPerS = 299792.458;
// About 1738.09 km. The Moon is one smooth sphere here, so mountains and valleys on its limb do
// not shift a contact.
constexpr double kMoonRadiusKm = 0.2725076 * 6378.137;
constexpr double kJ2000 = 2451545.0;
// Purely geometric places, without light time, aberration or deflection, because Miss and
// StarDirection add what they need themselves. The barycentric origin lets positions taken at
// different instants be subtracted.
constexpr int kBarycentric = SEFLG_SWIEPH | SEFLG_BARYCTR | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                             SEFLG_J2000 | SEFLG_ICRS | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NONUT;
constexpr double kFineStep = 20.0 / 86400;   // days
constexpr double kCoarseStep = 10.0 / 1440;  // days
constexpr double kCoarseMarginKm = 800;      // the ray moves under 600 km in half a coarse step
constexpr double kReachCos = 0.99965732;     // cos 1.5 degrees: parallax, radius and margin

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

// A body's barycentric position, km.
Vec Barycentric(int body, double jdTT) {
  double xx[6];
  char err[AS_MAXCH] = "";
  const int r = swe_calc(jdTT, body, kBarycentric, xx, err);
  // swe_calc returns the flags it really used. When the ephemeris files are not found it falls
  // back to a built-in theory and drops SEFLG_SWIEPH, so the second test turns that silent loss of
  // accuracy into an error.
  if (r < 0 || (r & SEFLG_SWIEPH) == 0) throw std::runtime_error(std::string("swe_calc: ") + err);
  return {xx[0] * kAuKm, xx[1] * kAuKm, xx[2] * kAuKm};
}

// The observer's place and the Earth's rotation around one instant: the
// celestial-to-terrestrial matrix there, turned on by the Earth rotation
// angle for instants near it (the pole moves by milliarcseconds in hours).
struct Earth {
  double deltaTDays = 0;
  Vec fixed{};   // ITRS, km
  Vec zenith{};  // the ellipsoid's normal, ITRS
  // Filled by Around together with eraMiddle, and the two belong to the same instant. Until then
  // the matrix is all zeros and Celestial gives a zero vector.
  double c2t[3][3]{};
  double eraMiddle = 0;

  Earth(const Place& p, double deltaTSeconds) : deltaTDays(deltaTSeconds / 86400) {
    double xyz[3];
    if (eraGd2gc(ERFA_WGS84, p.LonEastDeg * kDeg, p.LatDeg * kDeg, p.HeightMetres, xyz) != 0)
      throw std::runtime_error("eraGd2gc");
    fixed = {xyz[0] / 1000, xyz[1] / 1000, xyz[2] / 1000};
    const double lon = p.LonEastDeg * kDeg, lat = p.LatDeg * kDeg;
    // Built from the geodetic latitude, so it is not parallel to `fixed`, which points away from
    // the Earth's centre. Altitudes need this one.
    zenith = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  }
  void Around(double jdTT) {
    const double ut1 = jdTT - deltaTDays;
    // The three zeros at the end set the polar motion and its companion date part to none: the
    // second part of UT1 and both pole coordinates.
    eraC2t06a(jdTT, 0, ut1, 0, 0, 0, c2t);
    eraMiddle = eraEra00(ut1, 0);
  }
  // A terrestrial vector in the GCRS at jdTT.
  Vec Celestial(const Vec& v, double jdTT) const {
    double r[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = c2t[i][j];
    // eraRz multiplies from the left, which is where the Earth rotation angle stands when the pole
    // coordinates are zero, so the extra turn simply adds to it. A jump of a full turn in the
    // difference at the angle's wrap does no harm.
    eraRz(eraEra00(jdTT - deltaTDays, 0) - eraMiddle, r);
    double in[3] = {v[0], v[1], v[2]}, out[3];
    // The transpose of a rotation is its inverse, so this goes from terrestrial to celestial.
    eraTrxp(r, in, out);
    return {out[0], out[1], out[2]};
  }
  Vec Observer(double jdTT) const { return Celestial(fixed, jdTT); }
};

// The star's astrometric direction from the observer at jdTT.
Vec StarDirection(const Star& s, double jdTT, const Vec& observerBary) {
  const Vec sun = Barycentric(SE_SUN, jdTT);
  double pob[3] = {observerBary[0] / kAuKm, observerBary[1] / kAuKm, observerBary[2] / kAuKm}, pco[3];
  // Proper motion runs in Julian years from J2000.0: JD 2461406 gives 9861 / 365.25 = 26.998. ERFA
  // takes PmRa as the change of the right ascension itself, without the factor cos Dec. Parallax
  // and radial velocity are zero.
  eraPmpx(s.Ra, s.Dec, s.PmRa, s.PmDec, 0, 0, (jdTT - kJ2000) / 365.25, pob, pco);
  const Vec helio = Sub(observerBary, sun);
  const double em = Norm(helio);
  double e[3] = {helio[0] / em, helio[1] / em, helio[2] / em}, p1[3];
  // Bends the ray by the Sun's gravity; `e` must point from the Sun to the observer. Aberration is
  // left out here and in Miss alike, since it shifts star and limb together when they coincide.
  eraLdsun(pco, e, em / kAuKm, p1);
  return {p1[0], p1[1], p1[2]};
}

// The miss distance of the star's ray from the Moon's centre less R, km:
// below zero while the star is hidden. `lightTime` false leaves out the
// light time (for the coarse search only).
double Miss(const Earth& earth, const Vec& star, double jdTT, bool lightTime = true) {
  const Vec observer = [&] {
    const Vec e = Barycentric(SE_EARTH, jdTT), o = earth.Observer(jdTT);
    return Vec{e[0] + o[0], e[1] + o[1], e[2] + o[2]};
  }();
  Vec d = Sub(Barycentric(SE_MOON, jdTT), observer);
  if (lightTime) {
    // The Moon is taken where it was when the light passed it, about 1.3 seconds earlier. In
    // barycentric terms it moves some 40 km in that time, which is small against kCoarseMarginKm,
    // so the coarse search can do without it.
    for (int k = 0; k < 2; ++k) d = Sub(Barycentric(SE_MOON, jdTT - Norm(d) / kCKmPerS / 86400), observer);
  }
  const double along = Dot(d, star);
  // With the Moon behind the observer the perpendicular distance could still be small, so a huge
  // value keeps that from counting as hidden.
  if (along <= 0) return 1e9;
  const Vec across = {d[0] - along * star[0], d[1] - along * star[1], d[2] - along * star[2]};
  return Norm(across) - kMoonRadiusKm;
}

// The instant between a hidden and a visible one, by bisection down to the
// resolution of a Julian Date in double (about 40 microseconds).
double Bisect(const Earth& earth, const Vec& star, double hidden, double visible) {
  for (int i = 0; i < 60; ++i) {
    const double mid = (hidden + visible) / 2;
    // The usual way out: a bracket of 20 seconds reaches the 40 microsecond resolution after about
    // 19 halvings. The two ends may stand in either order of time.
    if (mid == hidden || mid == visible) break;
    (Miss(earth, star, mid) < 0 ? hidden : visible) = mid;
  }
  return (hidden + visible) / 2;
}

double Altitude(const Earth& earth, const Vec& direction, double jdTT) {
  const Vec up = earth.Celestial(earth.zenith, jdTT);
  // The direction may have any length. The clamp keeps rounding from pushing the sine past 1 and
  // giving NaN. Refraction is not included.
  return std::asin(std::clamp(Dot(direction, up) / Norm(direction), -1.0, 1.0)) / kDeg;
}

double SunAltitude(const Earth& earth, double jdTT) {
  const Vec e = Barycentric(SE_EARTH, jdTT), o = earth.Observer(jdTT);
  const Vec sun = Barycentric(SE_SUN, jdTT);
  return Altitude(earth, Vec{sun[0] - e[0] - o[0], sun[1] - e[1] - o[1], sun[2] - e[2] - o[2]}, jdTT);
}

// The occultations of one star over a stretch [from, to] where the Moon
// passes near it.
void SolvePass(const Star& s, Earth& earth, double from, double to, double deltaTDays, std::vector<Occultation>& out) {
  earth.Around((from + to) / 2);
  const Vec mid = [&] {
    const double t = (from + to) / 2;
    const Vec e = Barycentric(SE_EARTH, t), o = earth.Observer(t);
    return Vec{e[0] + o[0], e[1] + o[1], e[2] + o[2]};
  }();
  // One direction serves the whole pass; only the observer and the Moon move in the steps below.
  const Vec star = StarDirection(s, (from + to) / 2, mid);
  // Coarse steps find where the ray comes near; fine steps go over that.
  const int n = static_cast<int>(std::ceil((to - from) / kCoarseStep));
  std::vector<double> coarse(static_cast<std::size_t>(n + 1));
  for (int i = 0; i <= n; ++i) coarse[static_cast<std::size_t>(i)] = Miss(earth, star, from + i * kCoarseStep, false);
  for (int i = 0; i <= n;) {
    if (coarse[static_cast<std::size_t>(i)] > kCoarseMarginKm) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 <= n && coarse[static_cast<std::size_t>(j + 1)] <= kCoarseMarginKm) ++j;
    // One coarse step wider on each side, since the ray may cross the margin between samples: near
    // samples 4 to 9 give the span from step 3 to step 10, 70 minutes.
    const double a = from + (i - 1) * kCoarseStep, b = from + (j + 1) * kCoarseStep;
    // Advanced before the altitude test, whose `continue` would otherwise meet the same group
    // again without end.
    i = j + 1;
    // Only where the star can be up at night.
    const double middle = (a + b) / 2;
    // The limits are loose because only the middle of the group is tested, while altitudes change
    // by up to 15 degrees an hour. The altitudes at the contacts are reported for the caller to
    // judge.
    if (Altitude(earth, star, middle) < -30 || SunAltitude(earth, middle) > 10) continue;
    earth.Around(middle);
    std::vector<std::pair<double, bool>> crossings;  // instant, true for a disappearance
    double prevT = a, prev = Miss(earth, star, a);
    double bestT = a, best = prev;
    // The half step added to the end keeps rounding in the summed `t` from losing the last sample
    // at b.
    for (double t = a + kFineStep; t <= b + kFineStep / 2; t += kFineStep) {
      const double f = Miss(earth, star, t);
      if (f < best) best = f, bestT = t;
      if ((prev >= 0) != (f >= 0)) {
        // Bisect wants the hidden instant first: that is t when the star has just gone, prevT when
        // it has just come back.
        crossings.emplace_back(f < 0 ? Bisect(earth, star, t, prevT) : Bisect(earth, star, prevT, t), f < 0);
      }
      prevT = t;
      prev = f;
    }
    // The closest approach between steps, by golden section: a graze of a
    // few seconds may lie there.
    double lo = bestT - kFineStep, hi = bestT + kFineStep;
    constexpr double g = 0.6180339887498949;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = Miss(earth, star, x1), f2 = Miss(earth, star, x2);
    for (int k = 0; k < 40; ++k) {
      // Each round keeps one inner point and computes one new miss. Forty rounds shrink the 40
      // second bracket by 0.618^40, to below the resolution of a Julian Date. This relies on a
      // single minimum inside the bracket.
      if (f1 < f2) {
        hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = Miss(earth, star, x1);
      } else {
        lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = Miss(earth, star, x2);
      }
    }
    const double deepT = f1 < f2 ? x1 : x2, deep = std::min({f1, f2, best});
    // With all samples visible but the minimum below zero, the star is hidden for less than one
    // step, and the neighbours of bestT serve as the visible ends.
    if (crossings.empty() && deep < 0) {
      crossings.emplace_back(Bisect(earth, star, deepT, bestT - kFineStep), true);
      crossings.emplace_back(Bisect(earth, star, deepT, bestT + kFineStep), false);
    }
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      // Only a disappearance directly followed by a reappearance makes an occultation; a contact
      // whose partner lies outside the span is dropped.
      if (!crossings[k].second || crossings[k + 1].second) continue;
      Occultation o;
      o.Star = s.Name;
      const double t1 = crossings[k].first, t2 = crossings[k + 1].first;
      o.Jd1 = t1 - deltaTDays;
      o.Jd2 = t2 - deltaTDays;
      o.Alt1 = Altitude(earth, star, t1);
      o.Alt2 = Altitude(earth, star, t2);
      o.SunAltMiddle = SunAltitude(earth, (t1 + t2) / 2);
      // 0 for a ray touching the limb, 1 for one through the centre; a ray passing 869 km from the
      // centre gives 0.5.
      o.Depth = -deep / kMoonRadiusKm;
      out.push_back(o);
    }
  }
}

}  // namespace

std::vector<Occultation> Occultations(const std::vector<Star>& stars, const Place& place, double jdFromTT,
                                      double jdToTT, double deltaTSeconds, const std::string& epheFolder) {
  swe_set_ephe_path(epheFolder.c_str());
  // The Moon's geocentric direction hour by hour: a star comes within reach
  // only where it passes within 1.5 degrees of it.
  std::vector<Vec> moon;
  // Six hours more on each side, so that a pass under way at either end is seen. Entry i stands
  // for jdFromTT - 0.25 + i / 24, which the stretch below relies on.
  for (double t = jdFromTT - 0.25; t <= jdToTT + 0.25; t += 1.0 / 24) {
    const Vec d = Sub(Barycentric(SE_MOON, t), Barycentric(SE_EARTH, t));
    const double n = Norm(d);
    moon.push_back({d[0] / n, d[1] / n, d[2] / n});
  }
  Earth earth(place, deltaTSeconds);
  std::vector<Occultation> found;
  for (const Star& s : stars) {
    const Vec dir = {std::cos(s.Dec) * std::cos(s.Ra), std::cos(s.Dec) * std::sin(s.Ra), std::sin(s.Dec)};
    for (std::size_t i = 0; i < moon.size();) {
      if (Dot(moon[i], dir) < kReachCos) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < moon.size() && Dot(moon[j + 1], dir) >= kReachCos) ++j;
      // An hour wider on each side. The index becomes a double before 1 is taken off, because an
      // unsigned 0 would wrap around. For i = 6 the stretch starts one hour before jdFromTT.
      const double from = jdFromTT - 0.25 + (static_cast<double>(i) - 1) / 24;
      const double to = jdFromTT - 0.25 + (static_cast<double>(j) + 1) / 24;
      i = j + 1;
      std::vector<Occultation> pass;
      SolvePass(s, earth, from, to, deltaTSeconds / 86400, pass);
      for (const Occultation& o : pass) {
        // The contacts are UT1 and the limits TT, hence Delta T added back. An occultation that
        // crosses a limit is left out whole, not cut.
        if (o.Jd1 + deltaTSeconds / 86400 >= jdFromTT && o.Jd2 + deltaTSeconds / 86400 <= jdToTT) found.push_back(o);
      }
    }
  }
  return found;
}

double LeastMissKm(const Star& s, const Place& place, double jdFromTT, double jdToTT, double deltaTSeconds,
                   const std::string& epheFolder) {
  swe_set_ephe_path(epheFolder.c_str());
  Earth earth(place, deltaTSeconds);
  const double middle = (jdFromTT + jdToTT) / 2;
  earth.Around(middle);
  const Vec e = Barycentric(SE_EARTH, middle), o = earth.Observer(middle);
  const Vec star = StarDirection(s, middle, Vec{e[0] + o[0], e[1] + o[1], e[2] + o[2]});
  double bestT = jdFromTT, best = Miss(earth, star, jdFromTT);
  for (double t = jdFromTT + kFineStep; t <= jdToTT; t += kFineStep) {
    const double f = Miss(earth, star, t);
    if (f < best) best = f, bestT = t;
  }
  double lo = bestT - kFineStep, hi = bestT + kFineStep;
  constexpr double g = 0.6180339887498949;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = Miss(earth, star, x1), f2 = Miss(earth, star, x2);
  for (int k = 0; k < 60 && hi - lo > 1e-10; ++k) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = Miss(earth, star, x1);
    } else {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = Miss(earth, star, x2);
    }
  }
  // The radius that Miss took off is added back, so this is the distance from the Moon's centre;
  // below kMoonRadiusKm the star is hidden.
  return std::min({f1, f2, best}) + kMoonRadiusKm;
}

DiscOccultation BodyDisc(int sweBody, double radiusKm, const Place& place, double jdFromTT, double jdToTT,
                         double deltaTSeconds, const std::string& epheFolder) {
  swe_set_ephe_path(epheFolder.c_str());
  Earth earth(place, deltaTSeconds);
  earth.Around((jdFromTT + jdToTT) / 2);
  const double dtDays = deltaTSeconds / 86400;
  // The miss distance and the disc's radius at the Moon, km.
  const auto geometry = [&](double t, double& miss, double& disc) {
    const Vec e = Barycentric(SE_EARTH, t), o = earth.Observer(t);
    const Vec observer{e[0] + o[0], e[1] + o[1], e[2] + o[2]};
    Vec d = Sub(Barycentric(SE_MOON, t), observer);
    for (int k = 0; k < 2; ++k) d = Sub(Barycentric(SE_MOON, t - Norm(d) / kCKmPerS / 86400), observer);
    Vec p = Sub(Barycentric(sweBody, t), observer);
    for (int k = 0; k < 3; ++k) p = Sub(Barycentric(sweBody, t - Norm(p) / kCKmPerS / 86400), observer);
    const double pn = Norm(p);
    const Vec u{p[0] / pn, p[1] / pn, p[2] / pn};
    const double along = Dot(d, u);
    miss = Norm(Vec{d[0] - along * u[0], d[1] - along * u[1], d[2] - along * u[2]});
    // The disc's angular radius scaled to the Moon's distance: a radius of 71492 km seen from 628
    // million km covers about 44 km at 384400 km.
    disc = std::asin(radiusKm / pn) * Norm(d);
  };
  // Below zero while the part of the disc is hidden: side +1 some of it,
  // 0 its centre, -1 all of it.
  const auto shadow = [&](double t, int side) {
    double miss, disc;
    geometry(t, miss, disc);
    // With a disc of 44 km the limits are about 1782, 1738 and 1694 km for sides 1, 0 and -1. A
    // miss of 1750 km hides part of the disc but not its centre.
    return miss - (kMoonRadiusKm + side * disc);
  };
  const auto bisect = [&](double inside, double outside, int side) {
    for (int i = 0; i < 60; ++i) {
      const double mid = (inside + outside) / 2;
      if (mid == inside || mid == outside) break;
      (shadow(mid, side) < 0 ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
  };
  DiscOccultation out;
  double bestT = jdFromTT, best = shadow(jdFromTT, 0);
  for (double t = jdFromTT + kFineStep; t <= jdToTT; t += kFineStep) {
    const double f = shadow(t, 0);
    if (f < best) best = f, bestT = t;
  }
  double lo = bestT - kFineStep, hi = bestT + kFineStep;
  constexpr double g = 0.6180339887498949;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = shadow(x1, 0), f2 = shadow(x2, 0);
  for (int k = 0; k < 40; ++k) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = shadow(x1, 0);
    } else {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = shadow(x2, 0);
    }
  }
  const double deep = f1 < f2 ? x1 : x2;
  // The centre decides: a body that only loses part of its edge, with the centre staying visible,
  // comes back without contacts.
  if (!(shadow(deep, 0) < 0)) return out;
  // Outwards from the deepest point in steps to the first one outside.
  const auto crossing = [&](int dir, int side) {
    // `deep` must be hidden for this side, or the walk stops at once and returns `deep` itself.
    // The walk may leave the window from jdFromTT to jdToTT.
    double t = deep;
    while (shadow(t, side) < 0) t += dir * kFineStep;
    return bisect(deep, t, side) - dtDays;
  };
  out.Found = true;
  out.Centre[0] = crossing(-1, 0);
  out.Centre[1] = crossing(1, 0);
  // Disc runs in order of time: first touch, wholly hidden, first part back, wholly back. The
  // inner two are set only when the whole disc is hidden at the deepest point.
  out.Disc[0] = crossing(-1, 1);
  out.Disc[3] = crossing(1, 1);
  out.Partial = !(shadow(deep, -1) < 0);
  if (!out.Partial) {
    out.Disc[1] = crossing(-1, -1);
    out.Disc[2] = crossing(1, -1);
  }
  const Vec e = Barycentric(SE_EARTH, deep), o = earth.Observer(deep);
  const Vec p = Sub(Barycentric(sweBody, deep), Vec{e[0] + o[0], e[1] + o[1], e[2] + o[2]});
  out.RadiusArcsec = std::asin(radiusKm / Norm(p)) / kDeg * 3600;
  return out;
}

}  // namespace definition
