#include "surface/occultation_band.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "astro/planets.h"
#include "catalogue/catalogue.h"
#include "catalogue/starnames.h"
#include "platform/heapbudget.h"
#include "predict/engine.h"
#include "predict/graze_sky.h"
#include "predict/planets.h"
#include "predict/reference_method.h"

namespace predict {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kK = 0.2725076;  // the Moon's mean radius, Earth equatorial radii (the limit lines' k)
constexpr double kEquatorMetres = 6378137.0;
constexpr double kPolarMetres = 6356752.314245179;
constexpr double kChunkDays = 10;
constexpr double kHalfWindow = 3.0 / 24;  // days either side of the conjunction, as the limit search
constexpr double kJdOfMjd = 2400000.5;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Where the ray q + zeta s (Earth radii) meets the ellipsoid on the star's
// side (the larger zeta); false when it misses.
bool RayOnEllipsoid(const double q[3], const double s[3], double out[3]) {
  const double b = kPolarMetres / kEquatorMetres, b2 = b * b;
  const double qa = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] / b2;
  const double qb = 2 * (q[0] * s[0] + q[1] * s[1] + q[2] * s[2] / b2);
  const double qc = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] / b2 - 1;
  const double disc = qb * qb - 4 * qa * qc;
  if (!(disc >= 0)) return false;
  const double zeta = (-qb + std::sqrt(disc)) / (2 * qa);
  for (int k = 0; k < 3; ++k) out[k] = q[k] + zeta * s[k];
  return true;
}

// Where the light comes from: a star's direction, or a body's place.
struct Light {
  const GrazeSky& sky;
  const BodyApproach* body = nullptr;
  // The unit vector from p (the sky frame, Earth radii) towards the light.
  void Towards(double t, const double p[3], double s[3]) const {
    if (body) body->SeenFrom(t, p, s);
    else sky.Star(t, s);
    const double n = std::sqrt(Dot(s, s));
    for (int k = 0; k < 3; ++k) s[k] /= n;
  }
};

// The shadow's section at one instant: the Moon's centre and the direction
// across its motion, turned to point north.
struct Section {
  double T = 0;
  double Moon[3] = {0, 0, 0};
  double Across[3] = {0, 0, 0};
  double Sun[3] = {0, 0, 0};
};

const double kOrigin[3] = {0, 0, 0};

