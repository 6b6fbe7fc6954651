// Contact times against their definition: the instants at which the
// topocentric apparent distance of star and Moon equals the Moon's
// topocentric semi-diameter (k = 0.2725076), both bodies from the Swiss
// Ephemeris, solved by bisection on fine steps. Moscow, 2027, the bundled
// catalogue to 7 mag, ET - UT of 69 s for everyone.
//
// The observer is put on the WGS 84 ellipsoid and turned with the Earth
// about the true pole of date (ERFA's Greenwich apparent sidereal time).
// The Swiss Ephemeris' own topocentric positions are not used: it turns the
// observer about the mean pole and nutates afterwards, which misplaces the
// place by a quarter of a kilometre (a tenth of an arcsecond at the Moon),
// and it gives the star a diurnal aberration that its Moon does not get.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "astro/timescale.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_run.h"
#include "support/swe_stars.h"

using namespace predict;

namespace {

namespace fs = std::filesystem;

constexpr double kLonEast = 37 + 34 / 60.0, kLat = 55 + 45 / 60.0;
constexpr double kDeltaT = 69.0;
constexpr double kK = 0.2725076;
constexpr double kEarthRadiusAu = 6378.137 / 149597870.700;
constexpr double kDeg = M_PI / 180;
constexpr int kGeo = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ;

struct Occultation {
  std::string star;
  double jd1 = 0, jd2 = 0;  // UT
};

double Norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double Angle(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(Norm(c), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

void Moon(double jdUt, int flags, double v[3]) {
  double xx[6];
  char err[AS_MAXCH];
  ASSERT_GE(swe_calc_ut(jdUt, SE_MOON, flags, xx, err), 0) << err;
  std::copy(xx, xx + 3, v);
}

void Star(const std::string& lookup, double jdUt, int flags, double v[3]) {
  double xx[6];
  char name[64], err[AS_MAXCH];
  std::snprintf(name, sizeof name, "%s", lookup.c_str());
  ASSERT_GE(swe_fixstar2_ut(name, jdUt, flags, xx, err), 0) << err;
  std::copy(xx, xx + 3, v);
}

double Altitude(double jdUt, const double equatorial[3]) {
  double geo[3] = {kLonEast, kLat, 0}, in[3] = {std::atan2(equatorial[1], equatorial[0]) / kDeg,
                                                std::asin(equatorial[2] / Norm(equatorial)) / kDeg, 1};
  double out[3];
  swe_azalt(jdUt, SE_EQU2HOR, geo, 0, 0, in, out);
  return out[1];  // true altitude, no refraction
}

// The star's apparent direction over a short stretch, from three exact
// places (it moves by milliarcseconds there), and the observer's place in
// the same frame.
struct StarTrack {
  double t0 = 0, h = 0, p[3][3];
  double gast = 0, era = 0;  // in the middle of the stretch
  double site[3];            // Earth-fixed, au
  void Set(const std::string& lookup, double from, double to) {
    t0 = from;
    h = (to - from) / 2;
    const double mid = from + h;
    gast = eraGst06a(mid, 0, mid + kDeltaT / 86400, 0);
    era = eraEra00(mid, 0);
    eraGd2gc(ERFA_WGS84, kLonEast * kDeg, kLat * kDeg, 0, site);
    for (double& x : site) x /= 149597870700.0;
    for (int i = 0; i < 3; ++i) Star(lookup, from + i * h, kGeo, p[i]);
  }
  void Observer(double t, double v[3]) const {
    const double theta = gast + eraEra00(t, 0) - era;
    v[0] = std::cos(theta) * site[0] - std::sin(theta) * site[1];
    v[1] = std::sin(theta) * site[0] + std::cos(theta) * site[1];
    v[2] = site[2];
  }
  void At(double t, double v[3]) const {
    const double x = (t - t0) / h - 1;  // -1 .. 1
    for (int i = 0; i < 3; ++i)
      v[i] = p[1][i] + x * (p[2][i] - p[0][i]) / 2 + x * x * (p[2][i] - 2 * p[1][i] + p[0][i]) / 2;
  }
};

// Distance of star and Moon less the Moon's semi-diameter, radians.
double Gap(const StarTrack& star, double jdUt) {
  double m[3], s[3], o[3];
  Moon(jdUt, kGeo, m);
  star.Observer(jdUt, o);
  for (int i = 0; i < 3; ++i) m[i] -= o[i];
  star.At(jdUt, s);
  return Angle(m, s) - std::asin(kK * kEarthRadiusAu / Norm(m));
}

// Down to the resolution of a Julian Date in double (about 40 microseconds).
double Bisect(const StarTrack& star, double hidden, double visible) {
  for (int i = 0; i < 30; ++i) {
    const double mid = (hidden + visible) / 2;
    (Gap(star, mid) < 0 ? hidden : visible) = mid;
  }
  return (hidden + visible) / 2;
}

// Every occultation of the stars over [jdFrom, jdTo] for the place by the
// definition, listed when its higher contact is above 6 degrees and the Sun
// is below -7 degrees at its middle.
std::vector<Occultation> ReferenceOccultations(const std::vector<swe_support::SweStar>& stars, double jdFrom,
                                               double jdTo) {
  // The Moon hour by hour, and each star's place in the middle of the span:
  // a star comes within reach only where the geocentric distance is small.
  std::vector<std::array<double, 3>> moon;
  for (double t = jdFrom; t <= jdTo + 1.0 / 24; t += 1.0 / 24) {
    double v[3];
    Moon(t, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ, v);
    const double n = Norm(v);
    moon.push_back({v[0] / n, v[1] / n, v[2] / n});
  }
  const double reach = std::cos(1.6 * kDeg);
  std::vector<Occultation> found;
  for (const swe_support::SweStar& st : stars) {
    double s[3];
    Star(st.Lookup, (jdFrom + jdTo) / 2, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ, s);
    const double n = Norm(s);
    for (double& x : s) x /= n;
    for (std::size_t i = 0; i < moon.size();) {
      if (moon[i][0] * s[0] + moon[i][1] * s[1] + moon[i][2] * s[2] < reach) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < moon.size() && moon[j + 1][0] * s[0] + moon[j + 1][1] * s[1] + moon[j + 1][2] * s[2] >= reach) ++j;
      // Coarse steps of 5 minutes over the pass find its closest point; a
      // gap that small there is followed in steps of 10 seconds.
      const double from = jdFrom + (static_cast<double>(i) - 1.5) / 24,
                   to = jdFrom + (static_cast<double>(j) + 1.5) / 24;
      i = j + 1;
      StarTrack track;
      track.Set(st.Lookup, from, to);
      double best = 1e9, tBest = from;
      for (double t = from; t <= to; t += 5.0 / 1440) {
        const double g = Gap(track, t);
        if (g < best) best = g, tBest = t;
      }
      if (best > 0.05 * kDeg) continue;
      StarTrack fine;
      fine.Set(st.Lookup, tBest - 1.0 / 24, tBest + 1.0 / 24);
      const double step = 10.0 / 86400;
      double t1 = 0, t2 = 0;
      // A chord lasts at most about an hour and a half.
      double prev = Gap(fine, tBest - 50.0 / 1440);
      for (double t = tBest - 50.0 / 1440 + step; t <= tBest + 50.0 / 1440; t += step) {
        const double g = Gap(fine, t);
        if (prev >= 0 && g < 0 && t1 == 0) t1 = Bisect(fine, t, t - step);
        if (prev < 0 && g >= 0 && t1 != 0) t2 = Bisect(fine, t - step, t);
        prev = g;
      }
      if (t1 == 0 || t2 == 0) continue;
      double p1[3], p2[3];
      fine.At(t1, p1);
      fine.At(t2, p2);
      if (std::max(Altitude(t1, p1), Altitude(t2, p2)) <= 6) continue;
      double sun[6];
      char err[AS_MAXCH];
      swe_calc_ut((t1 + t2) / 2, SE_SUN, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ, sun, err);
      if (Altitude((t1 + t2) / 2, sun) >= -7) continue;
      found.push_back({st.Name, t1, t2});
    }
  }
  return found;
}

struct Figures {
  int missing = 0;
  std::vector<double> seconds;  // |difference| of every matched contact, sorted
  double Quantile(double q) const {
    if (seconds.empty()) return 0;
    return seconds[std::min(seconds.size() - 1,
                            static_cast<std::size_t>(q * static_cast<double>(seconds.size() - 1) + 0.5))];
  }
};

Figures Compare(const std::vector<Occultation>& reference, const std::vector<TEventRec>& events) {
  std::multimap<std::string, const TEventRec*> ours;
  for (const TEventRec& e : events) ours.insert({swe_support::Trim(e.Star), &e});
  Figures f;
  for (const Occultation& r : reference) {
    double best[2] = {1e9, 1e9};
    auto [lo, hi] = ours.equal_range(r.star);
    for (auto it = lo; it != hi; ++it) {
      const double jd = static_cast<double>(it->second->Time) + 2400000.5;
      const int k = it->second->Phenomenon == kDisappearance ? 0 : 1;
      best[k] = std::min(best[k], std::fabs(jd - (k == 0 ? r.jd1 : r.jd2)) * 86400);
    }
    for (double d : best) {
      if (d > 600) ++f.missing;
      else f.seconds.push_back(d);
    }
  }
  std::sort(f.seconds.begin(), f.seconds.end());
  return f;
}

TEST(ReferenceAccuracy, ContactsAgainstTheirDefinitionMoscow2027) {
  RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  const Period p{in.StartT, in.EndT};
  // The oracle's place and ET - UT are the run's.
  ASSERT_NEAR(static_cast<double>(-in.Longitude), kLonEast, 1e-12);
  ASSERT_NEAR(static_cast<double>(in.Latitude), kLat, 1e-12);
  ASSERT_EQ(static_cast<double>(in.DeltaT), kDeltaT);
  in.MagIndex = 2;
  in.AlwaysKeepLines = true;
  std::vector<TEventRec> events[kMethodCount];
  for (int a = 0; a < kMethodCount; ++a) {
    in.AccuracyIndex = a;
    RunObserver quiet;
    platform::HeapBudget budget;
    events[a] = RunCalculation(in, quiet, budget).Events;
  }
  ASSERT_GT(events[kReferenceMethod].size(), 100u);

  const fs::path folder = fs::path(TARVIN_BINARY_DIR) / "swe-reference-accuracy";
  const std::vector<swe_support::SweStar> stars =
      swe_support::WriteStarFile(folder, in.CataloguePath, 7.0, TARVIN_SWE_EPHE_DIR);
  ASSERT_GT(stars.size(), 1500u);
  swe_set_ephe_path(folder.c_str());
  swe_set_delta_t_userdef(kDeltaT / 86400);
  swe_set_topo(kLonEast, kLat, 0);
  // The whole run: from 0 h UT of the day before the first date on.
  const double jdFrom = static_cast<double>(astro::TToMjd(p.StartT)) + 2400000.5 - kDeltaT / 86400;
  const double jdTo = static_cast<double>(astro::TToMjd(p.EndT)) + 2400000.5 - kDeltaT / 86400;
  const std::vector<Occultation> reference = ReferenceOccultations(stars, jdFrom + 0.2, jdTo - 0.2);
  swe_set_delta_t_userdef(SE_DELTAT_AUTOMATIC);
  swe_close();
  ASSERT_GT(reference.size(), 100u);

  const char* names[] = {"fast", "normal", "precise", "reference"};
  Figures figures[kMethodCount];
  for (int a = 0; a < kMethodCount; ++a) {
    figures[a] = Compare(reference, events[a]);
    std::printf("%-9s %zu reference occultations, contacts missing %d, |dt| median %.3f s, 95%% %.3f s, max %.3f s\n",
                names[a], reference.size(), figures[a].missing, figures[a].Quantile(0.5), figures[a].Quantile(0.95),
                figures[a].seconds.empty() ? 0 : figures[a].seconds.back());
  }
  // Measured: median 0.001 s, 95th percentile 0.003 s, largest 0.007 s.
  const Figures& ref = figures[kReferenceMethod];
  EXPECT_EQ(ref.missing, 0);
  EXPECT_LE(ref.Quantile(0.5), 0.003);
  EXPECT_LE(ref.Quantile(0.95), 0.005);
  EXPECT_LE(ref.seconds.back(), 0.02);
}

}  // namespace
