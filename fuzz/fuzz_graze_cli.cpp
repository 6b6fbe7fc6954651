// tarvin-predict --grazes' options on any argument list (arguments
// separated by NUL bytes): either a usage error with its text, or a region
// and a step in range, a map of a known format with the sites it marks.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/graze_cli.h"
#include "cli/map_cli.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"--grazes"};
  args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  std::string error;
  const auto options = app::ParseGrazeOptions(args, error);
  if (!options) {
    CHECK(!error.empty());
    return 0;
  }
  if (options->Common.Help) return 0;
  CHECK(options->StepDeg >= 0.01 && options->StepDeg <= 10);
  // A box, or a place with a radius: never both, never neither.
  CHECK(options->Box.has_value() != options->RadiusKm.has_value());
  if (options->Box) {
    const predict::GrazeRegion& b = *options->Box;
    CHECK(std::fabs(b.West) <= 180 && std::fabs(b.East) <= 180 && b.West != b.East);
    CHECK(b.South < b.North && b.South >= -90 && b.North <= 90);
  } else {
    CHECK(*options->RadiusKm > 0 && *options->RadiusKm <= 20000);
  }
  CHECK(options->Common.Place.has_value() || (options->Common.LonEast.has_value() && options->Common.Lat.has_value()));
  CHECK(!options->Common.Sites.has_value());
  // A map's file names its format; a sites file only marks a map's places.
  if (options->Map) CHECK(app::MapFormatKnown(*options->Map));
  if (options->Sites) CHECK(options->Map.has_value());
  return 0;
}
