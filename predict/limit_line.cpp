#include "predict/limit_line.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>

#include "astro/constants.h"
#include "astro/geoid.h"
#include "predict/reference_method.h"

namespace predict {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kSecond = 1.0 / 86400;             // days
constexpr double kEquatorMetres = 6378137.0;        // WGS 84
constexpr double kPolarMetres = 6356752.314245179;  // WGS 84
constexpr double kConverged = 1e-10;                // Earth radii: 0.6 mm
constexpr double kVelocityStep = 30 * kSecond;      // the Moon's motion relative to the observer, central difference
constexpr double kSampleStep = 300 * kSecond;       // the line traced every 5 minutes, then cut at the grid
constexpr double kEdgeTolerance = 0.5 * kSecond;    // where the ray leaves the Earth
constexpr double kGridTolerance = 1e-9;             // degrees: 0.1 mm on the Earth
constexpr double kTimeTolerance = 1e-5 * kSecond;   // the crossing of a grid line
constexpr double kGeoidTolerance = 0.001;           // metres between two solutions at the geoid's height

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Basis {
  double s[3], east[3], north[3];
};

// The star's direction and the directions east and north at right angles
// to it (the axes of the plane of the Moon's shadow).
Basis StarBasis(const GrazeSky& sky, double t) {
  Basis b;
  sky.Star(t, b.s);
  const double norm = std::sqrt(Dot(b.s, b.s));
  for (double& v : b.s) v /= norm;
  const double horizontal = std::hypot(b.s[0], b.s[1]);
  b.east[0] = -b.s[1] / horizontal;
  b.east[1] = b.s[0] / horizontal;
  b.east[2] = 0;
  b.north[0] = -b.s[2] * b.s[0] / horizontal;
  b.north[1] = -b.s[2] * b.s[1] / horizontal;
  b.north[2] = horizontal;
  return b;
}

void Geodetic(const double x[3], double& lonRad, double& latRad, double& heightMetres) {
  double metres[3] = {x[0] * kEquatorMetres, x[1] * kEquatorMetres, x[2] * kEquatorMetres};
  eraGc2gd(ERFA_WGS84, metres, &lonRad, &latRad, &heightMetres);
}

// The point of the line q + zeta s at `height` metres above the ellipsoid
// on the star's side of the Earth (the larger zeta), Earth radii: first on
// the ellipsoid of semi-axes a + h and b + h, then along the ray until its
// geodetic height is h. False when the ray misses.
bool OnSurface(const double q[3], const double s[3], double height, double out[3]) {
  const double a = (kEquatorMetres + height) / kEquatorMetres, b = (kPolarMetres + height) / kEquatorMetres;
  const double a2 = a * a, b2 = b * b;
  const double qa = (s[0] * s[0] + s[1] * s[1]) / a2 + s[2] * s[2] / b2;
  const double qb = 2 * ((q[0] * s[0] + q[1] * s[1]) / a2 + q[2] * s[2] / b2);
  const double qc = (q[0] * q[0] + q[1] * q[1]) / a2 + q[2] * q[2] / b2 - 1;
  const double disc = qb * qb - 4 * qa * qc;
  if (!(disc >= 0)) return false;
  double zeta = (-qb + std::sqrt(disc)) / (2 * qa);
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) out[k] = q[k] + zeta * s[k];
    double lon, lat, h;
    Geodetic(out, lon, lat, h);
    const double error = (height - h) / kEquatorMetres;
    if (std::fabs(error) < 1e-11) break;
    const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    const double rise = Dot(s, up);  // height gained along the ray per unit of zeta
    if (!(rise > 1e-3)) break;       // a ray that skims the surface: the ellipsoid's point stands
    zeta += error / rise;
  }
  for (int k = 0; k < 3; ++k) out[k] = q[k] + zeta * s[k];
  return true;
}

double Wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360 : a;
}

// Position angle of a vector's projection at a direction u (unit), from
// north through east, degrees.
double PositionAngleAt(const double u[3], const double v[3]) {
  const double horizontal = std::hypot(u[0], u[1]);
  const double east[3] = {-u[1] / horizontal, u[0] / horizontal, 0};
  const double north[3] = {-u[2] * u[0] / horizontal, -u[2] * u[1] / horizontal, horizontal};
  return Wrap360(std::atan2(Dot(v, east), Dot(v, north)) / kDeg);
}

