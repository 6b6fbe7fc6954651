// The details window's content: the picture of the Moon's disc (lit side,
// phase, marks at their position angles) and the circumstances' text.
#include "windowed/details.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "astro/textformat.h"
#include "predict/event_formats.h"
#include "support/utf8_chars.h"

using namespace app;
using predict::TEventRec;

namespace {

// The picture's cells as characters (the disc cells are multibyte).
std::vector<std::u32string> Cells(const std::vector<std::string>& picture) {
  std::vector<std::u32string> rows;
  for (const std::string& line : picture) rows.push_back(Utf8Chars(line));
  return rows;
}

TEventRec Event(const char* phenomenon, double pa, double pairPa, double illuminated, double brightLimb) {
  TEventRec e(61407.1L, pa, 30, 0.5L, -1.2L, 6.4L, phenomenon, " SAO 1");
  e.Circ.Known = true;
  e.Circ.Illuminated = illuminated;
  e.Circ.BrightLimbPA = brightLimb;
  e.Circ.PairPosAngle = pairPa;
  e.Circ.PairTime = 61407.13L;
  e.Circ.MoonAltitude = 30.26L;
  e.Circ.MoonAzimuth = 181.04L;
  e.Circ.SunAltitude = -20.55L;
  e.Circ.Elongation = 90.1L;
  e.Circ.CuspAngle = 45;
  e.Circ.StarRa = 30;
  e.Circ.StarDec = 10;
  return e;
}

struct Count {
  int litLeft = 0, litRight = 0, dark = 0;  // lit left and right of the middle column
};

Count CountCells(const std::vector<std::u32string>& rows) {
  Count n;
  const int centre = kPictureColumns / 2;
  for (const std::u32string& row : rows) {
    EXPECT_EQ(row.size(), static_cast<std::size_t>(kPictureColumns));
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      if (row[static_cast<std::size_t>(c)] == U'█' && c != centre) (c < centre ? n.litLeft : n.litRight) += 1;
      if (row[static_cast<std::size_t>(c)] == U'░') ++n.dark;
    }
  }
  return n;
}

TEST(Details, MarksSitAtTheirPositionAnglesNorthUpEastLeft) {
  const int centreRow = kPictureRows / 2, centreColumn = kPictureColumns / 2;
  struct Case {
    double pa;
    int rowSign, columnSign;  // of (row - centre), (column - centre)
  };
  for (const Case& c :
       {Case{0, -1, 0}, Case{90, 0, -1}, Case{180, 1, 0}, Case{270, 0, 1}, Case{45, -1, -1}, Case{300, -1, 1}}) {
    int row, column;
    MarkCell(c.pa, row, column);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(row - centreRow), c.rowSign) << c.pa;
    EXPECT_EQ(sign(column - centreColumn), c.columnSign) << c.pa;
  }
  // Both marks of the star in the picture, outside the disc.
  const auto rows = Cells(MoonDiscPicture(Event(predict::kDisappearance, 90, 270, 40, 270)));
  int row, column;
  MarkCell(90, row, column);
  EXPECT_EQ(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], U'D');
  MarkCell(270, row, column);
  EXPECT_EQ(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], U'R');
  EXPECT_EQ(rows[0][static_cast<std::size_t>(centreColumn)], U'С');  // north
  // A reappearance's own angle is its R; the disappearance's comes from the pair.
  const auto reappearance = Cells(MoonDiscPicture(Event(predict::kReappearance, 270, 90, 40, 270)));
  EXPECT_EQ(reappearance, rows);
}

TEST(Details, LitPartFollowsThePhaseAndTheBrightLimb) {
  // Bright limb to the west (PA 270): lit cells on the right only, while
  // less than half is lit; to the east, on the left.
  const Count west = CountCells(Cells(MoonDiscPicture(Event(predict::kDisappearance, 0, 180, 30, 270))));
  EXPECT_EQ(west.litLeft, 0);
  EXPECT_GT(west.litRight, 0);
  const Count east = CountCells(Cells(MoonDiscPicture(Event(predict::kDisappearance, 0, 180, -30, 90))));
  EXPECT_EQ(east.litRight, 0);
  EXPECT_GT(east.litLeft, 0);
  // More lit as the phase grows; the full Moon all lit, the new one all dark.
  int previous = -1;
  for (double k : {0.0, 10.0, 30.0, 50.0, 70.0, 90.0, 100.0}) {
    const Count n = CountCells(Cells(MoonDiscPicture(Event(predict::kDisappearance, 0, 180, k, 270))));
    const int lit = n.litLeft + n.litRight;
    EXPECT_GT(lit, previous) << k;
    previous = lit;
    if (k == 0) {
      EXPECT_EQ(lit, 0);
    }
    if (k == 100) {
      EXPECT_EQ(n.dark, 0);
    }
  }
}

