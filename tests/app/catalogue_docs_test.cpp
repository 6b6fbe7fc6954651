// Where users look for the catalogues (the README, tarvin-predict --help and
// the help topic of the stars dialog): both files, their star counts and
// magnitude limits as the files have them, and the naming rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/cli_options.h"
#include "platform/files.h"
#include "platform/helpfile.h"
#include "platform/textcodec.h"
#include "windowed/app_tables.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) { return platform::ReadWholeFile(p).value_or(""); }

// Star lines of a bundled catalogue (all lines but the header).
long StarCount(const char* file) {
  const std::string text = Read(fs::path(TARVIN_SOURCE_DIR) / "data" / file);
  return static_cast<long>(std::count(text.begin(), text.end(), '\n')) - 1;
}

// 4427 as "4427" or "4,427".
bool HasCount(const std::string& text, long n) {
  const std::string plain = std::to_string(n);
  const std::string grouped = plain.substr(0, plain.size() - 3) + "," + plain.substr(plain.size() - 3);
  return text.find(plain) != std::string::npos || text.find(grouped) != std::string::npos;
}

// The example of each kind of name, a star of tarvin.dat.
const char* const kExampleNames[] = {"alf Tau", "77 Psc A", "SAO 138935", "HIP 79363 A", "J145611-202320"};

void ExpectCataloguesDescribed(const std::string& where, const std::string& text) {
  for (const char* shown : {"tarvin.dat", "zodiac105.dat", "8.0", "10.5", "Hipparcos"})
    EXPECT_NE(text.find(shown), std::string::npos) << where << " lacks " << shown;
  for (const char* name : kExampleNames) EXPECT_NE(text.find(name), std::string::npos) << where << " lacks " << name;
  EXPECT_TRUE(HasCount(text, StarCount("tarvin.dat"))) << where;
  EXPECT_TRUE(HasCount(text, StarCount("zodiac105.dat"))) << where;
}

TEST(CatalogueDocs, ReadmeHelpTextAndStarsDialogHelp) {
  const std::string bright = Read(fs::path(TARVIN_SOURCE_DIR) / "data/tarvin.dat");
  for (const char* name : kExampleNames)
    EXPECT_NE(bright.find(" " + std::string(name) + "\r\n"), std::string::npos) << name << " is no star of tarvin.dat";
  ExpectCataloguesDescribed("README.md", Read(fs::path(TARVIN_SOURCE_DIR) / "README.md"));
  ExpectCataloguesDescribed("tarvin-predict --help", app::CliUsage());
  const platform::HelpFile help(platform::ReadWholeFile(fs::path(TARVIN_BINARY_DIR) / "tarvin.HLP").value_or(""));
  std::string topic;
  for (const platform::HelpParagraph& p : help.Topic(app::hcStars).Paragraphs) topic += platform::Cp866ToUtf8(p.Text);
  EXPECT_NE(topic.find("Звезды для расчета"), std::string::npos) << topic;
  ExpectCataloguesDescribed("the help of the stars dialog", topic);
}

}  // namespace