void Spherical(const double v[3], Real& raDeg, Real& decDeg, Real& dist) {
  const double r = std::sqrt(Dot(v, v));
  dist = r;
  raDeg = Wrap360(std::atan2(v[1], v[0]) / kDeg);
  decDeg = std::asin(v[2] / r) / kDeg;
}

// What an observer at the point needs: the limb's position and axis
// angles, the Moon and the Sun in the sky, the phase and the cusp angle.
void Describe(const GrazeSky& sky, const Basis& b, LimitPoint& p, const double o[3]) {
  double d[3];
  sky.MoonFrom(p.JdTT, o, d);
  const double x = Dot(d, b.east), y = Dot(d, b.north);
  p.PosAngle = Wrap360(std::atan2(-x, -y) / kDeg);
  // The pole's position angle on the Moon's disc as the observer sees it.
  double pole[3];
  sky.MoonPole(p.JdTT, pole);
  const double dist = std::sqrt(Dot(d, d));
  const double u[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
  p.AxisAngle = Wrap360(static_cast<double>(p.PosAngle) - PositionAngleAt(u, pole));

  // The Moon where the observer sees it, as a geocentric vector.
  const double moon[3] = {d[0] + o[0], d[1] + o[1], d[2] + o[2]};
  double sun[3];
  sky.Sun(p.JdTT, sun);
  ContactGeometry g;
  g.PosAngle = p.PosAngle;
  Real starDist;
  Spherical(b.s, g.StarRa, g.StarDec, starDist);
  const double lat = p.Lat * kDeg, lstRad = std::atan2(o[1], o[0]);
  const double up[3] = {std::cos(lat) * std::cos(lstRad), std::cos(lat) * std::sin(lstRad), std::sin(lat)};
  g.StarAltitude = std::asin(std::clamp(Dot(b.s, up), -1.0, 1.0)) / kDeg;
  Spherical(moon, g.MoonRa, g.MoonDec, g.MoonDist);
  Spherical(sun, g.SunRa, g.SunDec, g.SunDist);
  g.LocalSiderealDeg = Wrap360(lstRad / kDeg);
  g.Latitude = p.Lat;
  g.RhoCos = std::hypot(o[0], o[1]);
  g.RhoSin = o[2];
  p.Circ = ComputeCircumstances(g);
  // The star's altitude and azimuth: the ray of the graze, which a station
  // higher up meets farther towards that azimuth.
  const double lonSky = lstRad;
  const double east[3] = {-std::sin(lonSky), std::cos(lonSky), 0};
  const double north[3] = {-std::sin(lat) * std::cos(lonSky), -std::sin(lat) * std::sin(lonSky), std::cos(lat)};
  p.StarAzimuth = Wrap360(std::atan2(Dot(b.s, east), Dot(b.s, north)) / kDeg);
  p.TanZ = 1 / std::tan(static_cast<double>(g.StarAltitude) * kDeg);
}

}  // namespace

namespace {

// The point without what an observer needs there (Describe): the line is
// traced and its grid crossings solved on these.
std::optional<LimitPoint> Locate(const GrazeSky& sky, const Basis& b, double jdTT, LimitSide side, double height,
                                 const double* guess, double o[3]) {
  const double sign = side == LimitSide::North ? 1 : -1;
  if (guess) std::copy(guess, guess + 3, o);
  else std::fill(o, o + 3, 0.0);
  bool converged = false;
  for (int iteration = 0; iteration < 20 && !converged; ++iteration) {
    double d[3], fixed[3], before[3], after[3], dBefore[3], dAfter[3];
    sky.MoonFrom(jdTT, o, d);
    // The Moon's motion across the plane relative to the point, which
    // turns with the Earth.
    sky.ToFixed(jdTT, o, fixed);
    sky.ToSky(jdTT - kVelocityStep, fixed, before);
    sky.ToSky(jdTT + kVelocityStep, fixed, after);
    sky.MoonFrom(jdTT - kVelocityStep, before, dBefore);
    sky.MoonFrom(jdTT + kVelocityStep, after, dAfter);
    const double ve = Dot(dAfter, b.east) - Dot(dBefore, b.east);
    const double vn = Dot(dAfter, b.north) - Dot(dBefore, b.north);
    const double speed = std::hypot(ve, vn);
    if (!(speed > 0)) return std::nullopt;
    // The observer stands k from the shadow's centre, at right angles to
    // that motion: to its left (north, for the Moon's eastward motion) on
    // the northern limit.
    const double ue = -vn / speed * sign, un = ve / speed * sign;
    const double moon[3] = {d[0] + o[0], d[1] + o[1], d[2] + o[2]};
    const double qe = Dot(moon, b.east) + kReferenceMoonK * ue;
    const double qn = Dot(moon, b.north) + kReferenceMoonK * un;
    double q[3], next[3];
    for (int k = 0; k < 3; ++k) q[k] = qe * b.east[k] + qn * b.north[k];
    if (!OnSurface(q, b.s, height, next)) return std::nullopt;
    const double change = std::sqrt((next[0] - o[0]) * (next[0] - o[0]) + (next[1] - o[1]) * (next[1] - o[1]) +
                                    (next[2] - o[2]) * (next[2] - o[2]));
    std::copy(next, next + 3, o);
    converged = iteration > 0 && change < kConverged;
  }
  if (!converged) return std::nullopt;
  LimitPoint p;
  p.JdTT = jdTT;
  p.DeltaT = sky.DeltaTDays(jdTT) * 86400;
  p.MjdUT = static_cast<Real>(jdTT - 2400000.5) - static_cast<Real>(p.DeltaT / 86400);
  sky.ToFixed(jdTT, o, p.Fixed);
  double lon, lat, h;
  Geodetic(p.Fixed, lon, lat, h);
  p.LonEast = lon / kDeg;
  p.Lat = lat / kDeg;
  p.Height = h;
  return p;
}

}  // namespace

