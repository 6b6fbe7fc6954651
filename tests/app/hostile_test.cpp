// Hostile and huge inputs: a catalogue of two million lines read in many
// passes, lines of 100,000 characters, binary garbage, catalogue lines of
// megabytes and gigabytes in every kind of run of tarvin-predict, a
// catalogue that is a folder, a places file of 10,000 lines. Nothing
// crashes or hangs, memory stays within the heap budget plus a fixed
// overhead, and the many passes give the table of one pass.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "catalogue/starnames.h"
#include "common/places.h"
#include "platform/files.h"
#include "predict/engine.h"
#include "predict/events.h"
#include "support/moscow_run.h"
#include "support/sanitized.h"
#include "windowed/settings.h"

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::path(TARVIN_BINARY_DIR) / "scratch" / "hostile";
  fs::create_directories(dir);
  return dir / name;
}

predict::RunInput TenDaysForMoscow(const fs::path& catalogue) {
  predict::RunInput in = MoscowRun(2027, 1, 10, 2027, 1, 17);
  in.CataloguePath = catalogue.string();
  in.StarFileName = catalogue.filename().string();
  in.MagIndex = 3;
  return in;
}

struct Quiet : predict::RunObserver {
  std::vector<std::string> messages;
  std::int32_t refused = 0;
  void Message(predict::MessageKind, const std::vector<std::string>& lines) override { messages.push_back(lines[0]); }
  void RefusedLines(std::int32_t count, std::int32_t, const std::string&) override { refused += count; }
};

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(Hostile, TwoMillionLinesInManyPassesGiveTheTableOfOne) {
  const fs::path file = Scratch("two-million.dat");
  {
    // One star in twenty within the 8 mag limit, all along the ecliptic
    // band, so that the passes meet the 16,370-star cap many times.
    std::ofstream out(file, std::ios::binary);
    out << "2000.0 2000.0 generated\r\n";
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ra(0, 24), dec(-28, 28);
    char line[128];
    for (int i = 0; i < 2000000; ++i) {
      const double h = ra(random), d = dec(random);
      const int hh = static_cast<int>(h), mm = static_cast<int>((h - hh) * 60);
      const double ss = ((h - hh) * 60 - mm) * 60;
      const double ad = std::fabs(d);
      const int dd = static_cast<int>(ad), dm = static_cast<int>((ad - dd) * 60);
      const double ds = ((ad - dd) * 60 - dm) * 60;
      std::snprintf(line, sizeof line, "%2d %2d %6.3f 0.0000 %c%02d %02d %5.2f 0.000 %5.2f G%07d\r\n", hh, mm, ss,
                    d < 0 ? '-' : ' ', dd, dm, ds, i % 20 == 0 ? 7.5 : 9.5, i);
      out << line;
    }
  }
  const auto started = std::chrono::steady_clock::now();
  Quiet many;
  platform::HeapBudget budget;
  std::vector<std::string> table;
  std::int32_t occulted = 0;
  {
    const predict::RunOutcome passes = predict::RunCalculation(TenDaysForMoscow(file), many, budget);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("two million lines: %d passes in %.1f s, peak resident memory %ld KB\n", passes.Passes, seconds,
                PeakRssKb());
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_GE(passes.Passes, 6);
    table = passes.Lines.Lines();
    occulted = passes.OccultedCount;
  }
  const long peakKb = PeakRssKb();
  RecordProperty("peak_kb", std::to_string(peakKb));
  EXPECT_EQ(budget.Used(), 0u);  // every charge was given back with the table
  // The budget plus a fixed overhead for the program and the test (the
  // address sanitizer's shadow and quarantine memory are no part of it).
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peakKb, static_cast<long>((platform::HeapBudget::kDefaultTotal >> 10) + 256 * 1024));
#endif

  predict::RunInput one = TenDaysForMoscow(file);
  one.Limits.StarCap = 3000000;
  Quiet single;
  platform::HeapBudget large(std::size_t{1} << 30);
  const predict::RunOutcome whole = predict::RunCalculation(one, single, large);
  EXPECT_EQ(whole.Passes, 1);
  ASSERT_GT(whole.OccultedCount, 0);
  EXPECT_EQ(occulted, whole.OccultedCount);
  EXPECT_EQ(table, whole.Lines.Lines());
  fs::remove(file);
}

