#include "common/period.h"

#include <gtest/gtest.h>

using namespace app;
using astro::TToMjd;

namespace {

TEST(Period, TypedTexts) {
  const TypedPeriod year = PeriodFromTexts({"2026", "1", "1", "2026", "12", "31"});
  EXPECT_TRUE(year.Converted);
  EXPECT_NEAR(static_cast<double>(TToMjd(year.Range.StartT)), 61040.0, 1e-9);  // 31 Dec 2025
  EXPECT_NEAR(static_cast<double>(TToMjd(year.Range.EndT)), 61406.0, 1e-9);    // 1 Jan 2027
  EXPECT_EQ(year.StartYear, 2026);
  EXPECT_EQ(year.EndYear, 2026);

  // A failed text stops the conversion: the fields after it are 0.
  const TypedPeriod bad = PeriodFromTexts({"2026", "x", "1", "2026", "12", "31"});
  EXPECT_FALSE(bad.Converted);
  EXPECT_EQ(bad.StartYear, 2026);
  EXPECT_EQ(bad.EndYear, 0);
  EXPECT_EQ(predict::CheckPeriodYears(bad.StartYear, bad.EndYear), predict::YearCheck::OutOfRange);
  EXPECT_FALSE(PeriodFromTexts({"2026", "1", "1", "2026", "12", "70000"}).Converted);
  EXPECT_FALSE(PeriodFromTexts({"-2026", "1", "1", "2026", "12", "31"}).Converted);

  // A day past the 16-bit range counts on from its month: day 60000 of
  // December 2026 is 60000 days on, not a date in the past.
  const TypedPeriod far = PeriodFromTexts({"2026", "1", "1", "2026", "12", "60000"});
  ASSERT_TRUE(far.Converted);
  EXPECT_NEAR(static_cast<double>(TToMjd(far.Range.StartT)), 61040.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(TToMjd(far.Range.EndT)), 61375.0 + 60000, 1e-9);  // 30 Nov 2026 + 60000 + 1
  int first, last;
  predict::PeriodDateYears(far.Range, first, last);
  EXPECT_EQ(predict::CheckPeriodYears(first, last), predict::YearCheck::NotGuaranteed) << last;
}

TEST(Period, DeltaTAnswers) {
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT("999.9")), 999.9, 1e-9);
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT("-999.9")), -999.9, 1e-9);
  EXPECT_NEAR(static_cast<double>(*AcceptDeltaT(" 78.4")), 78.4, 1e-9);
  EXPECT_FALSE(AcceptDeltaT("1000"));
  EXPECT_FALSE(AcceptDeltaT("-1000"));
  EXPECT_FALSE(AcceptDeltaT("abc"));
}

}  // namespace