std::optional<LimitPoint> LimitPointAt(const GrazeSky& sky, double jdTT, LimitSide side, double height,
                                       const double* guess) {
  const Basis b = StarBasis(sky, jdTT);
  double o[3];
  std::optional<LimitPoint> p = Locate(sky, b, jdTT, side, height, guess, o);
  if (p) Describe(sky, b, *p, o);
  return p;
}

namespace {

// The point at a height above sea level, undescribed: the geoid's height at
// the point added, solved again until it holds at the point found.
std::optional<LimitPoint> LocateMsl(const GrazeSky& sky, const Basis& b, double jdTT, LimitSide side,
                                    astro::SeaLevelHeight heightMsl,
                                    const std::function<double(double, double)>& undulation, const double* guess,
                                    double o[3]) {
  const auto aboveEllipsoid = [&](double n) { return static_cast<double>(astro::AboveEllipsoid(heightMsl, n).Metres); };
  std::optional<LimitPoint> p = Locate(sky, b, jdTT, side, aboveEllipsoid(0), guess, o);
  if (!undulation) return p;
  double n = 0;
  for (int i = 0; i < 6 && p; ++i) {
    const double at = undulation(p->LonEast, p->Lat);
    if (!std::isfinite(at)) return std::nullopt;
    if (i > 0 && std::fabs(at - n) < kGeoidTolerance) break;
    n = at;
    const double start[3] = {o[0], o[1], o[2]};
    p = Locate(sky, b, jdTT, side, aboveEllipsoid(n), start, o);
  }
  if (p) p->Undulation = n;
  return p;
}

}  // namespace

std::optional<LimitPoint> LimitPointAtMsl(const GrazeSky& sky, double jdTT, LimitSide side,
                                          astro::SeaLevelHeight heightMsl,
                                          const std::function<double(double, double)>& undulation,
                                          const double* guess) {
  const Basis b = StarBasis(sky, jdTT);
  double o[3];
  std::optional<LimitPoint> p = LocateMsl(sky, b, jdTT, side, heightMsl, undulation, guess, o);
  if (p) Describe(sky, b, *p, o);
  return p;
}

namespace {

struct Sample {
  double t = 0;
  std::optional<LimitPoint> p;
  double sky[3] = {0, 0, 0};
};

struct Tracer {
  const GrazeSky& sky;
  const LimitLineOptions& options;
  LimitSide side;

  Sample At(double t, const Sample* near) const {
    Sample s;
    s.t = t;
    const double* guess = near && near->p ? near->sky : nullptr;
    s.p = LocateMsl(sky, StarBasis(sky, t), t, side, options.HeightMsl, options.Undulation, guess, s.sky);
    return s;
  }

  // What an observer needs at a point of the grid.
  void Describe(LimitPoint& p, const double o[3]) const { predict::Describe(sky, StarBasis(sky, p.JdTT), p, o); }

  // Between a time with a point and one without: the last point before
  // the ray leaves the Earth.
  Sample Edge(const Sample& with, const Sample& without) const {
    Sample in = with;
    double out = without.t;
    while (std::fabs(out - in.t) > kEdgeTolerance) {
      const Sample mid = At((in.t + out) / 2, &in);
      if (mid.p) in = mid;
      else out = mid.t;
    }
    return in;
  }

