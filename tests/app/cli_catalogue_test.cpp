// tarvin-predict and the bundled catalogues: --catalogue by a path or by
// the name of a file beside the program, and --star.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "cli/cli_options.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means that the program did not exit by itself, for example when a signal ended
// it, so it cannot be mistaken for an exit code.
struct Result {
  int status = -1;
  std::string out, err;
};

// Runs tarvin-predict in `folder` with the arguments (shell words).
Result Predict(const fs::path& folder, const std::string& args) {
  // The pipe carries standard output alone, so standard error goes to a file and the two can be
  // checked apart. The next run in the same folder overwrites it.
  const fs::path errors = folder / "stderr.txt";
  // The quotes keep paths with blanks whole, while the arguments are left for the shell to split,
  // so a star name with a blank needs quotes of its own in them.
  const std::string command = "cd '" + folder.string() + "' && '" + std::string(TARVIN_BINARY_DIR) +
                              "/tarvin-predict' " + args + " 2>'" + errors.string() + "'";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  // The output is read to its end before pclose waits for the program; a long table could
  // otherwise fill the pipe and be cut short.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = platform::ReadWholeFile(errors).value_or("");
  return r;
}

// A folder of the test's own, away from the program and its catalogues.
fs::path Scratch(const std::string& name) {
  const fs::path folder = fs::path(TARVIN_BINARY_DIR) / "cli-catalogue" / name;
  // Files left by an earlier run, such as a catalogue written there, would change which file the
  // program finds.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The limit of magnitude 8 is what lets the two bundled catalogues be compared: the fainter stars
// of the larger one stay out of the table.
const std::string kYear = "--place Москва --from 2027-01-01 --to 2027-12-31 --delta-t 69 --mag 8";

TEST(TarvinPredictCatalogue, TheFaintCatalogueByNameBesideTheProgramOrByPath) {
  const fs::path here = Scratch("by-name");
  const Result bright = Predict(here, kYear);
  ASSERT_EQ(bright.status, 0) << bright.err;
  // Guards the comparisons below, which two nearly empty tables would also pass.
  EXPECT_GT(std::count(bright.out.begin(), bright.out.end(), '\n'), 500);
  // Not in the current folder: found beside the program, whatever its case.
  for (const char* name : {"zodiac105.dat", "ZODIAC105.DAT"}) {
    const Result faint = Predict(here, kYear + " --catalogue " + name);
    EXPECT_EQ(faint.status, 0) << name << ": " << faint.err;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole tables.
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
  const Result r =
      Predict(here, "--place Москва --from 2026-01-01 --to 2026-12-31 --delta-t 69 --catalogue zodiac105.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t events = 0;
  // Each search starts one byte after the last match, so the loop ends when no further name is
  // found.
  for (std::size_t at = r.out.find("eta Tau"); at != std::string::npos; at = r.out.find("eta Tau", at + 1)) ++events;
  EXPECT_GT(events, 0u);
  EXPECT_EQ(r.out.find("SAO "), std::string::npos);  // no star of the bundled files
}

TEST(TarvinPredictCatalogue, AMissingNameSaysWhereItWasLookedFor) {
  const fs::path here = Scratch("missing");
  const Result r = Predict(here, kYear + " --catalogue nothere.dat");
  EXPECT_EQ(r.status, 1);
  // The program's folder is expected in canonical form, with symbolic links resolved, so the test
  // holds when the build folder is reached through a link.
  EXPECT_NE(r.err.find("cannot open the star catalogue nothere.dat (neither in the current folder nor in " +
                       fs::canonical(TARVIN_BINARY_DIR).string()),
            std::string::npos)
      << r.err;
  const Result path = Predict(here, kYear + " --catalogue sub/nothere.dat");
  EXPECT_EQ(path.status, 1);
  // A name with a folder part is taken as a path: the line break right after it shows that no
  // second folder is mentioned.
  EXPECT_NE(path.err.find("cannot open the star catalogue sub/nothere.dat\n"), std::string::npos) << path.err;
}

// A line break at the end of the text adds no empty last line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Tells event lines by their shape: over 60 bytes, with a point at index 4. The length is tested
// first, which keeps the index in range.
bool IsEventLine(const std::string& line) { return line.size() > 60 && line[4] == '.'; }

// The table with only the event lines of the stars named (as the table
// shows them).
std::string KeepStars(const std::string& table, const std::vector<std::string>& names) {
  std::string kept;
  // The size test keeps the subtraction from wrapping below zero. The three blanks belong to the
  // match, so "eta Tau" does not also pick a line that ends in "zeta Tau".
  for (const std::string& line : Lines(table)) {
    const bool wanted = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return line.size() > name.size() + 3 &&
             line.compare(line.size() - name.size() - 3, std::string::npos, "   " + name) == 0;
    });
    if (!IsEventLine(line) || wanted) kept += line + "\n";
  }
  return kept;
}

TEST(TarvinPredictStar, OptionsRepeatedAndRefused) {
  std::string error;
  // Both spellings of the option, with a separate value and with an equals sign, add to one list
  // in the order given.
  const auto o = app::ParseCliOptions(
      {"--place", "Москва", "--from", "2026-01-01", "--to", "2026-12-31", "--star", "eta Tau", "--star=SAO 138935"},
      error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Stars, (std::vector<std::string>{"eta Tau", "SAO 138935"}));
  for (const char* empty : {"", "   "}) {
    EXPECT_FALSE(app::ParseCliOptions(
        {"--place", "Москва", "--from", "2026-01-01", "--to", "2026-12-31", "--star", empty}, error));
    EXPECT_EQ(error, "--star needs a star's name");
  }
  // Here the option is the last word and has no value at all, unlike the empty and blank values
  // above.
  EXPECT_FALSE(
      app::ParseCliOptions({"--place", "Москва", "--from", "2026-01-01", "--to", "2026-12-31", "--star"}, error));
  EXPECT_NE(std::string(app::CliUsage()).find("--star NAME"), std::string::npos);
}

// No --mag here, so the default limit of 7 applies; the last test relies on it to find SAO 138935,
// of 7.72 mag, too faint.
const std::string k2026 = "--place Москва --from 2026-01-01 --to 2026-12-31 --delta-t 69";

TEST(TarvinPredictStar, OneStarOverAYear) {
  const fs::path here = Scratch("one-star");
  const Result all = Predict(here, k2026);
  ASSERT_EQ(all.status, 0) << all.err;
  const Result alcyone = Predict(here, k2026 + " --star 'eta Tau'");
  ASSERT_EQ(alcyone.status, 0) << alcyone.err;
  std::vector<std::string> events;
  for (const std::string& line : Lines(alcyone.out))
    if (IsEventLine(line)) events.push_back(line);
  // Alcyone is occulted twice in 2026 as seen from Moscow.
  ASSERT_EQ(events.size(), 4u) << alcyone.out;
  // Each occultation gives a disappearance and then a reappearance, so events 0 and 2 must be the
  // former and 1 and 3 the latter.
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_TRUE(events[i].ends_with("   eta Tau")) << events[i];
    EXPECT_NE(events[i].find(i % 2 == 0 ? "покр" : "откр"), std::string::npos) << events[i];
  }
  // The lines are those of the whole table, title, header and end as there.
  EXPECT_EQ(alcyone.out, KeepStars(all.out, {"eta Tau"}));
}

