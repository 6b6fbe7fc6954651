/*
 * Checks the place list as fixed-width text lines: a name in 21 characters, then longitude and
 * latitude as degrees and minutes, 37 characters in all. The columns count east longitude as
 * positive, while decoding gives degrees with west positive, so the sign flips between the two
 * forms. The tests decode built-in lines, collect lines into a sorted list, load one from disk,
 * and compose lines from typed text, feeding one back to the decoder.
 */
#include "common/places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "astro/textformat.h"

using namespace app;

namespace {

TEST(Places, BuiltInLinesAndDecoding) {
  const auto& lines = BuiltInPlaceLines();
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[13],
            "Москва               "
            "  37 34    55 45");
  EXPECT_EQ(lines[0],
            "Greenvitch           "
            "   0 00    51 29");
  // Length is counted in characters, since each Cyrillic letter takes two bytes in UTF-8.
  for (const std::string& line : lines) EXPECT_EQ(astro::Utf8Length(line), 37u) << line;
  std::string name;
  Real lon, lat;
  ASSERT_TRUE(DecodePlaceLine(lines[13], name, lon, lat));
  EXPECT_EQ(name, "Москва               ");
  // 37 34 east is 37 + 34/60 = 37.5667, negated; the looser tolerance covers the rounded expected
  // value.
  EXPECT_NEAR(static_cast<double>(lon), -37.5667, 1e-4);
  EXPECT_NEAR(static_cast<double>(lat), 55.75, 1e-12);
  // A west longitude with -0 in the degree columns.
  ASSERT_TRUE(
      DecodePlaceLine("West                 "
                      "  -0 30    51 29",
                      name, lon, lat));
  EXPECT_NEAR(static_cast<double>(lon), 0.5, 1e-12);
  // Short and empty lines are refused.
  EXPECT_FALSE(DecodePlaceLine("Short", name, lon, lat));
  EXPECT_FALSE(DecodePlaceLine("", name, lon, lat));
}

TEST(Places, SortedWithoutDuplicatesAndFileFoundWithoutCase) {
  PlaceList list;
  for (const std::string& line : BuiltInPlaceLines()) list.Insert(line);
  // Inserting a line already present must leave the count at 27.
  list.Insert(BuiltInPlaceLines()[5]);
  ASSERT_EQ(list.Lines().size(), 27u);
  EXPECT_EQ(list.Lines().front().substr(0, 10), "Greenvitch");
  EXPECT_TRUE(std::is_sorted(list.Lines().begin(), list.Lines().end()));

  const std::filesystem::path folder = std::filesystem::path(TARVIN_BINARY_DIR) / "places-test";
  std::filesystem::create_directories(folder);
  // Code page 866 on disk: "Тула" with CR LF, and an empty line.
  std::ofstream(folder / "TARVIN.PLC", std::ios::binary) << "\x92\xE3\xAB\xA0                   37 37    54 12\r\n\r\n";
  const PlaceList file = LoadPlaces(folder, "tarvin.plc");
  // The empty line is kept as an entry and sorts first, which puts the decoded line at index 1.
  ASSERT_EQ(file.Lines().size(), 2u);
  EXPECT_EQ(file.Lines()[1], "Тула                   37 37    54 12");
  // No file: the built-in list.
  EXPECT_EQ(LoadPlaces(folder / "none", "tarvin.plc").Lines().size(), 27u);
}

}  // namespace

namespace {

TEST(Places, NewPlaceLinesComposedAsTyped) {
  struct Case {
    const char *name, *lon, *lat;
    int mode;
    const char* line;  // nullptr: refused
  };
  // Mode 0 reads the digits after the point as minutes, so 40.31 is 40 31; mode 1 reads decimal
  // degrees, so 0.5667 * 60 gives 34. Names are padded or cut to 21 characters.
  const Case cases[] = {
      {"Архангельск", "40.31", "64.33", 0, "Архангельск            40 31    64 33"},
      {"West", "-0.30", "51.29", 0, "West                   -0 30    51 29"},  // 0 deg 30' W keeps its minus
      {"Decimal", "37.5667", "55.75", 1, "Decimal                37 34    55 45"},
      {"", "180", "-90", 0, "                      180 00   -90 00"},
      {"Двадцать-один-символ-и-ещё", "10.05", "-0.01", 0, "Двадцать-один-символ-  10 05    -0 01"},
      {"Far", "180.01", "0", 0, nullptr},
      {"Far", "0", "90.5", 0, nullptr},
      {"Bad", "1O.5", "0", 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> line = ComposePlaceLine(c.name, c.lon, c.lat, c.mode);
    if (!c.line) {
      EXPECT_FALSE(line.has_value()) << c.lon << " " << c.lat;
      continue;
    }
    ASSERT_TRUE(line.has_value()) << c.lon << " " << c.lat;
    EXPECT_EQ(*line, c.line);
    EXPECT_EQ(astro::Utf8Length(*line), 37u);
  }
  // The west line read back: positive west.
  std::string name;
  Real lon = 0, lat = 0;
  ASSERT_TRUE(DecodePlaceLine(*ComposePlaceLine("West", "-0.30", "51.29", 0), name, lon, lat));
  EXPECT_NEAR(static_cast<double>(lon), 0.5, 1e-12);
  // Every two-digit minute survives the binary value of the typed text.
  for (int m = 0; m < 60; ++m) {
    const std::string typed = "40." + std::string(m < 10 ? "0" : "") + std::to_string(m);
    const std::string line = *ComposePlaceLine("x", typed, "0", 0);
    // Byte offset 21 is the longitude column only because the name "x" is ASCII.
    EXPECT_EQ(line.substr(21, 7), "  40 " + typed.substr(3)) << typed;
  }
}

}  // namespace
