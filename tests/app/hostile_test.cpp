// Hostile and huge inputs: a catalogue of two million lines read in many
// passes, lines of 100,000 characters, binary garbage, a catalogue that is
// a folder, a places file of 10,000 lines. Nothing crashes or hangs, memory
// stays within the heap budget plus a fixed overhead, and the many passes
// give the table of one pass.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "catalogue/starnames.h"
#include "common/places.h"
#include "predict/engine.h"
#include "predict/events.h"
#include "support/moscow_run.h"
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
  EXPECT_EQ(q.refused, 1);  // the line of digits; the star with the long name is read, its name cut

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

// The names of --star are looked up by a reader that holds at most 4096
// bytes of a line: the stars after a line of megabytes are found, and a
// star whose name runs on is found by the name the loader keeps of it.
TEST(Hostile, StarNamesAfterAndInLongLines) {
  const std::string huge(8 << 20, '7');
  std::istringstream file("2000 2000\n" + huge + "\n 1 0 0 0 10 0 0 0 5 Long" + std::string(100000, 'x') +
                          "\n 2 0 0 0 11 0 0 0 6 SAO 1\r\n");
  const std::vector<predict::CatalogueStarName> names = predict::ReadStarNames(file);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].Name.find("Longxxx"), 1u) << names[0].Name.substr(0, 20);
  EXPECT_EQ(predict::TrimPlaceName(names[1].Name.substr(names[1].Name.find_first_not_of(' '))), "SAO 1");
  EXPECT_EQ(names[1].Mag, 6);
  // The loader gives the long-named star the same name.
  const fs::path path = Scratch("long-name.dat");
  std::ofstream(path, std::ios::binary) << "2000 2000\n 1 0 0 0 10 0 0 0 5 Long" << std::string(100000, 'x') << "\n";
  std::ifstream again(path, std::ios::binary);
  std::string line;
  std::getline(again, line);
  std::getline(again, line);
  std::string reason;
  const std::optional<predict::TStarRec> star = predict::ParseStarLine(line, reason);
  ASSERT_TRUE(star) << reason;
  EXPECT_EQ(star->Name, names[0].Name);
  fs::remove(path);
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
