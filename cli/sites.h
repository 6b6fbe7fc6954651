// The sites file of tarvin-predict --sites: many observing places for one
// run, one place a line, written in a text editor:
//
//   # name, longitude east, latitude north[, height in metres]
//   Москва, 37.57, 55.75, 150
//   Station 4 (Kiev), 30.52, 50.45
//
// Fields are separated by commas (decimal points only); blanks around them
// do not count. A '#' starts a comment to the end of the line; blank lines
// are skipped. Text is UTF-8 (code page 866 is understood too).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "astro/timescale.h"

namespace app {

using astro::Real;

struct SiteEntry {
  std::string Name;
  Real LonEast = 0;   // degrees, east positive
  Real Latitude = 0;  // degrees, north positive
  Real Height = 0;    // metres
  int LineNumber = 0;
};

struct SiteRefusal {
  int LineNumber = 0;
  std::string Reason;
};

struct SitesList {
  std::vector<SiteEntry> Sites;
  std::vector<SiteRefusal> Refused;  // lines that could not be read, in file order
};

// The bounds of a sites file: a file of thousands of places is some
// hundreds of kilobytes, a place's line some tens of bytes. A larger file
// is not read at all; a longer line is refused.
inline constexpr std::size_t kSitesFileLimit = std::size_t{4} << 20;
inline constexpr std::size_t kSiteLineLimit = 4096;

// The places of a sites file's text. A name that holds a control character
// (ESC, a line end, a NUL, ...) is refused with its line: it would reach
// the terminal and the tables as it stands.
SitesList ParseSites(std::string_view text);

}  // namespace app
