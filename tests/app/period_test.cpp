#include "app/period.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(Period, DayBeforeToDayAfterAndReversedEnds) {
  const Period p = PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  EXPECT_NEAR(static_cast<double>(p.StartT * 36525 + 51544.5L), 61405.0, 1e-9);  // 31 Dec 2026
  EXPECT_NEAR(static_cast<double>(p.EndT * 36525 + 51544.5L), 61771.0, 1e-9);    // 1 Jan 2028
  const Period r = PeriodFromDates(2027, 12, 31, 2027, 1, 1);
  EXPECT_LT(r.StartT, r.EndT);
  EXPECT_NEAR(static_cast<double>(r.StartT * 36525 + 51544.5L), 61407.0, 1e-9);  // 2 Jan 2027: the day after the end typed first
  EXPECT_NEAR(static_cast<double>(r.EndT * 36525 + 51544.5L), 61769.0, 1e-9);    // 30 Dec 2027: the day before
}

TEST(Period, YearLimitsAndDeltaT) {
  struct Case { int a, b; YearCheck check; };
  const Case cases[] = {{1750, 2250, YearCheck::NotGuaranteed}, {1749, 2000, YearCheck::OutOfRange},
                        {2000, 2251, YearCheck::OutOfRange},   {1899, 1950, YearCheck::NotGuaranteed},
                        {2000, 2101, YearCheck::NotGuaranteed}, {1900, 2100, YearCheck::Ok}};
  for (const auto& c : cases) EXPECT_EQ(CheckPeriodYears(c.a, c.b), c.check) << c.a << "-" << c.b;
  bool known;
  std::int16_t year;
  PeriodDeltaT(PeriodFromDates(1985, 1, 1, 1985, 12, 31), known, year);
  EXPECT_TRUE(known);
  EXPECT_EQ(year, 1985);
  PeriodDeltaT(PeriodFromDates(2030, 1, 1, 2030, 12, 31), known, year);
  EXPECT_FALSE(known);
}

}  // namespace
