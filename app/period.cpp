#include "app/period.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "astro/textformat.h"

namespace app {

TypedPeriod PeriodFromTexts(const std::array<std::string, 6>& texts) {
  TypedPeriod out;
  astro::ClearConvError();
  std::int16_t v[6];
  for (int i = 0; i < 6; ++i) {
    const std::int32_t n = astro::TextToInt(texts[i]);
    // The fields are 16-bit unsigned: a number outside that fails like a
    // text that is no number.
    if (!astro::ConvError && (n < 0 || n > 65535)) astro::ConvError = 1;
    // Years beyond the int16 range are refused by the range test anyway.
    v[i] = astro::ConvError ? std::int16_t{0} : static_cast<std::int16_t>(std::min<std::int32_t>(n, 32767));
    if (i == 2 && !astro::ConvError) out.Range.StartT = predict::DayStartT(v[2] - 1, v[1], v[0]);
  }
  if (!astro::ConvError) out.Range.EndT = predict::DayStartT(v[5] + 1, v[4], v[3]);
  out.Converted = astro::ConvError == 0;
  if (out.Range.EndT < out.Range.StartT) std::swap(out.Range.StartT, out.Range.EndT);
  out.StartYear = v[0];
  out.EndYear = v[3];
  return out;
}

std::optional<Real> AcceptDeltaT(const std::string& text) {
  astro::ClearConvError();
  const Real v = astro::TextToReal(text);
  if (astro::ConvError || !(std::fabs(v) < 1000)) return std::nullopt;
  return v;
}

}  // namespace app
