#include "predict/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "astro/textformat.h"
#include "astro/timescale.h"
#include "base/utf8.h"
#include "platform/files.h"

using namespace predict;

namespace {

TEventRec Event(Real mjd, Real pos, Real alt, const char* star = " J000011-002137", const char* what = kDisappearance) {
  return TEventRec(mjd, pos, alt, 1.26L, -0.35L, 7.25L, what, star);
}

TEST(EventLine, ColumnsAndRounding) {
  const Real mjd = astro::CalendarToMjd(2, 1, 2027, 5.0L / 3600);  // 0 h 0 m 5 s UT
  struct Case {
    Real pos, alt;
    const char* line;
  };
  const Case cases[] = {
      {145.2L, 7.4L, "   2. 1.2027     0 00 05    покр    145     7     1.3  -0.4   7.3   J000011-002137"},
      {359.6L, -1.5L, "   2. 1.2027     0 00 05    покр    360    -1     1.3  -0.4   7.3   J000011-002137"},
      {0.4L, -1.7L, "   2. 1.2027     0 00 05    покр      0    -2     1.3  -0.4   7.3   J000011-002137"},
  };
  for (const auto& c : cases) EXPECT_EQ(EventLine(Event(mjd, c.pos, c.alt)), c.line);
  // Column positions counted in characters.
  const std::string line = EventLine(Event(astro::CalendarToMjd(31, 12, 2027, 23.5L), 10, 20));
  EXPECT_EQ(line.substr(0, 24), "  31.12.2027    23 30 00");
  EXPECT_EQ(astro::Utf8Length(line), 67u + 15u);
}

// The time is rounded to the whole second before it is split, so the
// seconds never read 60: the carry goes into the minutes, hours and date.
TEST(EventLine, SecondsCarry) {
  struct Case {
    std::int16_t day, month, year;
    Real hour;
    const char* start;
  };
  const Case cases[] = {
      {15, 6, 2017, 11 + 59 / 60.0L + 59.6L / 3600, "  15. 6.2017    12 00 00"},
      {15, 6, 2017, 11 + 59 / 60.0L + 59.4L / 3600, "  15. 6.2017    11 59 59"},
      {15, 6, 2017, 16 + 21 / 60.0L + 59.5L / 3600, "  15. 6.2017    16 22 00"},
      {31, 12, 2017, 23 + 59 / 60.0L + 59.6L / 3600, "   1. 1.2018     0 00 00"},
      {28, 2, 2016, 23 + 59 / 60.0L + 59.7L / 3600, "  29. 2.2016     0 00 00"},
      {31, 12, 1799, 23 + 59 / 60.0L + 59.9L / 3600, "   1. 1.1800     0 00 00"},  // a negative MJD
      {2, 1, 2027, 0.2L / 3600, "   2. 1.2027     0 00 00"},
  };
  for (const auto& c : cases) {
    const std::string line = EventLine(Event(astro::CalendarToMjd(c.day, c.month, c.year, c.hour), 10, 20));
    EXPECT_EQ(line.substr(0, 24), c.start) << c.start;
  }
  // Lines keep the order of the unrounded times, also when two round alike.
  TEventCollection events;
  events.Insert(Event(astro::CalendarToMjd(15, 6, 2017, 12 + 0.4L / 3600), 1, 1, " later"));
  events.Insert(Event(astro::CalendarToMjd(15, 6, 2017, 12 - 0.4L / 3600), 1, 1, " earlier"));
  TLineCollection lines;
  std::string noFile;
  BuildResultsTable(OutputMode::Window, "x", 1, events, lines, noFile);
  ASSERT_EQ(lines.Lines().size(), 7u);
  for (const std::size_t i : {4u, 5u}) EXPECT_EQ(lines.Lines()[i].substr(0, 24), "  15. 6.2017    12 00 00");
  EXPECT_TRUE(lines.Lines()[4].ends_with(" earlier"));
  EXPECT_TRUE(lines.Lines()[5].ends_with(" later"));
}

// The table's moment splits the rounded seconds in integers; the same split
// in extended reals, with the date by MjdToCalendar of a moment within the
// day, is the reference. Moments from 1750 to 2250, many of them within a
// second of midnight.
TEST(EventLine, TableMomentAsTheRealsSplitIt) {
  std::mt19937_64 random(2027);
  std::uniform_real_distribution<double> days(-39000, 143000), nearMidnight(-1.5, 1.5);
  int differing = 0;
  for (int k = 0; k < 200000; ++k) {
    Real mjd = static_cast<Real>(days(random));
    if (k % 2 == 0) mjd = std::floor(mjd) + static_cast<Real>(nearMidnight(random)) / astro::kSecondsPerDay;
    std::int16_t d, m, y;
    std::int32_t second;
    TableMoment(mjd, d, m, y, second);
    const Real seconds = std::floor(mjd * astro::kSecondsPerDay + 0.5L);
    const Real dayStart = std::floor(seconds / astro::kSecondsPerDay);
    std::int16_t dr, mr, yr;
    Real hour;
    astro::MjdToCalendar(dayStart + 0.25L, dr, mr, yr, hour);
    const auto secondR = static_cast<std::int32_t>(seconds - dayStart * astro::kSecondsPerDay);
    if ((d != dr || m != mr || y != yr || second != secondR) && ++differing <= 5)
      ADD_FAILURE() << static_cast<double>(mjd) << ": " << d << "." << m << "." << y << " " << second << " against "
                    << dr << "." << mr << "." << yr << " " << secondR;
  }
  EXPECT_EQ(differing, 0);
}

TEST(EventLine, WideNumbersPushTheLineRight) {
  TEventRec graze(51544.5L, 10, 20, 12345.67L, -9876.5L, 7.25L, kReappearance, " G");
  EXPECT_EQ(EventLine(graze), "   1. 1.2000    12 00 00    откр     10    20 12345.7-9876.5   7.3   G");
}

TEST(EventCollection, TimeOrderAndEqualTimes) {
  TEventCollection events;
  events.Insert(Event(100.5L, 1, 1, " b"));
  events.Insert(Event(100.1L, 1, 1, " a"));
  events.Insert(Event(100.5L, 1, 1, " c"));  // equal to b: comes before it
  ASSERT_EQ(events.Count(), 3u);
  EXPECT_EQ(events.Items()[0].Star, " a");
  EXPECT_EQ(events.Items()[1].Star, " c");
  EXPECT_EQ(events.Items()[2].Star, " b");
}

TEST(ResultsTable, TableOnlyCollectionGivesTheSameLines) {
  // Values on the rounding edges of the columns, a Cyrillic star name, equal
  // times inserted one by one and all at once: the compact events of a
  // table-only collection give the lines and the order of the full records.
  std::vector<TEventRec> recs;
  const Real edges[] = {0.05L, -0.05L, 0.25L, 1.15L, -2.45L, 359.5L, 12345.65L, 7.35L};
  for (int k = 0; k < 8; ++k) {
    recs.emplace_back(61000.25L + (k % 3) * 0.0000057870L + k * 1e-9L, edges[k], edges[7 - k], edges[k], -edges[k],
                      edges[(k + 3) % 8], k % 2 ? kReappearance : kDisappearance,
                      k % 4 ? " J000011-002137" : " Альдебаран звезда");
  }
  recs.emplace_back(61000.25L, 10, 20, 1, 2, 3, kDisappearance, " same time A");
  recs.emplace_back(61000.25L, 10, 20, 1, 2, 3, kDisappearance, " same time B");
  for (OutputMode mode : {OutputMode::Window, OutputMode::File}) {
    std::string texts[2];
    std::vector<std::string> lines[2];
    for (int tableOnly = 0; tableOnly < 2; ++tableOnly) {
      platform::HeapBudget budget;
      TEventCollection events(&budget, tableOnly == 1);
      for (std::size_t k = 0; k < 4; ++k) events.Insert(recs[k]);
      platform::BudgetCharge charge(&budget, (recs.size() - 4) * kEventRecordBytes);
      events.InsertAll(std::vector<TEventRec>(recs.begin() + 4, recs.end()), charge);
      EXPECT_EQ(events.Count(), recs.size());
      EXPECT_EQ(events.TableOnly() ? events.Items().size() : events.TableItems().size(), 0u);
      TLineCollection table(&budget);
      BuildResultsTable(mode, "Москва", 1, events, table, texts[tableOnly]);
      EXPECT_EQ(events.Count(), 0u);
      lines[tableOnly] = table.Lines();
    }
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(texts[1], texts[0]);
    if (mode == OutputMode::Window) {
      ASSERT_EQ(lines[0].size(), recs.size() + 5);
      EXPECT_NE(std::find_if(lines[0].begin(), lines[0].end(),
                             [](const std::string& l) { return l.find("Альдебаран") != std::string::npos; }),
                lines[0].end());
    }
  }
}

TEST(ResultsTable, ThreeModes) {
  for (OutputMode mode : {OutputMode::Window, OutputMode::File, OutputMode::Nowhere}) {
    platform::HeapBudget budget;
    TEventCollection events(&budget);
    events.Insert(Event(61000.25L, 100, 30, " one"));
    events.Insert(Event(61000.30L, 250, 31, " one", kReappearance));
    TLineCollection lines(&budget);
    std::string file;
    BuildResultsTable(mode, "Москва", 2, events, lines, file);
    EXPECT_EQ(events.Count(), 0u);
    const auto& l = lines.Lines();
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "      Покрытия звезд Луной / Москва /  Метод расчета - точный    ");
    EXPECT_EQ(l[1], std::string(40, ' '));
    EXPECT_EQ(l[2], "     DATE     TIME(UT)  Явление   POS     h      a     b    Mag     STAR");
    EXPECT_EQ(l[3], "   D  M  Y     h  m  s              o     o      m     m");
    EXPECT_EQ(l.back(), "      ");
    if (mode == OutputMode::Window) {
      EXPECT_EQ(l.size(), 7u);
      EXPECT_TRUE(file.empty());
    } else {
      EXPECT_EQ(l.size(), 5u);
    }
    if (mode == OutputMode::File) {
      // Event lines only, code page 866, CR LF.
      const std::string text = file;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
      EXPECT_NE(text.find("\xAF\xAE\xAA\xE0"), std::string::npos);  // "покр"
      EXPECT_NE(text.find("one\r\n"), std::string::npos);
    }
    if (mode == OutputMode::Nowhere) {
      EXPECT_TRUE(file.empty());
    }
  }
}

