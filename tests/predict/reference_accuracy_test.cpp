// Contact times of the four methods against their definition, built
// independently in tests/definition (the Swiss Ephemeris' barycentric
// vectors, ERFA's observer and star, bisection on fine steps), matched both
// ways within a window of 45 minutes, by star and phenomenon:
// - each contact of an occultation of the definition whose higher contact is
//   above 6 degrees and whose middle has the Sun below -7 degrees (clear of
//   every method's listing limits) to the method's nearest contact; one
//   with none within the window is one the method lacks;
// - each contact the method lists (away from the period's ends, where the
//   definition drops an occultation cut by its edge) to the nearest contact
//   of any occultation of the definition, below the horizon and by day
//   too; one with none within the window is one the method invents.
// Every matched contact counts in the median, the 95 % and the largest, the
// far ones too. Each method's figures are asserted just above what was
// measured, so that a method that grows worse, loses an event or invents
// one fails here. Places and years: Moscow in 2027, whose year holds
// several near-grazes, a southern place in 1988, an equatorial one in 2001
// and a northern one in 2045 (far from the catalogue's epoch). The bundled
// catalogue to 7 mag, one ET - UT for the run and the definition alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "astro/timescale.h"
#include "definition/contacts.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

constexpr double kWindowSeconds = 45 * 60.0;
constexpr const char* kMethodNames[] = {"fast", "normal", "precise", "reference"};

// The asserted bounds of one method at one place and year: seconds, and
// counts of contacts.
struct Bounds {
  double Median, Q95, Max;
  int Lacking, Invented;
  double BiasLow, BiasHigh;  // of the mean signed difference, method less definition
};

struct Case {
  const char* Name;
  double LonEast, Lat;
  int Year;
  double DeltaT;                // seconds, for the run and the definition alike
  int NearGrazesAtLeast;        // of the definition's listed occultations, depth below 3 %
  Bounds Method[kMethodCount];  // fast, normal, precise, reference
};

// A case is shown by its place and year (the test's name, and in a
// failure's message), not as its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name << " " << c.Year; }

struct Figures {
  int listed = 0, nearGrazes = 0, contacts = 0;  // contacts: the method's, away from the ends
  int lacking = 0, invented = 0;
  std::vector<double> seconds;         // |difference| of every matched contact of the definition, sorted
  double signedSum = 0;                // of the signed differences, method less definition
  double worstNearGraze = 0;           // the largest among the near-grazes' contacts
  std::vector<std::string> unmatched;  // a few of either kind, for the log
  double Quantile(double q) const {
    if (seconds.empty()) return 0;
    return seconds[std::min(seconds.size() - 1,
                            static_cast<std::size_t>(q * static_cast<double>(seconds.size() - 1) + 0.5))];
  }
  double Max() const { return seconds.empty() ? 0 : seconds.back(); }
  double Bias() const { return seconds.empty() ? 0 : signedSum / static_cast<double>(seconds.size()); }
};

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

struct Contact {
  double Jd;  // UT
  bool Listed, NearGraze;
};

// The contacts of a star and phenomenon (0 disappearance, 1 reappearance).
using ContactsByStar = std::map<std::pair<std::string, int>, std::vector<Contact>>;

// The signed difference, seconds, of the contact nearest to jd, less jd
// (1e18 for none).
double Nearest(const std::vector<Contact>& contacts, double jd) {
  double best = 1e18;
  for (const Contact& c : contacts) {
    const double d = (c.Jd - jd) * 86400;
    if (std::fabs(d) < std::fabs(best)) best = d;
  }
  return best;
}

std::string Describe(const char* what, const std::string& star, int k, double jd, double off) {
  char line[160];
  if (off > 1e17) {
    std::snprintf(line, sizeof line, "%s %s %s at JD %.5f (none of the star)", what, star.c_str(), k == 0 ? "D" : "R",
                  jd);
  } else {
    std::snprintf(line, sizeof line, "%s %s %s at JD %.5f (the nearest %.0f s off)", what, star.c_str(),
                  k == 0 ? "D" : "R", jd, off);
  }
  return line;
}

