// The settings reader on any bytes: the values are within their ranges, and
// what is written back reads back the same.
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "windowed/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const app::SettingsReadResult read = app::ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  const app::TSettings& v = read.Values;
  CHECK(v.StarFileName.size() <= app::kStarFileNameLength * 4);
  CHECK(v.ResultsFileName.size() <= app::kResultsFileNameLength * 4);
  if (read.ReadError) CHECK(!v.SoundOn);
  const app::SettingsReadResult again = app::ParseSettings(app::FormatSettings(v));
  CHECK(!again.ReadError);
  CHECK(again.Values.MagIndex == v.MagIndex && again.Values.AccuracyIndex == v.AccuracyIndex);
  CHECK(again.Values.ResultsWriteMode == v.ResultsWriteMode && again.Values.SoundOn == v.SoundOn);
  CHECK(again.Values.Planets == v.Planets);
  if (read.ReadError) CHECK(!v.Planets);
  return 0;
}
