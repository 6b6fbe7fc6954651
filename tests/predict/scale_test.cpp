// The skip of distant stars, the passes that continue where the previous
// one stopped, the threads and the many places of one run change nothing:
// the tables are the same, byte for byte, as the plain run's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "predict/engine.h"
#include "support/moscow_run.h"
#include "tools/catalogue_generator.h"

using namespace predict;

namespace {

std::string Table(const TLineCollection& lines) {
  std::string text;
  for (const std::string& line : lines.Lines()) text += line + "\n";
  return text;
}

struct RunResult {
  std::string table;
  std::int32_t occulted = 0;
  std::int32_t passes = 0;
  long long starsSeen = 0;
};

struct Counter : RunObserver {
  long long last = 0, sum = 0;
  bool StarDone(const StarProgress& p) override {
    last = p.StarCounter;
    return false;
  }
  void ProgressFinished() override { sum += last; }
};

RunResult Calculate(const RunInput& in) {
  Counter counter;
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(in, counter, budget);
  return RunResult{Table(o.Lines), o.OccultedCount, o.Passes, counter.sum};
}

// Moscow over the months given of 2027, stars to 8 mag, quiet, the table
// always in the lines.
RunInput Moscow2027(int fromMonth, int toMonth, int toDay, int threads = 0) {
  RunInput in = MoscowRun(2027, fromMonth, 1, 2027, toMonth, toDay);
  in.MagIndex = 3;
  in.SoundOn = false;
  in.AlwaysKeepLines = true;
  in.Threads = threads;
  return in;
}

RunInput MoscowYear(int accuracy) {
  RunInput in = Moscow2027(1, 12, 31);
  in.AccuracyIndex = accuracy;
  return in;
}

// Other builds on the machine run these tests at the same time: a name of
// this process's own.
std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("tarvin-scale-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

// The default catalogue with every star once for each tag, the tag added to
// its name: the copies' events fall at equal times.
void WriteRenamedCopies(const std::string& path, std::initializer_list<const char*> tags) {
  std::ifstream src(std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat", std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  std::string line;
  std::getline(src, line);
  out << line << "\n";
  while (std::getline(src, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 52) continue;
    const std::string fields = line.substr(0, 52);
    for (const char* tag : tags) out << fields << tag << line.substr(52, 12) << "\n";
  }
}

TEST(Scale, SkipChangesNoTableOfTheDefaultCatalogueInAnyMethod) {
  for (int accuracy = 0; accuracy <= kReferenceMethod; ++accuracy) {
    RunInput in = MoscowYear(accuracy);
    const RunResult skipped = Calculate(in);
    in.SkipDistantStars = false;
    const RunResult every = Calculate(in);
    EXPECT_GT(every.occulted, 300) << accuracy;
    EXPECT_EQ(skipped.occulted, every.occulted) << accuracy;
    EXPECT_EQ(skipped.table, every.table) << accuracy;
    // The stars left out still count as processed.
    EXPECT_EQ(skipped.starsSeen, every.starsSeen) << accuracy;
  }
}

// The apparent places made in full: one a star and chunk without the skip;
// with it, only those of the stars it keeps, the same on any number of
// threads (bench/engine_report times this many).
TEST(Scale, ApparentPlacesAreMadeOnlyForTheStarsTheSkipKeeps) {
  const auto places = [](bool skip, int threads) {
    RunInput in = Moscow2027(1, 3, 31, threads);
    in.AccuracyIndex = 2;
    in.SkipDistantStars = skip;
    Counter counter;
    platform::HeapBudget budget;
    const RunOutcome o = RunCalculation(in, counter, budget);
    EXPECT_EQ(o.Passes, 1);
    EXPECT_GT(o.StarsLoaded, 4000);
    return std::pair{o.ApparentPlaces, static_cast<std::int64_t>(o.StarsLoaded) * o.Chunks};
  };
  const auto [every, starChunks] = places(false, 0);
  EXPECT_EQ(every, starChunks);
  EXPECT_EQ(places(false, 3).first, starChunks);
  const std::int64_t kept = places(true, 0).first;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, starChunks / 20);
  EXPECT_EQ(places(true, 3).first, kept);
}

TEST(Scale, SkipAndThreadsChangeNoTableOfTwoHundredThousandStars) {
  const std::string path = TempFile("200k.dat");
  tools::CatalogueRecipe recipe;
  recipe.Stars = 200000;
  recipe.FaintestMag = 8;
  std::string error;
  ASSERT_TRUE(tools::WriteCatalogueFile(path, recipe, error)) << error;
  RunInput in = Moscow2027(1, 1, 31, 4);
  in.CataloguePath = path;
  in.SkipDistantStars = false;
  const RunResult every = Calculate(in);
  in.SkipDistantStars = true;
  const RunResult skipped = Calculate(in);
  in.Threads = 0;
  const RunResult plain = Calculate(in);
  std::filesystem::remove(path);
  EXPECT_GT(every.passes, 10);  // 16,370 stars a pass
  EXPECT_GT(every.occulted, 400);
  EXPECT_EQ(skipped.table, every.table);
  EXPECT_EQ(plain.table, every.table);
}

TEST(Scale, ThreadsGiveTheTableOfOneThreadWithEqualTimesInOrder) {
  // Every star of the catalogue three times under other names: their events
  // fall at equal times, and a table keeps them in the order of one thread.
  const std::string path = TempFile("triples.dat");
  WriteRenamedCopies(path, {" A", " B", " C"});
  RunInput in = MoscowYear(1);
  in.CataloguePath = path;
  in.Limits.StarCap = 5000;  // a few passes as well
  std::vector<std::string> tables;
  for (int threads : {0, 1, 3, 8}) {
    in.Threads = threads;
    tables.push_back(Calculate(in).table);
  }
  std::filesystem::remove(path);
  ASSERT_NE(tables[0].find(" A"), std::string::npos);
  // The copies are tested in the order of the star collection (the last
  // read first) and each event goes before those of its time found earlier:
  // the table lists them A, B, C.
  const std::size_t a = tables[0].find(" A");
  ASSERT_NE(a, std::string::npos);
  const std::size_t b = tables[0].find(" B", a), c = tables[0].find(" C", a);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(tables[0].substr(a - 60, 40), tables[0].substr(b - 60, 40));
  for (std::size_t k = 1; k < tables.size(); ++k) EXPECT_EQ(tables[k], tables[0]) << k;
}

TEST(Scale, TableOnlyEventsChangeNoTable) {
  // tarvin-predict keeps only what the table needs of each event when it
  // prints the table alone: the tables of every method over a year, and of
  // equal times over passes and threads, are those of the full records.
  for (int accuracy = 0; accuracy <= kReferenceMethod; ++accuracy) {
    RunInput in = MoscowYear(accuracy);
    const RunResult full = Calculate(in);
    in.KeepEvents = false;
    const RunResult compact = Calculate(in);
    EXPECT_GT(full.occulted, 300) << accuracy;
    EXPECT_EQ(compact.occulted, full.occulted) << accuracy;
    EXPECT_EQ(compact.table, full.table) << accuracy;
  }
  // Each star twice under other names: events at equal times.
  const std::string path = TempFile("table-only.dat");
  WriteRenamedCopies(path, {" A", " B"});
  RunInput in = MoscowYear(1);
  in.CataloguePath = path;
  in.Limits.StarCap = 5000;
  in.Threads = 1;
  const RunResult full = Calculate(in);
  in.KeepEvents = false;
  in.Threads = 3;
  const RunResult compact = Calculate(in);
  std::filesystem::remove(path);
  EXPECT_GT(full.passes, 1);
  ASSERT_NE(full.table.find(" B"), std::string::npos);
  EXPECT_EQ(compact.table, full.table);
}

TEST(Scale, TwentyPlacesInOneRunGiveTheTablesOfTwentyRuns) {
  RunInput many = Moscow2027(3, 8, 31, 3);
  // Places from the far south to the far north, east and west, one twice.
  for (int k = 0; k < 20; ++k) {
    RunPlace p;
    p.Name = "Место " + std::to_string(k) + "  ";
    p.LongitudeEast = 180 - 19.1L * k;
    p.Latitude = -62 + 6.5L * k;
    many.Places.push_back(p);
  }
  many.Places[19] = many.Places[3];
  Counter counter;
  platform::HeapBudget budget;
  const RunOutcome all = RunCalculation(many, counter, budget);
  ASSERT_EQ(all.PlaceTables.size(), 20u);
  std::int32_t found = 0, sum = 0;
  for (int k = 0; k < 20; ++k) {
    RunInput one = many;
    one.Places.clear();
    one.Threads = 0;
    one.PlaceName = many.Places[static_cast<std::size_t>(k)].Name;
    one.LongitudeEast = many.Places[static_cast<std::size_t>(k)].LongitudeEast;
    one.Latitude = many.Places[static_cast<std::size_t>(k)].Latitude;
    Counter c;
    const RunOutcome single = RunCalculation(one, c, budget);
    const RunOutcome::PlaceTable& table = all.PlaceTables[static_cast<std::size_t>(k)];
    EXPECT_EQ(table.OccultedCount, single.OccultedCount) << k;
    if (single.OccultedCount > 0) {
      ++found;
      EXPECT_EQ(Table(table.Lines), Table(single.Lines)) << k;
    } else {
      // The table of a place without events: the header and the closing line.
      TLineCollection empty;
      AddTableHeader(empty, TrimPlaceName(one.PlaceName), one.AccuracyIndex);
      empty.Append(std::string(6, ' '));
      EXPECT_EQ(Table(table.Lines), Table(empty)) << k;
    }
    sum += single.OccultedCount;
  }
  EXPECT_GT(found, 15);
  EXPECT_EQ(all.OccultedCount, sum);
}

// The tables of many places handed back as the texts to write, in UTF-8 for
// standard output and in code page 866 for a results file, hold what the
// lines of the same run hold; without a table the events are the same.
TEST(Scale, ThePlacesTablesAsTextsHoldTheirLines) {
  RunInput many = Moscow2027(4, 5, 31, 3);
  many.KeepEvents = true;
  const struct {
    const char* name;
    Real lonEast, lat;
  } sites[] = {{"Москва Центр", 37.62L, 55.75L},
               {"Pole", 0, 89},  // the Sun never sets: no event
               {"La Palma", -17.88L, 28.76L},
               {"Ёлкино  ", 60.1L, 56.8L}};
  for (const auto& site : sites) many.Places.push_back(RunPlace{site.name, site.lonEast, site.lat, 0});
  Counter counter;
  platform::HeapBudget budget;
  const RunOutcome lines = RunCalculation(many, counter, budget);
  ASSERT_EQ(lines.PlaceTables.size(), 4u);
  EXPECT_TRUE(lines.PlaceTables[1].Events.empty());
  EXPECT_EQ(lines.PlaceTables[1].Lines.Lines().size(), 5u);
  EXPECT_GT(lines.PlaceTables[0].Events.size(), 20u);
  for (const PlaceTableForm form : {PlaceTableForm::Utf8Text, PlaceTableForm::Cp866Text, PlaceTableForm::None}) {
    for (const int threads : {0, 3}) {
      RunInput in = many;
      in.TableForm = form;
      in.Threads = threads;
      platform::HeapBudget b;
      RunOutcome texts = RunCalculation(in, counter, b);
      ASSERT_EQ(texts.PlaceTables.size(), 4u);
      std::size_t textBytes = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const RunOutcome::PlaceTable& t = texts.PlaceTables[k];
        const RunOutcome::PlaceTable& l = lines.PlaceTables[k];
        const std::string where =
            std::to_string(static_cast<int>(form)) + " " + std::to_string(threads) + " " + std::to_string(k);
        EXPECT_EQ(t.PlaceName, l.PlaceName) << where;
        EXPECT_EQ(t.OccultedCount, l.OccultedCount) << where;
        EXPECT_TRUE(t.Lines.Lines().empty()) << where;
        if (form == PlaceTableForm::None) {
          EXPECT_TRUE(t.Text.empty()) << where;
        } else {
          EXPECT_EQ(t.Text,
                    form == PlaceTableForm::Utf8Text ? Table(l.Lines) : platform::EncodeCp866Lines(l.Lines.Lines()))
              << where;
        }
        EXPECT_EQ(t.TextCharge.Bytes(), t.Text.size()) << where;
        textBytes += t.Text.size();
        ASSERT_EQ(t.Events.size(), l.Events.size()) << where;
        for (std::size_t i = 0; i < t.Events.size(); ++i) {
          EXPECT_EQ(t.Events[i].Time, l.Events[i].Time) << where;
          EXPECT_EQ(t.Events[i].Star, l.Events[i].Star) << where;
          EXPECT_EQ(t.Events[i].Circ.SunAltitude, l.Events[i].Circ.SunAltitude) << where;
        }
      }
      // The texts are what the budget holds after the run, until let go.
      EXPECT_EQ(b.Used(), textBytes);
      for (RunOutcome::PlaceTable& t : texts.PlaceTables) t.TextCharge.Reset();
      EXPECT_EQ(b.Used(), 0u);
    }
  }
}

// The table of one place with threads comes back in parts made side by
// side; joined, they are the lines of the same run, in either text form,
// with the events kept or not, and the budget holds their bytes.
TEST(Scale, OnePlacesTableAsTextPartsHoldsItsLines) {
  for (const bool keep : {false, true}) {
    RunInput in = Moscow2027(1, 12, 31, 3);
    in.KeepEvents = keep;
    Counter counter;
    platform::HeapBudget budget;
    const RunOutcome lines = RunCalculation(in, counter, budget);
    ASSERT_GT(lines.OccultedCount, 300);  // more than one part
    for (const PlaceTableForm form : {PlaceTableForm::Utf8Text, PlaceTableForm::Cp866Text}) {
      RunInput asText = in;
      asText.TableForm = form;
      platform::HeapBudget b;
      RunOutcome texts = RunCalculation(asText, counter, b);
      const std::string where = std::to_string(keep) + " " + std::to_string(static_cast<int>(form));
      EXPECT_TRUE(texts.Lines.Lines().empty()) << where;
      EXPECT_GT(texts.TextParts.size(), 1u) << where;
      std::string joined;
      for (const std::string& part : texts.TextParts) joined += part;
      EXPECT_EQ(joined,
                form == PlaceTableForm::Utf8Text ? Table(lines.Lines) : platform::EncodeCp866Lines(lines.Lines.Lines()))
          << where;
      EXPECT_EQ(texts.TextCharge.Bytes(), joined.size()) << where;
      EXPECT_EQ(texts.Events.size(), lines.Events.size()) << where;
      texts.TextCharge.Reset();
      EXPECT_EQ(b.Used(), 0u) << where;
    }
  }
}

TEST(Scale, AFractionalMagnitudeLimit) {
  const std::string path = TempFile("mags.dat");
  {
    std::ofstream out(path, std::ios::binary);
    out << "2000 2000\n";
    for (const char* mag : {"10.09", "10.10", "10.11", "12.50"})
      out << " 6 30  0.000   0.0000  23 20  0.00   0.000 " << mag << " m" << mag << "\n";
  }
  std::vector<std::int32_t> loaded;
  for (Real limit : {10.1L, 12.5L}) {
    RunInput in = MoscowRun(2027, 1, 1, 2027, 1, 2);
    in.CataloguePath = path;
    in.MagLimit = limit;
    RunObserver quiet;
    platform::HeapBudget budget;
    loaded.push_back(RunCalculation(in, quiet, budget).StarsLoaded);
  }
  std::filesystem::remove(path);
  // A star of 10.10 mag is within the limit of 10.1 mag, one of 10.11 is not.
  EXPECT_EQ(loaded, (std::vector<std::int32_t>{2, 4}));
}

TEST(Scale, SkipChangesNoTableUnderOtherFilters) {
  RunInput in = Moscow2027(1, 6, 30, 2);
  EventFilters low, perEvent, dark;
  low.MinAltitude = -3;
  low.SunSineLimit = 0.5L;  // the Sun up to 30 degrees high
  perEvent.PerEvent = true;
  perEvent.MinAltitude = 20;
  dark.SunSineLimit = -0.309L;  // astronomical darkness, about -18 degrees
  for (const EventFilters& f : {low, perEvent, dark}) {
    in.Filters = f;
    in.SkipDistantStars = true;
    const RunResult skipped = Calculate(in);
    in.SkipDistantStars = false;
    const RunResult every = Calculate(in);
    EXPECT_GT(every.occulted, 20);
    EXPECT_EQ(skipped.table, every.table);
  }
}

TEST(Scale, APassReadsOnFromWhereThePreviousOneStopped) {
  std::string text = "2000 2000 header\r\n";
  for (int i = 0; i < 50; ++i) {
    text += " " + std::to_string(i % 24) + " 10 20.5 0.01 " + (i % 2 ? "-" : " ") + "05 30 10 -0.2 " +
            (i % 5 == 0 ? "9.5" : "6.5") + " s" + std::to_string(i) + (i % 7 == 0 ? "\r\n\r\n" : "\r\n");
  }
  LoaderLimits limits;
  limits.StarCap = 6;
  TRunState run;
  run.MagLimit = 8;
  std::vector<std::string> names;
  int passes = 0, refused = 0;
  do {
    // The lines of the earlier passes are spoilt before each pass: a pass
    // that counted lines to skip (blank lines do not count) would lose stars.
    std::string spoilt = text;
    for (std::int64_t k = text.find('\n') + 1; k < run.FilePosition; ++k)
      if (spoilt[static_cast<std::size_t>(k)] != '\n' && spoilt[static_cast<std::size_t>(k)] != '\r')
        spoilt[static_cast<std::size_t>(k)] = ' ';
    std::istringstream in(spoilt);
    platform::HeapBudget budget;
    RunObserver quiet;
    TStarCollection stars(&budget);
    refused += LoadStarPortion(in, run, stars, budget, quiet, limits).RefusedCount;
    for (const TStarRec& star : stars.Items()) names.push_back(star.Name);
    ++passes;
  } while (!run.LastPass && passes < 100);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(passes, 7);  // 40 stars within the limit, six a pass
  EXPECT_EQ(names.size(), 40u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace
