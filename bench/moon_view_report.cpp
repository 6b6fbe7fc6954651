// The pictures of the Moon at occultations: every occultation of Moscow's
// year 2027 (tarvin.dat to 8 mag, the reference method) drawn as an SVG and
// as a PNG of 1000 x 720 pixels, each timed from the contacts' records to
// the file written. Printed: the mean and the longest time of a picture in
// each format, and the mean's ratio to the run that found the events, per
// event, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "maps/moon_view.h"
#include "moscow_year.h"
#include "platform/heapbudget.h"
#include "predict/method.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main() {
  predict::RunInput in = bench::MoscowYear(TARVIN_SOURCE_DIR "/data/tarvin.dat");
  in.AccuracyIndex = predict::kReferenceMethod;
  in.OwnDeltaT = true;
  in.KeepEvents = true;
  in.Threads = 1;
  predict::RunObserver quiet;
  platform::HeapBudget budget(std::size_t{1} << 30);
  const auto runStart = Clock::now();
  predict::RunOutcome out = predict::RunCalculation(in, quiet, budget);
  const double run = Seconds(runStart);
  const std::vector<maps::MoonViewInput> views = maps::MoonViewsOfEvents(out.Events, "Москва", 55.75);
  if (views.empty()) {
    std::printf("no occultation to draw\n");
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvin-moon-view-report";
  std::filesystem::create_directories(folder);
  std::printf("Pictures of the Moon at the %zu occultations of Moscow's 2027 to 8 mag, 1000 x 720 px\n", views.size());
  std::printf("  the run that found them, reference method, one thread: %.3f s (%.2f ms an event)\n", run,
              1000 * run / static_cast<double>(out.Events.size()));
  for (const char* ext : {".svg", ".png"}) {
    double total = 0, longest = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
      const auto start = Clock::now();
      const std::string failure =
          maps::WriteMoonView(views[i], (folder / ("view-" + std::to_string(i) + ext)).string());
      const double took = Seconds(start);
      if (!failure.empty()) {
        std::printf("cannot draw: %s\n", failure.c_str());
        return 1;
      }
      total += took;
      longest = std::max(longest, took);
    }
    const double mean = total / static_cast<double>(views.size());
    std::printf("  %s: %.2f ms a picture (longest %.2f ms), %.1f times the run's time per event\n", ext + 1,
                1000 * mean, 1000 * longest, mean / (run / static_cast<double>(out.Events.size())));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
