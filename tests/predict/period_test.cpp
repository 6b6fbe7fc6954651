#include "predict/period.h"

#include <gtest/gtest.h>

#include "astro/textformat.h"

using namespace predict;
using astro::TToMjd;

namespace {

TEST(Period, DayBeforeToDayAfterAndReversedEnds) {
  const Period p = PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  EXPECT_NEAR(static_cast<double>(TToMjd(p.StartT)), 61405.0, 1e-9);  // 31 Dec 2026
  EXPECT_NEAR(static_cast<double>(TToMjd(p.EndT)), 61771.0, 1e-9);    // 1 Jan 2028
  const Period r = PeriodFromDates(2027, 12, 31, 2027, 1, 1);
  EXPECT_LT(r.StartT, r.EndT);
  EXPECT_NEAR(static_cast<double>(TToMjd(r.StartT)), 61407.0, 1e-9);  // 2 Jan 2027: the day after the end typed first
  EXPECT_NEAR(static_cast<double>(TToMjd(r.EndT)), 61769.0, 1e-9);    // 30 Dec 2027: the day before
}

TEST(Period, YearLimitsAndDeltaT) {
  struct Case {
    int a, b;
    YearCheck check;
  };
  const Case cases[] = {{1750, 2250, YearCheck::NotGuaranteed}, {1749, 2000, YearCheck::OutOfRange},
                        {2000, 2251, YearCheck::OutOfRange},    {1899, 1950, YearCheck::NotGuaranteed},
                        {2000, 2101, YearCheck::NotGuaranteed}, {1900, 2100, YearCheck::Ok}};
  for (const auto& c : cases) EXPECT_EQ(CheckPeriodYears(c.a, c.b), c.check) << c.a << "-" << c.b;
  bool known;
  std::int16_t year;
  PeriodDeltaT(PeriodFromDates(1985, 1, 1, 1985, 12, 31), known, year);
  EXPECT_TRUE(known);
  EXPECT_EQ(year, 1985);
  PeriodDeltaT(PeriodFromDates(2030, 1, 1, 2030, 12, 31), known, year);
  EXPECT_FALSE(known);
  const Real dt = PeriodDeltaT(PeriodFromDates(1870, 1, 1, 1870, 12, 31), known, year);
  EXPECT_FALSE(known);
  EXPECT_EQ(astro::RealToText(dt, 5, 1), "  0.0");
}

// The years of the dates a period covers, after a day or month typed past
// its range has rolled over.
TEST(Period, YearsOfTheDatesMade) {
  struct Case {
    std::int16_t y1, m1, d1, y2, m2, d2;
    int first, last;
  };
  const Case cases[] = {
      {2027, 1, 1, 2027, 12, 31, 2027, 2027},    {2027, 1, 1, 2027, 12, 32, 2027, 2028},
      {2026, 1, 1, 2026, 12, 30000, 2026, 2109}, {2027, 0, 1, 2027, 13, 1, 2026, 2028},
      {2027, 12, 31, 2027, 1, 1, 2027, 2027},
  };
  for (const auto& c : cases) {
    int first, last;
    PeriodDateYears(PeriodFromDates(c.y1, c.m1, c.d1, c.y2, c.m2, c.d2), first, last);
    EXPECT_EQ(first, c.first) << c.y2 << "-" << c.m2 << "-" << c.d2;
    EXPECT_EQ(last, c.last) << c.y2 << "-" << c.m2 << "-" << c.d2;
  }
  // Month 3000 of 2026 lies some 250 years on: out of the years computed.
  int first, last;
  PeriodDateYears(PeriodFromDates(2026, 1, 1, 2026, 3000, 31), first, last);
  EXPECT_EQ(first, 2026);
  EXPECT_EQ(CheckPeriodYears(first, last), YearCheck::OutOfRange) << last;
}

TEST(Period, PickedDays) {
  const DatedPeriod picked = PeriodFromDays(61041, 61405);  // 1 Jan and 31 Dec 2026
  EXPECT_NEAR(static_cast<double>(TToMjd(picked.Range.StartT)), 61040.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(TToMjd(picked.Range.EndT)), 61406.0, 1e-9);
  // Picked the wrong way round: the day before the later and the day after
  // the earlier, exchanged.
  const DatedPeriod days = PeriodFromDays(61406, 61040);
  EXPECT_NEAR(static_cast<double>(TToMjd(days.Range.StartT)), 61041.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(TToMjd(days.Range.EndT)), 61405.0, 1e-9);
  EXPECT_EQ(days.StartYear, 2027);
  EXPECT_EQ(days.EndYear, 2025);
}

}  // namespace
