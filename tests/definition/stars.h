// The independent constructions' own reading of a star catalogue of the
// program's format: the star lines, field by field, with none of the
// program's catalogue code.
//
// The file: a header line "epoch equinox" (both 2000.0 here), then one star
// a line: right ascension h m s, its proper motion in seconds of time a
// century, declination deg ' " (the sign on the degrees, "-00" too), its
// proper motion in arc seconds a century, the magnitude, and the name, the
// 15 characters after the magnitude (a blank and at most 14 characters).
// Lines that do not hold the numbers (a comment) are passed over.
#pragma once

#include <string>
#include <vector>

namespace definition {

// A star at the catalogue's epoch: ICRS right ascension and declination,
// radians; proper motion as dRA/dt and dDec/dt, radians a Julian year.
struct Star {
  std::string Name;  // trimmed
  double Ra = 0, Dec = 0, PmRa = 0, PmDec = 0;
  double Mag = 0;
};

// The stars of the catalogue at path to magLimit, in the file's order;
// empty, with the reason in error, when the file cannot be read or is not
// of epoch and equinox J2000.0.
std::vector<Star> CatalogueStars(const std::string& path, double magLimit, std::string& error);

// The same, for a test: a file that cannot be read gives no star.
std::vector<Star> CatalogueStars(const std::string& path, double magLimit);

}  // namespace definition
