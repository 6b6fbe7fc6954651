// The grazes of a year: every limit line of the stars of tarvin.dat to
// 8 mag that crosses the ground within 500 km of Moscow in 2027, 0.5 degree
// points, heights above sea level by the geoid, on one thread and on every
// core, in one run. Printed: both times, their ratio, and how many limits
// and points were found (the same in both, or the report says so).
#include <chrono>
#include <cstdio>
#include <thread>

#include "predict/period.h"
#include "surface/graze_search.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 0;
  std::size_t limits = 0, points = 0;
};

Timing Time(int threads) {
  predict::GrazeInput in;
  in.CataloguePath = TARVIN_SOURCE_DIR "/data/tarvin.dat";
  const predict::Period period = predict::PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  in.StartT = period.StartT;
  in.EndT = period.EndT;
  in.DeltaT = 69;
  in.MagLimit = 8;
  in.Region.IsBox = false;
  in.Region.CentreLon = 37.6173;
  in.Region.CentreLat = 55.7558;
  in.Region.RadiusKm = 500;
  in.Threads = threads;
  predict::RunObserver quiet;
  const auto start = Clock::now();
  const predict::GrazeOutcome out = predict::FindGrazes(in, quiet);
  Timing t;
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.limits = out.Grazes.size();
  for (const predict::Graze& g : out.Grazes) t.points += g.Line.Points.size();
  if (!out.Error.empty()) std::printf("failed: %s\n", out.Error.back().c_str());
  return t;
}

}  // namespace

int main() {
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const Timing one = Time(1);
  const Timing all = Time(cores);
  std::printf("Grazes of 2027 within 500 km of Moscow, tarvin.dat to 8 mag, 0.5 degree points\n");
  std::printf("  1 thread    %.2f s  %zu limits, %zu points\n", one.seconds, one.limits, one.points);
  std::printf("  %d threads  %.2f s  %zu limits, %zu points\n", cores, all.seconds, all.limits, all.points);
  std::printf("  speed-up on every core = %.1f\n", one.seconds / all.seconds);
  if (one.limits != all.limits || one.points != all.points) std::printf("  the two runs found different lines\n");
  return 0;
}