TEST(Hostile, LongLinesAndGarbage) {
  const std::string longLine(100000, '7');
  const fs::path file = Scratch("long-lines.dat");
  std::ofstream(file, std::ios::binary) << "2000 2000\n"
                                        << longLine << "\n"
                                        << " 1 0 0 0 10 0 0 0 5 " << longLine << "\n"
                                        << std::string(100000, ' ') << "\n";
  Quiet q;
  platform::HeapBudget budget;
  const predict::RunOutcome o = predict::RunCalculation(TenDaysForMoscow(file), q, budget);
  EXPECT_TRUE(o.CatalogueOpened);
  // Every line over 4,096 bytes is refused, whatever it holds: the digits,
  // the star whose name runs on, the blanks.
  EXPECT_EQ(q.refused, 3);

  std::mt19937 random(11);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const fs::path junk = Scratch("garbage.dat");
  std::ofstream(junk, std::ios::binary) << garbage;
  Quiet g;
  const predict::RunOutcome og = predict::RunCalculation(TenDaysForMoscow(junk), g, budget);
  EXPECT_TRUE(og.CatalogueOpened);
  EXPECT_EQ(og.OccultedCount, 0);
  EXPECT_FALSE(g.messages.empty());  // the header or the lines are reported

  // Settings and places of such lines.
  const app::SettingsReadResult s = app::ParseSettings(longLine + "\r\n" + garbage);
  EXPECT_LE(s.Values.StarFileName.size(), app::kStarFileNameLength);
  const app::PlaceList places = app::ParsePlaces(longLine + "\n" + garbage);
  EXPECT_FALSE(places.Lines().empty());
}

// The names of --star are looked up by the loader's reader of lines: the
// stars after a line of megabytes are found, a star whose name runs on
// within the 4,096 bytes of a line is found by the name the loader keeps
// of it, and one whose line runs past them is left out, as the loader
// refuses it.
TEST(Hostile, StarNamesAfterAndInLongLines) {
  const std::string huge(8 << 20, '7');
  const std::string text = "2000 2000\n" + huge + "\n 1 0 0 0 10 0 0 0 5 Long" + std::string(4000, 'x') +
                           "\n 3 0 0 0 10 0 0 0 5 Longer" + std::string(100000, 'x') +
                           "\n 2 0 0 0 11 0 0 0 6 SAO 1\r\n";
  std::istringstream file(text);
  const std::vector<predict::CatalogueStarName> names = predict::ReadStarNames(file);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].Name.find("Longxxx"), 1u) << names[0].Name.substr(0, 20);
  EXPECT_EQ(predict::TrimPlaceName(names[1].Name.substr(names[1].Name.find_first_not_of(' '))), "SAO 1");
  EXPECT_EQ(names[1].Mag, 6);
  // The loader reads the same stars with the same names, and refuses the
  // two lines past the bound.
  std::istringstream again(text);
  predict::TRunState run;
  run.MagLimit = 8;
  platform::HeapBudget budget;
  predict::RunObserver quiet;
  predict::TStarCollection stars(&budget);
  const predict::LoadReport report = predict::LoadStarPortion(again, run, stars, budget, quiet);
  ASSERT_EQ(stars.Items().size(), 2u);
  EXPECT_EQ(stars.Items()[0].Name, names[0].Name);
  EXPECT_EQ(stars.Items()[1].Name, names[1].Name);
  EXPECT_EQ(report.RefusedCount, 2);
  EXPECT_EQ(report.FirstRefusedLine, 2);
}

struct CliResult {
  int status = -1;  // 128 and the signal when it was killed
  std::string out, err;
};

// tarvin-predict run in `folder` with the arguments (shell words) within
// an address space of `limitKb`.
CliResult PredictWithin(const fs::path& folder, const std::string& args, long limitKb) {
  const fs::path errors = folder / "stderr.txt";
  // Under AddressSanitizer the run has no limit: its shadow takes more.
  const std::string limit = support::kSanitized ? "" : "ulimit -v " + std::to_string(limitKb) + " && ";
  const std::string command = "cd '" + folder.string() + "' && " + limit + "exec '" + std::string(TARVIN_BINARY_DIR) +
                              "/tarvin-predict' " + args + " 2>'" + errors.string() + "'";
  CliResult r;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  r.err = platform::ReadWholeFile(errors).value_or("");
  return r;
}

