/*
 * Reads the file in one pass: the header line must give J2000.0, then each line that parses is
 * filtered by magnitude and turned from sexagesimal units into radians.
 */
#include "definition/stars.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace definition {

namespace {

constexpr double kDeg = M_PI / 180;

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::vector<Star> CatalogueStars(const std::string& path, double magLimit, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return {};
  }
  std::string line;
  std::getline(in, line);
  // A UTF-8 byte order mark left before the epoch would make the number's extraction fail, and the
  // file would be refused.
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  std::istringstream head(line);
  double epoch = 0, equinox = 0;
  head >> epoch >> equinox;
  if (epoch != 2000.0 || equinox != 2000.0) {
    error = "not a catalogue of epoch and equinox J2000.0: " + path;
    return {};
  }
  std::vector<Star> stars;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CRLF ending, and Trim, which strips only blanks, would leave
    // it in a short name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream f(line);
    int h, m, dm;
    double sec, pmRa, ds, pmDec, mag;
    std::string dd;  // the degrees with their sign, "-00" too
    if (!(f >> h >> m >> sec >> pmRa >> dd >> dm >> ds >> pmDec >> mag)) continue;
    // The margin keeps a star exactly at the limit despite rounding.
    if (mag > magLimit + 1e-9) continue;
    std::string rest;
    std::getline(f, rest);
    // The sign is applied after the sum, so minutes and seconds count away from zero: "-00" 30 0
    // gives -0.5 degrees.
    const double dec = (std::fabs(std::stod(dd)) + dm / 60.0 + ds / 3600) * (dd[0] == '-' ? -1 : 1);
    // Seconds of time and seconds of arc a century, to radians a year.
    stars.push_back({Trim(rest.substr(0, 15)), (h + m / 60.0 + sec / 3600) * 15 * kDeg, dec * kDeg,
                     pmRa * 15 / 3600 * kDeg / 100, pmDec / 3600 * kDeg / 100, mag});
  }
  return stars;
}

std::vector<Star> CatalogueStars(const std::string& path, double magLimit) {
  std::string error;
  return CatalogueStars(path, magLimit, error);
}

}  // namespace definition
