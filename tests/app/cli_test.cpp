#include "cli/cli_messages.h"
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "astro/ephemeris.h"
#include "platform/files.h"
#include "predict/events.h"

using namespace app;

namespace {

// A message's values go in order, or by number when a translation orders
// them another way; "%%" is a '%', and any other '%' stays as it stands.
TEST(CliMessages, FillTakesValuesInOrderOrByNumber) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Fill("%s takes %s, not '%s'", {"--lon", "degrees", "200"}), "--lon takes degrees, not '200'"},
      {Fill("строк файла %2$s не прочитано: %1$s", {"3", "x.txt"}), "строк файла x.txt не прочитано: 3"},
      {Fill("%1$s and %1$s", {"a"}), "a and a"},
      {Fill("100%% of %s", {"the disc"}), "100% of the disc"},
      {Fill("%d and %", {"x"}), "%d and %"},
      {Fill("%s and %s", {"one"}), "one and "},
      {Fill("no values", {}), "no values"},
  };
  for (const auto& [got, wanted] : cases) EXPECT_EQ(got, wanted);
}

TEST(CliOptions, AcceptedAndRefused) {
  std::string error;
  auto o = ParseCliOptions({"--place", "Москва", "--from", "2027-01-01", "--to=2027-02-01", "--mag", "6", "--method",
                            "precise", "--delta-t", "69.2"},
                           error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(*o->Place, "Москва");
  EXPECT_EQ(o->MagIndex, 1);
  EXPECT_EQ(o->AccuracyIndex, 2);
  EXPECT_NEAR(static_cast<double>(*o->DeltaT), 69.2, 1e-12);
  EXPECT_EQ(o->To.Month, 2);
  const std::vector<std::vector<std::string>> bad = {
      {"--from", "2027-01-01", "--to", "2027-01-02"},  // no place
      {"--place", "X", "--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02"},
      {"--lon", "181", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02"},
      {"--lon", "1", "--lat", "2", "--from", "2027-02-30", "--to", "2027-03-01"},  // no such day
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02", "--mag", "16.1"},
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

TEST(CliOptions, FormatsAndFilters) {
  const std::vector<std::string> base = {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02"};
  const auto parse = [&](std::vector<std::string> extra, std::string& error) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    return ParseCliOptions(args, error);
  };
  std::string error;
  auto o = parse({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Format, OutputFormat::Table);
  EXPECT_FALSE(o->MinAltitude || o->SunAltitude || o->PerEvent);
  o = parse({"--format", "ics", "--min-altitude=-2.5", "--sun-altitude", "-12", "--per-event"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->Format, OutputFormat::Ics);
  EXPECT_EQ(*o->MinAltitude, -2.5L);
  EXPECT_EQ(*o->SunAltitude, -12.0L);
  EXPECT_TRUE(o->PerEvent);
  const std::vector<std::vector<std::string>> bad = {
      {"--format", "xml"},         {"--format"},
      {"--min-altitude", "91"},    {"--min-altitude", "five"},
      {"--sun-altitude", "-90.5"}, {"--sun-altitude", ""},
      {"--per-event=yes"},         {"--format", "ics", "--output", "x.ics", "--append"},
  };
  for (const auto& extra : bad) {
    error.clear();
    EXPECT_FALSE(parse(extra, error)) << extra[0] << " " << (extra.size() > 1 ? extra[1] : "");
    EXPECT_FALSE(error.empty());
  }
}

// Runs tarvin-predict with a shell command line; returns the exit status.
int RunPredict(const std::string& args, std::string& out, const char* errors = "2>/dev/null") {
  const std::string command = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict " + args + " " + errors;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  out.clear();
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const std::filesystem::path& p) { return platform::ReadWholeFile(p).value_or(""); }

TEST(TarvinPredict, TheReferenceMethodIsTheDefaultAndAloneTakesAHeight) {
  std::string error;
  const auto o = ParseCliOptions({"--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-31"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->AccuracyIndex, predict::kReferenceMethod);
  EXPECT_FALSE(o->HeightMetres);
  const auto high =
      ParseCliOptions({"--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-31", "--height", "150.5"}, error);
  ASSERT_TRUE(high) << error;
  EXPECT_NEAR(static_cast<double>(*high->HeightMetres), 150.5, 1e-9);
  for (const char* method : {"fast", "normal", "precise"}) {
    error.clear();
    EXPECT_FALSE(ParseCliOptions(
        {"--place", "Москва", "--from", "2027-01-01", "--to", "2027-01-31", "--method", method, "--height", "100"},
        error))
        << method;
    EXPECT_NE(error.find("--height goes with --method reference"), std::string::npos) << error;
  }
  EXPECT_FALSE(ParseCliOptions(
      {"--lon", "1", "--lat", "2", "--from", "2027-01-01", "--to", "2027-01-02", "--height", "12 km"}, error));

  std::string out;
  ASSERT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31 --delta-t 69", out), 0);
  EXPECT_NE(out.find("Метод расчета - эталонный \n"), std::string::npos) << out;
  EXPECT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31 --height 100", out), 0);
  EXPECT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31 --method normal --height 100", out), 2);
  EXPECT_EQ(RunPredict("--help", out), 0);
  EXPECT_NE(out.find("default reference"), std::string::npos);
  // Without its ephemeris files the method refuses to run.
  const std::filesystem::path empty = std::filesystem::path(TARVIN_BINARY_DIR) / "cli-ephe-empty";
  std::filesystem::create_directories(empty);
  setenv("TARVIN_EPHE_PATH", empty.c_str(), 1);
  EXPECT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31", out, "2>&1"), 1);
  unsetenv("TARVIN_EPHE_PATH");
  EXPECT_NE(out.find("swe-basic-data"), std::string::npos) << out;
  EXPECT_NE(out.find("2026-2027"), std::string::npos) << out;
}

// The planets come with --planets (beside the stars, whose lines stay as
// they were), --planets-only, or a planet's name to --star; the reference
// method alone lists them, and the minor planets' file must be there.
TEST(TarvinPredict, PlanetsByOptionOrByName) {
  const std::string base = "--lon 13.4 --lat 52.5 --name Berlin --from 2022-12-07 --to 2022-12-08 --delta-t 69.2 ";
  const auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  std::string stars, planets, only, out;
  ASSERT_EQ(RunPredict(base, stars), 0);
  ASSERT_EQ(RunPredict(base + "--planets", planets), 0);
  ASSERT_EQ(RunPredict(base + "--planets-only", only), 0);
  EXPECT_EQ(stars.find("Марс"), std::string::npos);
  // The planets' table is the stars' with Mars' two lines put in.
  std::vector<std::string> added = lines(planets);
  for (const std::string& l : lines(stars)) {
    const auto at = std::find(added.begin(), added.end(), l);
    ASSERT_NE(at, added.end()) << l;
    added.erase(at);
  }
  ASSERT_EQ(added.size(), 2u) << planets;
  EXPECT_NE(added[0].find("покр"), std::string::npos);
  EXPECT_NE(added[0].find("-1.9  Марс"), std::string::npos) << added[0];
  EXPECT_NE(added[1].find("откр"), std::string::npos);
  // Alone: the header, Mars' two lines and the closing line.
  const std::vector<std::string> alone = lines(only);
  ASSERT_GE(alone.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(alone.end() - 3, alone.end() - 1), added) << only;
  EXPECT_EQ(std::count_if(alone.begin(), alone.end(),
                          [](const std::string& l) { return l.find(".2022") != std::string::npos; }),
            2);
  for (const char* name : {"Mars", "марс", "МАРС", "\"  Mars \""}) {
    ASSERT_EQ(RunPredict(base + "--star " + name, out), 0) << name;
    EXPECT_EQ(out, only) << name;
  }
  ASSERT_EQ(RunPredict(base + "--star Venus", out), 0);
  EXPECT_EQ(out.find("Марс"), std::string::npos);
  EXPECT_EQ(RunPredict(base + "--method normal --planets", out), 2);
  EXPECT_EQ(RunPredict(base + "--method precise --star Венера", out), 2);
  EXPECT_EQ(RunPredict(base + "--planets-only --star \"alf Tau\"", out), 2);
  EXPECT_EQ(RunPredict(base + "--planets --planets-only", out), 2);
  // Without the minor planets' file the run with planets stops and says
  // which file; the stars alone still run.
  const std::filesystem::path folder = std::filesystem::path(TARVIN_BINARY_DIR) / "cli-ephe-no-seas";
  std::filesystem::create_directories(folder);
  for (const char* f : {"semo_18.se1", "sepl_18.se1"})
    std::filesystem::copy_file(std::filesystem::path(astro::EphemerisFolder()) / f, folder / f,
                               std::filesystem::copy_options::overwrite_existing);
  setenv("TARVIN_EPHE_PATH", folder.c_str(), 1);
  const int withPlanets = RunPredict(base + "--planets", out, "2>&1");
  const std::string message = out;
  const int withoutPlanets = RunPredict(base, out);
  unsetenv("TARVIN_EPHE_PATH");
  EXPECT_EQ(withPlanets, 1);
  EXPECT_NE(message.find("seas_18.se1"), std::string::npos) << message;
  EXPECT_EQ(withoutPlanets, 0);
  EXPECT_EQ(out, stars);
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
  ASSERT_EQ(RunPredict(args, out), 0);                          // append is the default
  EXPECT_EQ(Slurp(file), once + once);
  ASSERT_EQ(RunPredict(args + " --overwrite", out), 0);
  EXPECT_EQ(Slurp(file), once);
  EXPECT_EQ(RunPredict("--place Москва --from 2027-01-01 --to 2027-01-31 --output /nonexistent/dir/x.res", out), 1);
}

// Event lines of a table.
std::vector<std::string> EventLines(const std::string& table) {
  std::vector<std::string> lines;
  std::stringstream in(table);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 60 && line[4] == '.') lines.push_back(line);
  return lines;
}

TEST(TarvinPredict, FiltersKeepTheTableByDefaultAndNarrowOrWidenIt) {
  const std::string run = "--place Москва --from 2027-01-01 --to 2027-01-31 --delta-t 69 --method normal";
  const std::string golden = Slurp(std::string(TARVIN_SOURCE_DIR) + "/tests/predict/golden/moscow-2027-01.txt");
  std::string out;
  ASSERT_EQ(RunPredict(run + " --min-altitude 5", out), 0);
  EXPECT_EQ(out, golden);
  const std::vector<std::string> all = EventLines(golden);
  // Column h, characters 40 to 45; the phenomenon before it takes two bytes a letter.
  const auto height = [](const std::string& line) { return std::stoi(line.substr(43, 6)); };
  ASSERT_TRUE(std::any_of(all.begin(), all.end(), [&](const std::string& l) { return height(l) < 5; }));
  // Higher limits list fewer events, each of them in the default table.
  for (const char* stricter : {" --min-altitude 20", " --sun-altitude -18"}) {
    ASSERT_EQ(RunPredict(run + stricter, out), 0);
    const std::vector<std::string> some = EventLines(out);
    EXPECT_LT(some.size(), all.size()) << stricter;
    EXPECT_GT(some.size(), 0u) << stricter;
    for (const std::string& line : some) EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << line;
  }
  // Each contact by itself: none listed below 5 degrees.
  ASSERT_EQ(RunPredict(run + " --per-event", out), 0);
  const std::vector<std::string> each = EventLines(out);
  EXPECT_GT(each.size(), 0u);
  for (const std::string& line : each) EXPECT_GE(height(line), 5) << line;
  EXPECT_EQ(RunPredict(run + " --min-altitude 100", out), 2);
}

// The text as it reads, whatever its line breaks: each run of blanks and
// line ends as one blank.
std::string Flowing(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

TEST(TarvinPredict, HelpSaysWhereThePeriodStartsAndEnds) {
  std::string out;
  ASSERT_EQ(RunPredict("--help", out), 0);
  const std::string text = Flowing(out);
  EXPECT_NE(text.find("starts at 0 h UT of the day before --from and ends at 0 h UT of the day after --to."),
            std::string::npos)
      << out;
  EXPECT_NE(text.find("shifts the chunks and moves a contact by a few seconds in the precise method"),
            std::string::npos)
      << out;
}

// --help, and the usage after a wrong option, fit a terminal of 80 columns:
// no line longer than 80 characters (counted as characters, not as the
// bytes of UTF-8, for the Cyrillic of the example).
TEST(TarvinPredict, HelpFitsEightyColumns) {
  std::string help, usage;
  ASSERT_EQ(RunPredict("--help", help), 0);
  ASSERT_EQ(RunPredict("--frobnicate", usage, "2>&1"), 2);
  for (const std::string* text : {&help, &usage}) {
    ASSERT_NE(text->find("Usage: tarvin-predict"), std::string::npos) << *text;
    std::istringstream in(*text);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      const auto characters = std::count_if(line.begin(), line.end(),
                                            [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
      EXPECT_LE(characters, 80) << "line " << lines + 1 << ": " << line;
    }
    EXPECT_GT(lines, 40) << *text;
  }
  EXPECT_NE(help.find("    Москва, 37.57, 55.75, 150\n"), std::string::npos) << help;
}

// Without --delta-t, a year whose ET - UT is only predicted runs on the value
// that the notice names, to the tenth of a second that the interactive
// program's question proposes and then runs on: the table is that of
// --delta-t with the value named, in the reference method (a prediction past
// the observed years) and in the precise one (an estimate not trusted).
// The delta_t of every csv row.
std::vector<double> CsvDeltaTs(const std::string& csv) {
  std::vector<double> values;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    // place, lon_east, lat, method, delta_t: no field before it is quoted.
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) at = line.find(',', at) + 1;
    values.push_back(std::stod(line.substr(at, line.find(',', at) - at)));
  }
  return values;
}

// Without --delta-t the precise method takes the one value it names, as
// --delta-t with that value would. The reference method names the value of
// the period's middle and each contact takes the measured value of its own
// moment: its rows' delta_t vary over the year about the one named, and
// with --delta-t of that value every row carries it.
TEST(TarvinPredict, TheNamedEtMinusUtIsTheOneUsed) {
  for (const std::string method : {"reference", "precise"}) {
    const std::string run = "--place Москва --from 2026-01-01 --to 2026-12-31 --method " + method;
    std::string said, table, named;
    ASSERT_EQ(RunPredict(run, said, "2>&1 >/dev/null"), 0) << method;
    const std::size_t at = said.find(" s in the middle of the period") != std::string::npos
                               ? said.find(" s in the middle of the period")
                               : said.find(" s (give --delta-t");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string value = said.substr(said.rfind(' ', at - 1) + 1, at - said.rfind(' ', at - 1) - 1);
    ASSERT_EQ(RunPredict(run, table), 0);
    ASSERT_EQ(RunPredict(run + " --delta-t " + value, named), 0);
    EXPECT_GT(EventLines(table).size(), 300u) << method;
    std::string csv, namedCsv;
    ASSERT_EQ(RunPredict(run + " --format csv", csv), 0);
    ASSERT_EQ(RunPredict(run + " --format csv --delta-t " + value, namedCsv), 0);
    for (double v : CsvDeltaTs(namedCsv)) EXPECT_EQ(v, std::stod(value)) << method;
    const std::vector<double> own = CsvDeltaTs(csv);
    ASSERT_GT(own.size(), 300u);
    if (method == "precise") {
      EXPECT_EQ(table, named) << method << " with " << value;
      for (double v : own) EXPECT_EQ(v, std::stod(value));
    } else {
      EXPECT_NE(said.find("each contact takes the prediction for its own moment"), std::string::npos) << said;
      const auto [lo, hi] = std::minmax_element(own.begin(), own.end());
      EXPECT_LT(*lo, *hi);
      EXPECT_LT(std::fabs(*lo - std::stod(value)), 0.2);
      EXPECT_LT(std::fabs(*hi - std::stod(value)), 0.2);
    }
  }
}

// A sites file gives each place its own height: a --height beside it would
// be left unused, so it is refused rather than ignored.
TEST(CliOptions, HeightGoesWithOnePlaceNotWithASitesFile) {
  std::string error;
  EXPECT_FALSE(
      ParseCliOptions({"--sites", "club.txt", "--height", "150", "--from", "2027-01-01", "--to", "2027-01-02"}, error));
  EXPECT_NE(error.find("--height"), std::string::npos) << error;
  EXPECT_NE(error.find("sites file"), std::string::npos) << error;
  std::string out;
  EXPECT_EQ(RunPredict("--sites club.txt --height 150 --from 2027-01-01 --to 2027-01-02", out), 2);
  error.clear();
  EXPECT_TRUE(ParseCliOptions({"--sites", "club.txt", "--from", "2027-01-01", "--to", "2027-01-02"}, error)) << error;
  EXPECT_TRUE(ParseCliOptions(
      {"--lon", "1", "--lat", "2", "--height", "150", "--from", "2027-01-01", "--to", "2027-01-02"}, error))
      << error;
}

// Runs tarvin-predict and gives what it wrote on standard error as well.
int RunPredictWithErrors(const std::string& args, std::string& out) { return RunPredict(args, out, "2>&1"); }

// The run ends with the last pass of the catalogue also when that pass finds
// no star within the limit: 16,370 stars to 7 mag fill the first pass, the
// fainter ones after them fill none.
TEST(TarvinPredict, EndStatusWhenTheLastPassHoldsNoStar) {
  const std::filesystem::path dir = std::filesystem::path(TARVIN_BINARY_DIR) / "scratch" / "cli-end-status";
  std::filesystem::create_directories(dir);
  std::vector<std::string> bright;
  {
    std::ifstream in(std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 9; ++i) fields >> field;  // the magnitude is the ninth
      if (std::stod(field) <= 7.0) bright.push_back(line);
    }
  }
  ASSERT_GT(bright.size(), 1000u);
  const std::filesystem::path split = dir / "bright-then-faint.dat", whole = dir / "bright.dat";
  {
    std::ofstream a(split), b(whole);
    a << "2000.0 2000.0\n";
    b << "2000.0 2000.0\n";
    for (std::size_t i = 0; i < 16370; ++i) {
      a << bright[i % bright.size()] << "\n";
      b << bright[i % bright.size()] << "\n";
    }
    for (int i = 0; i < 50; ++i) a << " 1 0 0 0 10 0 0 0 9.0 faint\n";
  }
  const std::string period = "--lon 37.57 --lat 55.75 --from 2027-01-20 --to 2027-01-21 --delta-t 69 --catalogue ";
  std::string out, expected;
  ASSERT_EQ(RunPredict(period + whole.string(), expected), 0);
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 5);
  EXPECT_EQ(RunPredict(period + split.string(), out), 0);
  EXPECT_EQ(out, expected);  // the table of the one pass that held stars
  EXPECT_EQ(RunPredictWithErrors(period + split.string(), out), 0);
  EXPECT_EQ(out.find("stopped before the end"), std::string::npos) << out;
  EXPECT_EQ(out.find("Не хватает памяти"), std::string::npos) << out;

  // A catalogue of its header line only holds no star: that is said, exit 1.
  const std::filesystem::path empty = dir / "header-only.dat";
  std::ofstream(empty) << "2000.0 2000.0\r\n";
  EXPECT_EQ(RunPredictWithErrors(period + empty.string(), out), 1);
  EXPECT_NE(out.find("the star catalogue " + empty.string() + " holds no star\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Не хватает памяти"), std::string::npos) << out;
  // One with no star as bright as the limit says that.
  const std::filesystem::path faint = dir / "faint.dat";
  std::ofstream(faint) << "2000.0 2000.0\n 1 0 0 0 10 0 0 0 9.0 faint\n";
  EXPECT_EQ(RunPredictWithErrors(period + faint.string(), out), 1);
  EXPECT_NE(out.find("holds no star as bright as 7 mag"), std::string::npos) << out;
}

// A catalogue that cannot be used computes nothing: exit 1, a line that
// names the file, and no table, not even an empty one, into --output.
TEST(TarvinPredict, AnUnusableCatalogueWritesNoTable) {
  const std::filesystem::path dir = std::filesystem::path(TARVIN_BINARY_DIR) / "scratch" / "cli-unusable-catalogue";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path headless = dir / "headless.dat", result = dir / "out.res";
  std::ofstream(headless) << "# my stations\nМосква, 37.57, 55.75\n";
  const std::string run = "--place Москва --from 2027-01-01 --to 2027-01-31 --method normal --delta-t 69 --output " +
                          result.string() + " --catalogue ";
  std::string out;
  EXPECT_EQ(RunPredictWithErrors(run + headless.string(), out), 1);
  EXPECT_NE(out.find("has no epoch and equinox in its first line"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(result));
  // A missing one is told in the command line's terms, not the menu's.
  EXPECT_EQ(RunPredictWithErrors(run + (dir / "nosuch.dat").string(), out), 1);
  EXPECT_NE(out.find("cannot open the star catalogue"), std::string::npos) << out;
  EXPECT_EQ(out.find("Options"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(result));
  // An existing results file keeps its content.
  std::ofstream(result) << "earlier\n";
  EXPECT_EQ(RunPredictWithErrors(run + headless.string(), out), 1);
  EXPECT_EQ(Slurp(result), "earlier\n");
}

// --output that names the catalogue or the sites file (by another path too)
// is refused before the run, and the file stays as it was.
TEST(TarvinPredict, OutputNeverGoesOverWhatTheRunReads) {
  const std::filesystem::path dir = std::filesystem::path(TARVIN_BINARY_DIR) / "scratch" / "cli-output-over-input";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path catalogue = dir / "cat2.dat", sites = dir / "sites.txt";
  std::filesystem::copy_file(std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat", catalogue);
  std::ofstream(sites) << "Москва, 37.57, 55.75\n";
  const std::string stars = Slurp(catalogue), places = Slurp(sites);
  const std::string period = " --from 2027-01-01 --to 2027-01-05 --method normal --delta-t 69 ";
  std::string out;
  for (const char* mode : {"", " --overwrite"}) {
    EXPECT_EQ(RunPredictWithErrors("--place Москва" + period + "--catalogue " + catalogue.string() + " --output " +
                                       (dir / "." / "cat2.dat").string() + mode,
                                   out),
              2);
    EXPECT_NE(out.find("is the star catalogue"), std::string::npos) << out;
    EXPECT_EQ(RunPredictWithErrors("--sites " + sites.string() + period + "--output " + sites.string() + mode, out), 2);
    EXPECT_NE(out.find("is the sites file"), std::string::npos) << out;
  }
  EXPECT_EQ(Slurp(catalogue), stars);
  EXPECT_EQ(Slurp(sites), places);
}

}  // namespace

namespace {

// Every run that takes a place by its name reads the places list alike: a
// places file that is there but cannot be read stops the table, the grazes
// and the maps with the same message (exit 1), and an unknown name is a
// usage error (exit 2) in each.
TEST(TarvinPredict, EveryRunTakesANamedPlaceAlike) {
  const std::filesystem::path folder = std::filesystem::path(TARVIN_BINARY_DIR) / "cli-named-place";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "tarvin.plc");  // a folder where the places file would be
  const std::string period = " --from 2027-01-16 --to 2027-01-16 --mag 7";
  const std::string cd = "cd " + folder.string() + " && ";
  const char* const runs[] = {"", " --grazes --radius 300", " --star 'SAO 92801' --map m.svg"};
  for (const char* run : runs) {
    std::string out;
    const std::string bin = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
    FILE* pipe = popen((cd + bin + " --place Москва" + period + run + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << run << "\n" << out;
    EXPECT_NE(out.find("cannot read the places file"), std::string::npos) << run << "\n" << out;

    out.clear();
    pipe = popen((bin + " --place Нигде" + period + run + " 2>&1").c_str(), "r");
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << run << "\n" << out;
    EXPECT_NE(out.find("no place 'Нигде' in the places list"), std::string::npos) << run << "\n" << out;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// What a refused run leaves: its exit status, its standard output and its
// standard error apart, and the files of a scratch folder it ran in.
struct Refused {
  int status = -1;
  std::string out, err;
  std::vector<std::string> files;
};

Refused RunIn(const std::filesystem::path& folder, const std::string& args) {
  const std::filesystem::path errors = folder.parent_path() / (folder.filename().string() + ".err");
  Refused r;
  r.status = RunPredict(args, r.out, ("2>" + errors.string()).c_str());
  r.err = Slurp(errors);
  std::filesystem::remove(errors);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) r.files.push_back(entry.path().filename());
  std::sort(r.files.begin(), r.files.end());
  return r;
}

// Every kind of run refuses the same mistakes as usage errors (exit 2),
// with the same message, before it computes or writes anything: an unknown
// star, a period that ends before it begins, an option given twice, a map
// without a name; and the grazes a region of no width, the planets and a
// results file that is the map.
TEST(TarvinPredict, EveryKindOfRunRefusesTheSameUsageErrors) {
  const std::filesystem::path folder = std::filesystem::path(TARVIN_BINARY_DIR) / "cli-usage-errors";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string in = folder.string() + "/";
  const std::string table = "--place Москва --mag 6 --output " + in + "out.txt";
  const std::string grazes =
      "--grazes --place Москва --radius 300 --mag 6 --output " + in + "out.txt --map " + in + "g.svg";
  const std::string world = "--place Москва --mag 6 --star 'SAO 76472' --map " + in + "w.svg";
  const std::string period = " --from 2027-01-18 --to 2027-01-18";
  struct Case {
    std::string args;
    const char* message;
  };
  const Case cases[] = {
      {table + period + " --star 'SAO 99999999'", "no star 'SAO 99999999' in the catalogue tarvin.dat"},
      {grazes + period + " --star 'SAO 99999999'", "no star 'SAO 99999999' in the catalogue tarvin.dat"},
      {world + period + " --star 'SAO 99999999'", "no star 'SAO 99999999' in the catalogue tarvin.dat"},
      {table + " --from 2027-01-25 --to 2027-01-18", "--from 2027-01-25 is after --to 2027-01-18"},
      {grazes + " --from 2027-01-25 --to 2027-01-18", "--from 2027-01-25 is after --to 2027-01-18"},
      {world + " --from 2027-01-25 --to 2027-01-18", "--from 2027-01-25 is after --to 2027-01-18"},
      {table + period + " --mag 7", "option --mag is given twice"},
      {table + period + " --output " + in + "other.txt", "option --output is given twice"},
      {grazes + period + " --map " + in + "h.svg", "option --map is given twice"},
      {grazes + period + " --radius 200", "option --radius is given twice"},
      {grazes + period + " --height 10 --height=20", "option --height is given twice"},
      {world + period + " --map=" + in + "x.png", "option --map is given twice"},
      {world + period + " --place Тула", "option --place is given twice"},
      {"--grazes --place Москва --radius 300 --mag 6" + period + " --map .svg", "--map takes a file name"},
      {"--grazes --place Москва --radius 300 --mag 6" + period + " --map " + in + ".png", "--map takes a file name"},
      {"--place Москва --mag 6 --star 'SAO 76472'" + period + " --map .pdf", "--map takes a file name"},
      {"--grazes --region 180,-10,-180,10 --mag 6" + period, "--region takes"},
      {"--grazes --region 30,50,30,60 --mag 6" + period, "--region takes"},
      {"--grazes --region 10,50,20,50 --mag 6" + period, "--region takes"},
      {"--grazes --place Москва --radius 300 --mag 6" + period + " --output " + in + "g.svg --map " + in + "./g.svg",
       "is the map; give another file"},
      {grazes + period + " --planets", "grazes of planets are not computed"},
      {grazes + period + " --planets-only", "grazes of planets are not computed"},
      {grazes + period + " --star Mars", "'Mars' is a planet: grazes of planets are not computed"},
      {grazes + period + " --star Сатурн", "'Сатурн' is a planet: grazes of planets are not computed"},
  };
  for (const Case& c : cases) {
    const Refused r = RunIn(folder, c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("Usage: tarvin-predict"), std::string::npos) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_TRUE(r.files.empty()) << c.args << ": " << r.files.front();
  }
  // What stays allowed: a star named twice, and a region across 180 degrees
  // that has a width (the whole circle too).
  for (const std::string& args :
       std::vector<std::string>{table + period + " --star 'SAO 76472' --star 'SAO 76599'",
                                "--grazes --region 179,-10,-179,10 --mag 6 --from 2027-01-18 --to 2027-01-18",
                                "--grazes --region -180,-1,180,1 --mag 6 --from 2027-01-18 --to 2027-01-18"}) {
    const Refused r = RunIn(folder, args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    std::filesystem::remove(folder / "out.txt");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// What a run found is said of what it looked for: a run of the planets
// alone that finds nothing says that no planet is occulted, not that no
// star is.
TEST(TarvinPredict, ARunOfThePlanetsAloneThatFindsNothingSaysSoOfThePlanets) {
  const std::string day = "--place Москва --from 2027-01-18 --to 2027-01-18 ";
  for (const char* run : {"--planets-only", "--star Mars", "--star Венера --star Jupiter"}) {
    std::string out;
    EXPECT_EQ(RunPredictWithErrors(day + run, out), 0) << run;
    EXPECT_NE(out.find("Ни одна планета не покрывается"), std::string::npos) << run << "\n" << out;
    EXPECT_EQ(out.find("Ни одной звезды"), std::string::npos) << run << "\n" << out;
  }
  std::string out;
  EXPECT_EQ(RunPredictWithErrors(day + "--mag 5", out), 0);
  EXPECT_NE(out.find("Ни одной звезды не покрывается"), std::string::npos) << out;
}

// The limits are computed for the height typed, and print it as computed:
// 12.5 m is neither 12 nor 13 m, and its line lies between theirs.
TEST(TarvinPredict, GrazeLimitsPrintTheHeightTheyWereComputedFor) {
  const std::string run = "--grazes --place Москва --radius 500 --from 2027-01-18 --to 2027-01-18 --mag 8 --height ";
  std::map<std::string, double> latitude;
  for (const char* height : {"12", "12.5", "13"}) {
    std::string table, csv;
    ASSERT_EQ(RunPredict(run + height, table), 0) << height;
    EXPECT_NE(table.find(std::string("Высота ") + height + " м над уровнем моря"), std::string::npos) << table;
    ASSERT_EQ(RunPredict(run + height + " --format csv", csv), 0) << height;
    // The latitude and the height of the first point (the sixth and seventh fields).
    std::istringstream rows(csv);
    std::string header, row, field;
    std::getline(rows, header);
    std::getline(rows, row);
    std::istringstream fields(row);
    for (int k = 0; k < 6; ++k) std::getline(fields, field, ',');
    latitude[height] = std::stod(field);
    std::getline(fields, field, ',');
    EXPECT_EQ(field, height) << row;
  }
  EXPECT_GT((latitude["12"] - latitude["12.5"]) * (latitude["12.5"] - latitude["13"]), 0)
      << latitude["12"] << " " << latitude["12.5"] << " " << latitude["13"];
}

}  // namespace
