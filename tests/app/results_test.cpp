#include "windowed/results.h"

#include "predict/engine.h"
#include "support/moscow_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace fs = std::filesystem;
using namespace app;

namespace {

class ResultsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TARVIN_BINARY_DIR) / "scratch" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    name_ = (dir_ / "tarvin.res").string();
  }
  std::string Content() const { return platform::ReadWholeFile(dir_ / "tarvin.res").value_or(""); }
  TResultViewer::SaveRequest Request(int mode) {
    TResultViewer::SaveRequest r;
    r.FileName = &name_;
    r.WriteMode = mode;
    r.AskName = [this](const std::string& wildcard) {
      asked_ = wildcard;
      return answer_;
    };
    r.ReportFailure = [this](const fs::path&, const std::string& reason) { failure_ = reason; };
    return r;
  }
  fs::path dir_;
  std::string name_, asked_, answer_, failure_;
};

TEST_F(ResultsFile, WriteModes) {
  TResultViewer first({"Луна", "", "1"}, nullptr);
  TResultViewer second({"2"}, nullptr);

  first.SaveResults(Request(0));  // mode 0 writes nothing and stays unsaved
  EXPECT_FALSE(first.Saved());
  EXPECT_FALSE(fs::exists(dir_ / "tarvin.res"));

  first.SaveResults(Request(1));
  first.SaveResults(Request(1));  // once saved, nothing more
  EXPECT_TRUE(first.Saved());
  EXPECT_EQ(Content(), "\x8B\xE3\xAD\xA0\r\n\r\n1\r\n");
  second.SaveResults(Request(1));
  EXPECT_EQ(Content(), "\x8B\xE3\xAD\xA0\r\n\r\n1\r\n2\r\n");

  TResultViewer third({"3"}, nullptr);
  third.SaveResults(Request(2));
  EXPECT_EQ(Content(), "3\r\n");
  second.SaveResults(Request(2));  // saved before: the file stays as it is
  EXPECT_EQ(Content(), "3\r\n");
}

TEST_F(ResultsFile, WildcardAsksForTheName) {
  name_ = (dir_ / "*.res").string();
  TResultViewer v({"a"}, nullptr);
  v.SaveResults(Request(1));  // cancelled: nothing saved, the name kept
  EXPECT_EQ(asked_, name_);
  EXPECT_FALSE(v.Saved());
  EXPECT_EQ(name_, (dir_ / "*.res").string());
  answer_ = (dir_ / "tarvin.res").string();
  v.SaveResults(Request(1));
  EXPECT_TRUE(v.Saved());
  EXPECT_EQ(name_, answer_);
  EXPECT_EQ(Content(), "a\r\n");
}

TEST_F(ResultsFile, FailureKeepsTheOldFileAndTheWindowUnsaved) {
  { std::ofstream(dir_ / "tarvin.res", std::ios::binary) << "old\r\n"; }
  name_ = (dir_ / "missing" / "tarvin.res").string();
  TResultViewer v({"a"}, nullptr);
  v.SaveResults(Request(1));
  EXPECT_FALSE(v.Saved());
  EXPECT_FALSE(failure_.empty());
  failure_.clear();
  name_ = dir_.string();  // a folder in the file's place
  v.SaveResults(Request(2));
  EXPECT_FALSE(v.Saved());
  EXPECT_FALSE(failure_.empty());
  EXPECT_EQ(Content(), "old\r\n");
}

// A table that does not fit whole, with 1,024 bytes to spare, is not
// written at all: the failure is reported and the window stays unsaved.
TEST_F(ResultsFile, ATableThatDoesNotFitIsNotWrittenAtAll) {
  { std::ofstream(dir_ / "tarvin.res", std::ios::binary) << "old\r\n"; }
  std::vector<std::string> lines(10, std::string(98, 'x'));  // 100 bytes a line on disk
  struct Case {
    std::uintmax_t free;
    bool fits;
  };
  for (const Case c : {Case{1024 + 350, false}, Case{1024 + 1000, false}, Case{1024 + 1001, true}}) {
    for (const int mode : {1, 2}) {
      { std::ofstream(dir_ / "tarvin.res", std::ios::binary) << "old\r\n"; }
      failure_.clear();
      TResultViewer v(lines, nullptr);
      auto r = Request(mode);
      r.FreeSpace = [&c](const fs::path&) { return c.free; };
      v.SaveResults(r);
      EXPECT_EQ(v.Saved(), c.fits) << c.free << " " << mode;
      if (c.fits) {
        EXPECT_TRUE(failure_.empty()) << failure_;
        EXPECT_EQ(Content().size(), (mode == 1 ? 5u : 0u) + 1000u);
      } else {
        EXPECT_EQ(failure_, std::strerror(ENOSPC));
        EXPECT_EQ(Content(), "old\r\n");
      }
    }
  }
}

// A window whose lines leave the budget below its reserve is refused, and
// the lines come back whole for the results file.
TEST(Results, RefusedWhenTheBudgetFallsBelowItsReserve) {
  const std::vector<std::string> lines(100, std::string(70, 'x'));
  const std::size_t bytes = 100 * (70 + sizeof(std::string));
  struct Case {
    std::size_t total;
    bool valid;
  };
  const std::size_t reserve = platform::HeapBudget::kNormalReserve * 16;
  for (const Case c : {Case{reserve + bytes, true}, Case{reserve + bytes - 1, false}, Case{bytes, false}}) {
    platform::HeapBudget budget(c.total);
    TResultViewer v(lines, &budget);
    EXPECT_EQ(v.Valid(), c.valid) << c.total;
    if (!c.valid) {
      EXPECT_EQ(v.TakeLines(), lines);
      EXPECT_EQ(budget.Used(), 0u);
    }
  }
  EXPECT_TRUE(TResultViewer(lines, nullptr).Valid());
}

// The run's estimate of 80 bytes an event is no measure of the memory the
// window's copy takes: a copy that leaves the budget below its reserve is
// refused and its table kept whole for the file.
TEST(Results, AWindowTheRunLetsThroughCanStillBeRefused) {
  predict::RunObserver quiet;
  platform::HeapBudget roomy;
  predict::RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  in.AlwaysKeepLines = true;  // the year's lines, without the question
  predict::RunOutcome o = predict::RunCalculation(in, quiet, roomy);
  ASSERT_EQ(o.Mode, predict::OutputMode::Window);
  const std::vector<std::string> table = o.Lines.TakeLines();
  const std::size_t events = table.size() - 5;
  ASSERT_GT(events, 330u);
  // Free memory of 80 bytes an event above the reserve and its spare, and a byte.
  platform::HeapBudget tight(platform::HeapBudget::kNormalReserve * 16 + 10000 + 80 * events + 1);
  TResultViewer refused(table, &tight);
  EXPECT_FALSE(refused.Valid());
  EXPECT_EQ(refused.TakeLines(), table);
  platform::HeapBudget ample(4 * 1024 * 1024);
  EXPECT_TRUE(TResultViewer(table, &ample).Valid());
}

TEST(Results, CountsAgainstTheBudget) {
  platform::HeapBudget budget(1 << 20);
  {
    TResultViewer v({std::string(100, 'x')}, &budget);
    EXPECT_GT(budget.Used(), 100u);
  }
  EXPECT_EQ(budget.Used(), 0u);
}

}  // namespace
