#include "app/period.h"

#include <gtest/gtest.h>

#include "astro/textformat.h"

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

namespace {

Real Mjd(Real t) { return t * 36525 + 51544.5L; }

TEST(Period, TypedTexts) {
  const TypedPeriod year = PeriodFromTexts({"2026", "1", "1", "2026", "12", "31"});
  EXPECT_TRUE(year.Converted);
  EXPECT_NEAR(static_cast<double>(Mjd(year.Range.StartT)), 61040.0, 1e-9);  // 31 Dec 2025
  EXPECT_NEAR(static_cast<double>(Mjd(year.Range.EndT)), 61406.0, 1e-9);    // 1 Jan 2027
  EXPECT_EQ(year.StartYear, 2026);
  EXPECT_EQ(year.EndYear, 2026);

  // A failed text stops the conversion: the fields after it are 0.
  const TypedPeriod bad = PeriodFromTexts({"2026", "x", "1", "2026", "12", "31"});
  EXPECT_FALSE(bad.Converted);
  EXPECT_EQ(bad.StartYear, 2026);
  EXPECT_EQ(bad.EndYear, 0);
  EXPECT_EQ(CheckPeriodYears(bad.StartYear, bad.EndYear), YearCheck::OutOfRange);
  EXPECT_FALSE(PeriodFromTexts({"2026", "1", "1", "2026", "12", "70000"}).Converted);
  EXPECT_FALSE(PeriodFromTexts({"-2026", "1", "1", "2026", "12", "31"}).Converted);

  const TypedPeriod picked = PeriodFromDays(61041, 61405);  // 1 Jan and 31 Dec 2026
  EXPECT_NEAR(static_cast<double>(Mjd(picked.Range.StartT)), 61040.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(Mjd(picked.Range.EndT)), 61406.0, 1e-9);
  // Picked the wrong way round: the day before the later and the day after
  // the earlier, exchanged.
  const TypedPeriod days = PeriodFromDays(61406, 61040);
  EXPECT_NEAR(static_cast<double>(Mjd(days.Range.StartT)), 61041.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(Mjd(days.Range.EndT)), 61405.0, 1e-9);
  EXPECT_EQ(days.StartYear, 2027);
  EXPECT_EQ(days.EndYear, 2025);
}

TEST(Period, DeltaTAnswers) {
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT("999.9")), 999.9, 1e-9);
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT("-999.9")), -999.9, 1e-9);
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT(" 78.4")), 78.4, 1e-9);
  EXPECT_FALSE(AcceptDeltaT("1000"));
  EXPECT_FALSE(AcceptDeltaT("-1000"));
  EXPECT_FALSE(AcceptDeltaT("abc"));
  bool known;
  std::int16_t year;
  const Real dt = PeriodDeltaT(PeriodFromDates(1870, 1, 1, 1870, 12, 31), known, year);
  EXPECT_FALSE(known);
  EXPECT_EQ(astro::RealToText(dt, 5, 1), "  0.0");
}

}  // namespace
