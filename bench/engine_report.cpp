// Throughput of the calculation engine for Moscow over 2027: the default
// catalogue (stars to 8 mag) and a generated catalogue of 200,000 stars,
// in star-chunks per second, with the time of the fits and of the apparent
// places measured on their own (the rest is the occultation geometry); then
// the same year of the same stars through the Swiss Ephemeris' local
// occultation search, timed in the same run, and the ratio of the two.
#include <unistd.h>

#include <swephexp.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "astro/transforms.h"
#include "bench/moscow_year.h"
#include "bench/swe_search.h"
#include "moon/lunarfit.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "tools/catalogue_generator.h"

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
  predict::RunInput in = bench::MoscowYear(catalogue);
  in.AccuracyIndex = accuracy;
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
  std::printf(
      "%-34s %-8s %9lld star-chunks in %6.3f s: %9.0f star-chunks/s; fits %4.1f%%, apparent places %4.1f%%, "
      "geometry and the rest %4.1f%%; %d occultations, %d passes (checksum %.3Lg)\n",
      label.c_str(), predict::MethodName(accuracy), counter.starChunks, total,
      static_cast<double>(counter.starChunks) / total, 100 * fits / total, 100 * places / total,
      100 * (total - fits - places) / total, o.OccultedCount, o.Passes, sum);
  return total;
}

// The Swiss Ephemeris' search over the same period.
void SwissReport(const std::string& catalogue, double engineSeconds, const std::filesystem::path& epheDir) {
  const bench::SwissSearch s = bench::RunSwissSearch(catalogue, epheDir);
  std::printf(
      "Swiss Ephemeris search, same stars and year: %zu stars, %lld tries in %.3f s, %lld occultations seen "
      "from the place (any altitude, day or night); %.1f times the engine's precise run\n",
      s.Stars, s.Tries, s.Seconds, s.Found, s.Seconds / engineSeconds);
}

std::string GeneratedCatalogue(int stars) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvin-bench-200k-" + std::to_string(::getpid()) + ".dat")).string();
  tools::CatalogueRecipe recipe;
  recipe.Stars = stars;
  recipe.FaintestMag = 8;
  std::string error;
  if (!tools::WriteCatalogueFile(path, recipe, error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
  const std::string catalogue = argc > 1 ? argv[1] : (folder / "tarvin.dat").string();
  double seconds[3];
  for (int accuracy = 0; accuracy < 3; ++accuracy)
    seconds[accuracy] = Report("default catalogue, year 2027", catalogue, accuracy);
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
