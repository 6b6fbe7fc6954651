// The two catalogues that ship with the program, tarvin.dat (to 8.0 mag) and
// zodiac105.dat (to 10.5 mag): every line reads, every star's name follows
// the naming rule of the catalogues (Bayer or Flamsteed designation, else
// SAO, else HIP number, else J2000 coordinates) and no two stars share one;
// the faint catalogue's stars to 8.0 mag are the lines of tarvin.dat, so
// both give the same table at every limit of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "catalogue/catalogue.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "predict/engine.h"
#include "predict/period.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) { return platform::ReadWholeFile(p).value_or(""); }

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The header and the star lines of a catalogue file, without their CR LF;
// false when a line has another ending.
bool StarLines(const std::string& bytes, std::string& header, std::vector<std::string>& lines) {
  std::vector<std::string> all;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return false;
    all.push_back(bytes.substr(start, end - start));
    if (all.back().find_first_of("\r\n") != std::string::npos) return false;
    start = end + 2;
  }
  if (all.empty()) return false;
  header = all.front();
  lines.assign(all.begin() + 1, all.end());
  return true;
}

const std::string kGreek =
    "(alf|bet|gam|del|eps|zet|eta|the|iot|kap|lam|mu|nu|xi|omi|pi|rho|sig|tau|ups|phi|chi|psi|ome)";
const std::string kConstellation =
    "(And|Ant|Aps|Aql|Aqr|Ara|Ari|Aur|Boo|Cae|Cam|Cap|Car|Cas|Cen|Cep|Cet|Cha|Cir|CMa|CMi|Cnc|Col|Com|CrA|CrB|Crt|"
    "Cru|Crv|CVn|Cyg|Del|Dor|Dra|Equ|Eri|For|Gem|Gru|Her|Hor|Hya|Hyi|Ind|Lac|Leo|Lep|Lib|LMi|Lup|Lyn|Lyr|Men|Mic|"
    "Mon|Mus|Nor|Oct|Oph|Ori|Pav|Peg|Per|Phe|Pic|PsA|Psc|Pup|Pyx|Ret|Scl|Sco|Sct|Ser|Sex|Sge|Sgr|Tau|Tel|TrA|Tri|"
    "UMa|UMi|Vel|Vir|Vol|Vul)";
// Bayer (Greek or Latin letter, with an optional index) or Flamsteed, the
// constellation, and up to two component letters ("omi Oph A A").
const std::regex kDesignation("((" + kGreek + "|[A-Za-z])[1-9]?|[1-9][0-9]{0,2}) " + kConstellation + "( [A-Z]){0,2}");
const std::regex kNumber("(SAO|HIP) [1-9][0-9]{0,5}( [A-Z])?");
// A second star in the same arcsecond has a letter in place of the last
// digit ("J000012+01461b"), so that the name keeps to 14 characters.
const std::regex kCoordinates(
    "J([0-2][0-9])([0-5][0-9])([0-5][0-9])([+-])([0-8][0-9])([0-5][0-9])([0-5])([0-9]|[b-z])");

struct Star {
  std::string line;      // as in the file
  std::string fullName;  // the text after the magnitude, trimmed
  std::string readName;  // the name as the program reads it, trimmed
  TStarRec rec;
};

struct Catalogue {
  std::string header;
  std::vector<Star> stars;
};

Catalogue Read(const std::string& file) {
  Catalogue c;
  const fs::path path = fs::path(TARVIN_SOURCE_DIR) / "data" / file;
  std::vector<std::string> lines;
  EXPECT_TRUE(StarLines(ReadBytes(path), c.header, lines)) << file << ": a line not ended by CR LF";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string reason;
    const std::string text = platform::DecodeFileText(lines[i]);
    const std::optional<TStarRec> rec = ParseStarLine(text, reason);
    if (!rec) {
      ADD_FAILURE() << file << " line " << i + 2 << ": " << reason << "\n" << lines[i];
      continue;
    }
    // The magnitude is the ninth field; the name is what follows it.
    static const std::regex kFields("^( *[^ ]+){9}");
    std::smatch m;
    std::regex_search(text, m, kFields);
    c.stars.push_back({lines[i], Trim(text.substr(static_cast<std::size_t>(m.length(0)))), Trim(rec->Name), *rec});
  }
  return c;
}