// The two-way match of the definition's occultations against a method's
// contacts; the method's contacts within edgeDays of [jdFrom, jdTo] (UT) are
// left out of the second way.
Figures Compare(const std::vector<definition::Occultation>& reference, const std::vector<TEventRec>& events,
                double jdFrom, double jdTo, double edgeDays) {
  ContactsByStar definition, method;
  Figures f;
  for (const definition::Occultation& r : reference) {
    const bool listed = std::max(r.Alt1, r.Alt2) > 6 && r.SunAltMiddle < -7;
    const bool graze = r.Depth < static_cast<double>(kNearGrazeShare);
    definition[{r.Star, 0}].push_back({r.Jd1, listed, graze});
    definition[{r.Star, 1}].push_back({r.Jd2, listed, graze});
    if (listed) ++f.listed, f.nearGrazes += graze;
  }
  for (const TEventRec& e : events) {
    const int k = e.Phenomenon == kDisappearance ? 0 : 1;
    method[{Trim(e.Star), k}].push_back({static_cast<double>(e.Time) + 2400000.5, true, false});
  }
  const std::vector<Contact> none;
  for (const auto& [key, contacts] : definition) {
    const auto found = method.find(key);
    for (const Contact& c : contacts) {
      if (!c.Listed) continue;
      const double signedD = Nearest(found == method.end() ? none : found->second, c.Jd), d = std::fabs(signedD);
      if (d > kWindowSeconds) {
        ++f.lacking;
        if (f.unmatched.size() < 6) f.unmatched.push_back(Describe("lacks", key.first, key.second, c.Jd, d));
        continue;
      }
      f.seconds.push_back(d);
      f.signedSum += signedD;
      if (c.NearGraze) f.worstNearGraze = std::max(f.worstNearGraze, d);
    }
  }
  for (const auto& [key, contacts] : method) {
    const auto found = definition.find(key);
    for (const Contact& c : contacts) {
      if (c.Jd < jdFrom + edgeDays || c.Jd > jdTo - edgeDays) continue;
      ++f.contacts;
      const double d = std::fabs(Nearest(found == definition.end() ? none : found->second, c.Jd));
      if (d > kWindowSeconds) {
        ++f.invented;
        if (f.unmatched.size() < 6) f.unmatched.push_back(Describe("invents", key.first, key.second, c.Jd, d));
      }
    }
  }
  std::sort(f.seconds.begin(), f.seconds.end());
  return f;
}

class ReferenceAccuracy : public testing::TestWithParam<Case> {};

TEST_P(ReferenceAccuracy, ContactsAgainstTheirDefinitionBothWays) {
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

  // The definition's own reading of the catalogue's lines.
  const std::vector<definition::Star> stars = definition::CatalogueStars(in.CataloguePath, 7.0);
  ASSERT_GT(stars.size(), 1500u);
  // The period's dates from 0 h UT, less a few hours at either end so that
  // no occultation is cut by the edge of one list and not of the other.
  const double jdFrom = static_cast<double>(astro::TToMjd(in.StartT)) + 2400000.5 + 0.2;
  const double jdTo = static_cast<double>(astro::TToMjd(in.EndT)) + 2400000.5 - 0.2;
  const std::vector<definition::Occultation> reference =
      definition::Occultations(stars, {c.LonEast, c.Lat, 0}, jdFrom, jdTo, c.DeltaT, TARVIN_SWE_EPHE_DIR);

  for (int a = 0; a < kMethodCount; ++a) {
    const Figures f = Compare(reference, events[a], jdFrom, jdTo, 0.1);
    const Bounds& b = c.Method[a];
    std::printf(
        "%s %d, %-9s %d occultations (%d near-grazes), %d contacts listed: lacking %d, invented %d, |dt| median "
        "%.4f s, 95%% %.4f s, max %.4f s, near-grazes max %.4f s, mean signed %+.4f s\n",
        c.Name, c.Year, kMethodNames[a], f.listed, f.nearGrazes, f.contacts, f.lacking, f.invented, f.Quantile(0.5),
        f.Quantile(0.95), f.Max(), f.worstNearGraze, f.Bias());
    for (const std::string& u : f.unmatched) std::printf("    %s\n", u.c_str());
    SCOPED_TRACE(kMethodNames[a]);
    EXPECT_GT(f.listed, 90);
    EXPECT_GT(f.contacts, 2 * f.listed - 20);
    EXPECT_LE(f.lacking, b.Lacking);
    EXPECT_LE(f.invented, b.Invented);
    EXPECT_LE(f.Quantile(0.5), b.Median);
    EXPECT_LE(f.Quantile(0.95), b.Q95);
    EXPECT_LE(f.Max(), b.Max);
    EXPECT_GE(f.Bias(), b.BiasLow);
    EXPECT_LE(f.Bias(), b.BiasHigh);
    if (a == kReferenceMethod) {
      EXPECT_GE(f.nearGrazes, c.NearGrazesAtLeast);
    }
  }
}

