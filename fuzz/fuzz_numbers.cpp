// Typed numbers on any text: a number read without an error writes back and
// reads again as the same number.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "astro/textformat.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  astro::ClearConvError();
  const std::int32_t n = astro::TextToInt(text);
  // The dialogs' conversion is the scanner's reading.
  const astro::Scanned<std::int32_t> scannedInt = astro::ScanInt(text);
  CHECK(scannedInt.Value == n && scannedInt.BadPosition == astro::ConvError);
  if (astro::ConvError == 0) {
    CHECK(astro::TextToInt(astro::IntToText(n, 0)) == n && astro::ConvError == 0);
  } else CHECK(n == 0);
  astro::ClearConvError();
  const astro::Real r = astro::TextToReal(text);
  const astro::Scanned<astro::Real> scannedReal = astro::ScanReal(text);
  CHECK(scannedReal.BadPosition == astro::ConvError && scannedReal.Value == r);
  if (astro::ConvError == 0) CHECK(!std::isnan(static_cast<double>(r)));
  else CHECK(r == 0);
  // After a failure nothing more is read until the error is cleared.
  if (astro::ConvError != 0) CHECK(astro::TextToInt("12") == 0);
  return 0;
}
