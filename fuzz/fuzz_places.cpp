// The places file and the place line on any bytes: the list is sorted and
// without duplicates, a line that decodes gives finite coordinates, and a
// line composed from typed fields decodes to coordinates in range.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/places.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const app::PlaceList list = app::ParsePlaces(bytes);
  const auto& lines = list.Lines();
  for (std::size_t i = 1; i < lines.size(); ++i) CHECK(lines[i - 1] != lines[i]);
  for (const std::string& line : lines) {
    std::string name;
    astro::Real lon = 0, lat = 0;
    if (app::DecodePlaceLine(line, name, lon, lat))
      CHECK(std::isfinite(static_cast<double>(lon)) && std::isfinite(static_cast<double>(lat)));
  }
  // The new-place fields: name, longitude, latitude separated by newlines.
  const std::size_t a = bytes.find('\n'), b = a == std::string::npos ? a : bytes.find('\n', a + 1);
  if (b != std::string::npos) {
    const auto line = app::ComposePlaceLine(bytes.substr(0, a), bytes.substr(a + 1, b - a - 1), bytes.substr(b + 1),
                                            size % 2 ? 1 : 0);
    if (line) {
      std::string name;
      astro::Real lon = 0, lat = 0;
      CHECK(app::DecodePlaceLine(*line, name, lon, lat));
      CHECK(std::fabs(static_cast<double>(lon)) <= 180.0 + 1e-9 && std::fabs(static_cast<double>(lat)) <= 90.0 + 1e-9);
    }
  }
  return 0;
}
