// The grazes of a year: every limit line of the stars of tarvin.dat to
// 8 mag that crosses the ground within 500 km of Moscow in 2027, 0.5 degree
// points, heights above sea level by the geoid, on one thread and on every
// core, in one run. Printed: both times, their ratio, and how many limits
// and points were found (the same in both, or the report says so).
//
// Then the memory of tarvin-predict --grazes as its output grows: the whole
// Earth in csv at 0.05 degree points for 3 days and for 30 days (ten times
// the text), each run's peak resident memory and their ratio, which stays
// near 1 when the limits are written as they come. `--memory` gives this
// part alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "predict/period.h"
#include "support/moscow_grazes.h"
#include "surface/graze_search.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 0;
  std::size_t limits = 0, points = 0;
};

Timing Time(int threads) {
  const predict::GrazeInput in = MoscowGrazes(2027, 1, 1, 2027, 12, 31, threads);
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

struct Peak {
  double seconds = 0;
  long maxRssKb = 0;
  std::uintmax_t bytes = 0;
  int status = -1;
};

// tarvin-predict beside this program over the whole Earth from 2027-01-01
// to `to`, its csv into a scratch file (removed after).
Peak WholeEarth(const std::filesystem::path& folder, const std::string& to) {
  const std::filesystem::path out = folder / "graze-memory-report.csv";
  std::vector<std::string> all = {(folder / "tarvin-predict").string(),
                                  "--grazes",
                                  "--region",
                                  "-180,-90,180,90",
                                  "--from",
                                  "2027-01-01",
                                  "--to",
                                  to,
                                  "--mag",
                                  "8",
                                  "--step",
                                  "0.05",
                                  "--delta-t",
                                  "69",
                                  "--format",
                                  "csv",
                                  "--overwrite",
                                  "--output",
                                  out.string()};
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Peak p;
  pid_t pid;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    p.maxRssKb = usage.ru_maxrss;
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::error_code ec;
  p.bytes = std::filesystem::file_size(out, ec);
  std::filesystem::remove(out, ec);
  return p;
}

void MemoryReport() {
  const std::filesystem::path folder = platform::OwnProgramPath("graze_report").parent_path();
  const Peak shortRun = WholeEarth(folder, "2027-01-03");
  const Peak longRun = WholeEarth(folder, "2027-01-30");
  std::printf("tarvin-predict --grazes, the whole Earth, tarvin.dat to 8 mag, 0.05 degree points, csv\n");
  for (const auto& [name, p] : {std::pair{" 3 days", shortRun}, std::pair{"30 days", longRun}})
    std::printf("  %s  %7.1f s  %8.1f MB written  peak memory %7.1f MB%s\n", name, p.seconds,
                static_cast<double>(p.bytes) / 1e6, static_cast<double>(p.maxRssKb) / 1024,
                p.status == 0 ? "" : "  (the run failed)");
  if (shortRun.maxRssKb > 0 && shortRun.bytes > 0)
    std::printf("  the long run: %.1f times the text, %.2f times the peak memory\n",
                static_cast<double>(longRun.bytes) / static_cast<double>(shortRun.bytes),
                static_cast<double>(longRun.maxRssKb) / static_cast<double>(shortRun.maxRssKb));
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
    MemoryReport();
    return 0;
  }
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const Timing one = Time(1);
  const Timing all = Time(cores);
  std::printf("Grazes of 2027 within 500 km of Moscow, tarvin.dat to 8 mag, 0.5 degree points\n");
  std::printf("  1 thread    %.2f s  %zu limits, %zu points\n", one.seconds, one.limits, one.points);
  std::printf("  %d threads  %.2f s  %zu limits, %zu points\n", cores, all.seconds, all.limits, all.points);
  std::printf("  speed-up on every core = %.1f\n", one.seconds / all.seconds);
  if (one.limits != all.limits || one.points != all.points) std::printf("  the two runs found different lines\n");
  MemoryReport();
  return 0;
}
