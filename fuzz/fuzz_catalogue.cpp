// The star catalogue loader on any bytes, in passes of a few stars: every
// pass ends, the counts stay in range, the stars kept are within the
// magnitude limit and sorted, and the passes together read each line once.
// The loader's threads, parsing the bytes in runs of a few lines, load the
// same passes as one thread.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "fuzz/check.h"
#include "platform/heapbudget.h"
#include "platform/worker_pool.h"
#include "predict/observer.h"

namespace {

// What the passes loaded: for each, the report, the run's counters and
// position, and every field of every star.
std::vector<std::string> Passes(const std::string& bytes, predict::WorkerPool* pool, std::size_t runBytes) {
  predict::RunObserver quiet;
  predict::TRunState run;
  run.MagLimit = 7;
  run.LastPass = true;
  predict::LoaderLimits limits;
  limits.StarCap = 7;
  limits.ParseRunBytes = runBytes;
  std::size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  std::size_t stored = 0;
  std::vector<std::string> out;
  for (int pass = 0;; ++pass) {
    CHECK(static_cast<std::size_t>(pass) <= lines + 1);
    platform::HeapBudget budget;
    std::istringstream in(bytes);
    predict::TStarCollection stars(&budget);
    const predict::LoadReport report = predict::LoadStarPortion(in, run, stars, budget, quiet, limits, pool);
    CHECK(stars.Count() <= limits.StarCap);
    CHECK(report.RefusedCount >= 0 && static_cast<std::size_t>(report.RefusedCount) <= lines);
    CHECK(run.LinesConsumed >= 0 && static_cast<std::size_t>(run.LinesConsumed) <= lines);
    std::ostringstream text;
    text << report.HeaderOk << " " << report.RefusedCount << " " << report.FirstRefusedLine << " " << report.FirstReason
         << " " << run.LinesConsumed << " " << run.StarCounter << " " << run.FilePosition << " " << run.FileLinesBefore
         << " " << run.LastPass;
    for (std::size_t i = 0; i < stars.Count(); ++i) {
      const predict::TStarRec& s = stars.Items()[i];
      CHECK(std::isfinite(static_cast<double>(s.RA)) && std::isfinite(static_cast<double>(s.Dec)));
      CHECK(s.Mag <= run.MagLimit);
      CHECK(s.Name.size() <= 15 * 4);
      if (i > 0) CHECK(stars.Items()[i - 1].RA <= s.RA);
      for (const long double v : {s.RA, s.PmRA, s.Dec, s.PmDec, s.Mag})
        text << " " << std::string(reinterpret_cast<const char*>(&v), 10);
      text << " " << s.Name;
    }
    out.push_back(text.str());
    stored += stars.Count();
    if (run.LastPass || stars.Count() == 0) break;
  }
  CHECK(stored <= lines);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static predict::WorkerPool pool(3);
  const std::vector<std::string> one = Passes(bytes, nullptr, 0);
  CHECK(Passes(bytes, &pool, 1 + size % 61) == one);
  return 0;
}
