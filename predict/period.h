// The period of a run from two calendar dates or two day numbers: from 0 h
// UT of the day before the first date to 0 h UT of the day after the last,
// in Julian centuries from J2000.0, ends exchanged when reversed; the range
// of years the run accepts, and ET - UT for the period.
#pragma once

#include <cstdint>

#include "astro/timescale.h"

namespace predict {

using astro::Real;

struct Period {
  Real StartT = 0;
  Real EndT = 0;
};

// A period and the years of its two dates, for the year checks.
struct DatedPeriod {
  Period Range;
  int StartYear = 0, EndYear = 0;
};

// 0 h UT of a date (day or month may lie past its range) in Julian
// centuries from J2000.0.
Real DayStartT(int day, int month, int year);

Period PeriodFromDates(std::int16_t startYear, std::int16_t startMonth, std::int16_t startDay, std::int16_t endYear,
                       std::int16_t endMonth, std::int16_t endDay);

// The period of two picked days (Modified Julian Day numbers).
DatedPeriod PeriodFromDays(std::int32_t startDay, std::int32_t endDay);

enum class YearCheck { Ok, NotGuaranteed, OutOfRange };

// 1750..2250 may be computed; outside 1900..2100 the accuracy is not
// guaranteed.
YearCheck CheckPeriodYears(int startYear, int endYear);

// The years of a period's first and last dates: a day or a month typed past
// its range has rolled over into them (month 3000 of 2026 lies in 2275).
void PeriodDateYears(const Period& period, int& startYear, int& endYear);

// ET - UT for the middle of the period, whether the estimate is trusted,
// and the year of the middle (named in the question for a better value).
Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear);

// The same for a calculation method: the reference method takes the
// measured ET - UT (the Swiss Ephemeris' table), known up to the last year
// observed; the other methods the estimate above.
Real MethodDeltaT(const Period& period, int accuracyIndex, bool& known, std::int16_t& middleYear);

}  // namespace predict
