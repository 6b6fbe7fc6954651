#include "swe_stars.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "definition/stars.h"

namespace swe_support {

namespace fs = std::filesystem;

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<SweStar> WriteStarFile(const fs::path& folder, const std::string& catalogue, double magLimit,
                                   const fs::path& epheDir) {
  fs::create_directories(folder);
  for (const char* f : {"semo_18.se1", "sepl_18.se1", "seas_18.se1"}) {
    std::error_code ec;
    fs::remove(folder / f, ec);
    fs::create_symlink(epheDir / f, folder / f, ec);
  }
  // The catalogue read by the independent constructions' reader, not by
  // the program's.
  const std::vector<definition::Star> stars = definition::CatalogueStars(catalogue, magLimit);
  std::ofstream out(folder / "sefstars.txt");
  std::vector<SweStar> written;
  constexpr double kDegPerRad = 180 / M_PI;
  for (const definition::Star& s : stars) {
    if (s.Name.empty() || s.Name.find(',') != std::string::npos) continue;
    const double ra = s.Ra * kDegPerRad / 15, dec = s.Dec * kDegPerRad;  // hours, degrees
    const double ad = std::fabs(dec);
    char line[256];
    // Named and looked up by a nomenclature of our own: a name that starts
    // with a digit would be taken as a star's number in the file, and with
    // the catalogue's names ("68 Ori", "q Tau") as the traditional names the
    // search returned the contacts of other stars. Proper motions in
    // milliarcseconds a year, that in right ascension times cos Dec.
    std::snprintf(line, sizeof line, "t%zu,s%zu,ICRS,%d,%d,%.4f,%s%d,%d,%.3f,%.3f,%.3f,0,0,%.2f\n", written.size(),
                  written.size(), static_cast<int>(ra), static_cast<int>(std::fmod(ra * 60, 60)),
                  std::fmod(ra * 3600, 60), dec < 0 ? "-" : "+", static_cast<int>(ad),
                  static_cast<int>(std::fmod(ad * 60, 60)), std::fmod(ad * 3600, 60),
                  s.PmRa * kDegPerRad * 3.6e6 * std::cos(s.Dec), s.PmDec * kDegPerRad * 3.6e6, s.Mag);
    out << line;
    written.push_back({",s" + std::to_string(written.size()), s.Name});
  }
  return written;
}

}  // namespace swe_support