  // The instant between two samples at which the line's longitude (or
  // latitude) is `value`, by the Illinois variant of the regula falsi. Where
  // the line runs so fast that two neighbouring Julian Dates (40
  // microseconds apart) still straddle the value, the point is put on it
  // between their two points.
  std::optional<Sample> Crossing(const Sample& a, const Sample& b, bool byLatitude, double value) const {
    const auto offset = [&](const LimitPoint& p) {
      return byLatitude ? p.Lat - value : std::remainder(p.LonEast - value, 360.0);
    };
    Sample lo = a, hi = b;
    double fa = offset(*a.p), fb = offset(*b.p);
    Sample best = std::fabs(fa) < std::fabs(fb) ? a : b;
    int sideKept = 0;
    for (int i = 0; i < 100; ++i) {
      if (std::fabs(offset(*best.p)) < kGridTolerance) return best;
      double t = fa == fb ? (lo.t + hi.t) / 2 : hi.t - (hi.t - lo.t) * fb / (fb - fa);
      if (!(std::fabs(t - lo.t) < std::fabs(hi.t - lo.t))) t = (lo.t + hi.t) / 2;
      if (t == lo.t || t == hi.t || std::fabs(hi.t - lo.t) < kTimeTolerance) break;
      Sample s = At(t, &best);
      if (!s.p) return std::nullopt;
      const double f = offset(*s.p);
      if ((f < 0) == (fa < 0)) {
        lo = s;
        fa = f;
        if (sideKept == -1) fb /= 2;
        sideKept = -1;
      } else {
        hi = s;
        fb = f;
        if (sideKept == 1) fa /= 2;
        sideKept = 1;
      }
      best = std::move(s);
    }
    const double flo = offset(*lo.p), fhi = offset(*hi.p);
    if (!((flo < 0) != (fhi < 0))) return best;
    const double x = flo / (flo - fhi);
    Sample on = std::fabs(flo) < std::fabs(fhi) ? lo : hi;
    for (int k = 0; k < 3; ++k) {
      on.p->Fixed[k] = lo.p->Fixed[k] + x * (hi.p->Fixed[k] - lo.p->Fixed[k]);
      on.sky[k] = lo.sky[k] + x * (hi.sky[k] - lo.sky[k]);
    }
    double lon, lat, h;
    Geodetic(on.p->Fixed, lon, lat, h);
    on.p->LonEast = lon / kDeg;
    on.p->Lat = lat / kDeg;
    on.p->Height = h;
    return on;
  }

  bool Keep(const LimitPoint& p) const {
    if (!(static_cast<double>(p.Circ.MoonAltitude) > options.MinMoonAltitude)) return false;
    if (!(std::sin(static_cast<double>(p.Circ.SunAltitude) * kDeg) < options.SunSineLimit)) return false;
    return !options.Within || options.Within(p.LonEast, p.Lat);
  }
};

}  // namespace

