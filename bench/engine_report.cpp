// Throughput of the calculation engine for Moscow over 2027: the default
// catalogue (stars to 8 mag) and a generated catalogue of 200,000 stars,
// in star-chunks per second, with the time of the fits and of the apparent
// places measured on their own (the rest is the occultation geometry); then
// the same year of the same stars through the Swiss Ephemeris' local
// occultation search, timed in the same run, and the ratio of the two.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <swephexp.h>
#include <string>

#include "predict/period.h"
#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "predict/engine.h"
#include "support/swe_stars.h"

namespace {

using predict::Real;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Counter : predict::RunObserver {
  long long starChunks = 0;
  bool StarDone(const predict::StarProgress&) override {
    ++starChunks;
    return false;
  }
};

double Report(const std::string& label, const std::string& catalogue, int accuracy) {
  predict::RunInput in;
  in.CataloguePath = catalogue;
  in.PlaceName = "Москва";
  in.Longitude = -37.5667L;
  in.Latitude = 55.75L;
  const predict::Period p = predict::PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  in.DeltaT = 69;
  in.MagIndex = 3;
  in.AccuracyIndex = accuracy;
  in.AlwaysKeepLines = true;
  Counter counter;
  platform::HeapBudget budget;
  const auto t0 = Clock::now();
  const predict::RunOutcome o = predict::RunCalculation(in, counter, budget);
  const double total = Seconds(t0, Clock::now());

  // The same fits and apparent places on their own.
  const long long perChunk = counter.starChunks / (o.Chunks * o.Passes);
  const auto t1 = Clock::now();
  moon::TChebPoly a, b, c;
  astro::TMatrix33 m;
  Real ra = 0, dec = 0, sum = 0, vx, vy, vz;
  for (int pass = 0; pass < o.Passes; ++pass) {
    for (int k = 0; k < o.Chunks; ++k) {
      const Real start = in.StartT + k * moon::kChunkLength;
      moon::FitMoonPolys(start - moon::kFitMargin, start + moon::kChunkLength + moon::kFitMargin,
                         predict::FitOrder(accuracy), a, b, c);
      sum += a.C[0];
    }
  }
  const auto t2 = Clock::now();
  for (int k = 0; k < o.Chunks * o.Passes; ++k) {
    astro::PrecNutMatrix(0, 0.27L, m);
    astro::EarthVelocity(0.27L, vx, vy, vz);
    for (long long i = 0; i < perChunk; ++i) {
      ra = static_cast<Real>(i % 360);
      dec = 10;
      astro::ApparentStarPlace(m, vx, vy, vz, ra, dec);
      sum += ra;
    }
  }
  const auto t3 = Clock::now();
  const double fits = Seconds(t1, t2), places = Seconds(t2, t3);
  std::printf("%-34s %-8s %9lld star-chunks in %6.3f s: %9.0f star-chunks/s; fits %4.1f%%, apparent places %4.1f%%, "
              "geometry and the rest %4.1f%%; %d occultations, %d passes (checksum %.3Lg)\n",
              label.c_str(), predict::MethodName(accuracy), counter.starChunks, total, static_cast<double>(counter.starChunks) / total,
              100 * fits / total, 100 * places / total, 100 * (total - fits - places) / total, o.OccultedCount,
              o.Passes, sum);
  return total;
}

// The Swiss Ephemeris' search over the same period: one try per conjunction
// of the Moon with each star, stepping from conjunction to conjunction.
void SwissReport(const std::string& catalogue, double engineSeconds, const std::filesystem::path& epheDir) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvin-bench-swe";
  const std::vector<swe_support::SweStar> stars = swe_support::WriteStarFile(folder, catalogue, 8.0, epheDir);
  swe_set_ephe_path(const_cast<char*>(folder.c_str()));
  swe_set_delta_t_userdef(69.0 / 86400);
  double geo[3] = {37.5667, 55.75, 0};
  const double jdStart = 2461405.5, jdEnd = 2461772.5;  // the engine's period, in UT
  long long tries = 0, found = 0;
  const auto t0 = Clock::now();
  for (const swe_support::SweStar& star : stars) {
    double t = jdStart;
    while (t < jdEnd) {
      char name[64], error[256] = "";
      std::snprintf(name, sizeof name, "%s", star.Lookup.c_str());
      double tret[10] = {0}, attr[20] = {0};
      const int r = swe_lun_occult_when_loc(t, 0, name, SEFLG_SWIEPH, geo, tret, attr, SE_ECL_ONE_TRY, error);
      ++tries;
      if (r < 0 || tret[0] <= 0) break;  // never occulted anywhere, or no conjunction given
      if (r > 0 && tret[1] > 0 && tret[1] < jdEnd) ++found;
      t = std::max(tret[0], t) + 1;
    }
  }
  const double total = Seconds(t0, Clock::now());
  swe_close();
  std::filesystem::remove_all(folder);
  std::printf("Swiss Ephemeris search, same stars and year: %zu stars, %lld tries in %.3f s, %lld occultations seen "
              "from the place (any altitude, day or night); %.1f times the engine's precise run\n",
              stars.size(), tries, total, found, total / engineSeconds);
}

