// tarvin-predict's options on any argument list (arguments separated by
// NUL bytes): either a usage error with its text, or options in range.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fuzz/check.h"
#include "predict/events.h"
#include "predict/run_method.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  std::string error;
  const auto options = app::ParseCliOptions(args, error);
  if (!options) {
    CHECK(!error.empty());
    return 0;
  }
  if (options->Help) return 0;
  CHECK(options->MagIndex >= 0 && options->MagIndex <= 3);
  CHECK(options->MagTenths >= 50 && options->MagTenths <= 160);
  CHECK(options->AccuracyIndex >= 0 && options->AccuracyIndex <= predict::kReferenceMethod);
  CHECK(options->Threads >= 0 && options->Threads <= 1024);
  // The planets with the reference method alone, by one of the two options.
  CHECK(!(options->Planets && options->PlanetsOnly));
  CHECK(!(options->Planets || options->PlanetsOnly) || predict::RunMethodOf(options->AccuracyIndex).ListsPlanets());
  // One place, or a sites file of places.
  CHECK(options->Place.has_value() || (options->LonEast.has_value() && options->Lat.has_value()) ||
        options->Sites.has_value());
  return 0;
}
