#include "app/period.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "astro/ephemeris.h"
#include "astro/textformat.h"
#include "predict/method.h"

namespace app {

namespace {

// 0 h UT of a date (day or month may lie past its range) in Julian
// centuries from J2000.0.
Real DayT(int day, int month, int year) {
  return (astro::CalendarToMjd(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                               static_cast<std::int16_t>(year), 0) -
          astro::kMjdJ2000) /
         astro::kDaysPerCentury;
}

}  // namespace

Period PeriodFromDates(std::int16_t startYear, std::int16_t startMonth, std::int16_t startDay, std::int16_t endYear,
                       std::int16_t endMonth, std::int16_t endDay) {
  Period p;
  p.StartT = DayT(startDay - 1, startMonth, startYear);
  p.EndT = DayT(endDay + 1, endMonth, endYear);
  if (p.EndT < p.StartT) std::swap(p.StartT, p.EndT);
  return p;
}

YearCheck CheckPeriodYears(int startYear, int endYear) {
  const auto outside = [&](int lo, int hi) {
    return startYear < lo || startYear > hi || endYear < lo || endYear > hi;
  };
  if (outside(1750, 2250)) return YearCheck::OutOfRange;
  if (outside(1900, 2100)) return YearCheck::NotGuaranteed;
  return YearCheck::Ok;
}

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
    if (i == 2 && !astro::ConvError) out.Range.StartT = DayT(v[2] - 1, v[1], v[0]);
  }
  if (!astro::ConvError) out.Range.EndT = DayT(v[5] + 1, v[4], v[3]);
  out.Converted = astro::ConvError == 0;
  if (out.Range.EndT < out.Range.StartT) std::swap(out.Range.StartT, out.Range.EndT);
  out.StartYear = v[0];
  out.EndYear = v[3];
  return out;
}

TypedPeriod PeriodFromDays(std::int32_t startDay, std::int32_t endDay) {
  TypedPeriod out;
  out.Range.StartT = (startDay - 1 - astro::kMjdJ2000) / astro::kDaysPerCentury;
  out.Range.EndT = (endDay + 1 - astro::kMjdJ2000) / astro::kDaysPerCentury;
  if (out.Range.EndT < out.Range.StartT) std::swap(out.Range.StartT, out.Range.EndT);
  std::int16_t d, m;
  Real h;
  std::int16_t y;
  astro::MjdToCalendar(startDay, d, m, y, h);
  out.StartYear = y;
  astro::MjdToCalendar(endDay, d, m, y, h);
  out.EndYear = y;
  return out;
}

std::optional<Real> AcceptDeltaT(const std::string& text) {
  astro::ClearConvError();
  const Real v = astro::TextToReal(text);
  if (astro::ConvError || !(std::fabs(v) < 1000)) return std::nullopt;
  return v;
}

Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) {
  const Real middle = (period.StartT + period.EndT) / 2;
  std::int16_t d, m;
  Real h;
  astro::MjdToCalendar(middle * astro::kDaysPerCentury + astro::kMjdJ2000, d, m, middleYear, h);
  return astro::EstimateDeltaT(middle, known);
}

Real MethodDeltaT(const Period& period, int accuracyIndex, bool& known, std::int16_t& middleYear) {
  const Real estimate = PeriodDeltaT(period, known, middleYear);
  if (accuracyIndex != predict::kReferenceMethod) return estimate;
  known = middleYear <= astro::kLastObservedDeltaTYear;
  return astro::MeasuredDeltaTForT((period.StartT + period.EndT) / 2);
}

}  // namespace app
