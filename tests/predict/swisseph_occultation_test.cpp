// Occultation times against the Swiss Ephemeris' local occultation search:
// Moscow, 2027, the default catalogue's stars to 6.0 mag, the same ET - UT.
// The search's stars are read from the catalogue by the independent
// constructions' own reader (definition/stars.h, through
// swe_support::WriteStarFile), so that a fault of the program's catalogue
// reader reaches only the side under test.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "predict/engine.h"
#include "predict/period.h"
#include "support/swe_stars.h"

using namespace predict;
using swe_support::Trim;

namespace {

namespace fs = std::filesystem;

// Degrees, east positive, as the Swiss Ephemeris takes them; Compare negates the longitude for the
// engine.
constexpr double kLonEast = 37 + 34 / 60.0, kLat = 55 + 45 / 60.0;
constexpr double kDeltaT = 69.0;
constexpr double kJdStart = 2461405.5;  // 31 December 2026, 0 h UT (the period starts the day before)
constexpr double kJdEnd = 2461772.5;    // 1 January 2028, 0 h UT

struct RefEvent {
  std::string star;
  double jd1, jd4;  // disappearance and reappearance, UT
};

double Altitude(double jdUt, double ra, double dec) {
  double geo[3] = {kLonEast, kLat, 0}, in[3] = {ra, dec, 1}, out[3];
  swe_azalt(jdUt, SE_EQU2HOR, geo, 0, 0, in, out);
  return out[1];  // true altitude, no refraction
}

double StarAltitude(double jdUt, const std::string& star) {
  char name[64], error[256];
  // The library takes a writable buffer and puts the name it found back into it, so the caller's
  // string is copied first.
  std::snprintf(name, sizeof name, "%s", star.c_str());
  double xx[6];
  swe_fixstar2_ut(name, jdUt, SEFLG_SWIEPH | SEFLG_EQUATORIAL, xx, error);
  return Altitude(jdUt, xx[0], xx[1]);
}

double SunAltitude(double jdUt) {
  double xx[6];
  char error[256];
  swe_calc_ut(jdUt, SE_SUN, SEFLG_SWIEPH | SEFLG_EQUATORIAL, xx, error);
  return Altitude(jdUt, xx[0], xx[1]);
}

// Steps through the year one conjunction at a time for each star and keeps the occultations that
// the engine should list without doubt. The Moon comes back to a star about every 27.3 days, some
// 13 times in the period, so 20 tries are enough.
std::vector<RefEvent> ReferenceEvents(const std::vector<swe_support::SweStar>& stars) {
  std::vector<RefEvent> events;
  double geo[3] = {kLonEast, kLat, 0};
  for (const swe_support::SweStar& s : stars) {
    const std::string& star = s.Lookup;
    double t = kJdStart;
    for (int k = 0; k < 20 && t < kJdEnd; ++k) {
      char name[64], error[256] = "";
      std::snprintf(name, sizeof name, "%s", star.c_str());
      double tret[10] = {0}, attr[20] = {0};
      const int r = swe_lun_occult_when_loc(t, 0, name, SEFLG_SWIEPH, geo, tret, attr, SE_ECL_ONE_TRY, error);
      if (r < 0) break;  // never occulted
      // A try without an occultation may leave tret[0] at zero or before t. The maximum makes the
      // search move on by at least a day: with t = 100 and tret[0] = 0 the next start is 101.
      t = std::max(tret[0], t) + 1;
      if (tret[1] <= 0 || tret[4] <= 0 || tret[1] < kJdStart || tret[4] > kJdEnd) continue;
      if (tret[4] - tret[1] < 10.0 / 1440) continue;  // near a graze the times are ill-conditioned
      // Clear of the listing limits: both contacts above 7 degrees, the Sun below -8.
      if (StarAltitude(tret[1], star) < 7 || StarAltitude(tret[4], star) < 7) continue;
      if (SunAltitude((tret[1] + tret[4]) / 2) > -8) continue;
      // Keeps the catalogue name, not the lookup name, because Compare finds the engine's events
      // by it.
      events.push_back({s.Name, tret[1], tret[4]});
    }
  }
  return events;
}

struct Comparison {
  // Counts contacts, not occultations: one reference event can add two.
  int missing = 0;
  std::vector<double> seconds;  // |difference| of every matched contact
};

Comparison Compare(const std::vector<RefEvent>& reference, int accuracy) {
  RunInput in;
  in.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat";
  in.PlaceName = "Москва";
  in.LongitudeEast = kLonEast;
  in.Latitude = kLat;
  const predict::Period p = predict::PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  in.DeltaT = kDeltaT;
  in.MagIndex = 1;
  in.AccuracyIndex = accuracy;
  in.AlwaysKeepLines = true;
  // The engine's events as it hands them over before building the table.
  struct EventRecorder : RunObserver {
    std::vector<TEventRec> events;
    void EventsFound(const std::vector<TEventRec>& found) override { events = found; }
  } recorder;
  platform::HeapBudget budget;
  std::multimap<std::string, std::pair<std::string, double>> ours;  // star -> (phenomenon, JD)
  RunCalculation(in, recorder, budget);
  for (const TEventRec& e : recorder.events)
    ours.insert({Trim(e.Star), {e.Phenomenon, static_cast<double>(e.Time + astro::kJdMinusMjd)}});
  Comparison c;
  for (const RefEvent& ref : reference) {
    double best1 = 1e9, best4 = 1e9;
    auto [lo, hi] = ours.equal_range(ref.star);
    for (auto it = lo; it != hi; ++it) {
      const double d1 = std::fabs(it->second.second - ref.jd1) * 86400;
      const double d4 = std::fabs(it->second.second - ref.jd4) * 86400;
      if (it->second.first == kDisappearance) best1 = std::min(best1, d1);
      else best4 = std::min(best4, d4);
    }
    for (double d : {best1, best4}) {
      if (d > 600) {
        ++c.missing;
        std::printf("  missing a contact of %s at JD %.5f / %.5f\n", ref.star.c_str(), ref.jd1, ref.jd4);
      } else c.seconds.push_back(d);
    }
  }
  std::sort(c.seconds.begin(), c.seconds.end());
  return c;
}

double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5))];
}

