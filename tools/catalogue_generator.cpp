#include "tools/catalogue_generator.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "astro/constants.h"

namespace tools {

namespace {

constexpr double kPi = static_cast<double>(astro::kPi);
constexpr double kObliquity = 23.4392911 * kPi / 180;  // J2000
// Star counts grow about 10^(0.45 m) with magnitude m in these ranges.
constexpr double kCountSlope = 0.45;

}  // namespace

bool WriteCatalogue(std::ostream& out, const CatalogueRecipe& recipe) {
  out << "2000.0 2000.0  generated: " << recipe.Stars << " stars uniform over the zodiac, " << recipe.BrightestMag
      << " to " << recipe.FaintestMag << " mag\r\n";
  std::mt19937_64 random(recipe.Seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> motion(0, 1);
  const double sinBand = std::sin(recipe.LatitudeBand * kPi / 180);
  // Inverse of the cumulative count 10^(k m) between the two limits.
  const double lowCount = std::pow(10, kCountSlope * recipe.BrightestMag);
  const double highCount = std::pow(10, kCountSlope * recipe.FaintestMag);
  for (std::int64_t i = 0; i < recipe.Stars; ++i) {
    // Uniform over the band's area: the sine of the latitude is uniform.
    const double l = 2 * kPi * unit(random);
    const double b = std::asin(sinBand * (2 * unit(random) - 1));
    const double mag = std::log10(lowCount + (highCount - lowCount) * unit(random)) / kCountSlope;
    const double pmRa = recipe.ProperMotion ? 0.05 * motion(random) : 0;  // seconds of time per century
    const double pmDec = recipe.ProperMotion ? 0.7 * motion(random) : 0;  // arcseconds per century
    const double x = std::cos(b) * std::cos(l);
    const double y = std::cos(b) * std::sin(l) * std::cos(kObliquity) - std::sin(b) * std::sin(kObliquity);
    const double z = std::cos(b) * std::sin(l) * std::sin(kObliquity) + std::sin(b) * std::cos(kObliquity);
    double raSeconds = std::atan2(y, x) * 43200 / kPi;
    if (raSeconds < 0) raSeconds += 86400;
    // Whole thousandths of a second of time and hundredths of an arcsecond,
    // carried so that no field reaches 60.
    auto raMs = static_cast<std::int64_t>(std::llround(raSeconds * 1000)) % 86400000;
    const double dec = std::asin(z) * 180 / kPi;
    auto decCs = static_cast<std::int64_t>(std::llround(std::fabs(dec) * 360000));
    char line[160];
    std::snprintf(line, sizeof line, "%2d %2d %6.3f %8.4f %s%02d %2d %5.2f %7.3f %5.2f G%09lld\r\n",
                  static_cast<int>(raMs / 3600000), static_cast<int>(raMs / 60000 % 60),
                  static_cast<double>(raMs % 60000) / 1000, pmRa, dec < 0 ? "-" : " ", static_cast<int>(decCs / 360000),
                  static_cast<int>(decCs / 6000 % 60), static_cast<double>(decCs % 6000) / 100, pmDec, mag,
                  static_cast<long long>(i));
    out << line;
  }
  out.flush();
  return static_cast<bool>(out);
}

bool WriteCatalogueFile(const std::string& path, const CatalogueRecipe& recipe, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    error = std::strerror(errno);
    return false;
  }
  if (!WriteCatalogue(out, recipe)) {
    error = "write failed";
    return false;
  }
  out.close();
  if (!out) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace tools
