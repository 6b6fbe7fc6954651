// The sites file of tarvin-predict --sites, and the command line's options
// of many places, threads and fractional magnitude limits.
#include "cli/sites.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/cli_options.h"
#include "platform/files.h"

using namespace app;

namespace {

// One text holds both good and bad lines, to show that a refused line stops neither the reading of
// later lines nor their numbering. Good places and refusals come back in separate lists, each in
// file order.
TEST(SitesFile, CommentsBlankLinesNamesAndRefusedLines) {
  // The text starts with a UTF-8 byte order mark, which must not hide the # of the first comment,
  // and it mixes CRLF with LF line ends.
  const SitesList list = ParseSites(
      "\xEF\xBB\xBF# stations of the club\r\n"
      "\r\n"
      "Москва, 37.57, 55.75, 150\r\n"
      "   Нижний Новгород (обсерватория) ,44.0,56.3   # a comment after the place\n"
      "\t\n"
      "Station 4, 200, 50\n"       // longitude out of range
      "Kiev 30.52 50.45\n"         // no commas
      "Минск, 27,56, 53,9\n"       // decimal commas
      ", 10, 10\n"                 // no name
      "Lima, -77.03, -12.05, x\n"  // height not a number
      "Pole, 0, -90, -10");        // last line without a line end
  ASSERT_EQ(list.Sites.size(), 3u);
  EXPECT_EQ(list.Sites[0].Name, "Москва");
  EXPECT_NEAR(static_cast<double>(list.Sites[0].LonEast), 37.57, 1e-12);
  EXPECT_NEAR(static_cast<double>(list.Sites[0].Height), 150, 1e-12);
  EXPECT_EQ(list.Sites[0].LineNumber, 3);
  EXPECT_EQ(list.Sites[1].Name, "Нижний Новгород (обсерватория)");
  EXPECT_NEAR(static_cast<double>(list.Sites[1].Latitude), 56.3, 1e-12);
  // A height left out is read as 0.
  EXPECT_EQ(list.Sites[1].Height, 0);
  EXPECT_EQ(list.Sites[2].Name, "Pole");
  EXPECT_EQ(list.Sites[2].LineNumber, 11);
  // The count is asserted before the loop below, which indexes the list by position.
  ASSERT_EQ(list.Refused.size(), 5u);
  const std::vector<int> lines = {6, 7, 8, 9, 10};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(list.Refused[i].LineNumber, lines[i]);
  EXPECT_NE(list.Refused[0].Reason.find("longitude"), std::string::npos) << list.Refused[0].Reason;
  EXPECT_NE(list.Refused[1].Reason.find("commas"), std::string::npos);
  // With decimal commas "27,56, 53,9" falls into too many fields; the reason must speak of the
  // point, not just of a wrong number of fields.
  EXPECT_NE(list.Refused[2].Reason.find("point"), std::string::npos);
  EXPECT_NE(list.Refused[3].Reason.find("name"), std::string::npos);
  EXPECT_NE(list.Refused[4].Reason.find("height"), std::string::npos);
  EXPECT_TRUE(ParseSites("").Sites.empty());
  EXPECT_TRUE(ParseSites("# nothing\n\n").Refused.empty());
}

// Sites and a single place exclude each other, and a magnitude limit is kept as a whole number of
// tenths, so 10.5 becomes 105 and no rounding of a binary fraction comes into it.
TEST(CliOptions, SitesThreadsAndMagnitudes) {
  const std::vector<std::string> period = {"--from", "2027-01-01", "--to", "2027-01-02"};
  // The same valid period is added to each set of arguments, so a refusal below comes from the
  // options under test and not from missing dates.
  const auto parse = [&](std::vector<std::string> args, std::string& error) {
    args.insert(args.end(), period.begin(), period.end());
    return ParseCliOptions(args, error);
  };
  std::string error;
  auto o = parse({"--sites", "club.txt", "--threads", "3", "--mag", "10.5"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(*o->Sites, "club.txt");
  EXPECT_EQ(o->Threads, 3);
  EXPECT_EQ(o->MagTenths, 105);
  o = parse({"--lon", "1", "--lat", "2", "--mag", "16"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->MagTenths, 160);
  // Zero is what the field holds when the option is absent; "--threads 0" given outright is
  // refused, as the list below checks.
  EXPECT_EQ(o->Threads, 0);  // the machine's cores
  // 5.0 and the 16 above are the ends of the accepted range, both included; 4.9 and 16.1 below lie
  // one tenth outside it.
  o = parse({"--lon", "1", "--lat", "2", "--mag", "5.0"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->MagTenths, 50);
  // Beyond range errors, the magnitudes here fail by form: 10.55 has a second decimal, which
  // tenths cannot hold, and 10,5 has a comma for the point.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--sites", "a.txt", "--lon", "1", "--lat", "2"},
           {"--sites", "a.txt", "--place", "Москва"},
           {"--sites", ""},
           {"--lon", "1", "--lat", "2", "--threads", "0"},
           {"--lon", "1", "--lat", "2", "--threads", "x"},
           {"--lon", "1", "--lat", "2", "--mag", "4.9"},
           {"--lon", "1", "--lat", "2", "--mag", "16.1"},
           {"--lon", "1", "--lat", "2", "--mag", "10.55"},
           {"--lon", "1", "--lat", "2", "--mag", "10,5"},
           {"--lon", "1", "--lat", "2", "--mag", ".5"},
       }) {
    // Emptied on each round, or a message left by the previous case would satisfy the check that
    // this one gave a reason.
    error.clear();
    EXPECT_FALSE(parse(bad, error)) << bad[0] << " " << bad[1];
    EXPECT_FALSE(error.empty());
  }
}

// Runs the built program through the shell and returns its exit code, or -1 if the shell did not
// end by a normal exit. Since the shell splits the arguments, names with blanks must come in
// single quotes. Both out and err are replaced, so callers may reuse the same strings from run to
// run.
int RunCli(const std::string& args, std::string& out, std::string& err) {
  // Errors go to a file because popen gives one pipe only, taken by standard output. The process
  // id in the name keeps test processes running side by side from sharing the file.
  const std::filesystem::path errFile =
      std::filesystem::temp_directory_path() / ("tarvin-sites-test-" + std::to_string(::getpid()) + ".err");
  const std::string command = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict " + args + " 2>" + errFile.string();
  FILE* pipe = popen(command.c_str(), "r");
  out.clear();
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // Waits for the program to end, so the error file is complete before it is read below.
  const int status = pclose(pipe);
  std::ifstream e(errFile);
  err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The output for a sites file must equal, byte for byte, the outputs of single runs put together
// in the order of the file, even with a bad line between the places.
TEST(TarvinPredict, SitesGiveTheTablesOfSingleRunsAndReportBadLines) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tarvin-sites-test-" + std::to_string(::getpid()) + ".txt");
  {
    // The enclosing block closes the stream, so the text is on disk before the program is started.
    // The bad line is the fourth, counting the comment and the blank line.
    std::ofstream out(file);
    out << "# two places and a bad line\n\nМосква Центр, 37.62, 55.75\nbroken line\nLa Palma, -17.88, 28.76, 2400\n";
  }
  const std::string period = " --from 2027-01-01 --to 2027-02-28 --delta-t 69 --mag 7.5";
  std::string out, err, one, two, e1, e2;
  EXPECT_EQ(RunCli("--sites " + file.string() + period, out, err), 1);  // a line was refused
  EXPECT_NE(err.find(file.string() + ":4:"), std::string::npos) << err;
  // The single runs use one thread and two, while the sites run takes the default, so the
  // comparison below also shows that the number of threads does not change a table.
  ASSERT_EQ(RunCli("--lon 37.62 --lat 55.75 --name 'Москва Центр'" + period + " --threads 1", one, e1), 0) << e1;
  ASSERT_EQ(RunCli("--lon -17.88 --lat 28.76 --height 2400 --name 'La Palma'" + period + " --threads 2", two, e2), 0)
      << e2;
  // Guards the next comparison: two empty outputs would be equal as well.
  EXPECT_GT(one.size(), 500u);
  EXPECT_EQ(out, one + two);
  // CSV: one header, the place in every row.
  ASSERT_EQ(RunCli("--sites " + file.string() + period + " --format csv", out, err), 1);
  // A search backwards from position 0 can only match there, so this asks whether the output
  // begins with the header.
  EXPECT_EQ(out.rfind("place,", 0), 0u);
  EXPECT_EQ(out.find("\nplace,"), std::string::npos);  // the header once
  EXPECT_NE(out.find("\nМосква Центр,"), std::string::npos);
  EXPECT_NE(out.find("\nLa Palma,"), std::string::npos);
  // A missing sites file, and one with no readable place.
  EXPECT_EQ(RunCli("--sites /nonexistent/sites.txt" + period, out, err), 1);
  EXPECT_NE(err.find("/nonexistent/sites.txt"), std::string::npos);
  {
    // Opening the file again empties it, so the two places written above are gone.
    std::ofstream out2(file);
    out2 << "# nothing but comments\n";
  }
  EXPECT_EQ(RunCli("--sites " + file.string() + period, out, err), 1);
  EXPECT_NE(err.find("no place"), std::string::npos) << err;
  std::filesystem::remove(file);
}

// The tables of a sites file, on standard output and in a results file
// (added to, or replaced with --overwrite), are the ones single runs give
// place by place: a name in Cyrillic, a place without events between two
// with events.
TEST(TarvinPredict, SitesTablesOnOutputAndInAFileAreThoseOfSingleRuns) {
  // A folder of its own, named by process id, holds the sites file and the results files, and is
  // removed whole at the end.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvin-sites-out-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path sites = dir / "sites.txt";
  // The unnamed stream is destroyed at the end of this statement, which closes the file before a
  // run reads it.
  std::ofstream(sites) << "Ёлкино Северное, 60.1, 56.8\nPole, 0, 89\nLa Palma, -17.88, 28.76\n";
  const std::string period = " --from 2027-05-01 --to 2027-05-31 --delta-t 69 --method normal --mag 7.5";
  const std::string single[] = {"--lon 60.1 --lat 56.8 --name 'Ёлкино Северное'", "--lon 0 --lat 89 --name Pole",
                                "--lon -17.88 --lat 28.76 --name 'La Palma'"};
  std::string out, err, one, expected, expectedFile;
  // Each place is run twice, to standard output and to a file, and the two results are gathered
  // apart because the file is in code page 866 and so differs in its bytes.
  for (const std::string& place : single) {
    ASSERT_EQ(RunCli(place + period, one, err), 0) << err;
    expected += one;
    const std::filesystem::path file = dir / "one.res";
    // Without --overwrite a run adds to the file, so the table of the previous place must be
    // removed first.
    std::filesystem::remove(file);
    ASSERT_EQ(RunCli(place + period + " --output " + file.string(), one, err), 0) << err;
    expectedFile += platform::ReadWholeFile(file).value_or("");
  }
  // The place without events: the header and the closing line alone.
  const std::size_t pole = expected.find("      Покрытия звезд Луной / Pole /");
  ASSERT_NE(pole, std::string::npos);
  // Cuts out the table of Pole, from its heading to the next one; the search starts one character
  // later so that it does not find the same heading again.
  const std::string poleTable = expected.substr(pole, expected.find("      Покрытия", pole + 1) - pole);
  EXPECT_EQ(std::count(poleTable.begin(), poleTable.end(), '\n'), 5) << poleTable;
  // Three tables without events would come to about three times this size, so a larger total shows
  // that the other places do have events.
  EXPECT_GT(expected.size(), 3 * poleTable.size());
  EXPECT_NE(expectedFile.find("\xF0\xAB\xAA\xA8\xAD\xAE"), std::string::npos);  // "Ёлкино" in code page 866
  ASSERT_EQ(RunCli("--sites " + sites.string() + period, out, err), 0) << err;
  EXPECT_EQ(out, expected);
  const std::filesystem::path file = dir / "all.res";
  // Each round makes three runs: the first creates the file or adds to the text already in it, the
  // second adds the same tables again, and the third, with --overwrite, leaves one set and drops
  // the earlier text.
  for (const bool fresh : {true, false}) {
    std::filesystem::remove(file);
    if (!fresh) std::ofstream(file, std::ios::binary) << "kept\r\n";
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --output " + file.string(), out, err), 0) << err;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(platform::ReadWholeFile(file), (fresh ? "" : "kept\r\n") + expectedFile);
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --output " + file.string(), out, err), 0) << err;
    EXPECT_EQ(platform::ReadWholeFile(file), (fresh ? "" : "kept\r\n") + expectedFile + expectedFile);
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --output " + file.string() + " --overwrite", out, err), 0)
        << err;
    EXPECT_EQ(platform::ReadWholeFile(file), expectedFile);
  }
  std::filesystem::remove_all(dir);
}

// The events of a sites file as CSV, JSON Lines and iCalendar, on standard
// output and in a file: the rows or entries of single runs, place by place,
// with the one header or calendar around them.
TEST(TarvinPredict, SitesEventsInEveryFormatAreThoseOfSingleRuns) {
  // The expected result is built by taking single runs apart: head is what precedes the events,
  // body the events of the places in turn, and tail what follows them. A sites run must give head,
  // body and tail once each around the joined events.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvin-sites-formats-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path sites = dir / "sites.txt";
  std::ofstream(sites) << "Ёлкино Северное, 60.1, 56.8\nPole, 0, 89\nLa Palma, -17.88, 28.76\n";
  const std::string period = " --from 2027-05-01 --to 2027-05-31 --delta-t 69 --method normal --mag 7.5";
  const std::string single[] = {"--lon 60.1 --lat 56.8 --name 'Ёлкино Северное'", "--lon 0 --lat 89 --name Pole",
                                "--lon -17.88 --lat 28.76 --name 'La Palma'"};
  // Programs started by popen inherit this variable, by convention a fixed time to use in place of
  // the clock. The entries of a calendar carry a time stamp, which could otherwise differ from run
  // to run.
  setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
  for (const char* format : {"csv", "json", "ics"}) {
    const std::string f = format;
    std::string out, err, one, head, tail, body;
    for (const std::string& place : single) {
      ASSERT_EQ(RunCli(place + period + " --format " + f, one, err), 0) << err;
      if (f == "csv") {
        // The header ends at the first CRLF, and the 2 keeps that line end with the header.
        head = one.substr(0, one.find("\r\n") + 2);
        body += one.substr(head.size());
      } else if (f == "ics") {
        const std::size_t first = one.find("BEGIN:VEVENT\r\n");
        const std::size_t last = one.rfind("END:VCALENDAR\r\n");
        // A calendar without events, as for Pole, has no BEGIN:VEVENT, so first is npos; the
        // smaller of the two is then last, and the place adds nothing to body.
        head = one.substr(0, std::min(first, last));
        tail = one.substr(last);
        body += one.substr(head.size(), last - head.size());
      } else {
        // JSON Lines has nothing around its rows, so head and tail stay empty and the same sum
        // serves for the three formats.
        body += one;
      }
    }
    EXPECT_NE(body.find("Ёлкино Северное"), std::string::npos) << f;
    EXPECT_NE(body.find("La Palma"), std::string::npos) << f;
    EXPECT_EQ(body.find("Pole"), std::string::npos) << f;  // no event there
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --format " + f, out, err), 0) << err;
    EXPECT_EQ(out, head + body + tail) << f;
    const std::filesystem::path file = dir / ("all." + f);
    std::filesystem::remove(file);
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --format " + f + " --output " + file.string(), out, err),
              0)
        << err;
    EXPECT_EQ(platform::ReadWholeFile(file), head + body + tail) << f;
    // Added to: CSV without a second header; a calendar is replaced.
    ASSERT_EQ(RunCli("--sites " + sites.string() + period + " --format " + f + " --output " + file.string(), out, err),
              0)
        << err;
    // For CSV and JSON tail is empty, so the second run adds body alone. A calendar must close
    // with its END line, so nothing can simply be added after it.
    EXPECT_EQ(platform::ReadWholeFile(file), f == "ics" ? head + body + tail : head + body + body) << f;
  }
  // The variable belongs to the whole test process and would reach the runs of later tests.
  unsetenv("SOURCE_DATE_EPOCH");
  std::filesystem::remove_all(dir);
}

// Input lines refused in any kind of run (a sites file's, the catalogue's)
// give exit 1, told with their count, and the rest computed and written: the
// table, the limits and their maps, the world map. A sites file of random
// bytes is refused as the table run refuses it.
TEST(TarvinPredict, RefusedLinesGiveExitOneInEveryKindOfRun) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvin-refused-lines-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string sites = (dir / "sites.txt").string(), noise = (dir / "noise.txt").string();
  const std::string catalogue = (dir / "stars.dat").string();
  std::ofstream(sites) << "Москва, 37.62, 55.75\nbroken line\n";
  {
    std::ofstream out(noise, std::ios::binary);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift takes higher bits, as the low bits of such a
    // generator repeat after short periods.
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((state = state * 1103515245u + 12345u) >> 16));
  }
  {
    const std::string stars = platform::ReadWholeFile(std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat").value();
    const std::size_t second = stars.find('\n') + 1;
    std::ofstream(catalogue, std::ios::binary) << stars.substr(0, second) << "not a star\r\n" << stars.substr(second);
  }
  const std::string period = " --from 2027-01-18 --to 2027-01-18 --mag 8";
  const std::string map = " --map " + (dir / "m.svg").string();
  struct Case {
    std::string args;
    std::string told;
    // Whether the run prints its result as text; the --star runs put no more than 500 bytes on
    // standard output.
    bool writesText;
  };
  const std::string sitesTold = "1 line(s) of the sites file " + sites + " could not be read";
  const std::string starsTold = "1 line(s) of the star catalogue " + catalogue + " could not be read";
  // Three kinds of run, the table, --grazes and --star, are each tried with a bad sites line and
  // with a bad catalogue line.
  const Case cases[] = {
      {"--sites " + sites + period, sitesTold, true},
      {"--grazes --place Москва --radius 500 --sites " + sites + period + map, sitesTold, true},
      {"--star 'SAO 76472' --sites " + sites + period + map, sitesTold, false},
      {"--place Москва --catalogue " + catalogue + period, starsTold, true},
      {"--grazes --place Москва --radius 500 --catalogue " + catalogue + period + map, starsTold, true},
      {"--place Москва --star 'SAO 76472' --catalogue " + catalogue + period + map, starsTold, false},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(RunCli(c.args, out, err), 1) << c.args << "\n" << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << c.args << "\n" << err;
    EXPECT_EQ(out.size() > 500, c.writesText) << c.args << "\n" << out;
    if (c.args.find("--map") != std::string::npos) {
      // The maps were written all the same.
      const bool one = std::filesystem::exists(dir / "m.svg"), several = std::filesystem::exists(dir / "m-1.svg");
      // The map is either under the name given or, when there are several, under numbered names
      // from m-1.svg on.
      EXPECT_TRUE(one || several) << c.args;
      std::filesystem::remove(dir / "m.svg");
      // Removed before the next case, whose check for maps would otherwise pass on the files of
      // this one.
      for (int i = 1; i <= 9; ++i) std::filesystem::remove(dir / ("m-" + std::to_string(i) + ".svg"));
    }
  }
  // The empty text stands for the plain table run; the three kinds must treat the random bytes
  // alike.
  for (const std::string& run :
       {std::string(), "--grazes --place Москва --radius 500" + map, "--star 'SAO 76472'" + map}) {
    std::string out, err;
    EXPECT_EQ(RunCli(run + " --sites " + noise + period, out, err), 1) << run << "\n" << err;
    EXPECT_NE(err.find("the line is left out"), std::string::npos) << run;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
