// The text of the machine-readable formats: times, numbers, CSV quoting,
// JSON strings, iCalendar escaping, folding and the pairing of contacts.
#include "predict/event_formats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "astro/timescale.h"
#include "support/ics_calendar.h"

using namespace predict;

namespace {

Real Mjd(int y, int m, int d, Real hours) {
  return astro::CalendarToMjd(static_cast<std::int16_t>(d), static_cast<std::int16_t>(m), static_cast<std::int16_t>(y),
                              hours);
}

TEST(EventFormats, TimesCarryIntoTheNextDay) {
  EXPECT_EQ(IsoTime(Mjd(2027, 1, 2, 2 + 17 / 60.0L + 24.34L / 3600)), "2027-01-02T02:17:24.3Z");
  EXPECT_EQ(IsoTime(Mjd(2027, 1, 2, 5.0L / 3600)), "2027-01-02T00:00:05.0Z");
  EXPECT_EQ(IsoTime(Mjd(2026, 12, 31, 24 - 0.04L / 3600)), "2027-01-01T00:00:00.0Z");
  EXPECT_EQ(IsoTime(Mjd(2028, 2, 28, 23 + 59 / 60.0L + 59.96L / 3600)), "2028-02-29T00:00:00.0Z");
  EXPECT_EQ(IcsTime(Mjd(2027, 1, 2, 23 + 59 / 60.0L + 59.6L / 3600)), "20270103T000000Z");
  EXPECT_EQ(IcsTime(Mjd(2027, 1, 2, 2 + 17 / 60.0L + 24.4L / 3600)), "20270102T021724Z");
}

TEST(EventFormats, NumbersAndFields) {
  EXPECT_EQ(FixedText(-0.04L, 1), "0.0");
  EXPECT_EQ(FixedText(-0.06L, 1), "-0.1");
  EXPECT_EQ(FixedText(359.96L, 1), "360.0");
  EXPECT_EQ(FixedText(12.345678L, 5), "12.34568");
  const std::pair<const char*, const char*> csv[] = {
      {"Москва", "Москва"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const auto& [in, out] : csv) EXPECT_EQ(CsvField(in), out) << in;
  EXPECT_EQ(JsonString("a\"b\\c\n\x01Ё"), "\"a\\\"b\\\\c\\n\\u0001Ё\"");
  EXPECT_EQ(IcsText("a,b;c\\d\ne"), "a\\,b\\;c\\\\d\\ne");
}

TEST(EventFormats, RowsCarryTheSameFieldsInTheSameOrder) {
  TEventRec e(Mjd(2027, 1, 2, 2.29L), 145.04L, 6.62L, 0.31L, 0.12L, 6.9L, kDisappearance, " J1,x");
  e.Circ.Known = true;
  e.Circ.Illuminated = -27.6L;
  e.Circ.Cusp = 'S';
  const RowContext ctx{"Город, \"N\"", 37.5667L, 55.75L, "normal", 69};
  const std::string header = CsvHeader();
  const std::string row = CsvRow(ctx, e);
  ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
  ASSERT_EQ(row.substr(row.size() - 2), "\r\n");
  EXPECT_EQ(row.rfind("\"Город, \"\"N\"\"\",37.5667,55.7500,normal,69.0,\"J1,x\",6.9,D,2027-01-02T02:17:24.0Z,"
                      "145.0,6.6,0.3,0.1,",
                      0),
            0u)
      << row;
  const std::string json = JsonRow(ctx, e);
  EXPECT_EQ(json.back(), '\n');
  EXPECT_NE(json.find("\"illuminated\": -27.6"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cusp\": \"S\""), std::string::npos);
  EXPECT_NE(json.find("\"near_graze\": false"), std::string::npos);
  // Every header name is a key of the object, in the same order.
  std::size_t at = 0;
  std::stringstream names(header.substr(0, header.size() - 2));
  for (std::string name; std::getline(names, name, ',');) {
    const std::size_t found = json.find("\"" + name + "\": ", at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
}

// The ET - UT of a row is the one the run used, so that the run can be made
// again from it: one decimal, more when --delta-t gave more (69.25 is
// neither 69.2 nor 69.3).
TEST(EventFormats, TheEtMinusUtOfARowIsTheOneUsed) {
  TEventRec e(Mjd(2027, 1, 2, 2.29L), 145.04L, 6.62L, 0.31L, 0.12L, 6.9L, kDisappearance, "A");
  const std::vector<std::pair<Real, std::string>> cases = {
      {69, "69.0"}, {68.8L, "68.8"}, {69.25L, "69.25"}, {-3.125L, "-3.125"}, {0.05L, "0.05"}};
  for (const auto& [deltaT, shown] : cases) {
    const RowContext ctx{"P", 1, 2, "reference", deltaT};
    EXPECT_NE(CsvRow(ctx, e).find(",reference," + shown + ",A,"), std::string::npos) << CsvRow(ctx, e);
    EXPECT_NE(JsonRow(ctx, e).find("\"delta_t\": " + shown + ","), std::string::npos) << JsonRow(ctx, e);
  }
}

TEST(EventFormats, IcsLinesFoldAt75OctetsWithoutCuttingACharacter) {
  std::string line = "DESCRIPTION:";
  for (int i = 0; i < 40; ++i) line += "Покрытие ";
  const std::string folded = IcsFold(line);
  std::string unfolded;
  std::size_t start = 0;
  int physical = 0;
  while (start < folded.size()) {
    const std::size_t end = folded.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string part = folded.substr(start, end - start);
    EXPECT_LE(part.size(), 75u);
    if (physical > 0) {
      ASSERT_EQ(part[0], ' ');
    }
    // A part never starts or ends inside a UTF-8 character.
    const std::string content = physical > 0 ? part.substr(1) : part;
    EXPECT_NE(static_cast<unsigned char>(content[0]) & 0xC0, 0x80);
    const unsigned char last = static_cast<unsigned char>(content.back());
    EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << physical;
    unfolded += content;
    start = end + 2;
    ++physical;
  }
  EXPECT_GT(physical, 5);
  EXPECT_EQ(unfolded, line);
  EXPECT_EQ(IcsFold("SHORT:x"), "SHORT:x\r\n");
}

TEST(EventFormats, IcsPairsTheContactsOfOneOccultation) {
  const Real t1 = Mjd(2027, 1, 2, 2.0L), t2 = Mjd(2027, 1, 2, 3.0L), t3 = Mjd(2027, 1, 2, 4.0L);
  TEventRec d(t1, 10, 20, 0, 0, 6, kDisappearance, "A");
  TEventRec r(t2, 200, 25, 0, 0, 6, kReappearance, "A");
  d.Circ.Known = r.Circ.Known = true;
  d.Circ.PairTime = t2;
  r.Circ.PairTime = t1;
  // A reappearance listed alone: its disappearance was in daylight.
  TEventRec alone(t3, 250, 30, 0, 0, 7, kReappearance, "B");
  alone.Circ.Known = true;
  alone.Circ.PairTime = t3 - 0.2L / 86400;  // a graze of a fifth of a second
  alone.Circ.PairListed = false;
  const RowContext ctx{"Москва", 37.5667L, 55.75L, "normal", 69};
  const std::string ics = IcsCalendar({ctx}, {{d, r, alone}}, Mjd(2027, 1, 1, 0));
  std::size_t events = 0;
  for (std::size_t at = 0; (at = ics.find("BEGIN:VEVENT", at)) != std::string::npos; ++at) ++events;
  EXPECT_EQ(events, 2u);
  EXPECT_NE(ics.find("DTSTART:20270102T020000Z\r\nDTEND:20270102T030000Z\r\n"), std::string::npos) << ics;
  // The lone one spans its two contacts, at least one second.
  EXPECT_NE(ics.find("DTSTART:20270102T040000Z\r\nDTEND:20270102T040001Z\r\n"), std::string::npos) << ics;
  EXPECT_NE(ics.find("не наблюдается"), std::string::npos);
  EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_EQ(ics.substr(ics.size() - 15), "END:VCALENDAR\r\n");
}

// The UIDs of a calendar, its folded lines joined again.
std::vector<std::string> Uids(const std::string& ics) {
  std::string unfolded;
  for (std::size_t at = 0; at < ics.size(); ++at) {
    if (ics.compare(at, 3, "\r\n ") == 0) at += 2;
    else unfolded += ics[at];
  }
  std::vector<std::string> uids;
  for (std::size_t at = 0; (at = unfolded.find("\r\nUID:", at)) != std::string::npos; ++at)
    uids.push_back(unfolded.substr(at + 6, unfolded.find("\r\n", at + 2) - at - 6));
  return uids;
}

// Observers of one sites file see the same occultation: in one calendar
// each keeps an entry of its own, whatever tells their places apart (a
// club's garden under two names, two heights of one tower, coordinates
// that differ past the fourth decimal), since a calendar program takes
// entries of one UID for one.
TEST(EventFormats, IcsUidsDifferBetweenPlacesThatDifferInAnything) {
  const Real t1 = Mjd(2027, 1, 2, 2.0L), t2 = Mjd(2027, 1, 2, 3.0L);
  TEventRec d(t1, 10, 20, 0, 0, 6, kDisappearance, "A");
  TEventRec r(t2, 200, 25, 0, 0, 6, kReappearance, "A");
  d.Circ.Known = r.Circ.Known = true;
  d.Circ.PairTime = t2;
  r.Circ.PairTime = t1;
  const RowContext anna{"Anna", 37.57L, 55.75L, "reference", 69, 150};
  std::vector<RowContext> others = {anna, anna, anna, anna};
  others[0].Place = "Boris";
  others[1].HeightMetres = 160;
  others[2].LonEast += 0.00001L;
  others[3].Latitude -= 0.00001L;
  for (const RowContext& other : others) {
    const std::vector<std::string> uids = Uids(IcsCalendar({anna, other}, {{d, r}, {d, r}}, Mjd(2027, 1, 1, 0)));
    ASSERT_EQ(uids.size(), 2u);
    EXPECT_NE(uids[0], uids[1]) << other.Place << " " << other.HeightMetres;
  }
  // The same place in another run gives the same UID: a calendar updates it.
  EXPECT_EQ(Uids(IcsCalendar({anna}, {{d, r}}, Mjd(2027, 2, 1, 0))),
            Uids(IcsCalendar({anna}, {{d, r}}, Mjd(2027, 1, 1, 0))));
}

// A calendar file to be imported is no scheduling message: a METHOD would
// ask for an ORGANIZER that a prediction does not have.
TEST(EventFormats, IcsIsAPlainCalendarWithoutMethod) {
  const std::string ics = IcsCalendar({RowContext{"P", 1, 2, "reference", 69}}, {{}}, Mjd(2027, 1, 1, 0));
  EXPECT_EQ(ics,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//tarvin//tarvin-predict//RU\r\nCALSCALE:GREGORIAN\r\n"
            "END:VCALENDAR\r\n");
}

}  // namespace
