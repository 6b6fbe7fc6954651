// A pass loaded while the one before runs is the pass a load in its turn
// gives: the same stars, counts, report and position, and the observer sees
// the same calls with the same figures; a run of many passes gives the
// same table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue.h"
#include "predict/engine.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("tarvin-ahead-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// Every call an observer gets, with every figure, one line a call.
struct CallLog : RunObserver {
  std::vector<std::string> calls;
  int abortAtStar = -1, starsSeen = 0;
  template <typename... T>
  void Log(const T&... parts) {
    std::ostringstream line;
    line.precision(21);
    ((line << parts << ' '), ...);
    calls.push_back(line.str());
  }
  void LoadingStarted(const std::string& name) override { Log("LoadingStarted", name); }
  void LoadingProgress(std::int32_t read, Real mag, std::int32_t stored, std::size_t free) override {
    Log("LoadingProgress", read, mag, stored, free);
  }
  void LoadingFinished() override { Log("LoadingFinished"); }
  void PassNotice(bool sound) override { Log("PassNotice", sound); }
  void RefusedLines(std::int32_t count, std::int32_t first, const std::string& reason) override {
    Log("RefusedLines", count, first, reason);
  }
  void ProgressStarted(const RunHeading& h) override { Log("ProgressStarted", h.PlaceName, h.MagLimit); }
  void ChunkStarted(const std::string& line) override { Log("ChunkStarted", line); }
  bool StarDone(const StarProgress& p) override {
    Log("StarDone", p.StarCounter, p.OccultedCount, p.StarIndex, p.StarsInPass, p.DoneFraction, p.FreeBytes);
    return ++starsSeen == abortAtStar;
  }
  void ProgressFinished() override { Log("ProgressFinished"); }
  void Message(MessageKind, const std::vector<std::string>& lines) override { Log("Message", lines.front()); }
  void Tone(int hz, int ms) override { Log("Tone", hz, ms); }
  void EventsFound(const std::vector<TEventRec>& events) override {
    Log("EventsFound", events.size());
    for (const TEventRec& e : events) Log("Event", e.Time, e.Phenomenon, e.Star, e.PosAngle, e.Altitude);
  }
};

