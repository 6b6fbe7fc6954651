// Writing on a real full disk and a real read-only file system: a small
// tmpfs mounted for the test (which needs root; the tests say so and skip
// otherwise). Every writer reports the file and the reason, and a file that
// was there before keeps its content.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "predict/engine.h"
#include "support/moscow_run.h"
#include "windowed/results.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) { return platform::ReadWholeFile(p).value_or(""); }

void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TARVIN_BINARY_DIR) / "scratch" / ("disk-" + std::string(Name()));
    umount2(dir_.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (mount("tarvin-test", dir_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    mounted_ = true;
    Write(dir_ / "old.res", "old results\r\n");
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  static const char* Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  // Fills the file system up to `leave` free bytes.
  void Fill(std::uintmax_t leave) {
    const std::uintmax_t free = fs::space(dir_).available;
    ASSERT_GT(free, leave);
    Write(dir_ / "filler", std::string(free - leave, 'x'));
  }
  void ReadOnly() {
    ASSERT_EQ(mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }

  // The lines saved into old.res by a viewer with the write mode: whether
  // they count as saved, and the file and reason of a failure reported.
  struct SaveOutcome {
    bool Saved = false;
    fs::path Reported;
    std::string Reason;
  };
  SaveOutcome SaveIntoOld(const std::vector<std::string>& lines, int mode) {
    app::TResultViewer viewer(lines, nullptr);
    std::string name = (dir_ / "old.res").string();
    SaveOutcome out;
    app::TResultViewer::SaveRequest r;
    r.FileName = &name;
    r.WriteMode = mode;
    r.ReportFailure = [&out](const fs::path& file, const std::string& reason) {
      out.Reported = file;
      out.Reason = reason;
    };
    viewer.SaveResults(r);
    out.Saved = viewer.Saved();
    return out;
  }

  fs::path dir_;
  bool mounted_ = false;
};

TEST_F(SmallDisk, ReplacedAndAppendedFilesStayWholeWhenTheDiskIsFull) {
  Fill(0);
  const std::string big(20000, 'y');
  EXPECT_EQ(platform::WriteFileReplacing(dir_ / "old.res", big), std::strerror(ENOSPC));
  EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n");
  EXPECT_EQ(platform::AppendToFile(dir_ / "old.res", big), std::strerror(ENOSPC));
  EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

// A table larger than the room left is not cut short: nothing of it is
// written, the file keeps its content and the failure is reported.
TEST_F(SmallDisk, ResultsThatDoNotFitAreNotWrittenAtAll) {
  Fill(12 * 1024);
  std::vector<std::string> lines(400, std::string(78, 'z'));  // 32 KB: more than there is room for
  for (const int mode : {1, 2}) {
    const SaveOutcome o = SaveIntoOld(lines, mode);
    EXPECT_EQ(o.Reason, std::strerror(ENOSPC)) << mode;
    EXPECT_EQ(o.Reported, dir_ / "old.res") << mode;
    EXPECT_FALSE(o.Saved) << mode;
    EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n") << mode;
  }
  // What fits goes in whole.
  const SaveOutcome o = SaveIntoOld(std::vector<std::string>(100, std::string(78, 'z')), 1);
  EXPECT_TRUE(o.Reason.empty()) << o.Reason;
  EXPECT_TRUE(o.Saved);
  EXPECT_EQ(Read(dir_ / "old.res").size(), 13u + 100u * 80u);
}

TEST_F(SmallDisk, ReadOnlyFileSystem) {
  ReadOnly();
  for (int mode : {1, 2}) {
    const SaveOutcome o = SaveIntoOld({"a", "b"}, mode);
    EXPECT_FALSE(o.Saved) << mode;
    EXPECT_EQ(o.Reported, dir_ / "old.res");
    EXPECT_EQ(o.Reason, std::strerror(EROFS)) << mode;
  }
  EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n");
}

TEST_F(SmallDisk, CommandLineOutput) {
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const std::string base = predict + " --catalogue " + TARVIN_SOURCE_DIR +
                           "/data/tarvin.dat --place Москва --from 2027-01-01 --to 2027-03-31 --delta-t 69 --output " +
                           (dir_ / "old.res").string();
  Fill(0);
  for (const char* how : {"", " --overwrite"}) {
    const std::string command = base + how + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_NE(status, 0) << how;
    EXPECT_NE(out.find("cannot write " + (dir_ / "old.res").string() + ": " + std::strerror(ENOSPC)), std::string::npos)
        << out;
    EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n") << how;
  }
}

// The limits of --grazes are written as the search goes, into a spool on
// the same disk (or in TMPDIR for standard output): when the disk fills
// midway, the run fails, the file keeps its content, no spool is left and
// standard output gets nothing.
TEST_F(SmallDisk, GrazesThatOutgrowTheDiskWriteNothing) {
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const std::string base = predict + " --grazes --catalogue " + TARVIN_SOURCE_DIR +
                           "/data/tarvin.dat --lon 37.6 --lat 55.7 --radius 500 --from 2027-01-01 --to 2027-03-31 "
                           "--mag 8 --delta-t 69 --format csv";  // about 170 KB
  Fill(64 * 1024);
  const auto run = [](const std::string& command, std::string& out) {
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    out.clear();
    for (std::size_t n; p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return p == nullptr ? -1 : pclose(p);
  };
  for (const char* how : {"", " --overwrite"}) {
    std::string out;
    const int status = run(base + how + " --output " + (dir_ / "old.res").string() + " 2>&1", out);
    EXPECT_NE(status, 0) << how;
    EXPECT_NE(out.find("cannot write " + (dir_ / "old.res").string() + ": " + std::strerror(ENOSPC)), std::string::npos)
        << out;
    EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n") << how;
  }
  std::string out;
  EXPECT_NE(run("TMPDIR=" + dir_.string() + " " + base + " 2>/dev/null", out), 0);
  EXPECT_TRUE(out.empty()) << out.size() << " bytes on standard output";
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

struct AnswerYes : predict::RunObserver {
  std::string file;
  std::vector<std::vector<std::string>> messages;
  bool AskYesNo(const std::vector<std::string>&) override { return true; }
  std::string ResultsFileName() override { return file; }
  void Message(predict::MessageKind, const std::vector<std::string>& lines) override { messages.push_back(lines); }
};

TEST_F(SmallDisk, ResultsFileOfTheOutputQuestion) {
  const predict::RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
  AnswerYes observer;
  observer.file = (dir_ / "old.res").string();
  Fill(0);
  // The year's 346 events are more than the window takes: the question,
  // then the file.
  platform::HeapBudget budget;
  const predict::RunOutcome o = predict::RunCalculation(in, observer, budget);
  EXPECT_EQ(o.Mode, predict::OutputMode::File);
  ASSERT_FALSE(observer.messages.empty());
  const std::vector<std::string>& last = observer.messages.back();
  EXPECT_EQ(last, (std::vector<std::string>{"Ошибка записи в файл результатов", observer.file, std::strerror(ENOSPC)}));
  EXPECT_EQ(Read(dir_ / "old.res"), "old results\r\n");
}

}  // namespace

namespace {

// Without root, a folder without write permission stands for the read-only
// file system (root writes there regardless, and is tested on the mount).
TEST(UnwritableFolder, ResultsAreReportedAndTheOldFileKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; the read-only tmpfs test covers this";
  const fs::path dir = fs::path(TARVIN_BINARY_DIR) / "scratch" / "unwritable";
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);  // left from an earlier run
  fs::remove_all(dir);
  fs::create_directories(dir);
  Write(dir / "old.res", "old results\r\n");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  for (int mode : {1, 2}) {
    app::TResultViewer viewer({"a"}, nullptr);
    std::string name = (dir / (mode == 1 ? "new.res" : "old.res")).string(), failure;
    app::TResultViewer::SaveRequest r;
    r.FileName = &name;
    r.WriteMode = mode;
    r.ReportFailure = [&](const fs::path&, const std::string& reason) { failure = reason; };
    viewer.SaveResults(r);
    EXPECT_FALSE(viewer.Saved());
    EXPECT_EQ(failure, std::strerror(EACCES)) << mode;
  }
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(Read(dir / "old.res"), "old results\r\n");
}

}  // namespace
