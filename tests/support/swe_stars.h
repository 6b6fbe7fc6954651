// Writing catalogue stars as a Swiss Ephemeris star file, so that its
// occultation search can be run over the same stars as the engine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace swe_support {

struct SweStar {
  std::string Lookup;  // the name to pass to the Swiss Ephemeris (",sN")
  std::string Name;    // the star's name as the catalogue gives it, trimmed
};

std::string Trim(const std::string& s);

// Reads the catalogue's stars to magLimit (with definition/stars.h) and writes them as sefstars.txt in
// folder, beside links to the ephemeris files of epheDir. Stars without a
// name, or whose name holds a comma, are left out.
std::vector<SweStar> WriteStarFile(const std::filesystem::path& folder, const std::string& catalogue, double magLimit,
                                   const std::filesystem::path& epheDir);

}  // namespace swe_support