// A catalogue line of megabytes, or of two gigabytes (a sparse file: a
// hole of zeros with no line end), among the lines of the bundled
// catalogue or last without its line end: every kind of run of
// tarvin-predict refuses it as a line that cannot be read, within an
// address space smaller than the line, says so, exits 1 and writes what
// the other stars give, the same as without the line. A line of exactly
// the bound is read, and refused only for its fields.
TEST(Hostile, CatalogueLinesPastTheBoundInEveryKindOfRun) {
  const std::string bundled = platform::ReadWholeFile(fs::path(TARVIN_SOURCE_DIR) / "data" / "tarvin.dat").value_or("");
  ASSERT_GT(bundled.size(), 100000u);
  // The first half of the lines, with SAO 76472 (the map's star), and the rest.
  std::size_t half = 0;
  std::int32_t headLines = 0;
  for (; headLines < 2000; ++headLines) half = bundled.find('\n', half) + 1;
  const std::string head = bundled.substr(0, half), tail = bundled.substr(half);
  const std::int32_t allLines = static_cast<std::int32_t>(std::count(bundled.begin(), bundled.end(), '\n'));
  constexpr long kLimitKb = 1500000;                     // 1.5 GB of address space
  constexpr std::int64_t kHole = std::int64_t{2} << 30;  // a line of 2 GB
  // Four threads at most, so that the threads' own memory stays within the
  // bound on a machine of many cores.
  const std::string day =
      "--place Москва --from 2027-01-18 --to 2027-01-18 --delta-t 69 --star 'SAO 76472' --mag 7.2 --threads 4";
  const std::vector<std::string> runs = {
      "--place Москва --from 2027-01-01 --to 2027-01-31 --delta-t 69 --mag 8 --threads 1",
      "--place Москва --from 2027-01-01 --to 2027-01-31 --delta-t 69 --mag 8 --threads 4",
      day + " --grazes --radius 500",
      day + " --map m.svg",
  };
  const auto runAll = [&](const fs::path& folder) {
    std::vector<CliResult> results;
    for (const std::string& args : runs) {
      fs::remove(folder / "m.svg");
      results.push_back(PredictWithin(folder, args + " --catalogue tarvin.dat", kLimitKb));
      if (args.find("--map") != std::string::npos)
        results.back().out = platform::ReadWholeFile(folder / "m.svg").value_or("no map");
    }
    return results;
  };
  const fs::path cleanFolder = Scratch("lines-clean");
  fs::create_directories(cleanFolder);
  std::ofstream(cleanFolder / "tarvin.dat", std::ios::binary) << bundled;
  const std::vector<CliResult> clean = runAll(cleanFolder);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    ASSERT_EQ(clean[k].status, 0) << runs[k] << "\n" << clean[k].err;
    ASSERT_GT(clean[k].out.size(), 1000u) << runs[k];
  }

  struct Case {
    const char* what;
    std::string line;       // its bytes, or
    std::int64_t hole = 0;  // this many zeros
    bool last = false;      // last, without its line end
    const char* reason = "строка длиннее 4096 байт";
  };
  const Case cases[] = {
      {"10 MB of digits amid the lines", std::string(10 << 20, '7') + "\r\n"},
      {"2 GB of zeros amid the lines", "", kHole},
      {"10 MB last, without a line end", std::string(10 << 20, 'x'), 0, true},
      {"2 GB of zeros last, without a line end", "", kHole, true},
      {"a line of digits of the bound", std::string(4096, '7') + "\n", 0, false, " не целое число (часы"},
      {"a line of digits one byte over", std::string(4097, '7') + "\n"},
  };
  for (const Case& c : cases) {
    const fs::path folder = Scratch("lines-bad");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "tarvin.dat";
    {
      std::ofstream out(path, std::ios::binary);
      out << (c.last ? bundled : head) << c.line;
    }
    if (c.hole > 0) fs::resize_file(path, fs::file_size(path) + static_cast<std::uintmax_t>(c.hole));
    if (!c.last) {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << (c.hole > 0 ? "\n" : "") << tail;
    }
    const std::string warning = "Предупреждение: строк каталога не прочитано: 1; первая — строка " +
                                std::to_string((c.last ? allLines : headLines) + 1) + ":";
    const std::vector<CliResult> bad = runAll(folder);
    for (std::size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(bad[k].status, 1) << c.what << ": " << runs[k] << "\n" << bad[k].err;
      const std::size_t at = bad[k].err.find(warning);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << runs[k] << "\n" << bad[k].err;
      if (at != std::string::npos) {
        EXPECT_NE(bad[k].err.find(c.reason, at), std::string::npos) << c.what << ": " << runs[k] << "\n" << bad[k].err;
      }
      EXPECT_TRUE(bad[k].out == clean[k].out) << c.what << ": " << runs[k];
    }
    fs::remove_all(folder);
  }
  // In passes of 500 stars, each loaded ahead while the one before runs,
  // with a line of 10 MB amid them and another last: the table of the
  // whole catalogue in one pass.
  {
    const fs::path folder = Scratch("lines-passes");
    fs::create_directories(folder);
    const std::string line(10 << 20, '7');
    std::ofstream(folder / "tarvin.dat", std::ios::binary) << head << line << "\n" << tail << line;
    predict::RunInput passes = TenDaysForMoscow(folder / "tarvin.dat");
    passes.Threads = 4;
    passes.Limits.StarCap = 500;
    Quiet q;
    platform::HeapBudget budget;
    const predict::RunOutcome o = predict::RunCalculation(passes, q, budget);
    EXPECT_GE(o.Passes, 9);
    EXPECT_GE(o.PassesLoadedAhead, 7);
    EXPECT_EQ(q.refused, 2);
    predict::RunInput one = TenDaysForMoscow(cleanFolder / "tarvin.dat");
    Quiet qOne;
    const predict::RunOutcome whole = predict::RunCalculation(one, qOne, budget);
    EXPECT_EQ(whole.Passes, 1);
    ASSERT_GT(whole.OccultedCount, 0);
    EXPECT_EQ(o.OccultedCount, whole.OccultedCount);
    EXPECT_EQ(o.Lines.Lines(), whole.Lines.Lines());
    fs::remove_all(folder);
  }
  // A file of zeros after its epoch line: no star, told as such, and no
  // crash.
  const fs::path zeros = Scratch("lines-zeros");
  fs::create_directories(zeros);
  std::ofstream(zeros / "tarvin.dat", std::ios::binary) << "2000.0 2000.0\r\n";
  fs::resize_file(zeros / "tarvin.dat", static_cast<std::uintmax_t>(kHole + 15));
  const CliResult none = PredictWithin(zeros, runs[1] + " --catalogue tarvin.dat", kLimitKb);
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_NE(none.err.find("строк каталога не прочитано: 1; первая — строка 2: строка длиннее 4096 байт"),
            std::string::npos)
      << none.err;
  EXPECT_TRUE(none.out.empty()) << none.out.substr(0, 200);
  fs::remove_all(zeros);
  fs::remove_all(cleanFolder);
}

