// Stars chosen by name: names compared without regard to letter case and
// runs of blanks ("eta Tau", "ETA  tau"), and the names a catalogue holds.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "astro/timescale.h"

namespace predict {

using astro::Real;

// The form in which names are compared: letters in lower case (ASCII and
// Cyrillic), every run of blanks one space, no blanks at the ends.
std::string StarNameKey(const std::string& name);

// The stars a run is restricted to; empty, every star.
class StarSelection {
 public:
  StarSelection() = default;
  explicit StarSelection(const std::vector<std::string>& names);
  bool Empty() const { return keys_.empty(); }
  bool Wants(const std::string& starName) const;

 private:
  std::vector<std::string> keys_;
};

struct CatalogueStarName {
  std::string Name;  // as the loader reads it, blanks included
  Real Mag = 0;
};

// The name and magnitude of every star line of a catalogue file (opened by
// the caller), in file order; lines the loader would refuse are left out.
// The lines are read as the loader reads them, within its bound of a line,
// so that a file of one endless line (a device, a file of zeros) is read in
// bounded memory.
std::vector<CatalogueStarName> ReadStarNames(std::istream& file);

}  // namespace predict
