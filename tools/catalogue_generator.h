// Large star catalogues for tests and benchmarks: stars spread uniformly
// over the zodiac (ecliptic latitude within 7 degrees, the band of the
// bundled catalogues), in the catalogue's text format, with magnitudes that
// grow more numerous towards the faint end as real counts do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tools {

struct CatalogueRecipe {
  std::int64_t Stars = 100000;
  double FaintestMag = 12.0;  // magnitudes from BrightestMag to this
  double BrightestMag = 3.0;
  double LatitudeBand = 7.0;  // degrees either side of the ecliptic
  std::uint32_t Seed = 1993;
  bool ProperMotion = true;  // small random proper motions, else none
};

// Writes the header and the stars (CR LF lines); false when writing failed.
bool WriteCatalogue(std::ostream& out, const CatalogueRecipe& recipe);

// The same into a file; the reason in `error` on failure.
bool WriteCatalogueFile(const std::string& path, const CatalogueRecipe& recipe, std::string& error);

}  // namespace tools
