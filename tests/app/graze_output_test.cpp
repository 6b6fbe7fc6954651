// tarvin-predict --grazes writes each limit as it is completed into a spool
// that takes its place only when the run succeeds: the text of every format
// is the whole text of the limits found, to standard output or a file, on
// any number of threads; a run that fails writes nothing.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_grazes.h"
#include "surface/graze_formats.h"
#include "surface/graze_search.h"

namespace fs = std::filesystem;

namespace {

const std::string kCatalogue = TARVIN_SOURCE_DIR "/data/tarvin.dat";
const std::string kRun =
    "--grazes --lon 37.6173 --lat 55.7558 --radius 500 --from 2027-01-01 --to 2027-01-31 --mag 8 "
    "--delta-t 69 --catalogue " +
    kCatalogue;

int RunPredict(const std::string& args, std::string& out) {
  const std::string command = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[65536];
  out.clear();
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& p) { return platform::ReadWholeFile(p).value_or(""); }

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::path(TARVIN_BINARY_DIR) / "scratch" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The same run in this process, every limit kept, and its whole text.
const std::vector<predict::Graze>& WholeRun() {
  static const std::vector<predict::Graze> grazes = [] {
    const predict::GrazeInput in = MoscowGrazes(2027, 1, 1, 2027, 1, 31, 4);
    predict::RunObserver quiet;
    predict::GrazeOutcome out = predict::FindGrazes(in, quiet);
    EXPECT_TRUE(out.Error.empty());
    return std::move(out.Grazes);
  }();
  return grazes;
}

std::string WholeText(predict::GrazeTextFormat format) {
  predict::GrazeContext context;
  context.Catalogue = "tarvin.dat";
  return predict::GrazeText(format, context, WholeRun());
}

TEST(GrazeOutput, TheStreamedTextOfEveryFormatIsTheWholeText) {
  ASSERT_GE(WholeRun().size(), 4u);
  const fs::path dir = Scratch("graze-output");
  const struct {
    const char* name;
    predict::GrazeTextFormat format;
  } formats[] = {{"table", predict::GrazeTextFormat::Table},
                 {"csv", predict::GrazeTextFormat::Csv},
                 {"json", predict::GrazeTextFormat::Json},
                 {"kml", predict::GrazeTextFormat::Kml},
                 {"gpx", predict::GrazeTextFormat::Gpx}};
  for (const auto& f : formats) {
    const std::string whole = WholeText(f.format);
    for (const char* threads : {"1", "5"}) {
      const std::string args = kRun + " --format " + f.name + " --threads " + threads;
      std::string out;
      EXPECT_EQ(RunPredict(args, out), 0) << args;
      EXPECT_TRUE(out == whole) << args << ": " << out.size() << " bytes for " << whole.size();
      const fs::path file = dir / (std::string("limits.") + f.name);
      { std::ofstream(file) << "old"; }
      EXPECT_EQ(RunPredict(args + " --overwrite --output " + file.string(), out), 0) << args;
      EXPECT_TRUE(out.empty()) << args;
      EXPECT_TRUE(Slurp(file) == whole) << args << " --output";
    }
  }
  // Appended: after a last line without its end, the csv without its header.
  const fs::path file = dir / "appended.csv";
  { std::ofstream(file) << "old"; }
  std::string out;
  EXPECT_EQ(RunPredict(kRun + " --format csv --output " + file.string(), out), 0);
  const std::string csv = WholeText(predict::GrazeTextFormat::Csv);
  EXPECT_TRUE(Slurp(file) == "old\r\n" + csv.substr(predict::GrazeCsvHeader().size()));
  // No spool is left beside the files.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A run that fails after its search (here a map that cannot be written)
// leaves standard output empty, the results file as it was and no file of
// its own behind.
TEST(GrazeOutput, ARunThatFailsLateWritesNothing) {
  const fs::path dir = Scratch("graze-failed");
  const fs::path file = dir / "old.res";
  { std::ofstream(file) << "old results\r\n"; }
  const std::string map = " --map " + (dir / "no-such-folder" / "m.svg").string();
  for (const char* format : {"table", "csv", "kml"}) {
    std::string out;
    EXPECT_EQ(RunPredict(kRun + " --format " + format + map, out), 1) << format;
    EXPECT_TRUE(out.empty()) << format << ": " << out.size() << " bytes on standard output";
    for (const char* how : {"", " --overwrite"}) {
      if (std::string(format) == "kml" && *how == '\0') continue;  // kml always replaces
      EXPECT_EQ(RunPredict(kRun + " --format " + format + how + " --output " + file.string() + map, out), 1)
          << format << how;
      EXPECT_EQ(Slurp(file), "old results\r\n") << format << how;
    }
  }
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path() != file;
  EXPECT_EQ(files, 0u);
}

// On a terminal a graze run shows its progress on standard error, as the
// places' table does, and clears it at the end; into a pipe it does not.
TEST(GrazeOutput, AProgressLineOnATerminalOnly) {
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const std::vector<std::string> args = {
      predict, "--grazes", "--region", "-180,-90,180,90", "--from", "2027-01-01", "--to", "2027-02-28", "--mag",
      "8",     "--step",   "2",        "--delta-t",       "69",     "--format",   "csv",  "--output",   "/dev/null"};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(shown.find("\r  Период расчета : "), std::string::npos) << shown;
  EXPECT_NE(shown.find("%  границ: "), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() >= 4 ? shown.size() - 4 : 0), "\r\033[K") << shown;
  // The same run with standard error into a pipe.
  std::string out;
  std::string command;
  for (const std::string& a : args) command += a + " ";
  FILE* pipe = popen((command + "2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
}

// A run killed while it writes (once its spool beside the file holds
// limits) leaves the file as it was and nothing beside it.
TEST(GrazeOutput, ARunKilledMidwayLeavesNothingBehind) {
  const fs::path dir = Scratch("graze-killed");
  const fs::path file = dir / "old.csv";
  { std::ofstream(file) << "old results\r\n"; }
  for (const char* how : {"--overwrite", "--append"}) {
    const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
    const std::vector<std::string> args = {
        predict,      "--grazes", "--region", "-180,-90,180,90", "--from",     "2027-01-01", "--to",
        "2027-03-31", "--mag",    "8",        "--step",          "0.05",       "--delta-t",  "69",
        "--format",   "csv",      how,        "--output",        file.string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // Wait (60 s at most) until the spool, a file of the folder that has
    // no name, holds some text.
    bool writing = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing && std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        struct stat st {};
        if (target.rfind(dir.string(), 0) == 0 && target.find("(deleted)") != std::string::npos &&
            ::stat(fd.path().c_str(), &st) == 0 && st.st_size > 0)
          writing = true;
      }
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(writing) << how;
    EXPECT_EQ(Slurp(file), "old results\r\n") << how;
    std::size_t others = 0;
    for (const auto& e : fs::directory_iterator(dir)) others += e.path() != file;
    EXPECT_EQ(others, 0u) << how;
  }
}

}  // namespace
