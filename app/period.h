// The period of a run from two calendar dates: from 0 h UT of the day
// before the first date to 0 h UT of the day after the last, in Julian
// centuries from J2000.0, ends exchanged when reversed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

// The typed dates of the period dialog (start year, month, day, end year,
// month, day): the period, the two years for the range test, and whether
// every text was a whole number of 0..65535. A text that fails leaves the
// fields after it at 0, as one shared conversion error does.
struct TypedPeriod {
  Period Range;
  int StartYear = 0, EndYear = 0;
  bool Converted = true;
};
TypedPeriod PeriodFromTexts(const std::array<std::string, 6>& texts);

// The period of two picked days (Modified Julian Day numbers).
TypedPeriod PeriodFromDays(std::int32_t startDay, std::int32_t endDay);

// A typed ET - UT: a number of magnitude below 1000 seconds.
std::optional<Real> AcceptDeltaT(const std::string& text);

// ET - UT for the middle of the period and whether the estimate is trusted.
Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear);

// The same for a calculation method: the reference method takes the
// measured ET - UT, known up to the last year observed; the others the
// estimate above.
Real MethodDeltaT(const Period& period, int accuracyIndex, bool& known, std::int16_t& middleYear);

}  // namespace app
