#include "app/cli_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <algorithm>

using namespace app;

namespace {

TEST(CliOptions, AcceptedAndRefused) {
  std::string error;
  auto o = ParseCliOptions({"--place", "Москва", "--from", "2027-01-01", "--to=2027-02-01", "--mag", "6",
                            "--method", "precise", "--delta-t", "69.2"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(*o->Place, "Москва");
  EXPECT_EQ(o->MagIndex, 1);
  EXPECT_EQ(o->AccuracyIndex, 2);
  EXPECT_NEAR(static_cast<double>(*o->DeltaT), 69.2, 1e-12);
  EXPECT_EQ(o->To.Month, 2);
  const std::vector<std::vector<std::string>> bad = {
      {"--from", "2027-01-01", "--to", "2027-01-02"},                                  // no place
      {"--place", "X", "--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02"},
      {"--lon", "181", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02"},
      {"--lon", "1", "--lat", "2", "--from", "2027-02-30", "--to", "2027-03-01"},    // no such day
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02", "--mag", "9"},
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02", "--delta-t", "1000"},
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02", "--overwrite"},
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to"},
      {"--frobnicate"},
  };
  for (const auto& args : bad) {
    error.clear();
    EXPECT_FALSE(ParseCliOptions(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// Runs tarvin-predict with a shell command line; returns the exit status.
int RunPredict(const std::string& args, std::string& out) {
  const std::string command = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  out.clear();
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TarvinPredict, TableExitStatusAndFiles) {
  std::string out;
  ASSERT_EQ(RunPredict("--place москва --from 2027-01-01 --to 2027-01-31 --delta-t 69 --method normal", out), 0);
  EXPECT_EQ(out, Slurp(std::string(TARVIN_SOURCE_DIR) + "/tests/predict/golden/moscow-2027-01.txt"));
  EXPECT_EQ(RunPredict("--place Nowhere --from 2027-01-01 --to 2027-01-31", out), 2);
  EXPECT_EQ(RunPredict("--lon 1 --lat 2 --from 1700-01-01 --to 1700-01-31", out), 2);
  EXPECT_EQ(RunPredict("--help", out), 0);
  EXPECT_NE(out.find("Usage: tarvin-predict"), std::string::npos);
  EXPECT_EQ(RunPredict("--lon 1 --lat 2 --from 2027-01-01 --to 2027-01-31 --catalogue /nonexistent/x.dat", out), 1);
  // No event (the south pole's winter of daylight): header and closing line only.
  ASSERT_EQ(RunPredict("--lon 0 --lat -89 --name Pole --from 2027-01-10 --to 2027-01-12", out), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);

  const std::filesystem::path file = std::filesystem::path(TARVIN_BINARY_DIR) / "cli-test.res";
  std::filesystem::remove(file);
  const std::string args = "--place Москва --from 2027-01-01 --to 2027-01-31 --delta-t 69 --output " + file.string();
  ASSERT_EQ(RunPredict(args, out), 0);
  const std::string once = Slurp(file);
  EXPECT_NE(once.find("\r\n"), std::string::npos);
  EXPECT_NE(once.find("\xAF\xAE\xAA\xE0"), std::string::npos);  // "покр" in code page 866
  ASSERT_EQ(RunPredict(args, out), 0);                                   // append is the default
  EXPECT_EQ(Slurp(file), once + once);
  ASSERT_EQ(RunPredict(args + " --overwrite", out), 0);
  EXPECT_EQ(Slurp(file), once);
  EXPECT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31 --output /nonexistent/dir/x.res", out), 1);
}

}  // namespace