std::string GeneratedCatalogue(int stars) {
  const std::string path = (std::filesystem::temp_directory_path() / "tarvin-bench-200k.dat").string();
  std::ofstream out(path, std::ios::binary);
  out << "2000.0 2000.0 generated: uniform along the ecliptic band\r\n";
  std::mt19937 random(1993);
  std::uniform_real_distribution<double> lon(0, 360), lat(-7, 7), mag(3, 8);
  for (int i = 0; i < stars; ++i) {
    // Ecliptic to equatorial with the obliquity of J2000.
    const double l = lon(random) * M_PI / 180, b = lat(random) * M_PI / 180, e = 23.4393 * M_PI / 180;
    const double x = std::cos(b) * std::cos(l), y = std::cos(b) * std::sin(l) * std::cos(e) - std::sin(b) * std::sin(e);
    const double z = std::cos(b) * std::sin(l) * std::sin(e) + std::sin(b) * std::cos(e);
    double ra = std::atan2(y, x) * 12 / M_PI;
    if (ra < 0) ra += 24;
    const double dec = std::asin(z) * 180 / M_PI, ad = std::fabs(dec);
    char line[160];
    std::snprintf(line, sizeof line, "%2d %2d %6.3f   0.0000 %s%02d %2d %5.2f   0.000  %4.2f G%07d\r\n",
                  static_cast<int>(ra), static_cast<int>(std::fmod(ra * 60, 60)), std::fmod(ra * 3600, 60),
                  dec < 0 ? "-" : " ", static_cast<int>(ad), static_cast<int>(std::fmod(ad * 60, 60)),
                  std::fmod(ad * 3600, 60), mag(random), i);
    out << line;
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
  const std::string catalogue = argc > 1 ? argv[1] : (folder / "tarvin.dat").string();
  double seconds[3];
  for (int accuracy = 0; accuracy < 3; ++accuracy) seconds[accuracy] = Report("default catalogue, year 2027", catalogue, accuracy);
  // The faint catalogue at the same limit: the same stars, found among 13
  // times as many lines.
  const std::string faint = (folder / "zodiac105.dat").string();
  if (std::filesystem::exists(faint)) {
    for (int accuracy = 0; accuracy < 3; ++accuracy) {
      const double t = Report("zodiac105.dat to 8 mag, year 2027", faint, accuracy);
      std::printf("  %.2f times the default catalogue's run\n", t / seconds[accuracy]);
    }
  }
  SwissReport(catalogue, seconds[2], argc > 2 ? argv[2] : TARVIN_SWE_EPHE_DIR);
  const std::string generated = GeneratedCatalogue(200000);
  Report("200,000 generated stars, year 2027", generated, 1);
  std::filesystem::remove(generated);
  return 0;
}
