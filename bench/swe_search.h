// The Swiss Ephemeris' own local occultation search over the stars of a
// catalogue for Moscow in 2027, as the yardstick of the engine's speed.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

struct SwissSearch {
  std::size_t Stars = 0;
  long long Tries = 0;
  // Found: every occultation seen from the place (the Moon above the
  // horizon), by day or by night, as the search gives them. Listed: those
  // of them that pass the table's filters given to the search (a contact
  // higher than the least altitude, the sine of the Sun's altitude at the
  // middle below the limit), judged from the Swiss Ephemeris' own
  // topocentric Moon and Sun.
  long long Found = 0, Listed = 0;
  double Seconds = 0;  // the search and the filters, on one thread
};

// One try per conjunction of the Moon with each star to 8 mag, stepping
// from conjunction to conjunction over the year.
SwissSearch RunSwissSearch(const std::string& catalogue, const std::filesystem::path& epheDir,
                           double minMoonAltitudeDeg, double sunSineLimit);

}  // namespace bench