TEST(OccultationAccuracy, AgainstSwissEphemerisMoscow2027) {
  const fs::path folder = fs::path(TARVIN_BINARY_DIR) / "swe-occultation";
  const std::vector<swe_support::SweStar> stars =
      swe_support::WriteStarFile(folder, std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat", 6.0, TARVIN_SWE_EPHE_DIR);
  ASSERT_GT(stars.size(), 500u);
  swe_set_ephe_path(const_cast<char*>(folder.c_str()));
  // The library wants days, hence the division. The setting must come before the reference search,
  // or its UT times would rest on another ET - UT than the engine's.
  swe_set_delta_t_userdef(kDeltaT / 86400);
  const std::vector<RefEvent> reference = ReferenceEvents(stars);
  swe_close();
  ASSERT_GT(reference.size(), 20u);
  const char* methods[] = {"fast", "normal", "precise"};
  Comparison results[3];
  for (int a = 0; a < 3; ++a) {
    results[a] = Compare(reference, a);
    std::printf("%-8s reference occultations %zu, contacts missing %d, |dt| median %.1f s, 95%% %.1f s, max %.1f s\n",
                methods[a], reference.size(), results[a].missing, Quantile(results[a].seconds, 0.5),
                Quantile(results[a].seconds, 0.95), results[a].seconds.empty() ? 0 : results[a].seconds.back());
  }
  // No missing contacts, with over 20 reference events, also means that the list is not empty;
  // Quantile gives 0 for an empty list, which would pass the limits below. The fast method is only
  // printed.
  EXPECT_EQ(results[2].missing, 0);
  EXPECT_LT(Quantile(results[2].seconds, 0.5), 3.0);
  EXPECT_LT(Quantile(results[2].seconds, 0.95), 8.0);
  EXPECT_EQ(results[1].missing, 0);
  EXPECT_LT(Quantile(results[1].seconds, 0.95), 18.0);
}

}  // namespace
