// The maps of grazes: every limit of January 2027 within 500 km of Moscow
// (tarvin.dat to 8 mag) drawn as an SVG and as a PNG of 900 x 700 pixels,
// each timed from the limit's points to the file written (the shores and
// borders read through GMT, the projection, cairo, the write). Printed: the
// mean and the longest time of a map in each format, and their ratio to the
// search that found the limits; then the world map of one occultation, its
// band's time and the map's, in one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "maps/graze_map.h"
#include "maps/occultation_map.h"
#include "predict/period.h"
#include "support/moscow_grazes.h"
#include "surface/graze_search.h"
#include "surface/occultation_band.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main() {
  const predict::GrazeInput in =
      MoscowGrazes(2027, 1, 1, 2027, 1, 31, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
  predict::RunObserver quiet;
  const auto searchStart = Clock::now();
  const predict::GrazeOutcome out = predict::FindGrazes(in, quiet);
  const double search = Seconds(searchStart);
  if (!out.Error.empty() || out.Grazes.empty()) {
    std::printf("no limits to map\n");
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvin-map-report";
  std::filesystem::create_directories(folder);
  std::printf("Maps of the %zu limits of January 2027 within 500 km of Moscow, 900 x 700 px\n", out.Grazes.size());
  std::printf("  the search of the limits on every core: %.3f s\n", search);
  for (const char* ext : {".svg", ".png"}) {
    double total = 0, longest = 0;
    for (std::size_t i = 0; i < out.Grazes.size(); ++i) {
      maps::GrazeMapInput map;
      map.Graze = &out.Grazes[i];
      map.Region = in.Region;
      const auto start = Clock::now();
      const std::string failure = maps::WriteGrazeMap(map, (folder / ("map-" + std::to_string(i) + ext)).string());
      const double t = Seconds(start);
      if (!failure.empty()) {
        std::printf("failed: %s\n", failure.c_str());
        return 1;
      }
      total += t;
      longest = std::max(longest, t);
    }
    const double mean = total / static_cast<double>(out.Grazes.size());
    std::printf("  %s  a map %.3f s on average, %.3f s the longest; a map / the search = %.2f\n", ext + 1, mean,
                longest, mean / search);
  }

  // The world map of one occultation: SAO 76472 on 2027-01-18.
  predict::GrazeInput one = in;
  const predict::Period day = predict::PeriodFromDates(2027, 1, 18, 2027, 1, 18);
  one.StartT = day.StartT;
  one.EndT = day.EndT;
  one.Stars = predict::StarSelection({"SAO 76472"});
  one.StepDeg = 1;
  const auto bandStart = Clock::now();
  const predict::BandOutcome bands = predict::FindOccultationBands(one, quiet);
  const double bandTime = Seconds(bandStart);
  if (bands.Bands.size() != 1) {
    std::printf("the band of SAO 76472 was not found\n");
    return 1;
  }
  std::printf("World map of the occultation of SAO 76472 on 2027-01-18, 1100 x 640 px\n");
  std::printf("  the band and its limits: %.3f s\n", bandTime);
  for (const char* ext : {".svg", ".png"}) {
    maps::OccultationMapInput map;
    map.Band = &bands.Bands[0];
    const auto start = Clock::now();
    const std::string failure = maps::WriteOccultationMap(map, (folder / (std::string("world") + ext)).string());
    const double t = Seconds(start);
    if (!failure.empty()) {
      std::printf("failed: %s\n", failure.c_str());
      return 1;
    }
    std::printf("  %s  the map %.3f s; the map / the band = %.2f\n", ext + 1, t, t / bandTime);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
