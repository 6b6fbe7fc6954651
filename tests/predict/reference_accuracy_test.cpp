// Contact times of the four methods against their definition, built
// independently in support/definition_contacts (the Swiss Ephemeris'
// barycentric vectors, ERFA's observer and star, bisection on fine steps):
// every occultation of the definition whose higher contact is above 6
// degrees and whose middle has the Sun below -7 degrees must be found, and
// the reference method must give its contacts to a hundredth of a second,
// near grazes too. Two places and years: Moscow in 2027, whose year holds
// several near-grazes, and a southern place in 1988, far from it. The other
// methods' figures are printed beside (the fast method's contacts, minutes
// off, mostly fall outside the ten minutes of the matching). The
// bundled catalogue to 7 mag, one ET - UT for both the run and the
// definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "astro/timescale.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "support/definition_contacts.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

struct Case {
  const char* Name;
  double LonEast, Lat;
  int Year;
  double DeltaT;  // seconds, for the run and the definition alike
  // Asserted bounds of the reference method, seconds (just above what was
  // measured: see each case).
  double Median, Max;
  int NearGrazesAtLeast;  // of the definition's listed occultations, depth below 3 %
};

// A case is shown by its place and year (the test's name, and in a
// failure's message), not as its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name << " " << c.Year; }

struct Figures {
  int listed = 0, missing = 0, nearGrazes = 0;
  std::vector<double> seconds;  // |difference| of every matched contact, sorted
  double worstNearGraze = 0;    // the largest among the near-grazes' contacts
  double Quantile(double q) const {
    if (seconds.empty()) return 0;
    return seconds[std::min(seconds.size() - 1,
                            static_cast<std::size_t>(q * static_cast<double>(seconds.size() - 1) + 0.5))];
  }
  double Max() const { return seconds.empty() ? 0 : seconds.back(); }
};

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The definition's listed occultations matched to a method's events by
// star and nearest time (a contact more than 10 minutes off is missing).
Figures Compare(const std::vector<definition::Occultation>& reference, const std::vector<TEventRec>& events) {
  std::multimap<std::string, const TEventRec*> ours;
  for (const TEventRec& e : events) ours.insert({Trim(e.Star), &e});
  Figures f;
  for (const definition::Occultation& r : reference) {
    if (!(std::max(r.Alt1, r.Alt2) > 6 && r.SunAltMiddle < -7)) continue;
    ++f.listed;
    const bool graze = r.Depth < static_cast<double>(kNearGrazeShare);
    if (graze) ++f.nearGrazes;
    double best[2] = {1e9, 1e9};
    auto [lo, hi] = ours.equal_range(r.Star);
    for (auto it = lo; it != hi; ++it) {
      const double jd = static_cast<double>(it->second->Time) + 2400000.5;
      const int k = it->second->Phenomenon == kDisappearance ? 0 : 1;
      best[k] = std::min(best[k], std::fabs(jd - (k == 0 ? r.Jd1 : r.Jd2)) * 86400);
    }
    for (double d : best) {
      if (d > 600) {
        ++f.missing;
      } else {
        f.seconds.push_back(d);
        if (graze) f.worstNearGraze = std::max(f.worstNearGraze, d);
      }
    }
  }
  std::sort(f.seconds.begin(), f.seconds.end());
  return f;
}

class ReferenceAccuracy : public testing::TestWithParam<Case> {};

TEST_P(ReferenceAccuracy, ContactsAgainstTheirDefinition) {
  const Case& c = GetParam();
  RunInput in = MoscowRun(c.Year, 1, 1, c.Year, 12, 31);
  in.PlaceName = c.Name;
  in.LongitudeEast = c.LonEast;
  in.Latitude = c.Lat;
  in.DeltaT = c.DeltaT;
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

  const std::vector<definition::Star> stars = definition::CatalogueStars(in.CataloguePath, 7.0);
  ASSERT_GT(stars.size(), 1500u);
  // The period's dates from 0 h UT, less a few hours at either end so that
  // no occultation is cut by the edge of one list and not of the other.
  const double jdFrom = static_cast<double>(astro::TToMjd(in.StartT)) + 2400000.5 + 0.2;
  const double jdTo = static_cast<double>(astro::TToMjd(in.EndT)) + 2400000.5 - 0.2;
  const std::vector<definition::Occultation> reference =
      definition::Occultations(stars, {c.LonEast, c.Lat, 0}, jdFrom, jdTo, c.DeltaT, TARVIN_SWE_EPHE_DIR);

  const char* names[] = {"fast", "normal", "precise", "reference"};
  Figures figures[kMethodCount];
  for (int a = 0; a < kMethodCount; ++a) {
    figures[a] = Compare(reference, events[a]);
    const Figures& f = figures[a];
    std::printf(
        "%s %d, %-9s %d occultations (%d near-grazes), contacts missing %d, |dt| median %.4f s, 95%% %.4f s, "
        "max %.4f s, near-grazes max %.4f s\n",
        c.Name, c.Year, names[a], f.listed, f.nearGrazes, f.missing, f.Quantile(0.5), f.Quantile(0.95), f.Max(),
        f.worstNearGraze);
  }
  const Figures& ref = figures[kReferenceMethod];
  EXPECT_GT(ref.listed, 100);
  EXPECT_GE(ref.nearGrazes, c.NearGrazesAtLeast);
  EXPECT_EQ(ref.missing, 0);
  EXPECT_LE(ref.Quantile(0.5), c.Median);
  EXPECT_LE(ref.Max(), c.Max);
}

// Measured: Moscow 2027 median 0.0006 s, 95 % 0.0019 s, max 0.0035 s (at
// a near-graze), 7 near-grazes; Santiago 1988 median 0.0007 s, 95 %
// 0.0019 s, max 0.0048 s. Before the Moon was taken where the observer sees
// it (its geocentric apparent place less the observer): medians 0.20 and
// 0.29 s, largest 9.8 and 2.9 s.
INSTANTIATE_TEST_SUITE_P(TwoPlacesAndYears, ReferenceAccuracy,
                         testing::Values(Case{"Moscow", 37 + 34 / 60.0, 55 + 45 / 60.0, 2027, 69.0, 0.001, 0.0045, 5},
                                         Case{"Santiago", -70.65, -33.45, 1988, 55.8, 0.001, 0.006, 0}),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.Name) + std::to_string(param.param.Year);
                         });

}  // namespace
