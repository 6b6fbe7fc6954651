/*
 * Checks that a typed star name matches a catalogue name whatever its case and blanks, and that
 * names and magnitudes are read correctly from catalogue text. The two halves meet in the leading
 * blank: ReadStarNames keeps it in the names it returns, and the comparison disregards it.
 */
#include "catalogue/starnames.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace predict;

namespace {

TEST(StarNames, ComparedWithoutCaseAndRunsOfBlanks) {
  struct Case {
    const char* typed;
    const char* name;
    bool same;
  };
  // The Cyrillic pair needs case folding beyond ASCII. The false pairs rule out dropping inner
  // blanks and matching by prefix ("SAO 13893") or suffix ("1 Tau" in "71 Tau").
  for (const Case& c : {Case{"eta Tau", " eta Tau", true}, Case{"ETA   tau", " eta Tau", true},
                        Case{"  eta\tTau ", "eta Tau        ", true}, Case{"sao 138935", " SAO 138935", true},
                        Case{"SAO 186145 a", " SAO 186145 A", true}, Case{"Альфа Тельца", " альфа  тельца", true},
                        Case{"etaTau", " eta Tau", false}, Case{"eta Tau", " eta Tau A", false},
                        Case{"SAO 13893", " SAO 138935", false}, Case{"1 Tau", " 71 Tau", false}}) {
    // Selection and key must give the same verdict on each pair.
    EXPECT_EQ(StarSelection({c.typed}).Wants(c.name), c.same) << c.typed << " / " << c.name;
    EXPECT_EQ(StarNameKey(c.typed) == StarNameKey(c.name), c.same) << c.typed << " / " << c.name;
  }
  EXPECT_EQ(StarNameKey("  ETA \t  Tau  "), "eta tau");
  // Several names: any of them; none, every star.
  const StarSelection two({"eta Tau", "sao 138935"});
  EXPECT_TRUE(two.Wants(" SAO 138935"));
  EXPECT_TRUE(two.Wants(" eta Tau"));
  EXPECT_FALSE(two.Wants(" alf Tau"));
  EXPECT_TRUE(StarSelection().Wants(" anything"));
  EXPECT_TRUE(StarSelection().Empty());
}

TEST(StarNames, ReadFromTheCatalogueAsTheLoaderReadsThem) {
  // Six lines give three names: the header, the empty line and the row with "x" for a number yield
  // none. The last row counts though no line end follows it.
  std::istringstream file(
      "2000.0 2000.0  header\r\n"
      " 3 47 29.070   0.1417  24  6 18.50  -4.310  2.85 eta Tau\r\n"
      "\r\n"
      " 3 47 29.070   x       24  6 18.50  -4.310  2.85 refused\r\n"
      " 0  0 12.225   0.2144  01 46 17.26  -2.069 10.43 J000012+014617b\r\n"
      "12 43 48.590  -0.3588 -09 46  7.05  -1.631  7.72 SAO 138935");
  const std::vector<CatalogueStarName> names = ReadStarNames(file);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].Name, " eta Tau");
  EXPECT_NEAR(static_cast<double>(names[0].Mag), 2.85, 1e-9);
  EXPECT_EQ(names[1].Name, " J000012+014617");  // the 15 characters of the name field
  EXPECT_EQ(names[2].Name, " SAO 138935");
  EXPECT_NEAR(static_cast<double>(names[2].Mag), 7.72, 1e-9);
}

}  // namespace
