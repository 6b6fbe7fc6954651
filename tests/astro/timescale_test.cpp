#include "astro/timescale.h"

#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <random>
#include <vector>

using namespace astro;

namespace {

struct CalendarCase {
  std::int16_t day, month, year;
  Real hour;
  Real mjd;
  std::int16_t backDay, backMonth, backYear;  // what MjdToCalendar gives for mjd
};

TEST(Calendar, DatesAndDayNumbers) {
  const CalendarCase cases[] = {
      {1, 1, 2000, 12.0L, 51544.5L, 1, 1, 2000}, {17, 11, 1858, 0, 0, 17, 11, 1858},
      {31, 12, 1993, 0, 49352, 31, 12, 1993},    {4, 10, 1582, 0, -100841, 4, 10, 1582},  // last Julian day
      {15, 10, 1582, 0, -100840, 15, 10, 1582},                                           // first Gregorian day
      {10, 10, 1582, 0, -100845, 30, 9, 1582},  // inside the gap: counted Gregorian
      {29, 2, 1900, 0, 15079, 1, 3, 1900},      // rolls over into March
      {1, 3, 1900, 0, 15079, 1, 3, 1900},        {1, 1, -4712, 12.0L, -2400000.5L, 1, 1, -4712},  // JD 0
      {29, 2, 2000, 0, 51603, 29, 2, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
    EXPECT_NEAR(static_cast<double>(CalendarToMjd(c.day, c.month, c.year, c.hour)), static_cast<double>(c.mjd), 1e-9);
    std::int16_t d, m, y;
    Real h;
    MjdToCalendar(c.mjd, d, m, y, h);
    EXPECT_EQ(d, c.backDay);
    EXPECT_EQ(m, c.backMonth);
    EXPECT_EQ(y, c.backYear);
    EXPECT_NEAR(static_cast<double>(h), static_cast<double>(c.hour), 1e-6);
  }
}

TEST(Calendar, HourOfDayComesBack) {
  std::int16_t d, m, y;
  Real h;
  MjdToCalendar(CalendarToMjd(5, 7, 2024, 17.25L), d, m, y, h);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(m, 7);
  EXPECT_EQ(y, 2024);
  EXPECT_NEAR(static_cast<double>(h), 17.25, 1e-8);
}

// A whole day number takes a shorter way to its date than a moment within
// the day; a moment a quarter of a day later has the same date by the
// general way. Every day of the Gregorian calendar up to the year 4596 (and
// a few beyond the ends) is compared.
TEST(Calendar, WholeDaysAsTheMomentsOfTheirDay) {
  int compared = 0, differing = 0;
  for (std::int32_t mjd = -100850; mjd <= 1000010; ++mjd) {
    std::int16_t d, m, y, dq, mq, yq;
    Real h, hq;
    MjdToCalendar(mjd, d, m, y, h);
    MjdToCalendar(mjd + 0.25L, dq, mq, yq, hq);
    ++compared;
    if (d != dq || m != mq || y != yq || h != 0 || hq != 6) {
      if (++differing <= 5)
        ADD_FAILURE() << "MJD " << mjd << ": " << d << "." << m << "." << y << " " << static_cast<double>(h)
                      << " against " << dq << "." << mq << "." << yq << " " << static_cast<double>(hq);
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
  // The ends of the months and years, and the century rule, by their dates.
  const struct {
    std::int32_t mjd;
    std::int16_t day, month, year;
  } cases[] = {{61405, 31, 12, 2026}, {61406, 1, 1, 2027}, {51603, 29, 2, 2000},
               {15078, 28, 2, 1900},  {15079, 1, 3, 1900}, {-100840, 15, 10, 1582}};
  for (const auto& c : cases) {
    std::int16_t d, m, y;
    Real h;
    MjdToCalendar(c.mjd, d, m, y, h);
    EXPECT_EQ(d, c.day) << c.mjd;
    EXPECT_EQ(m, c.month) << c.mjd;
    EXPECT_EQ(y, c.year) << c.mjd;
  }
}

// The truncation without the x87 rounding control is truncl's, to the sign
// of a zero, on whole numbers, halves and their neighbours one last place
// away, values near the ends of its range and beyond, infinities, NaN and
// random values of every size.
TEST(Truncation, TruncRealIsTrunc) {
  std::vector<Real> values = {0.0L,      1e-4000L,    0.25L,          0x1p62L - 1,    0x1p62L - 0.5L,
                              0x1p62L,   0x1p62L + 2, 0x1p70L + 0.5L, 0x1p61L + 0.5L, 4294967296.5L,
                              HUGE_VALL, LDBL_MAX,    LDBL_MIN};
  for (const Real whole : {0.0L, 1.0L, 2.0L, 3.0L, 24.0L, 359.0L, 51544.0L, 5305046400.0L, 0x1p53L, 0x1p60L}) {
    for (const Real at : {whole, whole + 0.5L}) {
      for (const Real v : {at, std::nextafter(at, 0x1p63L), std::nextafter(at, -0x1p63L)}) values.push_back(v);
    }
  }
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-70, 70);
  for (int k = 0; k < 200000; ++k) {
    values.push_back(std::ldexp(static_cast<Real>(mantissa(random)) + static_cast<Real>(random() >> 11) * 0x1p-105L,
                                exponent(random)));
  }
  const std::size_t n = values.size();
  for (std::size_t k = 0; k < n; ++k) values.push_back(-values[k]);
  for (const Real v : values) {
    const Real expected = std::trunc(v), got = TruncReal(v);
    ASSERT_TRUE(got == expected && std::signbit(got) == std::signbit(expected)) << std::setprecision(21) << v;
  }
  EXPECT_TRUE(std::isnan(TruncReal(std::nanl(""))));
  EXPECT_EQ(FracPositive(-0.25L), 0.75L);
  EXPECT_EQ(Int(-7.5L), -7);
}

TEST(SiderealTime, GreenwichAndEast) {
  EXPECT_NEAR(static_cast<double>(LocalSiderealTime(51544.5L, 0)), 18.6973745574, 1e-9);
  const Real east = LocalSiderealTime(51544.5L, -37.6L);
  Real expected = 18.6973745574L + 2.5066667L;
  if (expected >= 24) expected -= 24;
  EXPECT_NEAR(static_cast<double>(east), static_cast<double>(expected), 1e-6);
  // Always within [0, 24), also far west and before 2000.
  const Real west = LocalSiderealTime(40000.3L, 170);
  EXPECT_GE(west, 0);
  EXPECT_LT(west, 24);
}

// The estimate against values that are not its own: the Swiss Ephemeris'
// Delta T (swe_deltat: the observed values of Stephenson, Morrison and
// Hohenkerk and of the IERS to its table's end, its prediction after),
// every ten days. Within the years the polynomial was fitted to (Known) the
// header's bounds: 2.5 s to 1985 (measured 2.49 s, on 1 January 1900) and
// 5.6 s to 1995 (5.54 s, in 1994); outside them the header's words on how
// far it parts: 12 s too large in 2010, 3.7 s in 2027, 79 and 83 s too
// small at the ends of its span, 1880 and 2050 (it is 0 beyond them).
TEST(DeltaT, AgainstTheSwissEphemeris) {
  swe_set_ephe_path(const_cast<char*>(TARVIN_SWE_EPHE_DIR));
  const auto apart = [](double jdUt, bool& known) {
    return static_cast<double>(EstimateDeltaT((jdUt - 2451545.0) / 36525, known)) - swe_deltat(jdUt) * 86400;
  };
  double worst1985 = 0, worst1995 = 0;
  const double jd1985 = swe_julday(1985, 1, 1, 0, SE_GREG_CAL);
  for (double jd = swe_julday(1900, 1, 1, 0, SE_GREG_CAL) + 0.5; jd < swe_julday(1995, 1, 1, 0, SE_GREG_CAL);
       jd += 10) {
    bool known = false;
    const double d = std::fabs(apart(jd, known));
    ASSERT_TRUE(known) << jd;
    double& worst = jd < jd1985 ? worst1985 : worst1995;
    worst = std::max(worst, d);
  }
  std::printf("Delta T against swe_deltat: at most %.2f s to 1985, %.2f s to 1995\n", worst1985, worst1995);
  EXPECT_LT(worst1985, 2.5);
  EXPECT_LT(worst1995, 5.6);
  struct Outside {
    int Year, Month, Day;
    double Apart, Within;  // seconds
  };
  for (const Outside& o : {Outside{1880, 1, 2, -79, 1}, Outside{2010, 1, 1, 12, 1}, Outside{2027, 1, 1, 3.7, 0.5},
                           Outside{2049, 12, 30, -83, 1}}) {
    bool known = true;
    EXPECT_NEAR(apart(swe_julday(o.Year, o.Month, o.Day, 0, SE_GREG_CAL), known), o.Apart, o.Within) << o.Year;
    EXPECT_FALSE(known) << o.Year;
  }
}

// Where the estimate is known and where it is given at all: the ends of
// 1900-1995 and of 1880-2050 are left out.
TEST(DeltaT, SpansOfTheEstimate) {
  struct Case {
    Real t;
    bool known, given;
  };
  const Case cases[] = {{-1.0L, false, true},  {-0.99L, true, true}, {-0.051L, true, true}, {-0.05L, false, true},
                        {0.49L, false, true},  {0.5L, false, false}, {-1.2L, false, false}, {-1.19L, false, true},
                        {-2.0L, false, false}, {1.0L, false, false}};
  for (const auto& c : cases) {
    bool known = !c.known;
    const Real dt = EstimateDeltaT(c.t, known);
    EXPECT_EQ(known, c.known) << static_cast<double>(c.t);
    EXPECT_EQ(dt != 0, c.given) << static_cast<double>(c.t);
  }
}

}  // namespace
