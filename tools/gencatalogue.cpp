// tarvin-gencat: writes a large test catalogue of stars uniform over the
// zodiac for tarvin-predict's benchmarks and tests.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/catalogue_generator.h"

namespace {

// Fills one recipe from the command line, left to right, and hands it to the generator, which
// writes the file. The recipe starts from its defaults and a repeated option overwrites the
// earlier value. The exit status is 0 on success or after the help, 1 when writing fails and 2 for
// a bad command line.
const char* kUsage =
    "Usage: tarvin-gencat --stars N --output FILE [--faintest MAG] [--brightest MAG] [--seed N]\n"
    "                     [--no-proper-motion]\n"
    "\n"
    "Writes a star catalogue of N stars spread uniformly over the zodiac (within 7 degrees of\n"
    "the ecliptic), magnitudes from --brightest (default 3) to --faintest (default 12), fainter\n"
    "stars more numerous as in the sky; the same seed gives the same file.\n";

// strtod stops at the first character it cannot use, so "12" passes and "12x" fails; empty text
// also ends at the terminator and needs its own test.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  tools::CatalogueRecipe recipe;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (option == "--no-proper-motion") {
      recipe.ProperMotion = false;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "tarvin-gencat: " << option << " needs a value\n\n" << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    double x = 0;
    // The range tests run before the casts, so NaN and huge values are never converted. For
    // --stars, 1e5 passes as 100000, while 2.5 truncates to 2 and is refused.
    if (option == "--output") {
      output = value;
    } else if (option == "--stars" && Number(value, x) && x >= 0 && x <= 1e9 &&
               x == static_cast<double>(static_cast<long long>(x))) {
      recipe.Stars = static_cast<std::int64_t>(x);
    } else if (option == "--faintest" && Number(value, x) && x > -2 && x < 30) {
      recipe.FaintestMag = x;
    } else if (option == "--brightest" && Number(value, x) && x > -2 && x < 30) {
      recipe.BrightestMag = x;
    } else if (option == "--seed" && Number(value, x) && x >= 0 && x < 4294967296.0) {
      recipe.Seed = static_cast<std::uint32_t>(x);
    } else {
      std::cerr << "tarvin-gencat: bad argument " << option << " " << value << "\n\n" << kUsage;
      return 2;
    }
  }
  // Checked after the loop because the options come in any order: --faintest 2 alone fails against
  // the default brightest of 3.
  if (output.empty() || recipe.BrightestMag > recipe.FaintestMag) {
    std::cerr << "tarvin-gencat: give --output FILE (and --brightest not above --faintest)\n\n" << kUsage;
    return 2;
  }
  std::string error;
  if (!tools::WriteCatalogueFile(output, recipe, error)) {
    std::cerr << "tarvin-gencat: cannot write " << output << ": " << error << "\n";
    return 1;
  }
  return 0;
}