// Measured (median, 95 %, largest in seconds; contacts lacking, invented;
// the mean signed difference, seconds; none lacking or invented where no
// count is given):
//   Moscow 2027     fast 286.0, 1020.5, 2130.2, 30, 30, +51.4; normal 3.52,
//                   18.56, 100.35 (a near-graze), -0.34; precise 2.02,
//                   6.26, 12.84, +0.22; reference 0.0006, 0.0019, 0.0035
//                   (a near-graze), -0.0003.
//   Santiago 1988   fast 371.1, 1652.9, 2085.9, 36, 24, -115.1; normal
//                   3.73, 15.36, 40.39, 2 lacking (SAO 158448, an
//                   occultation of four minutes, not listed), -1.28;
//                   precise 2.05, 6.81, 13.45, -1.41; reference 0.0007,
//                   0.0019, 0.0048, -0.0003.
//   Quito 2001      fast 220.7, 1013.3, 1635.6, 14, 6, +38.7; normal 2.78,
//                   10.40, 18.03, -0.01; precise 2.44, 6.79, 14.47, -0.06;
//                   reference 0.0008, 0.0019, 0.0028, -0.0001.
//   Reykjavik 2045  fast 221.0, 986.8, 1661.8, 40, 28, +21.4; normal 4.90,
//                   20.25, 48.96, +0.70; precise 2.30, 6.47, 17.84 (a
//                   near-graze), +1.28; reference 0.0006, 0.0017, 0.0035,
//                   -0.0002.
// The mean signed difference is held within half a second of what was
// measured (the fast method's within 30 s, the reference method's within a
// millisecond of 0): a method's contacts shifted as a whole by 2 s fail
// there even where the shift leaves the sizes of the differences as they
// were (the precise method in Santiago, whose mean is -1.41 s).
// The reference method before the Moon was taken where the observer sees it
// (its geocentric apparent place less the observer): medians 0.20 and 0.29
// s, largest 9.8 and 2.9 s in Moscow and Santiago.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FourPlacesAndYears, ReferenceAccuracy,
    testing::Values(
        Case{"Moscow", 37 + 34 / 60.0, 55 + 45 / 60.0, 2027, 69.0, 5,
             {{300, 1080, 2250, 31, 31, 20, 80}, {3.7, 19.5, 105, 0, 0, -0.85, 0.15},
              {2.1, 6.6, 13.5, 0, 0, -0.3, 0.7}, {0.001, 0.0025, 0.0045, 0, 0, -0.001, 0.001}}},
        Case{"Santiago", -70.65, -33.45, 1988, 55.8, 0,
             {{390, 1740, 2200, 37, 25, -145, -85}, {3.9, 16.2, 42.5, 2, 0, -1.8, -0.8},
              {2.15, 7.2, 14.2, 0, 0, -1.9, -0.9}, {0.001, 0.0025, 0.006, 0, 0, -0.001, 0.001}}},
        Case{"Quito", -78.51, -0.22, 2001, 64.1, 0,
             {{232, 1065, 1720, 15, 7, 10, 70}, {2.9, 11, 19, 0, 0, -0.5, 0.5},
              {2.55, 7.1, 15.2, 0, 0, -0.55, 0.45}, {0.001, 0.0025, 0.004, 0, 0, -0.001, 0.001}}},
        Case{"Reykjavik", -21.94, 64.15, 2045, 85.0, 8,
             {{232, 1040, 1750, 41, 29, -10, 50}, {5.15, 21.3, 51.5, 0, 0, 0.2, 1.2},
              {2.4, 6.8, 18.7, 0, 0, 0.8, 1.8}, {0.001, 0.0025, 0.0045, 0, 0, -0.001, 0.001}}}),
    [](const testing::TestParamInfo<Case>& param) {
      return std::string(param.param.Name) + std::to_string(param.param.Year);
    });
// clang-format on

}  // namespace