std::vector<LimitLine> SolveLimitLines(const GrazeSky& sky, const LimitLineOptions& options) {
  std::vector<LimitLine> lines;
  for (const LimitSide side : {LimitSide::North, LimitSide::South}) {
    const Tracer tracer{sky, options, side};
    // The line every few minutes, with the instants where it reaches the
    // edge of the Earth as seen from the star.
    std::vector<Sample> samples;
    const int n = std::max(1, static_cast<int>(std::ceil((options.ToJd - options.FromJd) / kSampleStep)));
    for (int i = 0; i <= n; ++i) {
      const double t = options.FromJd + (options.ToJd - options.FromJd) * i / n;
      Sample s = tracer.At(t, samples.empty() ? nullptr : &samples.back());
      if (!samples.empty() && static_cast<bool>(s.p) != static_cast<bool>(samples.back().p)) {
        const Sample edge = s.p ? tracer.Edge(s, samples.back()) : tracer.Edge(samples.back(), s);
        if (edge.t != samples.back().t && edge.t != s.t) samples.push_back(edge);
      }
      samples.push_back(std::move(s));
    }
    LimitLine line;
    line.Side = side;
    const double step = options.StepDeg;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      const Sample& a = samples[i];
      const Sample& b = samples[i + 1];
      if (!a.p || !b.p) continue;
      const double lonA = a.p->LonEast, lonB = lonA + std::remainder(b.p->LonEast - lonA, 360.0);
      const double latA = a.p->Lat, latB = b.p->Lat;
      if (options.Near && !options.Near(lonA, latA, lonB, latB)) continue;
      const double midLat = (latA + latB) / 2 * kDeg;
      const bool byLatitude = std::fabs(latB - latA) > std::fabs(lonB - lonA) * std::cos(midLat);
      const double from = byLatitude ? latA : lonA, to = byLatitude ? latB : lonB;
      const double lo = std::min(from, to), hi = std::max(from, to);
      // Each grid value as a whole number of steps, so that no sum drifts.
      for (double k = std::ceil(lo / step); k * step < hi; ++k) {
        const double g = k * step;
        std::optional<Sample> c = tracer.Crossing(a, b, byLatitude, g);
        if (!c || !c->p || (options.Within && !options.Within(c->p->LonEast, c->p->Lat))) continue;
        tracer.Describe(*c->p, c->sky);
        if (tracer.Keep(*c->p)) line.Points.push_back(std::move(*c->p));
      }
    }
    std::sort(line.Points.begin(), line.Points.end(),
              [](const LimitPoint& x, const LimitPoint& y) { return x.JdTT < y.JdTT; });
    if (!line.Points.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<LimitOffset> NearestLimit(const GrazeSky& sky, LimitSide side, double lonEast, double lat, double height,
                                        double jdTT, double halfWidth) {
  double place[3];
  eraGd2gc(ERFA_WGS84, lonEast * kDeg, lat * kDeg, height, place);
  for (double& v : place) v /= kEquatorMetres;
  double guess[3] = {place[0], place[1], place[2]};
  // The distance from the place to the point of the line at t (the chord:
  // a kilometre's nearness is all the search needs), by golden section.
  const auto distance = [&](double t) {
    double o[3];
    const std::optional<LimitPoint> p = Locate(sky, StarBasis(sky, t), t, side, height, guess, o);
    if (!p) return 1e30;
    std::copy(o, o + 3, guess);
    return std::hypot(p->Fixed[0] - place[0], p->Fixed[1] - place[1], p->Fixed[2] - place[2]);
  };
  constexpr double g = 0.6180339887498949;
  double lo = jdTT - halfWidth, hi = jdTT + halfWidth;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo), f1 = distance(x1), f2 = distance(x2);
  while (hi - lo > 0.05 * kSecond) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = distance(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = distance(x2);
    }
  }
  // The nearest point, and the geodesic to it.
  const double t = f1 < f2 ? x1 : x2;
  double o[3];
  const std::optional<LimitPoint> p = Locate(sky, StarBasis(sky, t), t, side, height, guess, o);
  if (!p) return std::nullopt;
  LimitOffset found{side, 0, 0};
  astro::WgsGeodesic(lonEast, lat, p->LonEast, p->Lat, found.Km, found.Azimuth);
  return found;
}

void IauMoonPole(double jdTT, double out[3]) {
  const double d = jdTT - 2451545.0, T = d / 36525;
  const auto e = [d](double base, double rate) { return (base + rate * d) * kDeg; };
  const double e1 = e(125.045, -0.0529921), e2 = e(250.089, -0.1059842), e3 = e(260.008, 13.0120009);
  const double e4 = e(176.625, 13.3407154), e6 = e(311.589, 26.4057084), e7 = e(134.963, 13.0649930);
  const double e10 = e(15.134, -0.1589763), e13 = e(25.053, 12.9590088);
  const double ra = 269.9949 + 0.0031 * T - 3.8787 * std::sin(e1) - 0.1204 * std::sin(e2) + 0.0700 * std::sin(e3) -
                    0.0172 * std::sin(e4) + 0.0072 * std::sin(e6) - 0.0052 * std::sin(e10) + 0.0043 * std::sin(e13);
  const double dec = 66.5392 + 0.0130 * T + 1.5419 * std::cos(e1) + 0.0239 * std::cos(e2) - 0.0278 * std::cos(e3) +
                     0.0068 * std::cos(e4) - 0.0029 * std::cos(e6) + 0.0009 * std::cos(e7) + 0.0008 * std::cos(e10) -
                     0.0009 * std::cos(e13);
  out[0] = std::cos(dec * kDeg) * std::cos(ra * kDeg);
  out[1] = std::cos(dec * kDeg) * std::sin(ra * kDeg);
  out[2] = std::sin(dec * kDeg);
}

}  // namespace predict