TEST(Details, TextShowsTheRowsValues) {
  std::vector<TEventRec> events = {Event(predict::kDisappearance, 90, 270, 40, 270),
                                   Event(predict::kReappearance, 270, 90, 40, 270)};
  events[0].Circ.NearGraze = true;
  events[0].Circ.LimitKnown = true;
  events[0].Circ.LimitKm = 12.3L;
  events[0].Circ.LimitAzimuth = 190.2L;
  const std::vector<std::string> text = DetailsText(events, 0);
  std::string all;
  for (const std::string& l : text) all += l + "\n";
  for (const char* expected :
       {"Событие 1 из 2", "SAO 1  6.4 mag", "покр (исчезновение)", "30.3°", "181.0°", "-20.6°", "90.1°", "+40.0 %",
        "темный", "CA 45.0°", "Близко к касательному", "0.5  -1.2", "Граница в 12 км, азимут 190°"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  EXPECT_NE(all.find(predict::IsoTime(events[0].Time).substr(11, 10)), std::string::npos);
  // The window's lines fit its interior.
  for (const std::string& line : DetailsLines(events, 1))
    EXPECT_LE(astro::Utf8Length(line), static_cast<std::size_t>(kDetailsWidth - 2)) << line;
  EXPECT_LE(DetailsLines(events, 1).size(), static_cast<std::size_t>(kDetailsHeight - 3));
  TEventRec bare(61407.1L, 90, 30, 0.5L, -1.2L, 6.4L, predict::kDisappearance, "X");
  const std::vector<std::string> none = DetailsText({bare}, 0);
  EXPECT_EQ(none.back(), " Обстоятельства не вычислены");
}

// A planet's details: its disc and the four contacts, two of them from the
// other contact's record; a partial one has no second and third contacts
// and says so.
TEST(Details, APlanetsDiscAndItsFourContacts) {
  std::vector<TEventRec> events = {Event(predict::kDisappearance, 90, 270, 40, 270),
                                   Event(predict::kReappearance, 270, 90, 40, 270)};
  events[0].Circ.PairTime = events[1].Time = 61407.13L;
  events[1].Circ.PairTime = events[0].Time;
  const astro::Real second = 1.0L / 86400;
  for (TEventRec& e : events) {
    e.Star = "Марс";
    e.Circ.Body = predict::OccultedBody::Planet;
    e.Circ.DiscRadius = 8.5L;
    e.Circ.DiscFirstKnown = e.Circ.DiscLastKnown = true;
    e.Circ.DiscFirst = e.Time - 16 * second;
    e.Circ.DiscLast = e.Time + 16 * second;
  }
  for (std::size_t k : {0u, 1u}) {
    std::string all;
    for (const std::string& l : DetailsText(events, k)) all += l + "\n";
    EXPECT_NE(all.find("Марс  6.4 mag, диск 8.50\""), std::string::npos) << all;
    for (const TEventRec& e : events)
      for (astro::Real t : {e.Circ.DiscFirst, e.Circ.DiscLast})
        EXPECT_NE(all.find(predict::IsoTime(t).substr(11, 10)), std::string::npos) << all;
    for (const std::string& line : DetailsLines(events, k))
      EXPECT_LE(astro::Utf8Length(line), static_cast<std::size_t>(kDetailsWidth - 2)) << line;
    EXPECT_LE(DetailsLines(events, k).size(), static_cast<std::size_t>(kDetailsHeight - 3));
  }
  events[0].Circ.DiscLastKnown = events[1].Circ.DiscFirstKnown = false;
  events[0].Circ.DiscPartial = events[1].Circ.DiscPartial = true;
  std::string all;
  for (const std::string& l : DetailsText(events, 1)) all += l + "\n";
  EXPECT_NE(
      all.find(" Контакты 1, 2     " + predict::IsoTime(events[0].Circ.DiscFirst).substr(11, 10) + "  нет: частное"),
      std::string::npos)
      << all;
  EXPECT_NE(all.find(" Контакты 3, 4     нет: частное  " + predict::IsoTime(events[1].Circ.DiscLast).substr(11, 10)),
            std::string::npos)
      << all;
}

// A planet's disc at its place on the limb at the contact and at its size
// beside the Moon's: north up, east left; Mars' 8.5" beside 930" is under a
// cell, so one mark on the limb; a disc 0.32 of the Moon's radius (a made-up
// size, to show the scale) covers 0.32 of the picture's radius, 3.2 columns
// and 1.6 rows about the limb point. A star has no disc.
TEST(Details, APlanetsDiscSitsOnTheLimbAtItsSize) {
  constexpr int centreRow = kPictureRows / 2, centreColumn = kPictureColumns / 2;
  struct Case {
    double pa;
    int row, column;  // the limb point's cell
  };
  for (const Case& c :
       {Case{0, centreRow - kDiscRadiusRows, centreColumn}, Case{90, centreRow, centreColumn - kDiscRadiusColumns},
        Case{180, centreRow + kDiscRadiusRows, centreColumn},
        Case{270, centreRow, centreColumn + kDiscRadiusColumns}}) {
    SCOPED_TRACE(c.pa);
    TEventRec e = Event(predict::kDisappearance, c.pa, c.pa + 120, 40, 270);
    e.Circ.Body = predict::OccultedBody::Planet;
    e.Circ.DiscRadius = 8.5L;
    e.Circ.DiscMoonRadius = 930;
    EXPECT_EQ(BodyDiscCells(e), (std::vector<std::pair<int, int>>{{c.row, c.column}}));
    const std::vector<std::u32string> rows = Cells(MoonDiscPicture(e));
    EXPECT_EQ(rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)], U'●');

    e.Circ.DiscRadius = 297.6L;
    const std::vector<std::pair<int, int>> big = BodyDiscCells(e);
    const auto has = [&big](int r, int col) {
      return std::find(big.begin(), big.end(), std::make_pair(r, col)) != big.end();
    };
    // Across: 3 columns (0.32 of 10) either side, not 4; up and down: 1
    // row (0.32 of 5 is 1.6), not 2.
    EXPECT_TRUE(has(c.row, c.column - 3) && has(c.row, c.column + 3) && has(c.row - 1, c.column) &&
                has(c.row + 1, c.column) && has(c.row, c.column));
    EXPECT_FALSE(has(c.row, c.column - 4) || has(c.row, c.column + 4) || has(c.row - 2, c.column) ||
                 has(c.row + 2, c.column));
  }
  EXPECT_TRUE(BodyDiscCells(Event(predict::kDisappearance, 90, 270, 40, 270)).empty());
}

TEST(Details, EventOfATableLine) {
  std::size_t index = 99;
  EXPECT_FALSE(EventOfLine(0, 3, index));
  EXPECT_FALSE(EventOfLine(3, 3, index));
  EXPECT_TRUE(EventOfLine(4, 3, index));
  EXPECT_EQ(index, 0u);
  EXPECT_TRUE(EventOfLine(6, 3, index));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(EventOfLine(7, 3, index));  // the closing line
  EXPECT_FALSE(EventOfLine(4, 0, index));
  // Enter: the first event line in view; a click: the line clicked.
  EXPECT_EQ(ChosenEvent(0, false, 3), 0u);
  EXPECT_EQ(ChosenEvent(5, false, 3), 1u);
  EXPECT_EQ(ChosenEvent(7, false, 3), 2u);
  EXPECT_EQ(ChosenEvent(5, true, 3), 1u);
  EXPECT_EQ(ChosenEvent(2, true, 3), std::nullopt);
  EXPECT_EQ(ChosenEvent(7, true, 3), std::nullopt);
  EXPECT_EQ(ChosenEvent(0, false, 0), std::nullopt);
}

}  // namespace
