#include "common/period.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "astro/textformat.h"

namespace app {

TypedPeriod PeriodFromTexts(const std::array<std::string, 6>& texts) {
  TypedPeriod out;
  astro::ClearConvError();
  std::int16_t v[6];
  std::int32_t day[6] = {};
  for (int i = 0; i < 6; ++i) {
    const std::int32_t n = astro::TextToInt(texts[i]);
    // The fields are 16-bit unsigned: a number outside that fails like a
    // text that is no number.
    if (!astro::ConvError && (n < 0 || n > 65535)) astro::ConvError = 1;
    // Years and months beyond the int16 range are refused by the range
    // test of the period's years anyway; a day counts on whole.
    v[i] = astro::ConvError ? std::int16_t{0} : static_cast<std::int16_t>(std::min<std::int32_t>(n, 32767));
    day[i] = astro::ConvError ? 0 : n;
    if (i == 2 && !astro::ConvError) out.Range.StartT = predict::DayStartT(day[2] - 1, v[1], v[0]);
  }
  if (!astro::ConvError) out.Range.EndT = predict::DayStartT(day[5] + 1, v[4], v[3]);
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
