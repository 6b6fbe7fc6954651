#include "surface/occultation_band.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "catalogue/catalogue.h"
#include "catalogue/starnames.h"
#include "platform/heapbudget.h"
#include "predict/engine.h"
#include "predict/graze_sky.h"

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

// The band of one star near its conjunction tc (JD TT).
void Trace(const GrazeSky& sky, double tc, double rowSeconds, int columns, OccultationBand& band) {
  const double step = rowSeconds / 86400;
  const int rows = static_cast<int>(std::lround(2 * kHalfWindow / step)) + 1;
  band.Columns = columns;
  const double origin[3] = {0, 0, 0};
  for (int r = 0; r < rows; ++r) {
    const double t = tc - kHalfWindow + r * step;
    band.RowsMjdUT.push_back(static_cast<Real>(t - kJdOfMjd - sky.DeltaTDays(t)));
    double s[3];
    sky.Star(t, s);
    const double ns = std::sqrt(Dot(s, s));
    for (double& v : s) v /= ns;
    // The shadow's centre on the plane through the Earth's centre at right
    // angles to s, now and a minute later: its motion.
    const auto centre = [&](double when, double c[3]) {
      double d[3], sw[3];
      sky.MoonFrom(when, origin, d);
      sky.Star(when, sw);
      const double n = std::sqrt(Dot(sw, sw));
      for (double& v : sw) v /= n;
      const double along = Dot(d, sw);
      for (int k = 0; k < 3; ++k) c[k] = d[k] - along * sw[k];
    };
    double c0[3], c1[3];
    centre(t - 30.0 / 86400, c0);
    centre(t + 30.0 / 86400, c1);
    double c[3];
    centre(t, c);
    const double v[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
    // Across the motion, in the plane: s x v, turned to point north.
    double across[3] = {s[1] * v[2] - s[2] * v[1], s[2] * v[0] - s[0] * v[2], s[0] * v[1] - s[1] * v[0]};
    const double na = std::sqrt(Dot(across, across));
    for (double& x : across) x /= na;
    const double northish[3] = {-s[2] * s[0], -s[2] * s[1], s[0] * s[0] + s[1] * s[1]};
    if (Dot(across, northish) < 0)
      for (double& x : across) x = -x;
    double sun[3];
    sky.Sun(t, sun);
    for (int j = 0; j < columns; ++j) {
      const double f = columns > 1 ? static_cast<double>(j) / (columns - 1) : 0.5;
      const double offset = (2 * f - 1) * kK;
      const double q[3] = {c[0] + offset * across[0], c[1] + offset * across[1], c[2] + offset * across[2]};
      BandPoint p;
      double o[3];
      if (RayOnEllipsoid(q, s, o)) {
        double fixed[3];
        sky.ToFixed(t, o, fixed);
        double metres[3] = {fixed[0] * kEquatorMetres, fixed[1] * kEquatorMetres, fixed[2] * kEquatorMetres};
        double lon, lat, h;
        eraGc2gd(ERFA_WGS84, metres, &lon, &lat, &h);
        // The vertical of the place in the sky frame: the geodetic normal
        // turned with the Earth as the point is.
        const double upFixed[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        double up[3], zero[3];
        sky.ToSky(t, upFixed, up);
        sky.ToSky(t, origin, zero);
        for (int k = 0; k < 3; ++k) up[k] -= zero[k];
        const double nu = std::sqrt(Dot(up, up));
        for (double& x : up) x /= nu;
        double d[3];
        sky.MoonFrom(t, o, d);
        const double dm = std::sqrt(Dot(d, d));
        const double toSun[3] = {sun[0] - o[0], sun[1] - o[1], sun[2] - o[2]};
        const double dsun = std::sqrt(Dot(toSun, toSun));
        p.OnEarth = true;
        p.Lon = lon / kDeg;
        p.Lat = lat / kDeg;
        p.MoonAltitude = std::asin(std::clamp(Dot(d, up) / dm, -1.0, 1.0)) / kDeg;
        p.SunAltitude = std::asin(std::clamp(Dot(toSun, up) / dsun, -1.0, 1.0)) / kDeg;
      }
      band.Points.push_back(p);
    }
  }
}

}  // namespace

BandOutcome FindOccultationBands(const GrazeInput& input, RunObserver& observer, double rowSeconds, int columns) {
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

  const Real chunkT = static_cast<Real>(kChunkDays / static_cast<double>(astro::kDaysPerCentury));
  for (Real start = input.StartT; start < input.EndT; start += chunkT) {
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
      Trace(sky, at.Tc, rowSeconds, columns, band);
      LimitLineOptions options = base;
      options.FromJd = at.Tc - kHalfWindow;
      options.ToJd = at.Tc + kHalfWindow;
      band.Limits = SolveLimitLines(sky, options);
      if (std::none_of(band.Points.begin(), band.Points.end(), [](const BandPoint& p) { return p.OnEarth; })) continue;
      outcome.Bands.push_back(std::move(band));
    }
  }
  std::stable_sort(outcome.Bands.begin(), outcome.Bands.end(), [](const OccultationBand& a, const OccultationBand& b) {
    return a.ConjunctionMjdUT < b.ConjunctionMjdUT;
  });
  return outcome;
}

}  // namespace predict