Section SectionAt(const Light& light, double t) {
  Section x;
  x.T = t;
  // The shadow's centre on the plane through the Earth's centre at right
  // angles to the light, half a minute either side: its motion.
  const auto centre = [&](double when, double c[3]) {
    double d[3], sw[3];
    light.sky.MoonFrom(when, kOrigin, d);
    light.Towards(when, kOrigin, sw);
    const double along = Dot(d, sw);
    for (int k = 0; k < 3; ++k) c[k] = d[k] - along * sw[k];
  };
  double c0[3], c1[3], s[3];
  centre(t - 30.0 / 86400, c0);
  centre(t + 30.0 / 86400, c1);
  light.Towards(t, kOrigin, s);
  light.sky.MoonFrom(t, kOrigin, x.Moon);
  const double v[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
  double* across = x.Across;
  across[0] = s[1] * v[2] - s[2] * v[1];
  across[1] = s[2] * v[0] - s[0] * v[2];
  across[2] = s[0] * v[1] - s[1] * v[0];
  const double na = std::sqrt(Dot(across, across));
  for (int k = 0; k < 3; ++k) across[k] /= na;
  const double northish[3] = {-s[2] * s[0], -s[2] * s[1], s[0] * s[0] + s[1] * s[1]};
  if (Dot(across, northish) < 0)
    for (int k = 0; k < 3; ++k) across[k] = -across[k];
  light.sky.Sun(t, x.Sun);
  return x;
}

// Where the ray through the point `offset` (Earth radii) across the
// section's Moon meets the ellipsoid; false when it misses.
bool Ground(const Light& light, const Section& x, double offset, double o[3]) {
  double q[3], s[3];
  for (int k = 0; k < 3; ++k) q[k] = x.Moon[k] + offset * x.Across[k];
  light.Towards(x.T, q, s);
  return RayOnEllipsoid(q, s, o);
}

BandPoint PointAt(const Light& light, const Section& x, double offset) {
  BandPoint p;
  double o[3];
  if (!Ground(light, x, offset, o)) return p;
  const GrazeSky& sky = light.sky;
  double fixed[3];
  sky.ToFixed(x.T, o, fixed);
  double metres[3] = {fixed[0] * kEquatorMetres, fixed[1] * kEquatorMetres, fixed[2] * kEquatorMetres};
  double lon, lat, h;
  eraGc2gd(ERFA_WGS84, metres, &lon, &lat, &h);
  // The vertical of the place in the sky frame: the geodetic normal turned
  // with the Earth as the point is.
  const double upFixed[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  double up[3], zero[3];
  sky.ToSky(x.T, upFixed, up);
  sky.ToSky(x.T, kOrigin, zero);
  for (int k = 0; k < 3; ++k) up[k] -= zero[k];
  const double nu = std::sqrt(Dot(up, up));
  for (double& v : up) v /= nu;
  double d[3];
  sky.MoonFrom(x.T, o, d);
  const double dm = std::sqrt(Dot(d, d));
  const double toSun[3] = {x.Sun[0] - o[0], x.Sun[1] - o[1], x.Sun[2] - o[2]};
  const double dsun = std::sqrt(Dot(toSun, toSun));
  p.OnEarth = true;
  p.Lon = lon / kDeg;
  p.Lat = lat / kDeg;
  p.MoonAltitude = std::asin(std::clamp(Dot(d, up) / dm, -1.0, 1.0)) / kDeg;
  p.SunAltitude = std::asin(std::clamp(Dot(toSun, up) / dsun, -1.0, 1.0)) / kDeg;
  return p;
}

constexpr int kProbes = 129;  // offsets tried across the section for its part on the Earth

// The part [lo, hi] of the offsets [-edge, edge] whose rays meet the Earth
// (one stretch: the section is a straight segment, the Earth's outline seen
// along the light convex), its ends on the limb found by bisection; false
// when no probe meets it.
bool OnEarthPart(const Light& light, const Section& x, double edge, double& lo, double& hi) {
  double o[3];
  int first = -1, last = -1;
  for (int i = 0; i < kProbes; ++i) {
    const double f = -edge + 2 * edge * i / (kProbes - 1);
    if (Ground(light, x, f, o)) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return false;
  const auto limb = [&](double in, double out) {
    for (int n = 0; n < 48; ++n) {
      const double m = (in + out) / 2;
      (Ground(light, x, m, o) ? in : out) = m;
    }
    return in;
  };
  const auto at = [&](int i) { return -edge + 2 * edge * i / (kProbes - 1); };
  lo = first == 0 ? -edge : limb(at(first), at(first - 1));
  hi = last == kProbes - 1 ? edge : limb(at(last), at(last + 1));
  return true;
}

// The band near the conjunction tc (JD TT): the section's offsets reach
// `edge` either side of the centre (k: the Moon's radius); a body's zones
// of its partly hidden disc `zone` either side of each edge.
void Trace(const Light& light, double tc, double rowSeconds, int columns, double edge, double zone,
           OccultationBand& band) {
  const double step = rowSeconds / 86400;
  const int rows = static_cast<int>(std::lround(2 * kHalfWindow / step)) + 1;
  band.Columns = columns;
  const auto touches = [&](double t) {
    double lo, hi;
    return OnEarthPart(light, SectionAt(light, t), edge, lo, hi);
  };
  // The instants of the rows: the grid's, and where the section first and
  // last touches the Earth, between the grid's rows, to a few milliseconds.
  std::vector<double> times;
  bool before = false;
  for (int r = 0; r < rows; ++r) {
    const double t = tc - kHalfWindow + r * step;
    const bool now = touches(t);
    if (r > 0 && now != before) {
      double in = now ? t : t - step, out = now ? t - step : t;
      for (int n = 0; n < 14; ++n) {
        const double m = (in + out) / 2;
        (touches(m) ? in : out) = m;
      }
      times.push_back(in);
    }
    times.push_back(t);
    before = now;
  }
  std::sort(times.begin(), times.end());
  LimitLine north, south;
  north.Side = LimitSide::North;
  south.Side = LimitSide::South;
  const auto limitPoint = [&](const BandPoint& p, double t) {
    LimitPoint l;
    l.JdTT = t;
    l.MjdUT = static_cast<Real>(t - kJdOfMjd - light.sky.DeltaTDays(t));
    l.LonEast = p.Lon;
    l.Lat = p.Lat;
    return l;
  };
  const auto zoneRow = [&](const Section& x, double from, double to, std::vector<BandPoint>& out) {
    for (int j = 0; j < band.ZoneColumns; ++j)
      out.push_back(PointAt(light, x, from + (to - from) * j / (band.ZoneColumns - 1)));
  };
  if (zone > 0) band.ZoneColumns = 3;
  for (const double t : times) {
    band.RowsMjdUT.push_back(static_cast<Real>(t - kJdOfMjd - light.sky.DeltaTDays(t)));
    const Section x = SectionAt(light, t);
    double lo = 0, hi = 0;
    const bool on = OnEarthPart(light, x, edge, lo, hi);
    for (int j = 0; j < columns; ++j) {
      // Closer towards the ends: a ray near the limb moves far on the
      // ground for a small step across the section.
      const double f = columns > 1 ? (1 - std::cos(kPi * j / (columns - 1))) / 2 : 0.5;
      // The ends exactly: a rounding past the limb would miss the Earth.
      const double offset = j == 0 ? lo : j == columns - 1 ? hi : lo + (hi - lo) * f;
      band.Points.push_back(on ? PointAt(light, x, offset) : BandPoint{});
    }
    band.Centre.push_back(PointAt(light, x, 0));
    if (zone > 0) {
      zoneRow(x, edge - zone, edge + zone, band.NorthZone);
      zoneRow(x, -edge + zone, -edge - zone, band.SouthZone);
      // A body's limits: the band's edges, where they are on the Earth.
      const BandPoint& n = band.Points.back();
      const BandPoint& s = band.Points[band.Points.size() - static_cast<std::size_t>(columns)];
      if (on && hi >= edge) north.Points.push_back(limitPoint(n, t));
      if (on && lo <= -edge) south.Points.push_back(limitPoint(s, t));
    }
  }
  if (zone > 0) {
    if (!north.Points.empty()) band.Limits.push_back(std::move(north));
    if (!south.Points.empty()) band.Limits.push_back(std::move(south));
  }
}

// A body's sky: the reference sky of the chunk, the light the body's.
class BodySky : public ReferenceGrazeSky {
 public:
  BodySky(const ReferenceChunk& chunk, const BodyApproach& body)
      : ReferenceGrazeSky(chunk, TStarRec(), body.TcJd, kHalfWindow), body_(body) {}
  void Star(double jdTT, double s[3]) const override { body_.SeenFrom(jdTT, kOrigin, s); }

 private:
  const BodyApproach& body_;
};

BandOutcome Sorted(BandOutcome outcome) {
  std::stable_sort(outcome.Bands.begin(), outcome.Bands.end(), [](const OccultationBand& a, const OccultationBand& b) {
    return a.ConjunctionMjdUT < b.ConjunctionMjdUT;
  });
  return outcome;
}

}  // namespace

BandOutcome FindOccultationBands(const GrazeInput& input, RunObserver& observer, BandBodies bodies, double rowSeconds,
                                 int columns) {
  BandOutcome outcome;
  TRunState run;
  platform::HeapBudget budget(std::size_t{8} << 30);
  TStarCollection stars(&budget);
  LoadReport report;
  if (SurfaceReadFailed(ReadForSurfaceRun(input, observer, run, stars, budget, report), outcome)) return outcome;
  if (report.RefusedCount > 0) observer.RefusedLines(report.RefusedCount, report.FirstRefusedLine, report.FirstReason);
  // The limits over the whole Earth, wherever the ray meets it.
  LimitLineOptions base;
  base.StepDeg = input.StepDeg;
  base.MinMoonAltitude = -90;
  base.SunSineLimit = 2;
  const auto onEarth = [](const OccultationBand& band) {
    return std::any_of(band.Points.begin(), band.Points.end(), [](const BandPoint& p) { return p.OnEarth; });
  };

  const Real chunkT = static_cast<Real>(kChunkDays / static_cast<double>(astro::kDaysPerCentury));
  for (Real start = input.StartT; bodies != BandBodies::Only && start < input.EndT; start += chunkT) {
    const Real end = std::min(input.EndT, start + chunkT);
    ReferenceChunk chunk(run.CatalogueEpoch, run.CatalogueEquinox, input.DeltaT, input.OwnDeltaT);
    std::vector<std::string> error;
    if (!chunk.Prepare(start, end, error)) {
      outcome.Error = error;
      return outcome;
    }
    const Real middle = (start + end) / 2;
    for (const TStarRec& star : stars.Items()) {
      if (!input.Stars.Empty() && !input.Stars.Wants(star.Name)) continue;
      Real ra, dec;
      StarMeanPlace(middle, star, run, ra, dec);
      ReferenceStar at;
      if (!chunk.Conjunction(star, static_cast<double>(ra), static_cast<double>(dec), at)) continue;
      const ReferenceGrazeSky sky(chunk, star, at.Tc, kHalfWindow);
      OccultationBand band;
      band.Star = TrimPlaceName(star.Name.substr(std::min(star.Name.size(), star.Name.find_first_not_of(' '))));
      band.Mag = star.Mag;
      band.ConjunctionMjdUT = static_cast<Real>(at.Tc - kJdOfMjd - sky.DeltaTDays(at.Tc));
      Trace(Light{sky}, at.Tc, rowSeconds, columns, kK, 0, band);
      LimitLineOptions options = base;
      options.FromJd = at.Tc - kHalfWindow;
      options.ToJd = at.Tc + kHalfWindow;
      band.Limits = SolveLimitLines(sky, options);
      if (onEarth(band)) outcome.Bands.push_back(std::move(band));
    }
  }

  // The bodies: those named, or every one when none is and only bodies are asked for.
  bool named = false;
  for (const astro::BodyInfo& b : astro::kBodies)
    named = named || input.Stars.Wants(b.Russian) || input.Stars.Wants(b.Latin);
  if (bodies == BandBodies::Named && !named) return Sorted(std::move(outcome));
  const StarSelection wanted = named ? input.Stars : StarSelection();
  std::vector<std::string> error;
  const bool read = ForEachBodyApproach(
      input.StartT, input.EndT, input.DeltaT, input.OwnDeltaT, wanted,
      [&](const ReferenceChunk& chunk, const BodyApproach& body) {
        const BodySky sky(chunk, body);
        OccultationBand band;
        band.Star = body.Name;
        band.Body = true;
        band.Mag = static_cast<Real>(body.Magnitude);
        band.ConjunctionMjdUT = static_cast<Real>(body.TcJd - kJdOfMjd - sky.DeltaTDays(body.TcJd));
        double geo[3], moon[3];
        body.SeenFrom(body.TcJd, kOrigin, geo);
        chunk.MoonAt(body.TcJd, moon);
        // The disc's apparent radius carried to the Moon's distance, as the
        // contact search takes it.
        const double radius =
            std::asin(body.RadiusKm / (kEquatorMetres / 1000) / std::sqrt(Dot(geo, geo))) * std::sqrt(Dot(moon, moon));
        Trace(Light{sky, &body}, body.TcJd, rowSeconds, columns, kK, radius, band);
        if (onEarth(band)) outcome.Bands.push_back(std::move(band));
      },
      error);
  if (!read) outcome.Error = error;
  return Sorted(std::move(outcome));
}

}  // namespace predict