TEST(TarvinPredictStar, TwoStarsLetterCaseAndBlanks) {
  const fs::path here = Scratch("two-stars");
  // With the limit at 8, SAO 138935 of 7.72 mag is in the table; the default of 7 would leave it
  // out.
  const std::string year = "--place Москва --from 2027-01-01 --to 2027-12-31 --delta-t 69 --mag 8";
  const Result all = Predict(here, year);
  ASSERT_EQ(all.status, 0) << all.err;
  const Result two = Predict(here, year + " --star 'eta Tau' --star 'SAO 138935'");
  ASSERT_EQ(two.status, 0) << two.err;
  const std::string expected = KeepStars(all.out, {"eta Tau", "SAO 138935"});
  EXPECT_EQ(two.out, expected);
  const auto count = [](const std::string& text, const std::string& name) {
    const std::vector<std::string> lines = Lines(text);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with("   " + name); });
  };
  // Without these counts, a star missing from both tables would go unnoticed, since the filtered
  // table would lack it too.
  EXPECT_GT(count(two.out, "eta Tau"), 0);
  EXPECT_GT(count(two.out, "SAO 138935"), 0);
  // Letter case and runs of blanks do not matter.
  const Result typed = Predict(here, year + " --star 'ETA   tau' --star '  sao 138935 '");
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out, expected);
}

