#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/worker_pool.h"
#include "predict/observer.h"

using namespace predict;

namespace {

double D(Real x) { return static_cast<double>(x); }

// Records what the loader shows.
struct Recorder : RunObserver {
  std::vector<std::int32_t> linesRead;
  int notices = 0;
  void LoadingProgress(std::int32_t read, Real, std::int32_t, std::size_t) override { linesRead.push_back(read); }
  void PassNotice(bool) override { ++notices; }
};

struct Loaded {
  std::vector<TStarRec> stars;
  LoadReport report;
  TRunState run;
};

Loaded Load(const std::string& text, Real magLimit = 8, LoaderLimits limits = {}, TRunState run = {}) {
  std::istringstream in(text);
  platform::HeapBudget budget;
  Recorder observer;
  TStarCollection stars(&budget);
  run.MagLimit = magLimit;
  Loaded out{{}, LoadStarPortion(in, run, stars, budget, observer, limits), run};
  out.stars = stars.Items();
  return out;
}

TEST(Catalogue, FieldsSignsAndNames) {
  const Loaded l = Load(
      "2000.0 2000.0  header text is ignored\r\n"
      " 1  2  3.60   0.4120 -00 30  0.00  -1.170  7.25 ABCDEFGHIJKLMNOPQRS\r\n"
      " 2  0  0.00   0      00 30  0.00   0      6.00 short\r\n"
      " 3  0  0.00   0     +00 30  0.00   0      6.00\r\n"
      " 4  0  0.00   0     -10 30  36     0      6.00   Москва  \r\n");
  ASSERT_EQ(l.stars.size(), 4u);
  EXPECT_NEAR(D(l.stars[0].RA), 1 + 2 / 60.0 + 3.6 / 3600, 1e-11);
  EXPECT_NEAR(D(l.stars[0].Dec), -0.5, 1e-12);
  EXPECT_NEAR(D(l.stars[0].PmRA), 0.412, 1e-12);
  EXPECT_NEAR(D(l.stars[0].PmDec), -1.17, 1e-12);
  EXPECT_EQ(l.stars[0].Name, " ABCDEFGHIJKLMN");  // 15 characters after the magnitude
  EXPECT_NEAR(D(l.stars[1].Dec), 0.5, 1e-12);
  EXPECT_EQ(l.stars[1].Name, " short");
  EXPECT_NEAR(D(l.stars[2].Dec), 0.5, 1e-12);
  EXPECT_EQ(l.stars[2].Name, "");
  EXPECT_NEAR(D(l.stars[3].Dec), -10.51, 2e-11);  // six-byte real
  EXPECT_EQ(l.stars[3].Name, "   Москва  ");
  EXPECT_TRUE(l.run.LastPass);
  EXPECT_EQ(l.report.RefusedCount, 0);
}

TEST(Catalogue, RecordsHoldSixByteReals) {
  const Loaded l = Load("2000 2000\n 0 0 0.1 0 00 0 0 0 1.23456789012345 x\n");
  ASSERT_EQ(l.stars.size(), 1u);
  const Real mag = l.stars[0].Mag;
  EXPECT_NE(mag, 1.23456789012345L);
  EXPECT_NEAR(D(mag), 1.23456789012345, 1e-11);
  int e;
  const Real m = std::frexp(mag, &e);
  EXPECT_EQ(std::ldexp(m, 40), std::nearbyint(std::ldexp(m, 40)));  // 40 significant bits
}

TEST(Catalogue, MagnitudeLimitAndEqualRightAscensions) {
  const Loaded l = Load(
      "2000 2010\n"
      " 5 0 0 0 10 0 0 0 7.00 first\n"
      " 5 0 0 0 20 0 0 0 7.01 fainter\n"
      " 4 0 0 0 30 0 0 0 6.00 earlier\n"
      " 5 0 0 0 40 0 0 0 6.50 second\n",
      7);
  EXPECT_NEAR(D(l.run.CatalogueEquinox), 0.1, 1e-15);
  EXPECT_EQ(l.run.StarCounter, 4);  // the faint star is read and counted
  ASSERT_EQ(l.stars.size(), 3u);
  EXPECT_EQ(l.stars[0].Name, " earlier");
  EXPECT_EQ(l.stars[1].Name, " second");  // read last, comes first among equals
  EXPECT_EQ(l.stars[2].Name, " first");
  // A catalogue read in order keeps it, the runs of equal right ascensions
  // turned round.
  const Loaded sorted = Load(
      "2000 2000\n"
      " 4 0 0 0 30 0 0 0 6.00 earlier\n"
      " 5 0 0 0 10 0 0 0 7.00 first\n"
      " 5 0 0 0 40 0 0 0 6.50 second\n"
      " 5 0 0 0 40 0 0 0 6.50 third\n"
      " 6 0 0 0 40 0 0 0 6.50 later\n");
  std::vector<std::string> names;
  for (const TStarRec& s : sorted.stars) names.push_back(s.Name);
  EXPECT_EQ(names, (std::vector<std::string>{" earlier", " third", " second", " first", " later"}));
}

TEST(Catalogue, HeaderOnlyAndTrailingBlankLines) {
  for (const char* text : {"2000.0 2000.0\r\n", "2000 2000", "2000 2000\r\n\r\n   \r\n\x1A"}) {
    const Loaded l = Load(text);
    EXPECT_TRUE(l.stars.empty());
    EXPECT_TRUE(l.run.LastPass);
    EXPECT_TRUE(l.report.HeaderOk);
    EXPECT_EQ(l.report.RefusedCount, 0);
  }
  EXPECT_FALSE(Load("no numbers here\n 1 0 0 0 0 0 0 0 1 x\n").report.HeaderOk);
}

// The first line must give an epoch and an equinox that are years of the
// runs' kind: a catalogue that lacks the line (its first star line read as
// epoch 0) or gives absurd ones is refused, not read into wrong events. A
// byte order mark before it is passed over.
TEST(Catalogue, TheEpochLineIsCheckedAndAByteOrderMarkSkipped) {
  const std::string star = " 1  2  3.60   0.4120 -00 30  0.00  -1.170  7.25 alf Tst\r\n";
  struct Case {
    std::string header;
    bool ok;
    double epoch;
  };
  for (const Case& c : {Case{"2000.0 2000.0  comment", true, 0},
                        Case{"\xEF\xBB\xBF"
                             "2000.0 2000.0",
                             true, 0},
                        Case{"1950 1950", true, -0.5}, Case{"1700 2300", true, -3}, Case{star.substr(0, 40), false, 0},
                        Case{"1e309 1e309", false, 0}, Case{"-99999 99999", false, 0}, Case{"2000 99999", false, 0},
                        Case{"1699.9 2000", false, 0}, Case{"nan nan", false, 0}, Case{"\xEF\xBB\xBF", false, 0},
                        // A line of the bound with its CR, and one byte more.
                        Case{"2000 2000" + std::string(4095 - 9, ' '), true, 0},
                        Case{"2000 2000" + std::string(4096 - 9, ' '), false, 0}}) {
    const Loaded l = Load(c.header + "\r\n" + star);
    EXPECT_EQ(l.report.HeaderOk, c.ok) << c.header.size() << " " << c.header.substr(0, 40);
    if (!c.ok) continue;
    EXPECT_NEAR(D(l.run.CatalogueEpoch), c.epoch, 1e-12) << c.header;
    ASSERT_EQ(l.stars.size(), 1u) << c.header;
    EXPECT_EQ(l.stars[0].Name, " alf Tst");
  }
  // A whole catalogue without its epoch line: not one star is read.
  const Loaded headless = Load(star + star);
  EXPECT_FALSE(headless.report.HeaderOk);
  EXPECT_TRUE(headless.stars.empty());
}

// A name is printed as it stands: one that holds a control character is
// refused with its line, and the reason shows it escaped.
TEST(Catalogue, NamesWithControlCharactersAreRefused) {
  const Loaded l = Load(
      "2000 2000\n"
      " 1 0 0 0 10 0 0 0 5 al\x1B]0;x\x07"
      "f\n"
      " 2 0 0 0 10 0 0 0 5 new\rline\n"
      " 3 0 0 0 10 0 0 0 5 c1 \xC2\x9B"
      "2J\n"
      " 4 0 0 0 10 0 0 0 5 Москва № 5\n");
  ASSERT_EQ(l.stars.size(), 1u);
  EXPECT_EQ(l.stars[0].Name, " Москва № 5");
  EXPECT_EQ(l.report.RefusedCount, 3);
  EXPECT_NE(l.report.FirstReason.find("al\\x1B]0;x\\x07f"), std::string::npos) << l.report.FirstReason;
}

TEST(Catalogue, BadLinesAreRefusedAndReportedOnce) {
  const Loaded l = Load(
      "2000 2000\n"
      " 1 0 0 0 10 0 0 0 5 good\n"
      " 2 0 0 0 1O 0 0 0 5 letter O in degrees\n"
      " 3 0 0 0 10 0 0 0\n"
      " 4 0 0 0 10 0 0 0 5 good too\n");
  ASSERT_EQ(l.stars.size(), 2u);
  EXPECT_EQ(l.run.StarCounter, 4);
  EXPECT_EQ(l.report.RefusedCount, 2);
  EXPECT_EQ(l.report.FirstRefusedLine, 3);
  EXPECT_NE(l.report.FirstReason.find("«1O»"), std::string::npos) << l.report.FirstReason;
  EXPECT_NE(l.report.FirstReason.find("градусы склонения"), std::string::npos);
}

TEST(Catalogue, NumbersTooLargeForTheRecordAreRefused) {
  // Found by fuzzing: an exponent that a 6-byte real cannot hold gave a
  // right ascension of infinity once rounded.
  const Loaded l = Load(
      "2000 2000\n"
      " 0 7 44.12 0.2009 -02 32 55.30 0.280 6.43 J000744-023255\n"
      " 0 7 44.120 0.2009 -02 32 50e2020 0.280 6.43 J000744-023255\n"
      " 0 7 1e39 0 10 0 0 0 5 far\n"
      " 0 7 1e38 0 10 0 0 0 5 near\n");
  ASSERT_EQ(l.stars.size(), 2u);
  EXPECT_EQ(l.report.RefusedCount, 2);
  EXPECT_EQ(l.report.FirstRefusedLine, 3);
  EXPECT_NE(l.report.FirstReason.find("слишком велико"), std::string::npos) << l.report.FirstReason;
  for (const TStarRec& s : l.stars) EXPECT_TRUE(std::isfinite(D(s.RA)) && std::isfinite(D(s.Dec)));
}

TEST(Catalogue, PassesSkipExactlyTheLinesReadBefore) {
  std::string text = "2000 2000\n";
  for (int i = 0; i < 7; ++i) {
    // Star 3 is faint and star 5 unreadable: both still count as read.
    const std::string mag = i == 3 ? "9.0" : "5.0";
    text +=
        " " + std::to_string(i) + " 0 0 0 " + (i == 5 ? "x" : "1") + " 0 0 0 " + mag + " s" + std::to_string(i) + "\n";
  }
  LoaderLimits limits;
  limits.StarCap = 2;
  TRunState run;
  std::vector<std::string> names;
  std::vector<std::int32_t> shown;
  int passes = 0;
  do {
    std::istringstream in(text);
    platform::HeapBudget budget;
    Recorder observer;
    TStarCollection stars(&budget);
    run.MagLimit = 8;
    LoadStarPortion(in, run, stars, budget, observer, limits);
    for (const auto& s : stars.Items()) names.push_back(s.Name);
    shown.push_back(observer.linesRead.back());
    EXPECT_EQ(observer.notices, run.LastPass ? 0 : 1);
    ++passes;
  } while (!run.LastPass && passes < 10);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(names, (std::vector<std::string>{" s0", " s1", " s2", " s4", " s6"}));
  EXPECT_EQ(shown, (std::vector<std::int32_t>{2, 5, 7}));  // the counter goes on across passes
}

TEST(Catalogue, LoadingStopsAboveTheSafetyReserve) {
  std::string text = "2000 2000\n";
  for (int i = 0; i < 100; ++i) text += " 1 0 0 0 1 0 0 0 5.0 x\n";
  std::istringstream in(text);
  // Room for ten stars above the reserve and the margin.
  platform::HeapBudget budget(16384 + 20000 + 10 * kStarRecordBytes);
  RunObserver observer;
  TStarCollection stars(&budget);
  TRunState run;
  LoadStarPortion(in, run, stars, budget, observer);
  EXPECT_EQ(stars.Count(), 10u);
  EXPECT_FALSE(run.LastPass);
  EXPECT_EQ(run.LinesConsumed, 10);
}

TEST(Catalogue, ThreadsLoadTheSamePassesAsOne) {
  // Thirty thousand lines: blank ones, CR LF ends, end-of-file marks, lines
  // that cannot be read, faint stars, many equal right ascensions (the order
  // among them is the reverse of the reading order) and names in Cyrillic
  // letters, in UTF-8 and in code page 866.
  std::string text = "2000 2000\r\n";
  for (int i = 0; i < 30000; ++i) {
    const int hour = (i * 7919) % 24, minute = (i * 31) % 3;
    const std::string mag = i % 11 == 0 ? "9.5" : "6.5";
    const std::string degrees = i % 13 == 0 ? "x5" : (i % 2 ? "-05" : "05");
    text += " " + std::to_string(hour) + " " + std::to_string(minute) + " 0 0.01 " + degrees + " 30 10 -0.2 " + mag +
            (i % 5 == 0 ? " \x8C\xAE\xE1\xAA\xA2\xA0 "
             : i % 3    ? " Звезда "
                        : " s") +
            std::to_string(i) + (i % 17 == 0 ? "\r\n  \r\n" : "\r\n");
    if (i % 1000 == 999) text += " \t\x1A\r\n";  // blank but for an end-of-file mark
  }
  text += "\x1A";  // and one that ends the file
  struct Pass {
    std::vector<std::string> stars;  // every field of each star, in order
    std::int32_t refused = 0, firstRefused = 0;
    std::string reason;
    std::int32_t consumed = 0, linesBefore = 0, counter = 0;
    std::int64_t position = 0;
    bool last = false;
    std::vector<std::int32_t> shown;
    bool operator==(const Pass&) const = default;
  };
  const auto passes = [&](WorkerPool* pool, LoaderLimits limits, std::size_t budgetBytes) {
    std::vector<Pass> out;
    TRunState run;
    do {
      std::istringstream in(text);
      platform::HeapBudget budget(budgetBytes);
      Recorder observer;
      TStarCollection stars(&budget);
      run.MagLimit = 8;
      const LoadReport report = LoadStarPortion(in, run, stars, budget, observer, limits, pool);
      Pass p;
      for (const TStarRec& s : stars.Items()) {
        std::ostringstream fields;
        fields.precision(21);
        fields << s.RA << " " << s.Dec << " " << s.PmRA << " " << s.PmDec << " " << s.Mag << " " << s.Name;
        p.stars.push_back(fields.str());
      }
      p.refused = report.RefusedCount;
      p.firstRefused = report.FirstRefusedLine;
      p.reason = report.FirstReason;
      p.consumed = run.LinesConsumed;
      p.linesBefore = run.FileLinesBefore;
      p.counter = run.StarCounter;
      p.position = run.FilePosition;
      p.last = run.LastPass;
      p.shown = observer.linesRead;
      out.push_back(p);
    } while (!run.LastPass && out.size() < 100);
    return out;
  };
  WorkerPool pool(4);
  LoaderLimits capped;
  capped.StarCap = 9000;  // a pass ends within a block of lines
  const std::size_t roomy = std::size_t{64} << 20;
  // Room for 12,345 stars above the reserve and the margin.
  const std::size_t tight = 16384 + 20000 + 12345 * kStarRecordBytes;
  for (const auto& [limits, bytes] : {std::pair{capped, roomy}, std::pair{LoaderLimits{100000, 20000}, tight}}) {
    const std::vector<Pass> one = passes(nullptr, limits, bytes);
    ASSERT_GT(one.size(), 1u);
    EXPECT_GT(one.front().refused, 0);
    EXPECT_GT(one.front().stars.size(), 8000u);
    // The threads parse the file in runs of lines: the whole of it at once,
    // runs that a pass ends within, and a line or a few at a time.
    for (const std::size_t run : {std::size_t{1} << 21, std::size_t{200000}, std::size_t{4000}, std::size_t{1}}) {
      LoaderLimits inRuns = limits;
      inRuns.ParseRunBytes = run;
      const std::vector<Pass> many = passes(&pool, inRuns, bytes);
      EXPECT_EQ(one.size(), many.size()) << run;
      for (std::size_t k = 0; k < std::min(one.size(), many.size()); ++k)
        EXPECT_TRUE(one[k] == many[k]) << run << " " << k;
    }
  }
}

TEST(Catalogue, LinesAcrossTheReadersBlocksAndALastLineWithoutItsEnd) {
  // Lines of every length around the reader's blocks of 64 KB, one line
  // longer than a block (refused: its name field is fine, its seconds not),
  // CR LF and LF ends, and a last star line without a line end.
  std::string text = "2000 2000\n";
  int expected = 0;
  for (int i = 0; i < 3000; ++i) {
    text += " 1 2 3.5 0 10 0 0 0 6.0 s" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), ' ') +
            (i % 2 ? "\r\n" : "\n");
    ++expected;
    if (i == 1500) text += " 1 2 3." + std::string(70000, '5') + "x 0 10 0 0 0 6.0 long\n";
  }
  text += " 1 2 3.5 0 10 0 0 0 6.0 last";
  ++expected;
  // Without threads, and with threads that parse runs of lines shorter and
  // longer than the long line, all across the reader's blocks.
  WorkerPool pool(3);
  for (const std::size_t runBytes : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{100000}}) {
    LoaderLimits limits;
    limits.StarCap = 700;  // passes that end all over the blocks
    limits.ParseRunBytes = runBytes;
    TRunState run;
    std::vector<std::string> names;
    std::int32_t refused = 0, refusedLine = 0, passes = 0;
    do {
      std::istringstream in(text);
      platform::HeapBudget budget;
      RunObserver quiet;
      TStarCollection stars(&budget);
      run.MagLimit = 8;
      const LoadReport report = LoadStarPortion(in, run, stars, budget, quiet, limits, runBytes > 0 ? &pool : nullptr);
      if (report.RefusedCount > 0) refusedLine = report.FirstRefusedLine;
      refused += report.RefusedCount;
      for (const TStarRec& s : stars.Items()) names.push_back(s.Name);
      ++passes;
    } while (!run.LastPass && passes < 100);
    EXPECT_EQ(refused, 1) << runBytes;
    EXPECT_EQ(refusedLine, 1503) << runBytes;  // the header, 1,501 stars, then the long line
    EXPECT_EQ(passes, 5) << runBytes;
    ASSERT_EQ(static_cast<int>(names.size()), expected) << runBytes;
    EXPECT_NE(std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.substr(0, 5) == " last"; }),
              names.end())
        << runBytes;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << runBytes;
  }
}