// The J2000 position a "Jhhmmss+ddmmss" name gives agrees with the star's
// (the name's figures are truncated, to tens of arcseconds where a letter
// takes the last digit); the letter of a second star in the same
// arcsecond follows a first one, "b" one with a digit there.
void CheckCoordinateName(const Star& s, const std::smatch& m, const std::set<std::string>& names) {
  const auto n = [&](int i) { return std::stoi(m[i].str()); };
  const std::string last = m[8].str();
  const bool letter = last[0] >= 'b';
  const double nameRa = n(1) * 3600 + n(2) * 60 + n(3);
  const double nameDec = (n(5) * 3600 + n(6) * 60 + n(7) * 10 + (letter ? 0 : n(8))) * (m[4].str() == "-" ? -1 : 1);
  const double ra = static_cast<double>(s.rec.RA) * 3600, dec = static_cast<double>(s.rec.Dec) * 3600;
  const double decUnit = letter ? 10 : 1;
  EXPECT_LT(std::fabs(ra - nameRa - 0.5), 1.5) << s.line;
  EXPECT_LT(std::fabs(std::fabs(dec) - std::fabs(nameDec) - decUnit / 2), decUnit / 2 + 1) << s.line;
  EXPECT_TRUE(dec == 0 || nameDec == 0 || (dec < 0) == (nameDec < 0)) << s.line;
  if (letter) {
    const std::string stem = s.fullName.substr(0, 13);
    const bool found = last == "b" ? std::any_of(names.lower_bound(stem + "0"), names.upper_bound(stem + "9"),
                                                 [&](const std::string& name) { return name.size() == 14; })
                                   : names.count(stem + static_cast<char>(last[0] - 1)) > 0;
    EXPECT_TRUE(found) << s.line << ": no first star of " << stem;
  }
}

struct Summary {
  std::size_t stars = 0, coordinateNames = 0;
  std::vector<std::string> cutByTheField;  // names longer than the 14 characters read
  double faintest = 0;
};

Summary CheckCatalogue(const std::string& file) {
  const Catalogue c = Read(file);
  Summary sum;
  sum.stars = c.stars.size();
  EXPECT_EQ(c.header.substr(0, 15), "2000.0 2000.0  ") << file;
  std::set<std::string> names;
  // Unique as the program reads them: --star finds each, and each has a
  // calendar entry of its own.
  for (const Star& s : c.stars) {
    EXPECT_TRUE(names.insert(s.readName).second) << file << ": the name is taken twice: " << s.line;
  }
  double previousRa = -1;
  for (const Star& s : c.stars) {
    std::smatch m;
    const bool number = std::regex_match(s.fullName, kNumber);
    const bool designation = std::regex_match(s.fullName, kDesignation);
    const bool coordinates = std::regex_match(s.fullName, m, kCoordinates);
    EXPECT_TRUE(number || designation || coordinates) << file << ": " << s.line;
    // The 15-character name field begins with the blank after the
    // magnitude: a name has room for 14 characters.
    EXPECT_LE(s.fullName.size(), 14u) << s.line;
    if (coordinates) {
      ++sum.coordinateNames;
      CheckCoordinateName(s, m, names);
    }
    // A blank separates the name from the magnitude.
    EXPECT_EQ(s.rec.Name.substr(0, 1), " ") << s.line;
    if (s.readName != s.fullName) sum.cutByTheField.push_back(s.fullName);
    EXPECT_EQ(s.fullName.substr(0, s.readName.size()), s.readName) << s.line;
    EXPECT_GE(static_cast<double>(s.rec.RA), previousRa) << file << ": not sorted by RA at " << s.line;
    previousRa = static_cast<double>(s.rec.RA);
    sum.faintest = std::max(sum.faintest, static_cast<double>(s.rec.Mag));
    EXPECT_LT(std::fabs(static_cast<double>(s.rec.Dec)), 31.0) << s.line;  // within 7 degrees of the ecliptic
  }
  return sum;
}

