// The period of a run from two calendar dates: from 0 h UT of the day
// before the first date to 0 h UT of the day after the last, in Julian
// centuries from J2000.0, ends exchanged when reversed.
#pragma once

#include <cstdint>

#include "astro/timescale.h"

namespace app {

using astro::Real;

struct Period {
  Real StartT = 0;
  Real EndT = 0;
};

Period PeriodFromDates(std::int16_t startYear, std::int16_t startMonth, std::int16_t startDay, std::int16_t endYear,
                       std::int16_t endMonth, std::int16_t endDay);

enum class YearCheck { Ok, NotGuaranteed, OutOfRange };

// 1750..2250 may be computed; outside 1900..2100 the accuracy is not
// guaranteed.
YearCheck CheckPeriodYears(int startYear, int endYear);

// ET - UT for the middle of the period and whether the estimate is trusted.
Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear);

}  // namespace app