// A star file that is no regular file: a folder, and a FIFO, which would
// block the opening (and a device such as /dev/zero never end).
TEST(Hostile, CatalogueThatIsAFolderOrAFifo) {
  const fs::path folder = Scratch("folder.dat");
  fs::create_directories(folder);
  const fs::path fifo = Scratch("fifo.dat");
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {folder, fifo}) {
    Quiet q;
    platform::HeapBudget budget;
    const predict::RunOutcome o = predict::RunCalculation(TenDaysForMoscow(path), q, budget);
    EXPECT_FALSE(o.CatalogueOpened) << path;
    ASSERT_EQ(q.messages.size(), 1u) << path;
    EXPECT_EQ(q.messages[0], "Файл с данными по звездам не найден!");
  }
  fs::remove(fifo);
}

TEST(Hostile, TenThousandPlaces) {
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Место %05d           %3d %02d    %2d %02d\r\n", 9999 - i, i % 180, i % 60, i % 90,
                  (i * 7) % 60);
    text += line;
  }
  const fs::path dir = Scratch("places");
  fs::create_directories(dir);
  std::ofstream(dir / "tarvin.plc", std::ios::binary) << text;
  const auto started = std::chrono::steady_clock::now();
  const app::PlaceList list = app::LoadPlaces(dir, "TARVIN.PLC");
  std::printf("10,000 places read in %.2f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  ASSERT_EQ(list.Lines().size(), 10000u);
  EXPECT_EQ(list.Lines().front().rfind("Место 00000", 0), 0u);
  EXPECT_TRUE(std::is_sorted(list.Lines().begin(), list.Lines().end()));
}

}  // namespace
