#include "predict/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "astro/timescale.h"
#include "predict/period.h"

using namespace predict;

namespace {

const std::string kCatalogue = std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat";

// Moscow, January 2027, normal method.
RunInput MoscowJanuary2027(int accuracy = 1) {
  RunInput in;
  in.CataloguePath = kCatalogue;
  in.StarFileName = "tarvin.dat";
  in.PlaceName = "Москва               ";
  in.LongitudeEast = 37 + 34 / 60.0L;
  in.Latitude = 55 + 45 / 60.0L;
  const predict::Period p = predict::PeriodFromDates(2027, 1, 1, 2027, 1, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  in.DeltaT = 69.0L;
  in.MagIndex = 2;
  in.AccuracyIndex = accuracy;
  in.SoundOn = true;
  return in;
}

struct Recorder : RunObserver {
  std::vector<std::string> chunks, messages;
  std::vector<int> tones;
  int questions = 0, passes = 0, starsSeen = 0;
  int abortAtStar = -1;
  bool answer = false;
  RunHeading heading;
  void ProgressStarted(const RunHeading& h) override {
    heading = h;
    ++passes;
  }
  void ChunkStarted(const std::string& line) override { chunks.push_back(line); }
  bool StarDone(const StarProgress& p) override {
    EXPECT_GE(p.DoneFraction, 0);
    EXPECT_LE(p.DoneFraction, 1);
    return ++starsSeen == abortAtStar;
  }
  void Message(MessageKind, const std::vector<std::string>& lines) override { messages.push_back(lines.front()); }
  bool AskYesNo(const std::vector<std::string>& lines) override {
    ++questions;
    messages.push_back(lines.front());
    return answer;
  }
  void Tone(int hz, int ms) override {
    if (ms > 0) tones.push_back(hz);
  }
  std::vector<TEventRec> events;
  void EventsFound(const std::vector<TEventRec>& found) override { events = found; }
};

std::string Table(const RunOutcome& o) {
  std::string text;
  for (const std::string& line : o.Lines.Lines()) text += line + "\n";
  return text;
}

// An event line read back: its moment in whole seconds, the seconds and
// minutes columns, and the phenomenon with the star.
struct TableEvent {
  long long second = 0;
  int minutes = 0, seconds = 0;
  std::string what;
};

std::vector<TableEvent> Events(const RunOutcome& o) {
  std::vector<TableEvent> out;
  const auto& lines = o.Lines.Lines();
  for (std::size_t i = 4; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    TableEvent e;
    const int day = std::stoi(l.substr(0, 4)), month = std::stoi(l.substr(5, 2)), year = std::stoi(l.substr(8, 4));
    const int hours = std::stoi(l.substr(14, 4));
    e.minutes = std::stoi(l.substr(18, 3));
    e.seconds = std::stoi(l.substr(21, 3));
    const auto mjd = static_cast<long long>(astro::CalendarToMjd(
        static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0));
    e.second = mjd * 86400 + hours * 3600 + e.minutes * 60 + e.seconds;
    e.what = l.substr(28, 8) + l.substr(l.rfind(' '));
    out.push_back(e);
  }
  return out;
}

TEST(Engine, GoldenTableOfMoscowJanuary2027) {
  Recorder rec;
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(MoscowJanuary2027(), rec, budget);
  std::ifstream golden(std::string(TARVIN_SOURCE_DIR) + "/tests/predict/golden/moscow-2027-01.txt", std::ios::binary);
  std::stringstream expected;
  expected << golden.rdbuf();
  ASSERT_FALSE(expected.str().empty());
  EXPECT_EQ(Table(o), expected.str());
  EXPECT_EQ(rec.heading.PlaceName, "Москва");  // trailing blanks removed
  EXPECT_EQ(rec.tones, (std::vector<int>{220, 440, 660, 880, 1100}));
  EXPECT_EQ(o.Mode, OutputMode::Window);
  EXPECT_EQ(rec.questions, 0);
}

TEST(Engine, ChunksOfThePeriod) {
  Recorder rec;
  platform::HeapBudget budget;
  RunInput in = MoscowJanuary2027();
  // 31 Dec 2026 to 1 Feb 2027: 32 days, four chunks, the last one short.
  RunCalculation(in, rec, budget);
  ASSERT_EQ(rec.chunks.size(), 4u);
  // Ten days as 0.0002737850787 century fall a fraction of a second short of
  // midnight, so a chunk's end date shows the day before.
  EXPECT_EQ(rec.chunks[0], "  Период расчета : 31.12.2026 -  9. 1.2027.");
  EXPECT_EQ(rec.chunks[3], "  Период расчета : 29. 1.2027 -  1. 2.2027.");
  // A period shorter than a chunk: one chunk.
  Recorder one;
  const predict::Period p = predict::PeriodFromDates(2027, 1, 5, 2027, 1, 6);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  RunCalculation(in, one, budget);
  EXPECT_EQ(one.chunks, (std::vector<std::string>{"  Период расчета :  4. 1.2027 -  7. 1.2027."}));
}

TEST(Engine, FitOrders) {
  EXPECT_EQ(FitOrder(0), 4);
  EXPECT_EQ(FitOrder(1), 8);
  EXPECT_EQ(FitOrder(2), 12);
  // The normal and precise methods find the same events, a few seconds
  // apart; only the short chord of 24 January (a contact that moves fast
  // with the Moon's place) differs by about a minute and a half.
  platform::HeapBudget budget;
  Recorder a, b;
  const RunOutcome normal = RunCalculation(MoscowJanuary2027(1), a, budget);
  const RunOutcome precise = RunCalculation(MoscowJanuary2027(2), b, budget);
  EXPECT_EQ(normal.OccultedCount, precise.OccultedCount);
  const std::vector<TEventRec>& n = a.events;
  const std::vector<TEventRec>& p = b.events;
  ASSERT_EQ(n.size(), p.size());
  ASSERT_GT(n.size(), 30u);
  int apart = 0, beyondTen = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    EXPECT_EQ(n[i].Phenomenon + n[i].Star, p[i].Phenomenon + p[i].Star) << i;
    const long long gap = std::llround(std::fabs(n[i].Time - p[i].Time) * astro::kSecondsPerDay);
    EXPECT_LE(gap, 120) << n[i].Phenomenon + n[i].Star;
    apart += gap > 0;
    beyondTen += gap > 10;
  }
  EXPECT_LE(beyondTen, 2);
  EXPECT_GT(apart, 0);  // the two fits are not the same
}

// No line of a year of predictions shows 60 in the seconds column: before
// the time was rounded as a whole, this year for Tokyo to 8 mag printed
// seven such lines.
TEST(Engine, SecondsColumnOfAYearBelowSixty) {
  RunInput in = MoscowJanuary2027();
  in.PlaceName = "Tokyo";
  in.LongitudeEast = 139.74L;
  in.Latitude = 35.66L;
  const predict::Period p = predict::PeriodFromDates(2017, 1, 1, 2017, 12, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  bool known;
  std::int16_t middleYear;
  in.DeltaT = predict::PeriodDeltaT(p, known, middleYear);  // 79.4 s, as tarvin-predict takes it
  in.MagIndex = 3;
  in.AlwaysKeepLines = true;  // the table's lines, as the command line has them
  Recorder rec;
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(in, rec, budget);
  const std::vector<TableEvent> events = Events(o);
  ASSERT_GT(events.size(), 800u);
  for (const TableEvent& e : events) {
    EXPECT_LT(e.seconds, 60) << e.what;
    EXPECT_LT(e.minutes, 60) << e.what;
  }
}

TEST(Engine, AbortKeepsWhatWasFound) {
  Recorder rec;
  rec.abortAtStar = 4000;  // 1,714 stars to 7 mag: within the third chunk
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(MoscowJanuary2027(), rec, budget);
  EXPECT_TRUE(o.Aborted);
  EXPECT_EQ(rec.starsSeen, 4000);
  EXPECT_EQ(rec.chunks.size(), 3u);
  EXPECT_EQ(rec.tones.size(), 5u);  // the tones still play
  Recorder full;
  const RunOutcome all = RunCalculation(MoscowJanuary2027(), full, budget);
  EXPECT_LT(o.OccultedCount, all.OccultedCount);
}

TEST(Engine, SeveralPassesGiveTheSameTable) {
  platform::HeapBudget budget;
  Recorder one;
  const RunOutcome single = RunCalculation(MoscowJanuary2027(), one, budget);
  RunInput in = MoscowJanuary2027();
  in.Limits.StarCap = 500;
  Recorder many;
  const RunOutcome multi = RunCalculation(in, many, budget);
  EXPECT_EQ(multi.Passes, 4);  // 1,714 stars to 7 mag
  EXPECT_EQ(Table(multi), Table(single));
}

RunInput MoscowYear2027() {
  RunInput in = MoscowJanuary2027();
  const predict::Period p = predict::PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  return in;
}

TEST(Engine, LowMemoryAbortsAndLowersTheReserve) {
  Recorder rec;
  // All 1,714 stars to 7 mag in one pass, then room for about 280 events
  // above the reserve: fewer than the year's.
  platform::HeapBudget budget(16384 + 20000 + 1714 * kStarRecordBytes + 100);
  const RunOutcome o = RunCalculation(MoscowYear2027(), rec, budget);
  EXPECT_TRUE(o.Aborted);
  EXPECT_EQ(o.Passes, 1);
  // The reserve is lowered to 4,096 bytes by the abort and the table's
  // question reckons with it: more than 176 events ask (No: nowhere).
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Расчет прерван из за нехватки памяти!", "Не хватит памяти для"}));
  EXPECT_EQ(o.Mode, OutputMode::Nowhere);
  EXPECT_GT(o.OccultedCount, 100);
  EXPECT_LT(o.OccultedCount, 165);
  EXPECT_TRUE(o.Lines.Lines().empty());
  EXPECT_EQ(budget.LowMemSize(), platform::HeapBudget::kNormalReserve);  // restored at the end
}

struct FileRecorder : Recorder {
  std::string path;
  std::string ResultsFileName() override { return path; }
};

// The window takes 80 bytes an event against the safety reserve plus
// 10,000 bytes: with the normal reserve 329 events, with the lowered one of
// an abort for want of memory 176.
TEST(Engine, TableFitsWindowByEightyBytesAnEvent) {
  struct Case {
    std::uint64_t events, reserve;
    bool fits;
  };
  const std::uint64_t normal = platform::HeapBudget::kNormalReserve * 16;
  const std::uint64_t lowered = platform::HeapBudget::kLoweredReserve * 16;
  for (const Case c :
       {Case{0, normal, true}, Case{329, normal, true}, Case{330, normal, false}, Case{346, normal, false},
        Case{176, lowered, true}, Case{177, lowered, false}, Case{125, 0, true}, Case{126, 0, false},
        // Counts whose bytes no 64-bit number holds.
        Case{UINT64_MAX / 40, normal, false}, Case{UINT64_MAX, normal, false}})
    EXPECT_EQ(TableFitsWindow(c.events, c.reserve), c.fits) << c.events << " events, reserve " << c.reserve;
}

TEST(Engine, OutputChoiceByTheEventsNotTheFreeMemory) {
  // Moscow 2027 at 7 mag, the normal method: 346 events ask, however much
  // memory the machine has free; No sends the table nowhere.
  {
    Recorder rec;
    platform::HeapBudget budget;
    ASSERT_GT(budget.FreeBytes(), 1000u * 1000u);
    const RunOutcome o = RunCalculation(MoscowYear2027(), rec, budget);
    EXPECT_EQ(o.OccultedCount, 173);
    EXPECT_EQ(rec.questions, 1);
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"Не хватит памяти для"}));
    EXPECT_EQ(o.Mode, OutputMode::Nowhere);
    EXPECT_TRUE(o.Lines.Lines().empty());
  }
  // January's events go to the window without a question.
  {
    Recorder rec;
    platform::HeapBudget budget;
    const RunOutcome o = RunCalculation(MoscowJanuary2027(), rec, budget);
    EXPECT_GT(o.OccultedCount, 0);
    EXPECT_EQ(rec.questions, 0);
    EXPECT_EQ(o.Mode, OutputMode::Window);
    EXPECT_EQ(o.Lines.Lines().size(), 2u * o.OccultedCount + 5);
  }
  // The command line keeps its lines whatever their number.
  {
    Recorder rec;
    platform::HeapBudget budget;
    RunInput in = MoscowYear2027();
    in.AlwaysKeepLines = true;
    const RunOutcome o = RunCalculation(in, rec, budget);
    EXPECT_EQ(rec.questions, 0);
    EXPECT_EQ(o.Mode, OutputMode::Window);
    EXPECT_EQ(o.Lines.Lines().size(), 346u + 5);
  }
  // A small budget: the events of earlier passes leave no room to load the
  // stars of a later one; the events found so far are fewer than 330 and go
  // to the window without a question, however little memory is left (the
  // window refuses them if it cannot take them).
  {
    Recorder rec;
    platform::HeapBudget budget(50000);
    const RunOutcome o = RunCalculation(MoscowYear2027(), rec, budget);
    EXPECT_TRUE(o.Aborted);
    EXPECT_LT(2 * o.OccultedCount, 330);
    EXPECT_EQ(rec.questions, 0);
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"Не хватает памяти, чтобы"}));
    EXPECT_EQ(o.Mode, OutputMode::Window);
    EXPECT_EQ(o.Lines.Lines().size(), 2u * o.OccultedCount + 5);
  }
  // The year's question answered Yes sends the event lines to the results file.
  FileRecorder rec;
  rec.answer = true;
  rec.path = std::string(TARVIN_BINARY_DIR) + "/engine-output-choice.res";
  std::ofstream(rec.path, std::ios::trunc) << "kept\r\n";
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(MoscowYear2027(), rec, budget);
  EXPECT_FALSE(o.Aborted);
  EXPECT_EQ(rec.questions, 1);
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Не хватит памяти для"}));
  EXPECT_EQ(o.Mode, OutputMode::File);
  EXPECT_TRUE(o.Lines.Lines().empty());
  std::ifstream in(rec.path, std::ios::binary);
  std::string line;
  int count = 0;
  std::getline(in, line);
  EXPECT_EQ(line, "kept\r");  // appended to what was there
  while (std::getline(in, line)) {
    EXPECT_EQ(line.back(), '\r');
    ++count;
  }
  EXPECT_EQ(count, 346);
}

