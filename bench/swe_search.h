// The Swiss Ephemeris' own local occultation search over the stars of a
// catalogue for Moscow in 2027, as the yardstick of the engine's speed.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

struct SwissSearch {
  std::size_t Stars = 0;
  long long Tries = 0, Found = 0;
  double Seconds = 0;
};

// One try per conjunction of the Moon with each star to 8 mag, stepping
// from conjunction to conjunction over the year.
SwissSearch RunSwissSearch(const std::string& catalogue, const std::filesystem::path& epheDir);

}  // namespace bench
