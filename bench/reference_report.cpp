// The reference method against the precise method: one place (Moscow), one
// year (2027), the bundled catalogue at its default limit of 7 mag, the
// same ET - UT, the engine as tarvin-predict runs it (the skip of distant
// stars, one thread). Each method runs five times in this one run, the
// fastest time counts; printed: both times, the ratio, and how many
// occultations each found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_run.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 1e9;
  int occultations = 0;
};

Timing Time(int accuracy) {
  predict::RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  in.MagIndex = 2;
  in.AccuracyIndex = accuracy;
  in.AlwaysKeepLines = true;
  in.SoundOn = false;
  Timing t;
  for (int k = 0; k < 5; ++k) {
    predict::RunObserver quiet;
    platform::HeapBudget budget;
    const auto start = Clock::now();
    const predict::RunOutcome o = predict::RunCalculation(in, quiet, budget);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    t.seconds = std::min(t.seconds, s);
    t.occultations = o.OccultedCount;
  }
  return t;
}

}  // namespace

int main() {
  const Timing precise = Time(2);
  const Timing reference = Time(predict::kReferenceMethod);
  std::printf("Moscow, 2027, tarvin.dat to 7 mag, fastest of 5 runs\n");
  std::printf("  precise    %.3f s  %d occultations\n", precise.seconds, precise.occultations);
  std::printf("  reference  %.3f s  %d occultations\n", reference.seconds, reference.occultations);
  std::printf("  reference / precise = %.2f\n", reference.seconds / precise.seconds);
  return 0;
}
