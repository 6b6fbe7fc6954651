// tarvin-predict and the bundled catalogues: --catalogue by a path or by
// the name of a file beside the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs tarvin-predict in `folder` with the arguments (shell words).
Result Predict(const fs::path& folder, const std::string& args) {
  const fs::path errors = folder / "stderr.txt";
  const std::string command = "cd '" + folder.string() + "' && '" + std::string(TARVIN_BINARY_DIR) +
                              "/tarvin-predict' " + args + " 2>'" + errors.string() + "'";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errors, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// A folder of the test's own, away from the program and its catalogues.
fs::path Scratch(const std::string& name) {
  const fs::path folder = fs::path(TARVIN_BINARY_DIR) / "cli-catalogue" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

const std::string kYear = "--place Москва --from 2027-01-01 --to 2027-12-31 --delta-t 69 --mag 8";

TEST(TarvinPredictCatalogue, TheFaintCatalogueByNameBesideTheProgramOrByPath) {
  const fs::path here = Scratch("by-name");
  const Result bright = Predict(here, kYear);
  ASSERT_EQ(bright.status, 0) << bright.err;
  EXPECT_GT(std::count(bright.out.begin(), bright.out.end(), '\n'), 500);
  // Not in the current folder: found beside the program, whatever its case.
  for (const char* name : {"zodiac105.dat", "ZODIAC105.DAT"}) {
    const Result faint = Predict(here, kYear + " --catalogue " + name);
    EXPECT_EQ(faint.status, 0) << name << ": " << faint.err;
    EXPECT_TRUE(faint.out == bright.out) << name;
  }
  const Result byPath =
      Predict(here, kYear + " --catalogue '" + std::string(TARVIN_SOURCE_DIR) + "/data/zodiac105.dat'");
  EXPECT_EQ(byPath.status, 0) << byPath.err;
  EXPECT_TRUE(byPath.out == bright.out);
}

TEST(TarvinPredictCatalogue, AFileOfTheCurrentFolderComesFirst) {
  const fs::path here = Scratch("current-folder");
  // One star, named after the faint catalogue: the current folder's file wins.
  std::ofstream(here / "zodiac105.dat", std::ios::binary)
      << "2000.0 2000.0\r\n"
      << " 3 47 29.070   0.1417  24  6 18.50  -4.310  2.85 eta Tau\r\n";
  const Result r = Predict(here, "--place Москва --from 2026-01-01 --to 2026-12-31 --delta-t 69 --catalogue zodiac105.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t events = 0;
  for (std::size_t at = r.out.find("eta Tau"); at != std::string::npos; at = r.out.find("eta Tau", at + 1)) ++events;
  EXPECT_GT(events, 0u);
  EXPECT_EQ(r.out.find("SAO "), std::string::npos);  // no star of the bundled files
}

TEST(TarvinPredictCatalogue, AMissingNameSaysWhereItWasLookedFor) {
  const fs::path here = Scratch("missing");
  const Result r = Predict(here, kYear + " --catalogue nothere.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open the star catalogue nothere.dat (neither in the current folder nor in " +
                       fs::canonical(TARVIN_BINARY_DIR).string()),
            std::string::npos)
      << r.err;
  const Result path = Predict(here, kYear + " --catalogue sub/nothere.dat");
  EXPECT_EQ(path.status, 1);
  EXPECT_NE(path.err.find("cannot open the star catalogue sub/nothere.dat\n"), std::string::npos) << path.err;
}

}  // namespace
