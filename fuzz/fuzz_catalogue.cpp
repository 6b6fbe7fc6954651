// The star catalogue loader on any bytes, in passes of a few stars: every
// pass ends, the counts stay in range, the stars kept are within the
// magnitude limit and sorted, and the passes together read each line once.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "platform/heapbudget.h"
#include "predict/catalogue.h"
#include "predict/observer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  predict::RunObserver quiet;
  predict::TRunState run;
  run.MagLimit = 7;
  run.LastPass = true;
  predict::LoaderLimits limits;
  limits.StarCap = 7;
  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  std::size_t stored = 0;
  for (int pass = 0;; ++pass) {
    CHECK(static_cast<std::size_t>(pass) <= lines + 1);
    platform::HeapBudget budget;
    std::istringstream in(bytes);
    predict::TStarCollection stars(&budget);
    const predict::LoadReport report = predict::LoadStarPortion(in, run, stars, budget, quiet, limits);
    CHECK(stars.Count() <= limits.StarCap);
    CHECK(report.RefusedCount >= 0 && static_cast<std::size_t>(report.RefusedCount) <= lines);
    CHECK(run.LinesConsumed >= 0 && static_cast<std::size_t>(run.LinesConsumed) <= lines);
    for (std::size_t i = 0; i < stars.Count(); ++i) {
      const predict::TStarRec& s = stars.Items()[i];
      CHECK(std::isfinite(static_cast<double>(s.RA)) && std::isfinite(static_cast<double>(s.Dec)));
      CHECK(s.Mag <= run.MagLimit);
      CHECK(s.Name.size() <= 15 * 4);
      if (i > 0) CHECK(stars.Items()[i - 1].RA <= s.RA);
    }
    stored += stars.Count();
    if (run.LastPass || stars.Count() == 0) break;
  }
  CHECK(stored <= lines);
  return 0;
}
