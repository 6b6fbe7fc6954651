// How the engine scales, as ratios measured in one run (absolute times on a
// shared machine are noisy; the ratios of runs made side by side less so):
// the skip of distant stars against the same run without it; the bundled
// catalogue to 10.5 mag and a generated million stars to 12 mag against the
// default catalogue to 8 mag; a thousand places in one run against one; the
// speed-up of --threads; the default year against the Swiss Ephemeris' own
// search; the peak resident memory of a run over two million stars; and
// the command line's start against a year's table.
// Moscow, 2027, normal method. Runs tarvin-predict beside it for the
// command-line figures, each the best of a few runs (five for the base of
// the ratios, three for the large runs), as a single run on a shared machine
// can be slowed by its neighbours; `scale_report --quick` leaves out the
// longest runs and makes the thousand places once.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/moscow_year.h"
#include "bench/swe_search.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "tools/catalogue_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_folder;  // where tarvin-predict and the catalogues are

struct Measure {
  double seconds = 0;
  long maxRssKb = 0;
  int status = 0;
};

// One run of the program and arguments of `all`, its output thrown away.
Measure Spawn(std::vector<std::string> all) {
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const auto t0 = Clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  return Measure{s, usage.ru_maxrss, WEXITSTATUS(status)};
}

// tarvin-predict with `args`, its table thrown away; the best of `repeat`.
Measure Predict(const std::vector<std::string>& args, int repeat = 1) {
  Measure best;
  for (int k = 0; k < repeat; ++k) {
    std::vector<std::string> all = {(g_folder / "tarvin-predict").string(),
                                    "--from",
                                    "2027-01-01",
                                    "--to",
                                    "2027-12-31",
                                    "--delta-t",
                                    "69",
                                    "--method",
                                    "normal"};
    // A --to of the arguments in place of the year's end: an option given
    // twice is refused.
    if (std::find(args.begin(), args.end(), "--to") != args.end()) all.erase(all.begin() + 3, all.begin() + 5);
    all.insert(all.end(), args.begin(), args.end());
    if (std::find(args.begin(), args.end(), "--sites") == args.end() &&
        std::find(args.begin(), args.end(), "--lon") == args.end()) {
      for (const char* a : {"--lon", "37.5667", "--lat", "55.75"}) all.push_back(a);
    }
    const Measure m = Spawn(all);
    if (k == 0 || m.seconds < best.seconds) best = m;
  }
  return best;
}

using bench::MoscowYear;

double Engine(const predict::RunInput& in, int repeat = 3) {
  double best = 0;
  for (int k = 0; k < repeat; ++k) {
    predict::RunObserver quiet;
    platform::HeapBudget budget;
    const auto t0 = Clock::now();
    predict::RunCalculation(in, quiet, budget);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (k == 0 || s < best) best = s;
  }
  return best;
}

