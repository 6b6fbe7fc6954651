#include "predict/reference_method.h"

#include <algorithm>
#include <cmath>

#include "astro/ephemeris.h"
#include "predict/circumstances.h"
#include "predict/graze_sky.h"

namespace predict {

namespace {

constexpr double kPi = static_cast<double>(astro::kPi);
constexpr double kDeg = kPi / 180;
constexpr double kHour = 1.0 / 24;  // days
constexpr double kSearchHalfWidth = kReferenceSearchHalfWidth;
constexpr double kSearchStep = kReferenceSearchStep;
// The line of sight moves over the Moon's disc at most this fast (the Moon's
// own motion and the Earth's rotation), Earth radii a day.
constexpr double kMaxRelativeSpeed = 0.9 * 24;
constexpr double kTimeTolerance = 0.0005 / 86400;  // contacts solved to half a millisecond
// The conjunction only centres the contact search: a millisecond will do
// (a Julian Date in double resolves 40 microseconds, the Moon moves 1E-7
// degree in 0.7 ms).
constexpr double kConjunctionTolerance = 0.001 / 86400;
constexpr double kMoonStretch = 1.0;      // days per Chebyshev stretch of the Moon
constexpr double kChunkReach = 0.02;      // days: the quick conjunctions may fall this far outside
constexpr double kQuickCloseness = 0.05;  // Earth radii added to the closeness limit for them
constexpr double kClosenessLimit = 1.5;   // Earth radii, as the other methods
constexpr double kMinutesPerDay = 1440;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double JdOfT(Real t) { return static_cast<double>(astro::TToMjd(t)) + static_cast<double>(astro::kJdMinusMjd); }

}  // namespace

void ReferenceStar::Set(double a, double d) {
  ra = a;
  dec = d;
  s[0] = std::cos(d) * std::cos(a);
  s[1] = std::cos(d) * std::sin(a);
  s[2] = std::sin(d);
  east[0] = -std::sin(a);
  east[1] = std::cos(a);
  east[2] = 0;
  north[0] = -std::sin(d) * std::cos(a);
  north[1] = -std::sin(d) * std::sin(a);
  north[2] = std::cos(d);
}

ReferenceChunk::ReferenceChunk(Real catalogueEpoch, Real catalogueEquinox, Real deltaT, bool ownDeltaT)
    : catalogueEquinox_(catalogueEquinox),
      epochJd_(JdOfT(catalogueEpoch)),
      equinoxJd_(JdOfT(catalogueEquinox)),
      ownDeltaT_(ownDeltaT) {
  for (double& d : deltaT_) d = static_cast<double>(deltaT) / 86400;
}

ReferencePlace::ReferencePlace(const Site& site, Real latitude, astro::EllipsoidHeight height) : site_(site) {
  lonEast_ = -static_cast<double>(site.LonWest) * kDeg;
  lat_ = static_cast<double>(latitude) * kDeg;
  const double h = static_cast<double>(height.Metres);
  height_ = h;
  const double metresPerRadius = astro::kEarthRadiusKm * 1000;
  double xyz[3];
  eraGd2gc(ERFA_WGS84, lonEast_, lat_, h, xyz);
  for (int i = 0; i < 3; ++i) fixed_[i] = xyz[i] / metresPerRadius;
  // One degree of latitude, from a central difference of a hundredth of it.
  double up[3], down[3];
  eraGd2gc(ERFA_WGS84, lonEast_, lat_ + 0.005 * kDeg, h, up);
  eraGd2gc(ERFA_WGS84, lonEast_, lat_ - 0.005 * kDeg, h, down);
  for (int i = 0; i < 3; ++i) fixedNorth_[i] = (up[i] - down[i]) / 0.01 / metresPerRadius;
}

bool ReferenceChunk::Prepare(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) {
  if (!SampleEphemeris(chunkStart, chunkEnd, error)) return false;
  Finish();
  return true;
}

bool ReferenceChunk::SampleEphemeris(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) {
  chunkStart_ = chunkStart;
  chunkEnd_ = chunkEnd;
  ta_ = JdOfT(chunkStart);
  tb_ = JdOfT(chunkEnd);
  // The search reaches the search width and one sample step past the chunk.
  reachFrom_ = ta_ - kSearchHalfWidth - 2 * kSearchStep;
  reachTo_ = tb_ + kSearchHalfWidth + 2 * kSearchStep;
  // The Moon (geometric) and the Sun (apparent) at the nodes of their fits,
  // on the axes of the GCRS: the fits themselves are made by Finish.
  std::string failure;
  const auto keep = [&](bool (*body)(double, double*, std::string&), std::vector<double>& samples) {
    samples.clear();
    return [&, body](double t, double v[3]) {
      if (!body(t, v, failure)) return false;
      samples.insert(samples.end(), v, v + 3);
      return true;
    };
  };
  bool ok = moon_.Fit(reachFrom_, reachTo_, kMoonStretch, keep(astro::MoonGeometricVector, moonSamples_)) &&
            sun_.Fit(reachFrom_, reachTo_, reachTo_ - reachFrom_, keep(astro::SunVector, sunSamples_));
  // The Earth at the nodes of the star frames, of the same ephemeris.
  double nodes[astro::StarFrameSeries::kDegree + 1];
  astro::StarFrameSeries::Nodes(reachFrom_, reachTo_, nodes);
  for (int k = 0; ok && k <= astro::StarFrameSeries::kDegree; ++k)
    ok = astro::EarthState(nodes[k], earth_[k].Barycentric, earth_[k].FromSun, failure);
  if (!ok) {
    error = {"Расчет эталонным методом невозможен:", failure};
    return false;
  }
  if (ownDeltaT_) {
    // The measured value changes by at most a few hundredths of a second
    // over a chunk, smoothly: three values hold it to well below a
    // millisecond. Taken for the instant in UT.
    for (int k = 0; k < 3; ++k) {
      const double t = reachFrom_ + (reachTo_ - reachFrom_) * k / 2;
      const double first = static_cast<double>(astro::MeasuredDeltaT(t - deltaT_[k])) / 86400;
      deltaT_[k] = static_cast<double>(astro::MeasuredDeltaT(t - first)) / 86400;
    }
  }
  return true;
}

void ReferenceChunk::Finish() {
  const double from = reachFrom_, to = reachTo_;
  // ERFA's frames, with the Swiss Ephemeris' Earth, as smooth series over
  // the whole reach: the Moon's fit below turns its samples by them.
  double nodes[astro::StarFrameSeries::kDegree + 1];
  astro::StarFrameSeries::Nodes(from, to, nodes);
  astro::StarFrame frames[astro::StarFrameSeries::kDegree + 1];
  for (int k = 0; k <= astro::StarFrameSeries::kDegree; ++k)
    frames[k] = astro::StarFrameAt2000B(nodes[k], earth_[k].Barycentric, earth_[k].FromSun);
  frames_.Fit(from, to, frames);
  // The Moon and the Sun turned to the equator of date by the stars' own
  // matrix, so that all are referred to one frame: the fits again over the
  // same nodes, from the samples kept in their order.
  const auto ofDate = [&](const std::vector<double>& samples) {
    return [&, next = std::size_t{0}](double t, double v[3]) mutable {
      astro::GcrsToTrueOfDate(FrameAt(t), &samples[next], v);
      next += 3;
      return true;
    };
  };
  moon_.Fit(from, to, kMoonStretch, ofDate(moonSamples_));
  sun_.Fit(from, to, to - from, ofDate(sunSamples_));
  moonSamples_ = {};
  sunSamples_ = {};
  table_.clear();
  for (double t = ta_ - kChunkReach; t < tb_ + kChunkReach + kHour; t += kHour) {
    double m[3];
    moon_.Evaluate(t, m);
    MoonSample sample;
    sample.T = t;
    sample.Ra = std::atan2(m[1], m[0]) / kDeg;
    if (table_.empty()) {
      if (sample.Ra < 0) sample.Ra += 360;
    } else {
      sample.Ra = table_.back().Ra + std::fmod(sample.Ra - table_.back().Ra + 720, 360);
    }
    sample.Dist = std::sqrt(Dot(m, m));
    sample.Dec = std::asin(m[2] / sample.Dist);
    table_.push_back(sample);
  }
  const Real middle = (chunkStart_ + chunkEnd_) / 2;
  astro::TMatrix33 matrix;
  Real vx, vy, vz;
  astro::PrecNutMatrix(catalogueEquinox_, middle, matrix);
  astro::EarthVelocity(middle, vx, vy, vz);
  for (int i = 0; i < 9; ++i) quickMatrix_[i] = static_cast<double>(matrix[static_cast<std::size_t>(i)]);
  quickVelocity_[0] = static_cast<double>(vx);
  quickVelocity_[1] = static_cast<double>(vy);
  quickVelocity_[2] = static_cast<double>(vz);
}

double ReferenceChunk::DeltaTDays(double jdTT) const {
  if (!ownDeltaT_) return deltaT_[0];
  const double x = 2 * (jdTT - reachFrom_) / (reachTo_ - reachFrom_) - 1;
  return x * (x - 1) / 2 * deltaT_[0] + (1 - x * x) * deltaT_[1] + x * (x + 1) / 2 * deltaT_[2];
}

Real ReferenceChunk::MjdUt(double jdTT) const {
  return static_cast<Real>(jdTT - 2400000.5) - static_cast<Real>(DeltaTDays(jdTT));
}

double ReferenceChunk::EoAt(double jdTT) const { return frames_.EoAt(jdTT); }

astro::StarFrame ReferenceChunk::FrameAt(double jdTT) const { return frames_.At(jdTT); }

void ReferenceChunk::StarPlace(const TStarRec& star, double jdTT, double& ra, double& dec) const {
  double r = static_cast<double>(star.RA) * 15 * kDeg;
  double d = static_cast<double>(star.Dec) * kDeg;
  // Seconds of time and seconds of arc a century, to radians a year.
  double pmRa = static_cast<double>(star.PmRA) * 15 / 3600 * kDeg / 100;
  double pmDec = static_cast<double>(star.PmDec) / 3600 * kDeg / 100;
  if (std::fabs(equinoxJd_ - 2451545.0) > 1e-6) astro::MeanPlaceToIcrs(equinoxJd_, r, d, pmRa, pmDec);
  astro::ApparentPlaceOfDate(FrameAt(jdTT), r, d, pmRa, pmDec, (jdTT - epochJd_) / 365.25, ra, dec);
}

void ReferenceChunk::MoonSeenFrom(double jdTT, const double observer[3], double out[3], double retarded[3]) const {
  double m[3], v[3];
  moon_.Evaluate(jdTT, m, v);
  const double now[3] = {m[0] - observer[0], m[1] - observer[1], m[2] - observer[2]};
  // The light time from the distance at jdTT: the distance changes by under
  // a kilometre over it, the light time by microseconds. Over the 1.3 s the
  // Moon's path is straight to a few millimetres.
  const double tau = astro::MoonLightTimeDays(std::sqrt(Dot(now, now)));
  for (int i = 0; i < 3; ++i) {
    retarded[i] = m[i] - tau * v[i];
    out[i] = retarded[i] - observer[i];
  }
}

void ReferencePlace::ObserverAt(const ReferenceChunk& chunk, double jdTT, double out[3]) const {
  const double ut1 = jdTT - chunk.DeltaTDays(jdTT);
  const double theta = eraEra00(2400000.5, ut1 - 2400000.5) - chunk.EoAt(jdTT);  // apparent sidereal time
  const double c = std::cos(theta), s = std::sin(theta);
  out[0] = c * fixed_[0] - s * fixed_[1];
  out[1] = s * fixed_[0] + c * fixed_[1];
  out[2] = fixed_[2];
}

// |d_perp|^2 - k^2 for the vector d from the observer to the Moon's centre
// one light time earlier, across the star's geocentric apparent direction:
// below zero while the star is hidden.
double ReferencePlace::Shadow(const ReferenceChunk& chunk, const ReferenceStar& s, double t) const {
  double o[3], d[3], m[3];
  ObserverAt(chunk, t, o);
  chunk.MoonSeenFrom(t, o, d, m);
  const double x = Dot(d, s.east), y = Dot(d, s.north);
  return x * x + y * y - kReferenceMoonK * kReferenceMoonK;
}

// The limb crossing between a time with the star hidden and one with it
// visible: regula falsi (Illinois), which keeps the crossing bracketed.
double ReferencePlace::Root(const ReferenceChunk& chunk, const ReferenceStar& s, double below, double above) const {
  double fb = Shadow(chunk, s, below), fa = Shadow(chunk, s, above);
  int side = 0;
  for (int i = 0; i < 200 && std::fabs(above - below) > kTimeTolerance; ++i) {
    double t = fa == fb ? (below + above) / 2 : above - (above - below) * fa / (fa - fb);
    // Each step halves the bracket at least every other time.
    if (!(std::fabs(t - below) < std::fabs(above - below))) t = (below + above) / 2;
    const double f = Shadow(chunk, s, t);
    if (f < 0) {
      below = t;
      fb = f;
      if (side == -1) fa /= 2;
      side = -1;
    } else {
      above = t;
      fa = f;
      if (side == 1) fb /= 2;
      side = 1;
    }
    if (f == 0) return t;
  }
  return (below + above) / 2;
}

// The instant within [lo, hi] at which the Moon's right ascension is ra
// (degrees), by the Illinois variant of the regula falsi.
bool ReferenceChunk::FindConjunction(double ra, double lo, double hi, double& tc) const {
  const auto diff = [&](double t) {
    double m[3];
    moon_.Evaluate(t, m);
    return std::remainder(std::atan2(m[1], m[0]) / kDeg - ra, 360.0);
  };
  double flo = diff(lo), fhi = diff(hi);
  if (!(flo <= 0 && fhi >= 0)) return false;
  // Newton's steps from the middle with the Moon's rate in right ascension,
  // while they stay in the bracket; the regula falsi below otherwise.
  double tn = (lo + hi) / 2;
  for (int i = 0; i < 8; ++i) {
    double m[3], v[3];
    moon_.Evaluate(tn, m, v);
    const double f = std::remainder(std::atan2(m[1], m[0]) / kDeg - ra, 360.0);
    const double rate = (m[0] * v[1] - m[1] * v[0]) / (m[0] * m[0] + m[1] * m[1]) / kDeg;  // degrees a day
    if (!(rate > 0)) break;
    const double step = f / rate;
    tn -= step;
    if (!(tn > lo && tn < hi)) break;
    if (std::fabs(step) < kConjunctionTolerance) {
      tc = tn;
      return true;
    }
  }
  int side = 0;
  for (int i = 0; i < 100; ++i) {
    const double t = fhi == flo ? lo : hi - (hi - lo) * fhi / (fhi - flo);
    const double f = diff(t);
    if (std::fabs(f) < 1e-7 || hi - lo < kConjunctionTolerance) {
      tc = t;
      return true;
    }
    if (f > 0) {
      hi = t;
      fhi = f;
      if (side == 1) flo /= 2;
      side = 1;
    } else {
      lo = t;
      flo = f;
      if (side == -1) fhi /= 2;
      side = -1;
    }
  }
  tc = (lo + hi) / 2;
  return true;
}

double ReferencePlace::SunAltitudeSine(const ReferenceChunk& chunk, double jdTT) const {
  double sun[3], o[3];
  chunk.SunAt(jdTT, sun);
  ObserverAt(chunk, jdTT, o);
  // The zenith of the ellipsoid at the place, turned like the observer.
  const double ang = std::atan2(o[1], o[0]);
  const double up[3] = {std::cos(lat_) * std::cos(ang), std::cos(lat_) * std::sin(ang), std::sin(lat_)};
  return Dot(sun, up) / std::sqrt(Dot(sun, sun));
}

void ReferencePlace::Circumstances(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real& pos, Real& alt,
                                   Real& a, Real& b) const {
  double o[3], d[3], m[3];
  ObserverAt(chunk, t, o);
  chunk.MoonSeenFrom(t, o, d, m);
  const double x = Dot(d, s.east), y = Dot(d, s.north);
  double p = std::atan2(-x, -y) / kDeg;
  if (p < 0) p += 360;
  pos = p;
  const double ang = std::atan2(o[1], o[0]);
  const double up[3] = {std::cos(lat_) * std::cos(ang), std::cos(lat_) * std::sin(ang), std::sin(lat_)};
  alt = std::asin(std::clamp(Dot(s.s, up), -1.0, 1.0)) / kDeg;
  // A shift of the observer by dO moves the contact by 2 d_perp.dO / F'.
  const double h = 1.0 / 86400;
  const double rate = (Shadow(chunk, s, t + h) - Shadow(chunk, s, t - h)) / (2 * h);
  const double perp[3] = {x * s.east[0] + y * s.north[0], x * s.east[1] + y * s.north[1],
                          x * s.east[2] + y * s.north[2]};
  const double east[3] = {-o[1] * kDeg, o[0] * kDeg, 0};  // one degree of longitude east
  const double c = std::cos(ang - lonEast_), sn = std::sin(ang - lonEast_);
  const double north[3] = {c * fixedNorth_[0] - sn * fixedNorth_[1], sn * fixedNorth_[0] + c * fixedNorth_[1],
                           fixedNorth_[2]};
  a = 2 * Dot(perp, east) / rate * kMinutesPerDay;
  b = 2 * Dot(perp, north) / rate * kMinutesPerDay;
}

// The contacts around the conjunction tc: the deepest point of the track,
// then the two instants at which it crosses the limb on either side.
bool ReferencePlace::FindChord(const ReferenceChunk& chunk, const ReferenceStar& s, double tc, double& t1,
                               double& t2) const {
  const int n = static_cast<int>(std::lround(2 * kSearchHalfWidth / kSearchStep));
  const double t0 = tc - kSearchHalfWidth;
  int best = 0;
  double fBest = Shadow(chunk, s, t0);
  for (int i = 1; i <= n; ++i) {
    const double f = Shadow(chunk, s, t0 + i * kSearchStep);
    if (f < fBest) {
      fBest = f;
      best = i;
    }
  }
  double inside = t0 + best * kSearchStep;
  if (fBest >= 0) {
    // Between two samples the line of sight cannot come nearer to the
    // Moon's centre than this.
    const double nearest = std::sqrt(fBest + kReferenceMoonK * kReferenceMoonK) - kMaxRelativeSpeed * kSearchStep;
    if (nearest > kReferenceMoonK) return false;
    double lo = t0 + std::max(0, best - 1) * kSearchStep, hi = t0 + std::min(n, best + 1) * kSearchStep;
    // Golden section: a short graze can dip below zero between two samples.
    constexpr double g = 0.6180339887498949;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = Shadow(chunk, s, x1), f2 = Shadow(chunk, s, x2);
    while (hi - lo > kTimeTolerance && f1 >= 0 && f2 >= 0) {
      if (f1 < f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - g * (hi - lo);
        f1 = Shadow(chunk, s, x1);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + g * (hi - lo);
        f2 = Shadow(chunk, s, x2);
      }
    }
    if (f1 >= 0 && f2 >= 0) return false;  // the line of sight stays outside the limb
    inside = f1 < f2 ? x1 : x2;
  }
  // Outwards from the inside point to the first samples outside.
  double before = inside, after = inside;
  while (Shadow(chunk, s, before) < 0) {
    before -= kSearchStep;
    if (before < t0 - kSearchStep) return false;
  }
  while (Shadow(chunk, s, after) < 0) {
    after += kSearchStep;
    if (after > t0 + 2 * kSearchHalfWidth + kSearchStep) return false;
  }
  t1 = Root(chunk, s, inside, before);
  t2 = Root(chunk, s, inside, after);
  return true;
}

TEventCircumstances ReferencePlace::Details(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real pos,
                                            Real alt) const {
  double m[3], sun[3], o[3], d[3];
  ObserverAt(chunk, t, o);
  // The Moon where the observer sees it, as a geocentric vector.
  chunk.MoonSeenFrom(t, o, d, m);
  chunk.SunAt(t, sun);
  const auto spherical = [](const double v[3], Real& ra, Real& dec, Real& dist) {
    dist = std::sqrt(Dot(v, v));
    ra = std::atan2(v[1], v[0]) / kDeg;
    if (ra < 0) ra += 360;
    dec = std::asin(v[2] / static_cast<double>(dist)) / kDeg;
  };
  ContactGeometry g;
  g.PosAngle = pos;
  g.StarRa = s.ra / kDeg;
  g.StarDec = s.dec / kDeg;
  g.StarAltitude = alt;
  spherical(m, g.MoonRa, g.MoonDec, g.MoonDist);
  spherical(sun, g.SunRa, g.SunDec, g.SunDist);
  g.SunDist *= kAstronomicalUnitRadii;
  g.LocalSiderealDeg = std::fmod(std::atan2(o[1], o[0]) / kDeg + 360, 360);
  g.Latitude = lat_ / kDeg;
  g.RhoCos = std::hypot(fixed_[0], fixed_[1]);
  g.RhoSin = fixed_[2];
  return ComputeCircumstances(g);
}

bool ReferenceChunk::Conjunction(const TStarRec& star, double meanRa, double meanDec, ReferenceStar& out) const {
  // The quick place of the other methods, in double precision, says
  // whether the Moon passes the star in this chunk, and about when: the
  // hourly table of the Moon's right ascension inverted.
  double qRa, qDec;
  {
    const double cd = std::cos(meanDec * kDeg);
    const double x = cd * std::cos(meanRa * kDeg), y = cd * std::sin(meanRa * kDeg), z = std::sin(meanDec * kDeg);
    const double* m = quickMatrix_;
    const double ax = m[0] * x + m[1] * y + m[2] * z + quickVelocity_[0];
    const double ay = m[3] * x + m[4] * y + m[5] * z + quickVelocity_[1];
    const double az = m[6] * x + m[7] * y + m[8] * z + quickVelocity_[2];
    qRa = std::atan2(ay, ax) / kDeg;
    if (qRa < 0) qRa += 360;
    qDec = std::atan2(az, std::hypot(ax, ay)) / kDeg;
  }
  const double target = table_.front().Ra + std::fmod(qRa - table_.front().Ra + 720, 360);
  if (target > table_.back().Ra) return false;
  const auto after =
      std::upper_bound(table_.begin(), table_.end(), target, [](double v, const MoonSample& m) { return v < m.Ra; });
  if (after == table_.begin() || after == table_.end()) return false;
  const MoonSample& p0 = *(after - 1);
  const MoonSample& p1 = *after;
  const double f = (target - p0.Ra) / (p1.Ra - p0.Ra);
  double tc = p0.T + (p1.T - p0.T) * f;
  const double dm = p0.Dec + (p1.Dec - p0.Dec) * f, rm0 = p0.Dist + (p1.Dist - p0.Dist) * f;
  if (!(std::fabs(std::sin(dm - qDec * kDeg)) * rm0 < kClosenessLimit + kQuickCloseness)) return false;
  // Then the full place at that instant, and the conjunction again.
  double ra, dec;
  StarPlace(star, tc, ra, dec);
  out.Set(ra, dec);
  if (!FindConjunction(ra / kDeg, tc - kHour, tc + kHour, tc)) return false;
  // Each conjunction belongs to one chunk.
  if (tc < ta_ || tc >= tb_) return false;
  double m[3];
  moon_.Evaluate(tc, m);
  const double rm = std::sqrt(Dot(m, m));
  if (!(std::fabs(std::sin(std::asin(m[2] / rm) - out.dec) * rm) < kClosenessLimit)) return false;
  out.Tc = tc;
  out.Record = &star;
  return true;
}

bool ReferencePlace::Test(const ReferenceChunk& chunk, const ReferenceStar& s, const std::string& name, Real mag,
                          std::vector<TEventRec>& found) const {
  double t1, t2;
  if (chunk.Screens() && CannotBeListed(chunk, s)) return false;
  if (!FindChord(chunk, s, s.Tc, t1, t2)) return false;
  // Each contact once more with the star's place of its own instant.
  ReferenceStar s1 = s, s2 = s;
  const auto refine = [&](ReferenceStar& own, double& t, double outwards) {
    double ownRa, ownDec;
    chunk.StarPlace(*s.Record, t, ownRa, ownDec);
    own.Set(ownRa, ownDec);
    const double step = 2.0 / 86400;
    const double outside = t + outwards * step, in = t - outwards * step;
    if (Shadow(chunk, own, outside) >= 0 && Shadow(chunk, own, in) < 0) t = Root(chunk, own, in, outside);
  };
  refine(s1, t1, -1);
  refine(s2, t2, 1);

  Real pos1, alt1, a1, b1, pos2, alt2, a2, b2;
  Circumstances(chunk, s1, t1, pos1, alt1, a1, b1);
  Circumstances(chunk, s2, t2, pos2, alt2, a2, b2);
  bool list1, list2;
  if (!ListsPair(chunk, t1, alt1, t2, alt2, list1, list2)) return false;
  TEventRec first(chunk.MjdUt(t1), pos1, alt1, a1, b1, mag, kDisappearance, name);
  TEventRec second(chunk.MjdUt(t2), pos2, alt2, a2, b2, mag, kReappearance, name);
  // The circumstances, when the run needs them (not for a table alone).
  if (site_.Circumstances) {
    // The deepest point of a chord lies halfway between its contacts.
    const double nearest = std::sqrt(Shadow(chunk, s, (t1 + t2) / 2) + kReferenceMoonK * kReferenceMoonK);
    const Real depth = static_cast<Real>(1 - nearest / kReferenceMoonK);
    first.Circ = Details(chunk, s1, t1, pos1, alt1);
    second.Circ = Details(chunk, s2, t2, pos2, alt2);
    // Of a near-graze, the nearer limit line: a short way off, it is a
    // graze. The track passes near the northern limb (the contacts'
    // position angles on the northern half) for the northern limit. Its
    // nearest point grazes within seconds of the track's middle here.
    std::optional<LimitOffset> limit;
    if (depth < kNearGrazeShare) {
      const ReferenceGrazeSky sky(chunk, *s.Record, s.Tc, kSearchHalfWidth);
      const bool north = std::cos(static_cast<double>(pos1) * kDeg) + std::cos(static_cast<double>(pos2) * kDeg) > 0;
      limit = NearestLimit(sky, north ? LimitSide::North : LimitSide::South, lonEast_ / kDeg, lat_ / kDeg, height_,
                           (t1 + t2) / 2, 5.0 / 1440);
    }
    for (TEventRec* e : {&first, &second}) {
      e->Circ.Depth = depth;
      e->Circ.NearGraze = depth < kNearGrazeShare;
      if (limit) {
        e->Circ.LimitKnown = true;
        e->Circ.LimitKm = limit->Km;
        e->Circ.LimitAzimuth = limit->Azimuth;
      }
    }
    PairContacts(chunk, t1, pos1, list1, first, t2, pos2, list2, second);
  }
  ListPair(std::move(first), list1, std::move(second), list2, found);
  return true;
}

bool ReferencePlace::ListsPair(const ReferenceChunk& chunk, double t1, Real alt1, double t2, Real alt2, bool& list1,
                               bool& list2) const {
  const EventFilters& filter = site_.Filters;
  const auto sunDown = [&](double t) { return SunAltitudeSine(chunk, t) < static_cast<double>(filter.SunSineLimit); };
  list1 = true;
  list2 = true;
  if (filter.PerEvent) {
    list1 = alt1 > filter.MinAltitude && sunDown(t1);
    list2 = alt2 > filter.MinAltitude && sunDown(t2);
    return list1 || list2;
  }
  return (alt1 > filter.MinAltitude || alt2 > filter.MinAltitude) && sunDown((t1 + t2) / 2);
}

void PairContacts(const ReferenceChunk& chunk, double t1, Real pos1, bool list1, TEventRec& first, double t2, Real pos2,
                  bool list2, TEventRec& second) {
  for (TEventRec* e : {&first, &second}) e->Circ.OwnDeltaT = chunk.OwnDeltaT();
  first.Circ.DeltaT = static_cast<Real>(chunk.DeltaTDays(t1) * 86400);
  second.Circ.DeltaT = static_cast<Real>(chunk.DeltaTDays(t2) * 86400);
  first.Circ.PairTime = second.Time;
  first.Circ.PairPosAngle = pos2;
  second.Circ.PairTime = first.Time;
  second.Circ.PairPosAngle = pos1;
  first.Circ.PairListed = list2;
  second.Circ.PairListed = list1;
}

void ListPair(TEventRec&& first, bool list1, TEventRec&& second, bool list2, std::vector<TEventRec>& found) {
  if (list1) found.push_back(std::move(first));
  if (list2) found.push_back(std::move(second));
}

}  // namespace predict
