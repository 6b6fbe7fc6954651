// The reference method's speed, as ratios from one run:
// - against the precise method on one thread: Moscow, 2027, the bundled
//   catalogue to 8 mag, the engine as tarvin-predict runs it (the skip of
//   distant stars, the reference method's ET - UT of each contact), and the
//   reference method without the skip beside;
// - its speed-up on every core over one thread: zodiac105.dat to 10.5 mag,
//   and the bundled catalogue to 7 mag.
// Each run is timed several times in this one run, the fastest counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_run.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 1e9;
  int occultations = 0;
};

Timing Time(predict::RunInput in, int repeats) {
  in.AlwaysKeepLines = true;
  in.SoundOn = false;
  Timing t;
  for (int k = 0; k < repeats; ++k) {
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

predict::RunInput Moscow(int accuracy, int threads) {
  predict::RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  in.MagIndex = 3;
  in.AccuracyIndex = accuracy;
  in.Threads = threads;
  if (accuracy == predict::kReferenceMethod) {
    bool known;
    std::int16_t year;
    in.DeltaT = predict::MethodDeltaT(predict::Period{in.StartT, in.EndT}, accuracy, known, year);
    in.OwnDeltaT = true;
  }
  return in;
}

void Line(const char* what, const Timing& t) {
  std::printf("  %-34s %7.3f s  %5d occultations\n", what, t.seconds, t.occultations);
}

}  // namespace

int main() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const Timing precise = Time(Moscow(2, 1), 7);
  const Timing reference = Time(Moscow(predict::kReferenceMethod, 1), 7);
  predict::RunInput plain = Moscow(predict::kReferenceMethod, 1);
  plain.SkipDistantStars = false;
  const Timing unskipped = Time(plain, 3);
  std::printf("Moscow, 2027, tarvin.dat to 8 mag, one thread, fastest of several runs\n");
  Line("precise", precise);
  Line("reference", reference);
  Line("reference, every star in full", unskipped);
  std::printf("  reference / precise = %.2f   (every star in full / precise = %.2f)\n",
              reference.seconds / precise.seconds, unskipped.seconds / precise.seconds);

  predict::RunInput faint = Moscow(predict::kReferenceMethod, 1);
  faint.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/zodiac105.dat";
  faint.StarFileName = "zodiac105.dat";
  faint.MagLimit = 10.5L;
  const Timing faintOne = Time(faint, 2);
  faint.Threads = cores;
  const Timing faintAll = Time(faint, 3);
  predict::RunInput bright = Moscow(predict::kReferenceMethod, 1);
  bright.MagIndex = 2;
  const Timing brightOne = Time(bright, 5);
  bright.Threads = cores;
  const Timing brightAll = Time(bright, 5);
  std::printf("The reference method on %d cores against one thread\n", cores);
  Line("zodiac105.dat to 10.5 mag, 1 thread", faintOne);
  Line("zodiac105.dat to 10.5 mag, every core", faintAll);
  std::printf("  speed-up %.2f\n", faintOne.seconds / faintAll.seconds);
  Line("tarvin.dat to 7 mag, 1 thread", brightOne);
  Line("tarvin.dat to 7 mag, every core", brightAll);
  std::printf("  speed-up %.2f\n", brightOne.seconds / brightAll.seconds);
  return 0;
}