std::string Generated(std::int64_t stars, const std::string& name) {
  const std::string path = (fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
  tools::CatalogueRecipe recipe;
  recipe.Stars = stars;
  recipe.FaintestMag = 12;
  std::string error;
  if (!tools::WriteCatalogueFile(path, recipe, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = fs::absolute(argv[0]).parent_path();
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const std::string dflt = (g_folder / "tarvin.dat").string();
  std::printf("machine: %d cores; Moscow, 2027, normal method\n\n", cores);

  // 1. The skip, in the engine itself on one thread.
  predict::RunInput in = MoscowYear(dflt);
  in.Threads = 1;
  const double skipOn = Engine(in);
  in.SkipDistantStars = false;
  const double skipOff = Engine(in);
  in.Threads = 0;
  const double plainOff = Engine(in);
  in.SkipDistantStars = true;
  const double plainOn = Engine(in);
  std::printf(
      "skip of distant stars, default catalogue to 8 mag, one thread: %.3f s without, %.3f s with: %.1f times "
      "faster\n",
      skipOff, skipOn, skipOff / skipOn);
  std::printf("  the same star by star as the interactive program runs it: %.3f s without, %.3f s with: %.1f times\n\n",
              plainOff, plainOn, plainOff / plainOn);

  // 2. Larger catalogues through tarvin-predict, every core.
  const Measure base = Predict({"--mag", "8"}, 5);
  const Measure z105 = Predict({"--mag", "10.5", "--catalogue", (g_folder / "zodiac105.dat").string()}, 3);
  std::printf("default catalogue at --mag 8: %.3f s (%ld KB peak)\n", base.seconds, base.maxRssKb);
  std::printf("zodiac105.dat at --mag 10.5: %.3f s (%ld KB): %.1f times the default (goal: at most 4)\n", z105.seconds,
              z105.maxRssKb, z105.seconds / base.seconds);
  if (!quick) {
    const std::string million = Generated(1000000, "tarvin-scale-bench-1m.dat");
    const Measure m = Predict({"--mag", "12", "--catalogue", million}, 3);
    std::printf("1,000,000 generated stars at --mag 12: %.3f s (%ld KB): %.1f times the default (goal: at most 40)\n",
                m.seconds, m.maxRssKb, m.seconds / base.seconds);
    fs::remove(million);
  }

  // 3. A thousand places in one run against one place.
  {
    const std::string sites =
        (fs::temp_directory_path() / (std::to_string(::getpid()) + "-tarvin-scale-bench-sites.txt")).string();
    std::ofstream out(sites);
    // Longitudes spread over [-179.5, 179.5), every line within the range
    // the sites file takes.
    for (int k = 0; k < 1000; ++k)
      out << "Place " << k << ", " << -179.5 + std::fmod(2.513 * k, 359.0) << ", " << -60 + 0.13 * k << "\n";
    out.close();
    const Measure one = Predict({"--mag", "8", "--lon", "37.5667", "--lat", "55.75"}, 5);
    const Measure many = Predict({"--mag", "8", "--sites", sites}, quick ? 1 : 3);
    std::printf(
        "\n1,000 places in one run: %.3f s (%ld KB), one place %.3f s: %.1f times one place (goal: at most 50)\n",
        many.seconds, many.maxRssKb, one.seconds, many.seconds / one.seconds);
    fs::remove(sites);
  }

  // 4. Threads, on zodiac105.dat at 10.5 mag.
  std::printf("\n--threads on zodiac105.dat at --mag 10.5:\n");
  double single = 0;
  for (int t = 1; t <= cores; t = t < cores && t * 2 > cores ? cores : t * 2) {
    const Measure m = Predict(
        {"--mag", "10.5", "--catalogue", (g_folder / "zodiac105.dat").string(), "--threads", std::to_string(t)}, 3);
    if (t == 1) single = m.seconds;
    std::printf("  %2d threads: %.3f s, speed-up %.2f, %.2f a thread\n", t, m.seconds, single / m.seconds,
                single / m.seconds / t);
    if (t == cores) break;
  }

  double searchSeconds = 0;  // of 5, when it runs
  // 5. The Swiss Ephemeris' search over the same stars and year, both on
  // one thread and with the same filters: every occultation seen from the
  // place (a contact above the horizon), by day or by night.
  if (!quick) {
    const predict::EventFilters table;
    const bench::SwissSearch swe =
        bench::RunSwissSearch(dflt, argc > 2 ? argv[2] : TARVIN_SWE_EPHE_DIR, static_cast<double>(table.MinAltitude),
                              static_cast<double>(table.SunSineLimit));
    predict::RunInput one = MoscowYear(dflt);
    one.Threads = 1;
    one.Filters = bench::AboveTheHorizon();
    const double engineOne = Engine(one);
    std::printf(
        "\nSwiss Ephemeris local search, same %zu stars and year, every occultation with a contact above the "
        "horizon, by day or night (%lld found): %.3f s (%lld tries); the engine on one thread with the same filters "
        "%.3f s: the "
        "search takes %.0f times as long\n",
        swe.Stars, swe.Found, swe.Seconds, swe.Tries, engineOne, swe.Seconds / engineOne);
    searchSeconds = swe.Seconds;
  }

  // 6. Memory with two million stars within the limit.
  if (!quick) {
    const std::string two = Generated(2000000, "tarvin-scale-bench-2m.dat");
    for (const char* to : {"2027-01-31", "2027-12-31"}) {
      const Measure m = Predict({"--mag", "12", "--catalogue", two, "--to", to});
      std::printf("%s2,000,000 stars within the limit, 2027-01-01 to %s: %.2f s, peak resident memory %.1f MB\n",
                  to[6] == '1' ? "\n" : "", to, m.seconds, static_cast<double>(m.maxRssKb) / 1024);
    }
    fs::remove(two);
  }
  // 7. The command line's start, which every run pays: --help (the median
  // of 21 runs) against the year's table to 7 mag by the precise method on
  // one thread (the best of five), the whole process; and the same table
  // to 8 mag, the stars of the search of 5, against that search.
  {
    const std::string program = (g_folder / "tarvin-predict").string();
    std::vector<double> starts;
    for (int k = 0; k < 21; ++k) starts.push_back(Spawn({program, "--help"}).seconds);
    std::nth_element(starts.begin(), starts.begin() + 10, starts.end());
    const double start = starts[10];
    // The precise table of the year on one thread, the best of five.
    const auto precise = [&](const char* mag) {
      double best = 0;
      for (int k = 0; k < 5; ++k) {
        const Measure m = Spawn({program, "--lon", "37.5667", "--lat", "55.75", "--from", "2027-01-01", "--to",
                                 "2027-12-31", "--method", "precise", "--threads", "1", "--mag", mag});
        if (k == 0 || m.seconds < best) best = m.seconds;
      }
      return best;
    };
    const double table = precise("7");
    std::printf(
        "\ntarvin-predict --help: %.2f ms (median of 21), %.1f %% of the precise table of the year to 7 mag on "
        "one thread (%.3f s)",
        start * 1000, 100 * start / table, table);
    if (searchSeconds > 0) {
      const double same = precise("8");
      std::printf("; to 8 mag, the stars of the Swiss Ephemeris' search of 5, %.3f s: %.2f %% of the search", same,
                  100 * same / searchSeconds);
    }
    std::printf("\n");
  }

  return 0;
}