// The lines of a table joined as standard output and a results file get them.
std::string JoinedLines(const std::vector<std::string>& lines, TableText form) {
  if (form == TableText::Cp866CrLf) return platform::EncodeCp866Lines(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ResultsTable, OneTextHoldsTheLinesOfTheTable) {
  // Names in Cyrillic, one with letters code page 866 lacks (each becomes
  // "?"), one of 15 two-byte letters (the longest a star name is kept), the
  // rounding edges of the columns, equal times; full records and the
  // table's compact ones; and a table without events.
  std::vector<TEventRec> recs;
  const Real edges[] = {0.05L, -0.05L, 0.25L, 1.15L, -2.45L, 359.5L, 12345.65L, 7.35L};
  const char* names[] = {" J000011-002137", " Альдебаран", " Ωmega ★ é", " ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ"};
  for (int k = 0; k < 12; ++k)
    recs.emplace_back(61000.25L + (k % 3) * 0.0000057870L, edges[k % 8], edges[7 - k % 8], edges[k % 8], -edges[k % 8],
                      edges[(k + 3) % 8], k % 2 ? kReappearance : kDisappearance, names[k % 4]);
  for (const TableText form : {TableText::Utf8Lf, TableText::Cp866CrLf}) {
    for (const bool tableOnly : {false, true}) {
      for (const std::size_t count : {std::size_t{0}, recs.size()}) {
        TEventCollection events(nullptr, tableOnly);
        for (std::size_t k = 0; k < count; ++k) events.Insert(recs[k]);
        const std::vector<std::string> lines = ResultsTableLines("Место Ёлкино", 1, events);
        ASSERT_EQ(lines.size(), count + 5);
        EXPECT_EQ(ResultsTableText("Место Ёлкино", 1, events, form), JoinedLines(lines, form))
            << static_cast<int>(form) << tableOnly << count;
        EXPECT_EQ(events.Count(), count);  // the events stay
      }
    }
  }
  // What the bytes are, besides being those of the lines.
  TEventCollection one;
  one.Insert(recs[2]);
  const std::string file = ResultsTableText("Ёлкино", 0, one, TableText::Cp866CrLf);
  EXPECT_NE(file.find(" / \xF0\xAB\xAA\xA8\xAD\xAE / "), std::string::npos);  // "Ёлкино"
  EXPECT_NE(file.find("\xAF\xAE\xAA\xE0  "), std::string::npos);              // "покр"
  EXPECT_NE(file.find("?mega ? ?\r\n      \r\n"), std::string::npos);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 6);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 6);
  const std::string out = ResultsTableText("Ёлкино", 0, one, TableText::Utf8Lf);
  EXPECT_NE(out.find("Ωmega ★ é\n      \n"), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
}