// A line of more than 4,096 bytes (one of megabytes, a last one without
// its line end) is refused, whatever it holds, and read in bounded memory:
// the other stars are those of the file without it, the passes continue
// where they stopped, on one thread and with threads that read runs of
// lines shorter and longer than the bound, and one of exactly the bound is
// read.
TEST(Catalogue, LinesLongerThanTheBoundAreRefusedAndPassedOver) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i)
    lines.push_back(" " + std::to_string(i % 24) + " 2 3.5 0 10 0 0 0 6.0 s" + std::to_string(i) +
                    (i % 2 ? "\r\n" : "\n"));
  const std::string edgeStar = " 5 0 0 0 10 0 0 0 6.0 edge";
  const auto padded = [&](std::size_t bytes) { return edgeStar + std::string(bytes - edgeStar.size(), ' '); };
  struct Case {
    const char* what;
    std::string line;  // put after the 1,500th star line, or last
    bool last;
    bool star;  // read as the star "edge"; else refused
  };
  const Case cases[] = {
      {"digits, 10 MB", std::string(10 << 20, '7') + "\n", false, false},
      {"zeros, 10 MB, CR LF", std::string(10 << 20, '\0') + "\r\n", false, false},
      {"a star line run on, 5 MB", padded(5 << 20) + "x\n", false, false},
      {"blanks past the bound", std::string(4097, ' ') + "\n", false, false},
      {"a star line of the bound", padded(4096) + "\n", false, true},
      {"a star line of the bound with its CR", padded(4095) + "\r\n", false, true},
      {"a star line one byte over", padded(4097) + "\n", false, false},
      {"the last line, 10 MB, no line end", std::string(10 << 20, 'x'), true, false},
      {"the last line of the bound, no line end", padded(4096), true, true},
  };
  struct Outcome {
    std::vector<std::string> names;  // in the order of the passes
    std::int32_t refused = 0, firstRefused = 0, passes = 0;
    std::string reason;
    std::vector<std::int64_t> positions;  // where each pass after the first started
    bool operator==(const Outcome&) const = default;
  };
  WorkerPool pool(3);
  const auto load = [&](const std::string& text, WorkerPool* threads, std::size_t runBytes) {
    LoaderLimits limits;
    limits.StarCap = 700;  // five passes
    limits.ParseRunBytes = runBytes;
    TRunState run;
    Outcome out;
    do {
      std::istringstream in(text);
      platform::HeapBudget budget;
      RunObserver quiet;
      TStarCollection stars(&budget);
      run.MagLimit = 8;
      if (out.passes > 0) out.positions.push_back(run.FilePosition);
      const LoadReport report = LoadStarPortion(in, run, stars, budget, quiet, limits, threads);
      if (out.refused == 0 && report.RefusedCount > 0) {
        out.firstRefused = report.FirstRefusedLine;
        out.reason = report.FirstReason;
      }
      out.refused += report.RefusedCount;
      for (const TStarRec& s : stars.Items()) out.names.push_back(s.Name);
      ++out.passes;
    } while (!run.LastPass && out.passes < 100);
    return out;
  };
  std::string without = "2000 2000\n";
  for (const std::string& line : lines) without += line;
  for (const Case& c : cases) {
    std::string text = "2000 2000\n", plain = text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      plain += lines[i];
      if (i == 1499 && !c.last) {
        text += c.line;
        if (c.star) plain += padded(edgeStar.size() + 10) + "\n";  // the name's 15 characters
      }
    }
    if (c.last) {
      text += c.line;
      if (c.star) plain += padded(edgeStar.size() + 10);
    }
    for (const std::size_t runBytes : {std::size_t{0}, std::size_t{1}, std::size_t{3000}, std::size_t{1} << 21}) {
      const Outcome got = load(text, runBytes > 0 ? &pool : nullptr, runBytes);
      const Outcome expected = load(plain, runBytes > 0 ? &pool : nullptr, runBytes);
      EXPECT_EQ(got.passes, 5) << c.what << " " << runBytes;
      EXPECT_TRUE(got.names == expected.names) << c.what << " " << runBytes;
      if (c.star) {
        EXPECT_EQ(got.refused, 0) << c.what << " " << runBytes << " " << got.reason;
        EXPECT_NE(std::find(got.names.begin(), got.names.end(), " edge          "), got.names.end()) << c.what;
        continue;
      }
      EXPECT_EQ(got.refused, 1) << c.what << " " << runBytes;
      EXPECT_EQ(got.firstRefused, c.last ? 3002 : 1502) << c.what << " " << runBytes;
      EXPECT_EQ(got.reason, "строка длиннее 4096 байт") << c.what << " " << runBytes;
      // The passes start at the same places of the file, on one thread or
      // several: after the long line, as far on as the line is long.
      if (runBytes > 0) {
        EXPECT_TRUE(got == load(text, nullptr, 0)) << c.what << " " << runBytes;
      }
      const std::int64_t longer = static_cast<std::int64_t>(text.size() - without.size());
      ASSERT_EQ(got.positions.size(), 4u) << c.what;
      const Outcome clean = load(without, nullptr, 0);
      for (std::size_t k = 0; k < 4; ++k) {
        const std::int64_t shift = got.positions[k] - clean.positions[k];
        EXPECT_TRUE(shift == 0 || shift == longer) << c.what << " " << runBytes << " pass " << k;
      }
    }
  }
}