// The default catalogue's stars with, among them, lines that cannot be
// read, blank lines and stars fainter than the limit; `starLines` star
// lines of it (all when 0), then `faintAfter` faint stars.
void WriteCatalogue(const std::string& path, std::size_t starLines, int faintAfter) {
  std::ifstream src(std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat", std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  std::string line;
  std::getline(src, line);
  out << line << "\n";
  for (std::size_t n = 0; std::getline(src, line) && (starLines == 0 || n < starLines); ++n) {
    if (n % 401 == 17) out << " 5 10 x.5 0 10 0 0 0 6.0 unreadable " << n << "\r\n";
    if (n % 333 == 5) out << "   \r\n";
    if (n % 250 == 9) out << " 6 0 0 0 12 0 0 0 12.5 faint\r\n";
    out << line << "\n";
  }
  for (int i = 0; i < faintAfter; ++i) out << " 1 0 0 0 10 0 0 0 9.0 faint\n";
}

struct Outcome {
  std::vector<std::string> calls;
  std::string table;
  std::int32_t passes = 0, loadedAhead = 0;
};

Outcome Calculate(const RunInput& in, int abortAtStar) {
  CallLog log;
  log.abortAtStar = abortAtStar;
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(in, log, budget);
  Outcome out{log.calls, {}, o.Passes, o.PassesLoadedAhead};
  for (const std::string& l : o.Lines.Lines()) out.table += l + "\n";
  return out;
}

TEST(LoadAhead, PassesLoadedAheadGiveTheRunOfPassesLoadedInTurn) {
  struct Case {
    const char* what;
    std::size_t starLines;  // of the default catalogue, 0: all
    int faintAfter;
    std::size_t cap;
    bool keepEvents;
    int abortAtStar;  // progress call that stops the run (one a pass here), -1: none
    std::int32_t passes;
  };
  // To 8 mag: 4,427 stars in the catalogue; 4,400 star lines hold 4,400.
  const Case cases[] = {
      {"passes that end amid the file", 0, 0, 700, true, -1, 7},
      {"the last pass ends at the end of the file", 4400, 0, 1100, false, -1, 4},
      {"a last pass of faint stars only", 4400, 20, 1100, true, -1, 5},
      {"an abort while the next pass loads", 0, 0, 700, false, 2, 2},
  };
  for (const Case& c : cases) {
    const std::string path = TempFile("catalogue.dat");
    WriteCatalogue(path, c.starLines, c.faintAfter);
    RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
    in.CataloguePath = path;
    in.MagIndex = 3;
    in.SoundOn = false;
    in.AlwaysKeepLines = true;
    in.KeepEvents = c.keepEvents;
    in.Limits.StarCap = c.cap;
    in.Threads = 3;
    const Outcome ahead = Calculate(in, c.abortAtStar);
    in.LoadAhead = false;
    const Outcome inTurn = Calculate(in, c.abortAtStar);
    std::filesystem::remove(path);
    EXPECT_EQ(ahead.passes, c.passes) << c.what;
    EXPECT_EQ(inTurn.passes, c.passes) << c.what;
    // Every pass after the first was loaded ahead (none after an abort).
    EXPECT_EQ(ahead.loadedAhead, c.passes - 1) << c.what;
    EXPECT_EQ(inTurn.loadedAhead, 0) << c.what;
    EXPECT_EQ(ahead.table, inTurn.table) << c.what;
    ASSERT_EQ(ahead.calls.size(), inTurn.calls.size()) << c.what;
    for (std::size_t k = 0; k < ahead.calls.size(); ++k) {
      ASSERT_EQ(ahead.calls[k], inTurn.calls[k]) << c.what << ", call " << k;
    }
    // The refused lines were reported in every pass.
    std::size_t refusals = 0;
    for (const std::string& call : ahead.calls) refusals += call.rfind("RefusedLines", 0) == 0 ? 1 : 0;
    EXPECT_GE(refusals, static_cast<std::size_t>(c.passes - 1)) << c.what;
  }
}

// One pass as LoadStarPortion gives it, with the observer's calls.
struct Pass {
  std::vector<std::string> stars;
  LoadReport report;
  TRunState run;
  std::vector<std::string> calls;
  std::size_t charged = 0;
};

std::string Fields(const TStarRec& s) {
  std::ostringstream fields;
  fields.precision(21);
  fields << s.RA << " " << s.Dec << " " << s.PmRA << " " << s.PmDec << " " << s.Mag << " " << s.Name;
  return fields.str();
}

bool SameState(const TRunState& a, const TRunState& b) {
  return a.CatalogueEpoch == b.CatalogueEpoch && a.CatalogueEquinox == b.CatalogueEquinox &&
         a.StarCounter == b.StarCounter && a.LinesConsumed == b.LinesConsumed && a.FilePosition == b.FilePosition &&
         a.FileLinesBefore == b.FileLinesBefore && a.LastPass == b.LastPass && a.OccultedCount == b.OccultedCount;
}

TEST(LoadAhead, APortionTakenIsThePortionLoadedInTurn) {
  const std::string path = TempFile("portions.dat");
  WriteCatalogue(path, 0, 30);
  LoaderLimits limits;
  limits.StarCap = 900;
  limits.ParseRunBytes = 20000;  // runs of lines that a pass ends within
  // Something else holds part of the budget: the free bytes shown count it.
  const auto budgetInUse = [] {
    platform::HeapBudget budget(std::size_t{8} << 20);
    budget.Allocate(123457);
    return budget;
  };
  PortionPrefetch ahead(3);
  TRunState plain, taken;
  plain.MagLimit = taken.MagLimit = 8;
  plain.OccultedCount = taken.OccultedCount = 5;  // not the loader's: kept
  int passes = 0;
  do {
    // In turn.
    Pass p;
    {
      std::ifstream file(path, std::ios::binary);
      platform::HeapBudget budget = budgetInUse();
      CallLog log;
      TStarCollection stars(&budget);
      p.report = LoadStarPortion(file, plain, stars, budget, log, limits);
      for (const TStarRec& s : stars.Items()) p.stars.push_back(Fields(s));
      p.calls = log.calls;
      p.charged = budget.Used() - 123457;
    }
    // Ahead, with the budget of the moment it is taken.
    ahead.Start(path, taken, limits);
    platform::HeapBudget budget = budgetInUse();
    CallLog log;
    TStarCollection stars(&budget);
    const std::optional<LoadReport> report = ahead.Take(taken, stars, budget, log);
    ASSERT_TRUE(report.has_value()) << passes;
    EXPECT_EQ(report->RefusedCount, p.report.RefusedCount) << passes;
    EXPECT_EQ(report->FirstRefusedLine, p.report.FirstRefusedLine) << passes;
    EXPECT_EQ(report->FirstReason, p.report.FirstReason) << passes;
    EXPECT_EQ(report->HeaderOk, p.report.HeaderOk) << passes;
    std::vector<std::string> fields;
    for (const TStarRec& s : stars.Items()) fields.push_back(Fields(s));
    EXPECT_EQ(fields, p.stars) << passes;
    EXPECT_EQ(log.calls, p.calls) << passes;
    EXPECT_EQ(budget.Used() - 123457, p.charged) << passes;  // the stars are charged to it
    EXPECT_TRUE(SameState(taken, plain)) << passes;
    ++passes;
  } while (!plain.LastPass && passes < 20);
  EXPECT_EQ(passes, 5);  // 4,427 stars, 900 a pass
  EXPECT_TRUE(taken.LastPass);
  std::filesystem::remove(path);
}

TEST(LoadAhead, APortionIsNotTakenWhereALoadInTurnCouldDiffer) {
  const std::string path = TempFile("refusals.dat");
  WriteCatalogue(path, 0, 0);
  LoaderLimits limits;
  limits.StarCap = 1000;
  TRunState run;
  run.MagLimit = 8;
  run.LastPass = false;
  run.LinesConsumed = 0;
  PortionPrefetch ahead(2);
  const auto refused = [&](platform::HeapBudget& budget, TRunState& state) {
    CallLog log;
    TStarCollection stars(&budget);
    const TRunState before = state;
    const std::size_t used = budget.Used();
    const bool taken = ahead.Take(state, stars, budget, log).has_value();
    EXPECT_TRUE(SameState(state, before));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(stars.Count(), 0u);
    EXPECT_EQ(budget.Used(), used);
    return !taken;
  };
  // Nothing loaded ahead.
  platform::HeapBudget roomy;
  EXPECT_TRUE(refused(roomy, run));
  // Room for the cap's stars above the reserve and the margin, but not for
  // one more: a load in turn could not end where the load ahead ended.
  const std::size_t floor = 16384 + limits.MemoryMargin;
  platform::HeapBudget justEnough(floor + (limits.StarCap + 1) * kStarRecordBytes);
  platform::HeapBudget tooLittle(floor + (limits.StarCap + 1) * kStarRecordBytes - 1);
  EXPECT_TRUE(PortionPrefetch::Exact(justEnough, limits));
  EXPECT_FALSE(PortionPrefetch::Exact(tooLittle, limits));
  ahead.Start(path, run, limits);
  EXPECT_TRUE(refused(tooLittle, run));
  // Another state than the one the load started from.
  ahead.Start(path, run, limits);
  TRunState later = run;
  later.LinesConsumed = 5;
  EXPECT_TRUE(refused(justEnough, later));
  // A file that is not there.
  ahead.Start(path + ".missing", run, limits);
  EXPECT_TRUE(refused(roomy, run));
  // A load dropped is not taken.
  ahead.Start(path, run, limits);
  ahead.Drop();
  EXPECT_TRUE(refused(roomy, run));
  // And one taken with just enough room.
  ahead.Start(path, run, limits);
  CallLog log;
  TStarCollection stars(&justEnough);
  EXPECT_TRUE(ahead.Take(run, stars, justEnough, log).has_value());
  EXPECT_EQ(stars.Count(), limits.StarCap);
  std::filesystem::remove(path);
}

}  // namespace