// Each vocabulary of the methods' table names every method once, by its
// own key, and the titles keep the table's header to its width.
TEST(Methods, EachVocabularyNamesEveryMethodOnce) {
  for (int i = 0; i < kMethodCount; ++i) {
    const MethodTraits& m = TraitsOf(i);
    EXPECT_EQ(AccuracyIndex(m.Id), i);
    EXPECT_EQ(MethodOfKey(m.Key), m.Id);
    EXPECT_EQ(base::Utf8Length(m.Title), 10u) << m.Title;
    for (int j = 0; j < i; ++j) {
      const MethodTraits& other = TraitsOf(j);
      EXPECT_TRUE(std::string(m.Key) != other.Key && std::string(m.Title) != other.Title &&
                  std::string(m.Button) != other.Button)
          << i << " " << j;
    }
  }
  EXPECT_EQ(MethodOfKey("Normal"), std::nullopt);
  EXPECT_EQ(TraitsOf(kMethodCount).Id, Method::Normal);
  EXPECT_EQ(TraitsOf(-1).Id, Method::Normal);
  EXPECT_TRUE(TraitsOf(Method::Reference).OwnMoon && !TraitsOf(Method::Precise).OwnMoon);
}

TEST(EventCollection, ReleasedEventsKeepTheirChargeUntilCleared) {
  for (const bool tableOnly : {false, true}) {
    platform::HeapBudget budget;
    TEventCollection events(&budget, tableOnly);
    events.Insert(Event(61000.5L, 1, 1, " b"));
    events.Insert(Event(61000.1L, 1, 1, " a"));
    const std::size_t charged = budget.Used();
    EXPECT_EQ(charged, 2 * kEventRecordBytes);
    const std::vector<TEventRec> released = events.ReleaseEvents();
    EXPECT_EQ(events.Count(), 0u);
    // Their storage is let go, not only kept empty.
    EXPECT_EQ(events.Items().capacity(), 0u);
    EXPECT_EQ(events.TableItems().capacity(), 0u);
    // The full records come out in table order; a table-only collection has none.
    ASSERT_EQ(released.size(), tableOnly ? 0u : 2u);
    if (!tableOnly) {
      EXPECT_EQ(released[0].Star, " a");
      EXPECT_EQ(released[1].Star, " b");
    }
    EXPECT_EQ(budget.Used(), charged);
    events.Clear();
    EXPECT_EQ(budget.Used(), 0u);
  }
}

}  // namespace
