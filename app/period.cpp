#include "app/period.h"

#include <utility>

namespace app {

Period PeriodFromDates(std::int16_t startYear, std::int16_t startMonth, std::int16_t startDay, std::int16_t endYear,
                       std::int16_t endMonth, std::int16_t endDay) {
  Period p;
  p.StartT = (astro::CalendarToMjd(static_cast<std::int16_t>(startDay - 1), startMonth, startYear, 0) -
              astro::kMjdJ2000) /
             astro::kDaysPerCentury;
  p.EndT = (astro::CalendarToMjd(static_cast<std::int16_t>(endDay + 1), endMonth, endYear, 0) - astro::kMjdJ2000) /
           astro::kDaysPerCentury;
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

Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) {
  const Real middle = (period.StartT + period.EndT) / 2;
  std::int16_t d, m;
  Real h;
  astro::MjdToCalendar(middle * astro::kDaysPerCentury + astro::kMjdJ2000, d, m, middleYear, h);
  return astro::EstimateDeltaT(middle, known);
}

}  // namespace app