TEST(BundledCatalogues, EveryLineReadsAndEveryNameFollowsTheRule) {
  const Summary bright = CheckCatalogue("tarvin.dat");
  EXPECT_EQ(bright.stars, 4427u);
  EXPECT_EQ(bright.coordinateNames, 19u);  // the stars with no catalogue number
  EXPECT_TRUE(bright.cutByTheField.empty());
  EXPECT_EQ(bright.faintest, 8.0);

  const Summary faint = CheckCatalogue("zodiac105.dat");
  EXPECT_EQ(faint.stars, 58154u);
  EXPECT_GT(faint.faintest, 10.4);
  EXPECT_LE(faint.faintest, 10.5);
  EXPECT_TRUE(faint.cutByTheField.empty()) << faint.cutByTheField.size() << " names cut";
  EXPECT_EQ(faint.coordinateNames, 46001u);
}

TEST(BundledCatalogues, TheFaintCatalogueHoldsTheDefaultOneToEightMagnitudes) {
  std::string brightHeader, faintHeader;
  std::vector<std::string> bright, faint, faintToEight;
  ASSERT_TRUE(StarLines(ReadBytes(fs::path(TARVIN_SOURCE_DIR) / "data/tarvin.dat"), brightHeader, bright));
  ASSERT_TRUE(StarLines(ReadBytes(fs::path(TARVIN_SOURCE_DIR) / "data/zodiac105.dat"), faintHeader, faint));
  for (const std::string& line : faint) {
    std::string reason;
    const std::optional<TStarRec> rec = ParseStarLine(platform::DecodeFileText(line), reason);
    ASSERT_TRUE(rec) << line;
    if (rec->Mag <= 8) faintToEight.push_back(line);
  }
  EXPECT_EQ(faintToEight, bright);
}

TEST(BundledCatalogues, BesideTheProgramsAsInTheSourceTree) {
  for (const char* file : {"tarvin.dat", "zodiac105.dat"}) {
    const std::string built = ReadBytes(fs::path(TARVIN_BINARY_DIR) / file);
    EXPECT_FALSE(built.empty()) << file;
    EXPECT_TRUE(built == ReadBytes(fs::path(TARVIN_SOURCE_DIR) / "data" / file)) << file;
  }
}

std::string Table(const RunOutcome& o) {
  std::string text;
  for (const std::string& line : o.Lines.Lines()) text += line + "\n";
  return text;
}

// A year for Moscow: the faint catalogue's table is the default one's, in
// every method at 8 mag and at the lower limits.
TEST(BundledCatalogues, TheFaintCatalogueGivesTheDefaultTableAtEveryLimit) {
  struct Case {
    int magIndex, accuracy;
  };
  for (const Case c : {Case{3, 0}, Case{3, 1}, Case{3, 2}, Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
    std::string tables[2];
    int i = 0;
    for (const char* file : {"tarvin.dat", "zodiac105.dat"}) {
      RunInput in = MoscowRun(2027, 1, 1, 2027, 12, 31);
      in.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/" + file;
      in.StarFileName = file;
      in.MagIndex = c.magIndex;
      in.AccuracyIndex = c.accuracy;
      in.SoundOn = false;
      in.AlwaysKeepLines = true;
      RunObserver quiet;
      platform::HeapBudget budget;
      const RunOutcome o = RunCalculation(in, quiet, budget);
      EXPECT_FALSE(o.Aborted);
      EXPECT_EQ(o.Passes, 1);
      tables[i++] = Table(o);
    }
    EXPECT_GT(std::count(tables[0].begin(), tables[0].end(), '\n'), 20) << c.magIndex;
    EXPECT_TRUE(tables[0] == tables[1]) << "limit " << c.magIndex + 5 << ", method " << c.accuracy;
  }
}

}  // namespace
