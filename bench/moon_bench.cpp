// Cost of the lunar series, of one chunk's fit and of one evaluation.
#include <benchmark/benchmark.h>

#include "moon/lunarfit.h"
#include "moon/lunarseries.h"

namespace {

using moon::kChunkLength;
using moon::kFitMargin;

void BM_MoonEcliptic(benchmark::State& state) {
  moon::Real t = 0.26L, l, b, r;
  for (auto _ : state) {
    moon::MoonEcliptic(t, l, b, r);
    benchmark::DoNotOptimize(l);
    // The small step gives each pass a new argument, so no result can be reused from the pass
    // before.
    t += 1e-7L;
  }
}
BENCHMARK(BM_MoonEcliptic);

void BM_FitMoonPolys(benchmark::State& state) {
  // The fit order comes from the Arg values registered below.
  const auto n = static_cast<std::int16_t>(state.range(0));
  moon::TChebPoly ra, dec, dist;
  moon::Real t = 0.26L;
  for (auto _ : state) {
    moon::FitMoonPolys(t - kFitMargin, t + kChunkLength + kFitMargin, n, ra, dec, dist);
    benchmark::DoNotOptimize(ra.C[0]);
    t += 1e-7L;
  }
}
BENCHMARK(BM_FitMoonPolys)->Arg(4)->Arg(8)->Arg(12);

void BM_T_EVAL(benchmark::State& state) {
  const auto n = static_cast<std::int16_t>(state.range(0));
  moon::TChebPoly ra, dec, dist;
  // The fit is made once, before the timed loop, so that only the evaluation is measured.
  moon::FitMoonPolys(0.26L - kFitMargin, 0.26L + kChunkLength + kFitMargin, n, ra, dec, dist);
  moon::Real t = 0.26L, sum = 0;
  for (auto _ : state) {
    sum += moon::T_EVAL(ra, t);
    t += 1e-9L;
    // Wrapping back keeps t within the interval the polynomial was fitted to, however many passes
    // run.
    if (t > 0.26L + kChunkLength) t = 0.26L;
  }
  // Using the sum keeps the evaluations from being optimized away.
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_T_EVAL)->Arg(4)->Arg(8)->Arg(12);

}  // namespace
