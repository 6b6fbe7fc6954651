// The sites file of tarvin-predict --sites on any bytes: every place read
// has a name and its coordinates and height in range, every line is either
// a place, refused with a reason, or blank or a comment, and the line
// numbers of both lists rise through the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "cli/sites.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const app::SitesList list = app::ParseSites(bytes);
  const int lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  int last = 0;
  for (const app::SiteEntry& site : list.Sites) {
    CHECK(!site.Name.empty());
    CHECK(std::fabs(static_cast<double>(site.LonEast)) <= 180 && std::fabs(static_cast<double>(site.Latitude)) <= 90);
    CHECK(site.Height >= -500 && site.Height <= 9000);
    CHECK(site.LineNumber > last && site.LineNumber <= lines);
    last = site.LineNumber;
  }
  last = 0;
  for (const app::SiteRefusal& refused : list.Refused) {
    CHECK(!refused.Reason.empty());
    CHECK(refused.LineNumber > last && refused.LineNumber <= lines);
    last = refused.LineNumber;
  }
  CHECK(static_cast<int>(list.Sites.size() + list.Refused.size()) <= lines);
  return 0;
}