TEST(TarvinPredictStar, AnUnknownNameIsAUsageErrorBeforeAnyCalculation) {
  const fs::path here = Scratch("unknown-star");
  // One known name does not save the run: the unknown one beside it ends it with status 2, and
  // nothing is written to standard output.
  const Result r = Predict(here, k2026 + " --star 'eta Tau' --star 'eta Tauri'");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_TRUE(r.err.starts_with("tarvin-predict: no star 'eta Tauri' in the catalogue tarvin.dat\n")) << r.err;
  EXPECT_NE(r.err.find("Usage: tarvin-predict"), std::string::npos);
  EXPECT_EQ(r.err.find("покрывается"), std::string::npos) << r.err;  // no run's message
  // A name only the faint catalogue holds.
  const Result faint = Predict(here, k2026 + " --star 'SAO 128522'");
  EXPECT_EQ(faint.status, 2);
  EXPECT_NE(faint.err.find("no star 'SAO 128522' in the catalogue tarvin.dat"), std::string::npos) << faint.err;
  // The same name is accepted once the catalogue that holds it is chosen, so the refusal above
  // depends on the catalogue in use.
  const Result there = Predict(here, k2026 + " --catalogue zodiac105.dat --star 'SAO 128522'");
  EXPECT_EQ(there.status, 0) << there.err;
  // Held, but fainter than the limit: said, and the run goes on.
  const Result dim = Predict(here, k2026 + " --star 'sao 138935'");
  EXPECT_EQ(dim.status, 0) << dim.err;
  EXPECT_NE(dim.err.find("tarvin-predict: SAO 138935 is of 7.72 mag, fainter than the limit of 7 mag (--mag)"),
            std::string::npos)
      << dim.err;
  const std::vector<std::string> lines = Lines(dim.out);
  // A star that is too faint leaves a table without events, not an empty output.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), IsEventLine), 0);
  EXPECT_GT(lines.size(), 4u);  // the table's title and header
}

// The map of an occultation and the grazes tell of the stars named as the
// table does: a name the catalogue lacks is a usage error before any
// calculation, a star fainter than the limit is said (and, with no
// occultation left, no map).
TEST(TarvinPredictStar, TheMapAndGrazeRunsTellOfTheNamedStarsAsTheTableRunDoes) {
  const fs::path here = Scratch("map-star");
  const std::string day = "--place Москва --from 2027-01-18 --to 2027-01-18 --delta-t 69 --star 'SAO 76472'";
  const std::string fainter = "tarvin-predict: SAO 76472 is of 7.20 mag, fainter than the limit of 7 mag (--mag)\n";
  const Result table = Predict(here, day);
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.err.find(fainter), std::string::npos) << table.err;
  const Result dim = Predict(here, day + " --map dim.svg");
  EXPECT_EQ(dim.status, 1) << dim.err;
  EXPECT_NE(dim.err.find(fainter), std::string::npos) << dim.err;
  EXPECT_NE(dim.err.find("no map is written"), std::string::npos) << dim.err;
  EXPECT_FALSE(fs::exists(here / "dim.svg"));
  // Within the limit: the map, and no word of the limit.
  const Result bright = Predict(here, day + " --mag 7.2 --map bright.svg");
  EXPECT_EQ(bright.status, 0) << bright.err;
  EXPECT_EQ(bright.err.find("fainter"), std::string::npos) << bright.err;
  EXPECT_GT(fs::file_size(here / "bright.svg"), 1000u);
  const Result unknown = Predict(here, day + " --star 'SAO 7647' --map unknown.svg");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("tarvin-predict: no star 'SAO 7647' in the catalogue tarvin.dat\n"), std::string::npos)
      << unknown.err;
  EXPECT_EQ(unknown.err.find("no map"), std::string::npos) << unknown.err;  // no run's message
  EXPECT_FALSE(fs::exists(here / "unknown.svg"));
  const std::string grazes = " --grazes --radius 500";
  const Result dimLimits = Predict(here, day + grazes);
  EXPECT_EQ(dimLimits.status, 0) << dimLimits.err;
  EXPECT_NE(dimLimits.err.find(fainter), std::string::npos) << dimLimits.err;
  const Result limits = Predict(here, day + grazes + " --mag 7.2");
  EXPECT_EQ(limits.status, 0) << limits.err;
  EXPECT_EQ(limits.err.find("fainter"), std::string::npos) << limits.err;
  EXPECT_NE(limits.out.find("SAO 76472"), std::string::npos) << limits.out;
  const Result unknownLimits = Predict(here, day + grazes + " --star 'SAO 7647'");
  EXPECT_EQ(unknownLimits.status, 2);
  EXPECT_NE(unknownLimits.err.find("no star 'SAO 7647' in the catalogue tarvin.dat\n"), std::string::npos)
      << unknownLimits.err;
  EXPECT_TRUE(unknownLimits.out.empty()) << unknownLimits.out;
}

}  // namespace
