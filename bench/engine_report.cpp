// Throughput of the calculation engine for Moscow over 2027: the default
// catalogue (stars to 8 mag) and a generated catalogue of 200,000 stars,
// in star-chunks per second, on one thread, the least time of a few runs.
// Beside it, the time of what the run did measured on its own: the Moon's
// fits (one a chunk: the later passes take the first pass's) and the
// apparent places (the chunk's matrix and the Earth's velocity, and one
// place a star the skip and the screen kept, as many as the run made); the
// rest is the skip, the screen and the occultation geometry. Then the same
// year of the same stars through the Swiss Ephemeris' local occultation
// search, timed in the same run against the engine with the same filters.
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

constexpr int kRepeats = 5;

// The least of `repeats` timings of f.
template <typename F>
double Least(int repeats, F f) {
  double best = 0;
  for (int k = 0; k < repeats; ++k) {
    const auto t0 = Clock::now();
    f();
    const double s = Seconds(t0, Clock::now());
    if (k == 0 || s < best) best = s;
  }
  return best;
}

struct EngineRun {
  double seconds = 0;
  predict::RunOutcome outcome;
  long long starChunks = 0;
};

EngineRun TimeEngine(const predict::RunInput& in, int repeats) {
  EngineRun run;
  run.seconds = Least(repeats, [&] {
    Counter counter;
    platform::HeapBudget budget;
    run.outcome = predict::RunCalculation(in, counter, budget);
    run.starChunks = counter.starChunks;
  });
  return run;
}

double Report(const std::string& label, const std::string& catalogue, int accuracy, int repeats = kRepeats) {
  predict::RunInput in = bench::MoscowYear(catalogue);
  in.AccuracyIndex = accuracy;
  const EngineRun run = TimeEngine(in, repeats);
  const predict::RunOutcome& o = run.outcome;
  const double total = run.seconds;

  // What the run did, on its own: a fit a chunk, and as many apparent
  // places as it made, spread over its chunks.
  Real sum = 0;
  const double fits = Least(repeats, [&] {
    moon::TChebPoly a, b, c;
    for (int k = 0; k < o.Chunks; ++k) {
      const Real start = in.StartT + k * moon::kChunkLength;
      moon::FitMoonPolys(start - moon::kFitMargin, start + moon::kChunkLength + moon::kFitMargin,
                         predict::FitOrder(accuracy), a, b, c);
      sum += a.C[0];
    }
  });
  const double places = Least(repeats, [&] {
    astro::TMatrix33 m;
    Real vx, vy, vz;
    const long long perChunk = o.Chunks > 0 ? o.ApparentPlaces / o.Chunks : 0;
    for (int k = 0; k < o.Chunks; ++k) {
      const Real middle = in.StartT + (k + 0.5L) * moon::kChunkLength;
      astro::PrecNutMatrix(0, middle, m);
      astro::EarthVelocity(middle, vx, vy, vz);
      const long long n = perChunk + (k < o.ApparentPlaces - perChunk * o.Chunks ? 1 : 0);
      for (long long i = 0; i < n; ++i) {
        Real ra = static_cast<Real>((i * 37 + k * 11) % 360), dec = static_cast<Real>((i * 7) % 57) - 28;
        astro::ApparentStarPlace(m, vx, vy, vz, ra, dec);
        sum += ra;
      }
    }
  });
  std::printf(
      "%-34s %-8s %9lld star-chunks in %6.3f s: %9.0f star-chunks/s; fits %4.1f%% (%d), apparent places %4.1f%% "
      "(%lld, %.2f%% of the star-chunks), skip, screen, geometry and the rest %4.1f%%; %d occultations, %d passes "
      "(checksum %.3Lg)\n",
      label.c_str(), predict::MethodName(accuracy), run.starChunks, total, static_cast<double>(run.starChunks) / total,
      100 * fits / total, o.Chunks, 100 * places / total, static_cast<long long>(o.ApparentPlaces),
      100.0 * static_cast<double>(o.ApparentPlaces) / static_cast<double>(run.starChunks),
      100 * (total - fits - places) / total, o.OccultedCount, o.Passes, sum);
  return total;
}

// The Swiss Ephemeris' search over the same period, against the engine's
// precise method with the same filters, both on one thread: every
// occultation seen from the place (a contact above the horizon), by day or
// by night; and the table's filters, which the search can only apply to
// what it has found.
void SwissReport(const std::string& catalogue, double tableSeconds, int tableOcculted,
                 const std::filesystem::path& epheDir) {
  const predict::EventFilters table;
  const bench::SwissSearch s = bench::RunSwissSearch(catalogue, epheDir, static_cast<double>(table.MinAltitude),
                                                     static_cast<double>(table.SunSineLimit));
  predict::RunInput in = bench::MoscowYear(catalogue);
  in.AccuracyIndex = 2;
  in.Filters = bench::AboveTheHorizon();
  const EngineRun every = TimeEngine(in, kRepeats);
  std::printf(
      "Swiss Ephemeris search, same stars and year, one thread: %zu stars, %lld tries in %.3f s\n"
      "  every occultation seen from the place (a contact above the horizon), by day or by night, on both sides: "
      "the search finds %lld, the engine's precise method %d in %.3f s: the search takes %.0f times as long\n"
      "  the table's filters on both sides (a contact higher than %.0f degrees, the sine of the Sun's altitude at "
      "the middle below %.1f; the search's found ones filtered after): the search keeps %lld, the engine lists "
      "%d in %.3f s: the search takes %.0f times as long\n",
      s.Stars, s.Tries, s.Seconds, s.Found, every.outcome.OccultedCount, every.seconds, s.Seconds / every.seconds,
      static_cast<double>(table.MinAltitude), static_cast<double>(table.SunSineLimit), s.Listed, tableOcculted,
      tableSeconds, s.Seconds / tableSeconds);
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
  std::printf("each engine time the least of %d runs, on one thread\n", kRepeats);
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
  predict::RunInput precise = bench::MoscowYear(catalogue);
  precise.AccuracyIndex = 2;
  const int listed = TimeEngine(precise, 1).outcome.OccultedCount;
  SwissReport(catalogue, seconds[2], listed, argc > 2 ? argv[2] : TARVIN_SWE_EPHE_DIR);
  const std::string generated = GeneratedCatalogue(200000);
  Report("200,000 generated stars, year 2027", generated, 1, 1);
  std::filesystem::remove(generated);
  return 0;
}