// Stars held elsewhere until Sort (the loader's threads keep them in their
// own records) end in the order and with the values that adding them gives,
// after stars added before them, with and without threads: many equal right
// ascensions, negative ones and zeros of both signs (equal), a catalogue
// read in order, a pass too small to share out, a right ascension that is
// not a 6-byte real (set after the record was made: the keys are reals
// then), and one that is NaN (no total order: the stars go the general
// way).
TEST(Catalogue, HeldStarsSortAsAddedOnes) {
  enum Odd { kNone, kZeros, kUnrounded, kNan };
  struct Case {
    const char* what;
    int count;
    int added;  // of them added, the rest held
    bool inOrder;
    Odd odd;
  };
  const Case cases[] = {
      {"random, many equal", 60000, 0, false, kNone},
      {"some added first", 30000, 1234, false, kNone},
      {"zeros of both signs", 30000, 0, false, kZeros},
      {"read in order", 40000, 0, true, kNone},
      {"too few to share", 300, 0, false, kNone},
      {"not a 6-byte real", 20000, 0, false, kUnrounded},
      {"a NaN", 20000, 10, false, kNan},
  };
  // Every field, the reals by their bits (a NaN is equal to itself here).
  const auto same = [](const TStarRec& a, const TStarRec& b) {
    for (const auto field : {&TStarRec::RA, &TStarRec::PmRA, &TStarRec::Dec, &TStarRec::PmDec, &TStarRec::Mag}) {
      if (std::memcmp(&(a.*field), &(b.*field), 10) != 0) return false;
    }
    return a.Name == b.Name;
  };
  WorkerPool pool(5);
  for (const Case& c : cases) {
    std::vector<TStarRec> records;
    for (int i = 0; i < c.count; ++i) {
      Real ra = c.inOrder ? Real(i / 3) / 2000 : Real((i * 7919) % 5000) / 211 - 1;
      if (c.odd == kZeros && i % 5 == 0) ra = i % 2 ? -0.0L : 0.0L;
      if (c.odd == kNan && i == c.count / 2) ra = std::nanl("");
      records.emplace_back(ra, i % 7, -(i % 89), i % 5, 6.5, "s" + std::to_string(i));
    }
    if (c.odd == kUnrounded) {  // apart only in bits that a 6-byte real does not hold
      records[7].RA = 1 + std::ldexp(1.0L, -51);
      records[9].RA = 1 + std::ldexp(1.0L, -50);
    }
    const std::vector<TStarRec> copy = records;
    // The held stars sorted into new memory, into the room of an earlier
    // collection with more records than they (whose records they overwrite),
    // and with a room too small, let go.
    for (const int room : {0, 1, 2}) {
      for (WorkerPool* threads : {static_cast<WorkerPool*>(nullptr), &pool}) {
        platform::HeapBudget addedBudget, heldBudget;
        TStarCollection added(&addedBudget), held(&heldBudget);
        if (room > 0) {
          TStarCollection earlier(&heldBudget);
          const int n = room == 1 ? c.count + 100 : c.count / 2;
          for (int i = 0; i < n; ++i) earlier.Add(TStarRec(i % 3, 1, 2, 3, 4, "earlier"));
          std::vector<TStarRec> taken = earlier.TakeRoom();
          EXPECT_EQ(earlier.Count(), 0u);
          EXPECT_EQ(heldBudget.Used(), 0u);  // let go with the stars
          ASSERT_EQ(taken.size(), static_cast<std::size_t>(n));
          held.GiveRoom(std::move(taken));
        }
        for (const TStarRec& s : copy) added.Add(s);
        std::vector<TStarRec> kept = records;  // the held records live here until Sort
        for (int i = 0; i < c.count; ++i) {
          if (i < c.added) held.Add(kept[static_cast<std::size_t>(i)]);
          else held.AddHeld(kept[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(held.Count(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(heldBudget.Used(), addedBudget.Used()) << c.what;
        added.Sort(threads);
        held.Sort(threads);
        ASSERT_EQ(held.Items().size(), added.Items().size()) << c.what;
        for (std::size_t i = 0; i < added.Items().size(); ++i)
          ASSERT_TRUE(same(held.Items()[i], added.Items()[i])) << c.what << " at " << i << ", room " << room;
      }
    }
  }
}

TEST(Catalogue, MeanPlaceWithProperMotion) {
  TRunState run;
  run.CatalogueEpoch = 0;
  const TStarRec star(2.0L, 36.0L, 10.0L, -360.0L, 5.5L, "x");
  Real ra, dec, mag;
  std::string name;
  StarMeanPlace(0, star, run, ra, dec, mag, name);
  EXPECT_NEAR(D(ra), 30.0, 1e-12);
  EXPECT_NEAR(D(dec), 10.0, 1e-12);
  StarMeanPlace(0.5L, star, run, ra, dec, mag, name);
  EXPECT_NEAR(D(ra), (2.0 + 0.5 * 36 / 3600) * 15, 1e-12);
  EXPECT_NEAR(D(dec), 10.0 - 0.05, 1e-12);
  EXPECT_EQ(run.StarCounter, 2);
  EXPECT_EQ(name, "x");
}

}  // namespace
