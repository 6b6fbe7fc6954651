#include "predict/period.h"

#include <utility>

#include "astro/ephemeris.h"
#include "predict/events.h"
#include "predict/run_method.h"

namespace predict {

Real DayStartT(int day, int month, int year) {
  // The day enters the day number as a plain sum, so it is added after: a
  // day past the 16-bit range (the day after day 32767) counts on instead of
  // wrapping round to a date in the past.
  return astro::MjdToT(astro::CalendarToMjd(0, static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0) +
                       day);
}

Period PeriodFromDates(std::int16_t startYear, std::int16_t startMonth, std::int16_t startDay, std::int16_t endYear,
                       std::int16_t endMonth, std::int16_t endDay) {
  Period p;
  p.StartT = DayStartT(startDay - 1, startMonth, startYear);
  p.EndT = DayStartT(endDay + 1, endMonth, endYear);
  if (p.EndT < p.StartT) std::swap(p.StartT, p.EndT);
  return p;
}

DatedPeriod PeriodFromDays(std::int32_t startDay, std::int32_t endDay) {
  DatedPeriod out;
  out.Range.StartT = astro::MjdToT(startDay - 1);
  out.Range.EndT = astro::MjdToT(endDay + 1);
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

YearCheck CheckPeriodYears(int startYear, int endYear) {
  const auto outside = [&](int lo, int hi) { return startYear < lo || startYear > hi || endYear < lo || endYear > hi; };
  if (outside(1750, 2250)) return YearCheck::OutOfRange;
  if (outside(1900, 2100)) return YearCheck::NotGuaranteed;
  return YearCheck::Ok;
}

void PeriodDateYears(const Period& period, int& startYear, int& endYear) {
  // The period runs from 0 h of the day before its first date to 0 h of the
  // day after its last.
  const auto yearOf = [](Real mjd) {
    std::int16_t d, m, y;
    Real h;
    astro::MjdToCalendar(mjd, d, m, y, h);
    return static_cast<int>(y);
  };
  startYear = yearOf(astro::TToMjd(period.StartT) + 1);
  endYear = yearOf(astro::TToMjd(period.EndT) - 1);
}

Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) {
  const Real middle = (period.StartT + period.EndT) / 2;
  std::int16_t d, m;
  Real h;
  astro::MjdToCalendar(astro::TToMjd(middle), d, m, middleYear, h);
  return astro::EstimateDeltaT(middle, known);
}

Real MethodDeltaT(const Period& period, int accuracyIndex, bool& known, std::int16_t& middleYear) {
  return RunMethodOf(accuracyIndex).PeriodDeltaT(period, known, middleYear);
}

}  // namespace predict
