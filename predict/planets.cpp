#include "predict/planets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "astro/planets.h"
#include "astro/star_reduction.h"
#include "moon/lunarfit.h"
#include "predict/reference_method.h"

namespace predict {

bool BodyApparentGcrs(int sweId, double jdTT, double xyz[3], std::string& error) {
  double p[3];
  if (!astro::BodyGeometricVector(sweId, jdTT, p, error)) return false;
  // Light time from the Earth's centre: each step gains a factor of the
  // body's radial speed over c (1E-4).
  double tau = 0;
  for (int k = 0; k < 3; ++k) {
    tau = astro::MoonLightTimeDays(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    if (!astro::BodyGeometricVector(sweId, jdTT - tau, p, error)) return false;
  }
  // The geocentric vector at t - tau is the body's barycentric one less
  // the Earth's of t - tau; less the Earth's of t, the aberration is the
  // Earth's velocity times tau, as the Moon's and the stars' is. The two
  // differ by the Earth's acceleration over the light time (a tau^2 / 2:
  // 700 km, 0.03" at Neptune), which is put back.
  double now[2][3], nowSun[3], before[2][3], beforeSun[3];
  if (!astro::EarthState(jdTT, now, nowSun, error) || !astro::EarthState(jdTT - tau, before, beforeSun, error))
    return false;
  for (int i = 0; i < 3; ++i)
    xyz[i] = p[i] + (before[0][i] - now[0][i] + now[1][i] * tau) * (astro::kAuKm / astro::kEarthRadiusKm);
  return true;
}

namespace {

constexpr double kPi = static_cast<double>(astro::kPi);
constexpr double kDeg = kPi / 180;
constexpr double kArcsecPerRadian = 180 * 3600 / kPi;
constexpr double kHour = 1.0 / 24;
// The disc's contacts are looked for within this of the geocentric least
// angle: the Moon's parallax (at most 1.03 degree) moves the place's least
// distance by under 2.3 hours, the contacts lie under an hour from that.
// The reference chunk's Moon reaches 3.5 hours past the chunk.
constexpr double kSearchHalfWidth = 3.4 * kHour;
constexpr double kSearchStep = 2.0 / 1440;  // samples of the miss distance
constexpr double kTimeTolerance = 0.0001 / 86400;
// A body whose geocentric direction comes within this of the Moon's
// centre's at an hourly sample may be occulted somewhere: the Moon's
// parallax and radius (1.03 + 0.28 degree), the bodies' radii (under 0.01
// degree) and what the Moon moves in half an hour (0.3 degree), with room.
constexpr double kScreenAngle = 1.8 * kDeg;
constexpr double kBodyStretch = 1.0;  // days per Chebyshev stretch of the body's track

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double a[3]) { return std::sqrt(Dot(a, a)); }
double JdOfT(Real t) { return static_cast<double>(astro::TToMjd(t)) + static_cast<double>(astro::kJdMinusMjd); }
double LightTimeDays(double earthRadii) { return astro::MoonLightTimeDays(earthRadii); }

// The body's track over a stretch of time: Q(t), its geometric geocentric
// position where it stood one light time (from the Earth's centre) before
// t, turned to the true equator and equinox of date of t by the stars'
// frame, Earth radii. The turn belongs to the instant of observation, not
// to the retarded one (the equator moves 0.03" in Pluto's light time).
class BodyTrack {
 public:
  bool Fit(int sweId, double from, double to, double stretch, std::string& error) {
    return q_.Fit(from, to, stretch, std::function<bool(double, double*)>([&](double t, double* v) {
                    return Sample(sweId, t, v, error);
                  }));
  }
  // The vector from an observer at o (Earth radii, at t) to where the body
  // stood one light time from o before t: Q less the body's motion over the
  // difference of the two light times (up to 21 ms).
  void SeenFrom(double t, const double o[3], double out[3]) const {
    double q[3], rate[3];
    q_.Evaluate(t, q, rate);
    const double now[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
    const double dTau = LightTimeDays(Norm(now)) - LightTimeDays(Norm(q));
    for (int i = 0; i < 3; ++i) out[i] = q[i] - rate[i] * dTau - o[i];
  }
  void GeocentricAt(double t, double out[3]) const { q_.Evaluate(t, out); }

 private:
  static bool Sample(int sweId, double t, double v[3], std::string& error) {
    double p[3];
    double ebpv[2][3], ehp[3];
    if (!BodyApparentGcrs(sweId, t, p, error) || !astro::EarthState(t, ebpv, ehp, error)) return false;
    astro::GcrsToTrueOfDate(astro::StarFrameAt2000B(t, ebpv, ehp), p, v);
    return true;
  }
  VectorSeries q_;
};

// One place's view of one close approach of a body.
struct PlaceView {
  const ReferenceChunk& chunk;
  const ReferencePlace& place;
  const BodyTrack& track;
  double radiusKm;  // the body's
  // From the observer at t: the Moon (retarded; its geocentric vector in
  // `moonGeo`) and the body.
  void At(double t, double moon[3], double body[3], double* moonGeo = nullptr) const {
    double o[3], m[3];
    place.ObserverAt(chunk, t, o);
    chunk.MoonSeenFrom(t, o, moon, m);
    track.SeenFrom(t, o, body);
    if (moonGeo != nullptr)
      for (int i = 0; i < 3; ++i) moonGeo[i] = m[i];
  }
  // The miss distance of the line of sight to the body's centre from the
  // Moon's centre, and the body's apparent radius carried to the Moon's
  // distance, both in Earth radii.
  void Miss(double t, double& miss, double& disc) const {
    double d[3], p[3];
    At(t, d, p);
    const double pn = Norm(p);
    const double along = Dot(d, p) / pn;
    const double perp[3] = {d[0] - along * p[0] / pn, d[1] - along * p[1] / pn, d[2] - along * p[2] / pn};
    miss = Norm(perp);
    disc = std::asin(radiusKm / astro::kEarthRadiusKm / pn) * Norm(d);
  }
  // miss - (k + side * disc): below zero while that part of the disc is
  // hidden (side +1: some of it, 0: its centre, -1: all of it).
  double Shadow(double t, int side) const {
    double miss, disc;
    Miss(t, miss, disc);
    return miss - (kReferenceMoonK + side * disc);
  }
  // The crossing between a time inside and one outside, by bisection.
  double Root(double inside, double outside, int side) const {
    while (std::fabs(outside - inside) > kTimeTolerance) {
      const double t = (inside + outside) / 2;
      (Shadow(t, side) < 0 ? inside : outside) = t;
    }
    return (inside + outside) / 2;
  }
  // The crossing on one side (`dir` -1 before, +1 after) of the deepest
  // point tMin; none when the window ends first.
  std::optional<double> Crossing(double tMin, int dir, int side, double lo, double hi) const {
    double t = tMin;
    while (Shadow(t, side) < 0) {
      t += dir * kSearchStep;
      if (t < lo || t > hi) return std::nullopt;
    }
    return Root(tMin, t, side);
  }
};

// The deepest point of the track over [lo, hi]: samples, then a golden
// section about the least.
double DeepestPoint(const PlaceView& view, double lo, double hi) {
  const int n = static_cast<int>(std::lround((hi - lo) / kSearchStep));
  int best = 0;
  double fBest = view.Shadow(lo, 0);
  for (int i = 1; i <= n; ++i) {
    const double f = view.Shadow(lo + i * kSearchStep, 0);
    if (f < fBest) {
      fBest = f;
      best = i;
    }
  }
  double a = lo + std::max(0, best - 1) * kSearchStep, b = lo + std::min(n, best + 1) * kSearchStep;
  constexpr double g = 0.6180339887498949;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = view.Shadow(x1, 0), f2 = view.Shadow(x2, 0);
  while (b - a > kTimeTolerance) {
    if (f1 < f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - g * (b - a);
      f1 = view.Shadow(x1, 0);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + g * (b - a);
      f2 = view.Shadow(x2, 0);
    }
  }
  return (a + b) / 2;
}

// What a table line and the circumstances take of a centre's contact.
struct CentreContact {
  double t = 0;
  Real pos = 0, alt = 0, a = 0, b = 0;
  TEventCircumstances circ;
};

class BodyPlaceRun {
 public:
  BodyPlaceRun(const BodyPlace& p)
      : place_(p),
        ref_(p.site, p.Latitude, p.HeightMetres),
        north_(p.site, p.Latitude + 0.005L, p.HeightMetres),
        south_(p.site, p.Latitude - 0.005L, p.HeightMetres) {}

  // The occultation of the body near tc, if any, as table events.
  void Look(const ReferenceChunk& chunk, const BodyTrack& track, const astro::BodyInfo& body, double tc,
            const astro::BodyDisc& disc, std::vector<TEventRec>& found) const {
    const PlaceView view{chunk, ref_, track, disc.RadiusKm};
    const double lo = tc - kSearchHalfWidth, hi = tc + kSearchHalfWidth;
    const double tMin = DeepestPoint(view, lo, hi);
    double missMin, discMin;
    view.Miss(tMin, missMin, discMin);
    // The centre must be hidden for the lines of the table.
    if (!(missMin < kReferenceMoonK)) return;
    const std::optional<double> tD = view.Crossing(tMin, -1, 0, lo, hi), tR = view.Crossing(tMin, 1, 0, lo, hi);
    const std::optional<double> t1 = view.Crossing(tMin, -1, 1, lo, hi), t4 = view.Crossing(tMin, 1, 1, lo, hi);
    if (!tD || !tR || !t1 || !t4) return;
    const bool partial = !(missMin < kReferenceMoonK - discMin);
    std::optional<double> t2, t3;
    if (!partial) {
      t2 = view.Crossing(tMin, -1, -1, lo, hi);
      t3 = view.Crossing(tMin, 1, -1, lo, hi);
    }
    CentreContact d = Contact(view, *tD), r = Contact(view, *tR);
    bool listD, listR;
    if (!ref_.ListsPair(chunk, d.t, d.alt, r.t, r.alt, listD, listR)) return;
    const auto mjdUt = [&chunk](double jdTT) { return chunk.MjdUt(jdTT); };
    TEventRec first(mjdUt(d.t), d.pos, d.alt, d.a, d.b, disc.Magnitude, kDisappearance, body.Russian);
    TEventRec second(mjdUt(r.t), r.pos, r.alt, r.a, r.b, disc.Magnitude, kReappearance, body.Russian);
    first.Circ = d.circ;
    second.Circ = r.circ;
    const Real depth = static_cast<Real>(1 - missMin / kReferenceMoonK);
    for (TEventRec* e : {&first, &second}) {
      e->Circ.Depth = depth;
      e->Circ.NearGraze = depth < kNearGrazeShare;
      e->Circ.Body = OccultedBody::Planet;
      e->Circ.DiscPartial = partial;
    }
    first.Circ.DiscFirstKnown = true;
    first.Circ.DiscFirst = mjdUt(*t1);
    first.Circ.DiscLastKnown = t2.has_value();
    if (t2) first.Circ.DiscLast = mjdUt(*t2);
    second.Circ.DiscFirstKnown = t3.has_value();
    if (t3) second.Circ.DiscFirst = mjdUt(*t3);
    second.Circ.DiscLastKnown = true;
    second.Circ.DiscLast = mjdUt(*t4);
    if (body.SweId == kSaturnSweId) Ring(chunk, track, tMin, lo, hi, d.t, r.t, first.Circ, second.Circ, mjdUt);
    PairContacts(chunk, d.t, d.pos, listD, first, r.t, r.pos, listR, second);
    ListPair(std::move(first), listD, std::move(second), listR, found);
  }

 private:
  // Saturn's rings as a second disc about its centre: their four contacts
  // as the disc's, on the D and the R contact's circumstances.
  template <class ToUt>
  void Ring(const ReferenceChunk& chunk, const BodyTrack& track, double tMin, double lo, double hi, double tD,
            double tR, TEventCircumstances& d, TEventCircumstances& r, const ToUt& mjdUt) const {
    const PlaceView ring{chunk, ref_, track, kSaturnRingRadiusKm};
    double miss, radius;
    ring.Miss(tMin, miss, radius);
    const std::optional<double> t1 = ring.Crossing(tMin, -1, 1, lo, hi), t4 = ring.Crossing(tMin, 1, 1, lo, hi);
    if (!t1 || !t4) return;
    const bool partial = !(miss < kReferenceMoonK - radius);
    std::optional<double> t2, t3;
    if (!partial) {
      t2 = ring.Crossing(tMin, -1, -1, lo, hi);
      t3 = ring.Crossing(tMin, 1, -1, lo, hi);
    }
    // The ring's apparent radius from the place at the centre's contact.
    const auto arcsec = [&](double t) {
      double moon[3], body[3];
      ring.At(t, moon, body);
      return static_cast<Real>(std::asin(kSaturnRingRadiusKm / astro::kEarthRadiusKm / Norm(body)) * kArcsecPerRadian);
    };
    for (TEventCircumstances* c : {&d, &r}) {
      c->Ring = true;
      c->RingPartial = partial;
    }
    d.RingRadius = arcsec(tD);
    r.RingRadius = arcsec(tR);
    d.RingFirstKnown = true;
    d.RingFirst = mjdUt(*t1);
    d.RingLastKnown = t2.has_value();
    if (t2) d.RingLast = mjdUt(*t2);
    r.RingFirstKnown = t3.has_value();
    if (t3) r.RingFirst = mjdUt(*t3);
    r.RingLastKnown = true;
    r.RingLast = mjdUt(*t4);
  }

  // The zenith of the ellipsoid at the place, turned like the observer o.
  void Up(const double o[3], double up[3]) const {
    const double lat = static_cast<double>(place_.Latitude) * kDeg, ang = std::atan2(o[1], o[0]);
    up[0] = std::cos(lat) * std::cos(ang);
    up[1] = std::cos(lat) * std::sin(ang);
    up[2] = std::sin(lat);
  }
  // A centre's contact as the reference method gives a star's: the
  // position angle on the body's direction from the place, its altitude,
  // the a and b coefficients (a shift dO of the observer moves the contact
  // by 2 d_perp . dO / F', F the squared miss less k squared) and the
  // circumstances.
  CentreContact Contact(const PlaceView& view, double t) const {
    CentreContact c;
    c.t = t;
    double d[3], p[3], m[3], o[3], up[3];
    view.At(t, d, p, m);
    ref_.ObserverAt(view.chunk, t, o);
    Up(o, up);
    const double pn = Norm(p);
    const double ra = std::atan2(p[1], p[0]), dec = std::asin(p[2] / pn);
    const double east[3] = {-std::sin(ra), std::cos(ra), 0};
    const double north[3] = {-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
    const double x = Dot(d, east), y = Dot(d, north);
    double pa = std::atan2(-x, -y) / kDeg;
    if (pa < 0) pa += 360;
    c.pos = pa;
    c.alt = std::asin(std::clamp(Dot(p, up) / pn, -1.0, 1.0)) / kDeg;
    const double h = 1.0 / 86400;
    const auto f = [&](double s) {
      double miss, disc;
      view.Miss(s, miss, disc);
      return miss * miss - kReferenceMoonK * kReferenceMoonK;
    };
    const double rate = (f(t + h) - f(t - h)) / (2 * h);
    const double perp[3] = {x * east[0] + y * north[0], x * east[1] + y * north[1], x * east[2] + y * north[2]};
    const double dEast[3] = {-o[1] * kDeg, o[0] * kDeg, 0};  // one degree of longitude east
    double on[3], os[3];
    north_.ObserverAt(view.chunk, t, on);
    south_.ObserverAt(view.chunk, t, os);
    const double dNorth[3] = {(on[0] - os[0]) / 0.01, (on[1] - os[1]) / 0.01, (on[2] - os[2]) / 0.01};
    c.a = 2 * Dot(perp, dEast) / rate * 1440;
    c.b = 2 * Dot(perp, dNorth) / rate * 1440;
    // The circumstances, with the body's place from the observer.
    double sun[3];
    view.chunk.SunAt(t, sun);
    const auto spherical = [](const double v[3], Real& r, Real& de, Real& dist) {
      dist = Norm(v);
      r = std::atan2(v[1], v[0]) / kDeg;
      if (r < 0) r += 360;
      de = std::asin(v[2] / static_cast<double>(dist)) / kDeg;
    };
    ContactGeometry g;
    g.PosAngle = c.pos;
    g.StarRa = std::fmod(ra / kDeg + 360, 360);
    g.StarDec = dec / kDeg;
    g.StarAltitude = c.alt;
    spherical(m, g.MoonRa, g.MoonDec, g.MoonDist);
    spherical(sun, g.SunRa, g.SunDec, g.SunDist);
    g.SunDist *= kAstronomicalUnitRadii;
    g.LocalSiderealDeg = std::fmod(std::atan2(o[1], o[0]) / kDeg + 360, 360);
    g.Latitude = place_.Latitude;
    g.RhoCos = std::hypot(o[0], o[1]);
    g.RhoSin = o[2];
    c.circ = ComputeCircumstances(g);
    c.circ.DiscRadius = std::asin(view.radiusKm / astro::kEarthRadiusKm / pn) * kArcsecPerRadian;
    c.circ.DiscMoonRadius = std::asin(kReferenceMoonK / Norm(d)) * kArcsecPerRadian;
    return c;
  }

  BodyPlace place_;
  ReferencePlace ref_, north_, south_;  // the place, and a hundredth of a degree north and south of it
};

// The hourly samples' local least angles between the body's geocentric
// direction and the Moon's within [ta, tb) that are under kScreenAngle.
// The samples lie on whole hours of the Julian Date, so that a chunk and
// the next agree on which of them owns a least angle at their border.
std::vector<double> CloseApproaches(const ReferenceChunk& chunk, const BodyTrack& coarse, double ta, double tb) {
  std::vector<double> times;
  const double first = std::ceil(ta * 24) / 24 - kHour;
  std::vector<double> t, angle;
  for (double s = first; s <= tb + kHour; s += kHour) {
    double m[3], q[3];
    chunk.MoonAt(s, m);
    coarse.GeocentricAt(s, q);
    t.push_back(s);
    angle.push_back(std::acos(std::clamp(Dot(m, q) / Norm(m) / Norm(q), -1.0, 1.0)));
  }
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
    if (angle[i] <= angle[i - 1] && angle[i] < angle[i + 1] && angle[i] < kScreenAngle && t[i] >= ta && t[i] < tb)
      times.push_back(t[i]);
  return times;
}

}  // namespace

bool IsBodyName(const std::string& name, std::string* russian) {
  const std::string key = StarNameKey(name);
  for (const astro::BodyInfo& b : astro::kBodies) {
    if (key == StarNameKey(b.Russian) || key == StarNameKey(b.Latin)) {
      if (russian != nullptr) *russian = b.Russian;
      return true;
    }
  }
  return false;
}

std::vector<std::string> BodyNames() {
  std::vector<std::string> names;
  for (const astro::BodyInfo& b : astro::kBodies) names.emplace_back(b.Russian);
  return names;
}

namespace {

// Every close approach of the wanted bodies to the Moon over [startT, endT]
// (Julian centuries, TT), on the chunks of the star run, each conjunction
// owned by the chunk that holds its least geocentric angle: `visit` gets
// the chunk, the body's track about the approach, the body, the approach's
// moment and the body's disc. False, with the lines of a message, when the
// ephemeris fails.
template <typename Visit>
bool EachApproach(Real startT, Real endT, Real deltaT, bool ownDeltaT, const StarSelection& wanted, Visit visit,
                  std::vector<std::string>& error) {
  std::vector<const astro::BodyInfo*> bodies;
  for (const astro::BodyInfo& b : astro::kBodies)
    if (wanted.Empty() || wanted.Wants(b.Russian) || wanted.Wants(b.Latin)) bodies.push_back(&b);
  if (bodies.empty()) return true;
  const auto fail = [&](const std::string& why) {
    error = {"Расчет покрытий планет невозможен:", why};
    return false;
  };
  Real chunkStart = startT;
  bool last = false;
  while (!last) {
    Real chunkEnd = chunkStart + moon::kChunkLength;
    if (!(chunkEnd < endT)) {
      chunkEnd = endT + 0.000001L;
      last = true;
    }
    ReferenceChunk chunk(0, 0, deltaT, ownDeltaT);
    std::vector<std::string> chunkError;
    if (!chunk.Prepare(chunkStart, chunkEnd, chunkError)) {
      error = chunkError;
      return false;
    }
    const double ta = JdOfT(chunkStart), tb = JdOfT(chunkEnd);
    for (const astro::BodyInfo* body : bodies) {
      std::string why;
      BodyTrack coarse;
      if (!coarse.Fit(body->SweId, ta - 2 * kHour, tb + 2 * kHour, tb - ta + 4 * kHour, why)) return fail(why);
      for (double tc : CloseApproaches(chunk, coarse, ta, tb)) {
        BodyTrack track;
        if (!track.Fit(body->SweId, tc - kSearchHalfWidth - kHour, tc + kSearchHalfWidth + kHour, kBodyStretch, why))
          return fail(why);
        const std::optional<astro::BodyDisc> disc = astro::BodyPhenomena(body->SweId, tc, why);
        if (!disc) return fail(why);
        visit(chunk, track, *body, tc, *disc);
      }
    }
    chunkStart = chunkEnd;
  }
  return true;
}

}  // namespace

bool FindBodyOccultations(Real startT, Real endT, Real deltaT, bool ownDeltaT, const std::vector<BodyPlace>& places,
                          const StarSelection& wanted, std::vector<std::vector<TEventRec>>& found,
                          std::vector<std::string>& error) {
  found.assign(places.size(), {});
  std::vector<BodyPlaceRun> runs(places.begin(), places.end());
  return EachApproach(
      startT, endT, deltaT, ownDeltaT, wanted,
      [&](const ReferenceChunk& chunk, const BodyTrack& track, const astro::BodyInfo& body, double tc,
          const astro::BodyDisc& disc) {
        for (std::size_t p = 0; p < places.size(); ++p) runs[p].Look(chunk, track, body, tc, disc, found[p]);
      },
      error);
}

bool ForEachBodyApproach(Real startT, Real endT, Real deltaT, bool ownDeltaT, const StarSelection& wanted,
                         const std::function<void(const ReferenceChunk&, const BodyApproach&)>& visit,
                         std::vector<std::string>& error) {
  return EachApproach(
      startT, endT, deltaT, ownDeltaT, wanted,
      [&](const ReferenceChunk& chunk, const BodyTrack& track, const astro::BodyInfo& body, double tc,
          const astro::BodyDisc& disc) {
        BodyApproach approach;
        approach.Name = body.Russian;
        approach.TcJd = tc;
        approach.RadiusKm = disc.RadiusKm;
        approach.Magnitude = disc.Magnitude;
        approach.SeenFrom = [&track](double t, const double o[3], double out[3]) { track.SeenFrom(t, o, out); };
        visit(chunk, approach);
      },
      error);
}

}  // namespace predict