TEST(Engine, MissingCatalogueAndNoStars) {
  Recorder rec;
  platform::HeapBudget budget;
  RunInput in = MoscowJanuary2027();
  in.CataloguePath = std::string(TARVIN_BINARY_DIR) + "/no-such-catalogue.dat";
  const RunOutcome o = RunCalculation(in, rec, budget);
  EXPECT_FALSE(o.CatalogueOpened);
  EXPECT_EQ(rec.messages, (std::vector<std::string>{"Файл с данными по звездам не найден!"}));
  EXPECT_TRUE(rec.tones.empty());

  const std::string path = std::string(TARVIN_BINARY_DIR) + "/faint-only.dat";
  std::ofstream(path) << "2000 2000\n 1 0 0 0 10 0 0 0 9.0 faint\n";
  Recorder faint;
  in.CataloguePath = path;
  RunCalculation(in, faint, budget);
  EXPECT_EQ(faint.messages, (std::vector<std::string>{"Не хватает памяти, чтобы", "Ни одной звезды не покрывается"}));
  EXPECT_EQ(faint.tones.size(), 5u);
}

// A last pass that reads only stars fainter than the limit ends the run as
// it should end: no memory box, no abort, the table of the earlier passes.
// Only a catalogue without any star line says that it holds none.
TEST(Engine, LastPassWithoutAStarWithinTheLimit) {
  const std::string path = std::string(TARVIN_BINARY_DIR) + "/bright-then-faint.dat";
  {
    std::ifstream in(kCatalogue);
    std::ofstream out(path);
    std::string line;
    std::getline(in, line);
    out << line << "\n";
    while (std::getline(in, line)) out << line << "\n";
    for (int i = 0; i < 20; ++i) out << " 1 0 0 0 10 0 0 0 9.0 faint\n";
  }
  platform::HeapBudget budget;
  Recorder one;
  const RunOutcome single = RunCalculation(MoscowJanuary2027(), one, budget);
  RunInput in = MoscowJanuary2027();
  in.CataloguePath = path;
  in.Limits.StarCap = 1714;  // every star to 7 mag in the first pass
  Recorder rec;
  const RunOutcome o = RunCalculation(in, rec, budget);
  EXPECT_EQ(o.Passes, 2);
  EXPECT_FALSE(o.Aborted);
  EXPECT_FALSE(o.NoStarWithinLimit);
  EXPECT_TRUE(rec.messages.empty()) << rec.messages.front();
  EXPECT_EQ(Table(o), Table(single));

  const std::string empty = std::string(TARVIN_BINARY_DIR) + "/header-only.dat";
  std::ofstream(empty) << "2000 2000\r\n";
  in.CataloguePath = empty;
  Recorder none;
  const RunOutcome e = RunCalculation(in, none, budget);
  EXPECT_TRUE(e.NoStarWithinLimit);
  EXPECT_EQ(e.StarLinesRead, 0);
  EXPECT_EQ(none.messages, (std::vector<std::string>{"Файл tarvin.dat:", "Ни одной звезды не покрывается"}));
}

}  // namespace
