#include "astro/textformat.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "astro/real48.h"

using namespace astro;

namespace {

TEST(Format, AngleToText) {
  struct Case {
    Real value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {-5.1175L, 1, "  -5 07 03.0"},  {123.5L, 0, " 123 30 00"},          {0.0166L, 1, "   0 00 59.8"},
      {5.0L / 3600, 0, "   0 00 05"}, {59.96L / 3600, 1, "   0 00 60.0"},  // seconds round by themselves
  };
  for (const auto& c : cases) EXPECT_EQ(AngleToText(c.value, c.decimals), c.text) << static_cast<double>(c.value);
}

TEST(Format, WholeSecondsCarry) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {5, "   0 00 05"},   {43200, "  12 00 00"},    {43199, "  11 59 59"}, {86399, "  23 59 59"},
      {-65, "  -0 01 05"}, {36000000, " 10000 00 "},  // longer than the layout: cut to its 10 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholeSecondsToText(c.seconds), c.text) << c.seconds;
    std::string line = "at";
    AppendWholeSecondsText(line, c.seconds);
    EXPECT_EQ(line, std::string("at") + c.text);
  }
  // The same layout as AngleToText with whole seconds.
  EXPECT_EQ(WholeSecondsToText(5), AngleToText(5.0L / 3600, 0));
}

// Halves are decided by the decimal form to the 6-byte real's 12 significant
// digits, so what the catalogue says is what is printed.
TEST(Format, RealToTextRoundsTheDecimalForm) {
  struct Case {
    Real value;
    int width, decimals;
    const char* text;
  };
  const Case cases[] = {
      {7.25L, 1, 1, "7.3"},                      // binary 7.25 exactly
      {7.35L, 1, 1, "7.4"},                      // binary a little below 7.35
      {7.65L, 1, 1, "7.7"},                      // binary a little above 7.65
      {static_cast<double>(7.35), 1, 1, "7.4"},  // a double's error is below the 12th digit
      {-7.25L, 5, 1, " -7.3"},
      {7.2499L, 1, 1, "7.2"},
      {0.05L, 1, 1, "0.1"},
      {0.049L, 1, 1, "0.0"},
      {0.0049L, 1, 1, "0.0"},
      {9.95L, 1, 1, "10.0"},  // the carry adds a digit
      {99.5L, 1, 0, "100"},
      {0.5L, 1, 0, "1"},
      {1.5L, 1, 0, "2"},
      {2.5L, 1, 0, "3"},
      {0, 4, 2, "0.00"},
      {123456789012345.0L, 1, 1, "123456789012000.0"},  // 12 significant digits and no more
      {1e-30L, 1, 3, "0.000"},
      {78.35L, 5, 1, " 78.4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RealToText(c.value, c.width, c.decimals), c.text) << static_cast<double>(c.value);
}

// RealToText as its contract spells it, by another way: the decimal form
// to 12 significant digits from printf, then rounded at `decimals` on its
// digits, an exact half away from zero.
std::string ByDecimalForm(Real value, int width, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.11Le", std::fabs(value));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(p + 1);
  const int kept = exponent + 1 + decimals;  // digits kept
  std::string units;
  if (kept >= static_cast<int>(digits.size())) {
    units = digits + std::string(static_cast<std::size_t>(kept) - digits.size(), '0');
  } else if (kept >= 0) {
    units = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
      int i = static_cast<int>(units.size()) - 1;
      while (i >= 0 && units[static_cast<std::size_t>(i)] == '9') units[static_cast<std::size_t>(i--)] = '0';
      if (i < 0) units.insert(units.begin(), '1');
      else ++units[static_cast<std::size_t>(i)];
    }
  }
  if (value == 0) units.clear();
  if (units.size() < static_cast<std::size_t>(decimals) + 1)
    units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');
  if (decimals > 0) units.insert(units.size() - static_cast<std::size_t>(decimals), ".");
  std::string text = (std::signbit(value) ? "-" : "") + units;
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// The values of the tables (6-byte reals, 40-bit mantissas) and of the
// circumstances (full extended reals), spread over many sizes, and those
// next to a half of the last decimal kept, where the decimal form decides.
TEST(Format, RealToTextAgreesWithTheDecimalFormEverywhere) {
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Real> values = {0.0L, -0.0L, 0.05L, 0.15L, 0.25L, 0.35L, 7.25L, -2.5L, 999999.95L, 0.045L};
  for (int k = 0; k < 60000; ++k) {
    const Real size = std::pow(10.0L, static_cast<Real>(unit(random) * 14 - 6));  // 1e-6 .. 1e8
    Real v = size * static_cast<Real>(unit(random));
    if (k % 2 == 0) v = astro::RoundReal48(v);
    if (k % 3 == 0) v = -v;
    values.push_back(v);
  }
  for (int decimals = 0; decimals <= 3; ++decimals) {
    const Real scale = std::pow(10.0L, static_cast<Real>(decimals));
    for (int k = 0; k < 10000; ++k) {
      // A half of the last place kept, moved by a few units of the 12th
      // significant digit or a few bits, or not at all.
      const Real half = (std::floor(static_cast<Real>(unit(random)) * 100000) + 0.5L) / scale;
      const Real nudge = std::ldexp(half, -40) * std::floor(static_cast<Real>(unit(random)) * 9 - 4);
      const Real step = half * 1E-12L * std::floor(static_cast<Real>(unit(random)) * 21 - 10);
      values.push_back(half);
      values.push_back(half + nudge);
      values.push_back(astro::RoundReal48(half + nudge));
      values.push_back(half + step);
      values.push_back(astro::RoundReal48(half + step));
    }
  }
  int differing = 0;
  for (const Real v : values) {
    for (const auto& [width, decimals] : {std::pair{8, 1}, {6, 1}, {5, 1}, {1, 0}, {8, 2}, {10, 3}, {12, 4}}) {
      const std::string expected = ByDecimalForm(v, width, decimals);
      const std::string got = RealToText(v, width, decimals);
      std::string appended = "x";
      AppendRealText(appended, v, width, decimals);
      if (appended != "x" + got && ++differing <= 10) ADD_FAILURE() << "appended: " << appended << " against " << got;
      if (got != expected && ++differing <= 10)
        ADD_FAILURE() << std::setprecision(21) << static_cast<long double>(v) << " with " << decimals << ": " << got
                      << " against " << expected;
    }
  }
  EXPECT_EQ(differing, 0) << "of " << values.size() << " values";
}

// The floor without the x87 rounding control is floorl's, on whole numbers,
// halves and their neighbours one last place away, values just off a whole
// number or near the ends of the range, signed zeros and random values of
// every size.
TEST(Format, FloorToInt64IsTheFloor) {
  std::vector<Real> values = {0.0L,           -0.0L,          1e-4000L,          -1e-4000L,      0x1p62L - 1,
                              -(0x1p62L - 1), 0x1p62L - 0.5L, -(0x1p62L - 0.5L), 0x1p61L + 0.5L, -(0x1p61L + 0.5L),
                              4294967296.5L,  -4294967296.5L};
  for (const Real whole :
       {0.0L, 1.0L, 2.0L, 3.0L, 359.0L, 5305046400.0L, 1099511627775.0L, 0x1p52L, 0x1p53L, 0x1p60L}) {
    for (const Real at : {whole, whole + 0.5L}) {
      for (const Real v : {at, std::nextafter(at, 0x1p63L), std::nextafter(at, -0x1p63L)}) {
        values.push_back(v);
        values.push_back(-v);
      }
    }
  }
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-70, 61);
  for (int k = 0; k < 200000; ++k) {
    const Real v = std::ldexp(static_cast<Real>(mantissa(random)) + static_cast<Real>(random() >> 11) * 0x1p-105L,
                              exponent(random));
    values.push_back(k % 2 ? -v : v);
  }
  for (const Real v : values) {
    const Real expected = std::floor(v);
    ASSERT_EQ(FloorToInt64(v), static_cast<std::int64_t>(expected)) << std::setprecision(21) << v;
  }
}

TEST(Format, SplitDmsSign) {
  struct Case {
    Real value;
    int d, m;
    double s;
  };
  const Case cases[] = {{-0.5L, 0, -30, 0}, {-10.5L, -10, 30, 0}, {-1.0L / 3600, 0, 0, -1}};
  for (const auto& c : cases) {
    std::int16_t d, m;
    Real s;
    SplitDms(c.value, d, m, s);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(m, c.m);
    EXPECT_NEAR(static_cast<double>(s), c.s, 1e-9);
  }
}

TEST(Format, NumbersAndPadding) {
  EXPECT_EQ(IntToText(42, 5), "   42");
  for (const auto& [value, width] : {std::pair{42, 5}, {-123456, 3}, {0, 1}, {-7, 0}, {2147483647, 12}}) {
    std::string line = "=";
    AppendIntText(line, value, width);
    EXPECT_EQ(line, "=" + IntToText(value, width));
  }
  EXPECT_EQ(IntToText(-123456, 3), "-123456");
  EXPECT_EQ(RealToText(3.14159L, 8, 2), "    3.14");
  EXPECT_EQ(RealToText(-2.5L, 1, 0), "-3");  // an exact half away from zero
  EXPECT_EQ(RealToText(7, 1, 0), "7");
  EXPECT_EQ(RealToText(-0.04L, 6, 1), "  -0.0");
  EXPECT_EQ(PadLeft("abc", U'*', 5), "**abc");
  EXPECT_EQ(PadLeft("abcdef", U'*', 4), "abcd");
  EXPECT_EQ(PadLeft("Москва", U' ', 8), "  Москва");  // widths count characters
  EXPECT_EQ(PadLeft("Москва", U' ', 3), "Мос");
  EXPECT_EQ(SpacesToZeros(" 7"), "07");
  EXPECT_EQ(SpacesToZeros("  "), "00");
}

TEST(Format, RealToTextIgnoresLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  EXPECT_EQ(RealToText(1.25L, 1, 2), "1.25");
  ClearConvError();
  EXPECT_NEAR(static_cast<double>(TextToReal("1.25")), 1.25, 1e-15);
  EXPECT_EQ(ConvError, 0);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Conversion, ErrorIsStickyAndPositioned) {
  ClearConvError();
  EXPECT_EQ(TextToInt("12x"), 0);
  EXPECT_EQ(ConvError, 3);
  EXPECT_EQ(TextToInt("5"), 0);
  EXPECT_EQ(ConvError, 3);
  EXPECT_EQ(TextToReal("2.5"), 0);
  EXPECT_EQ(ConvError, 3);
  ClearConvError();
  EXPECT_EQ(TextToInt("5"), 5);
  EXPECT_EQ(ConvError, 0);
}

struct IntCase {
  const char* text;
  std::int32_t value;
  int error;
};

const IntCase kIntCases[] = {
    {"  -17", -17, 0},
    {"+00", 0, 0},
    {"-00", 0, 0},
    {"2147483647", 2147483647, 0},
    {"-2147483648", -2147483647 - 1, 0},
    {"2147483648", 0, 10},
    {"", 0, 1},
    {"  ", 0, 3},
    {"-", 0, 2},
    {"1.5", 0, 2},
    {"12 ", 0, 3},
    {"ж1", 0, 1},
    {"1ж", 0, 2},
    {"$10", 0, 1},
};

TEST(Conversion, TextToIntGrammar) {
  for (const auto& c : kIntCases) {
    ClearConvError();
    EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
    EXPECT_EQ(ConvError, c.error) << c.text;
  }
}

struct RealCase {
  const char* text;
  double value;
  int error;
};

const RealCase kRealCases[] = {
    {"37.34", 37.34, 0},  {" -0.30", -0.30, 0}, {".5", 0.5, 0}, {"5.", 5.0, 0},      {"1e3", 1000, 0},
    {"2.5E-2", 0.025, 0}, {"+7", 7, 0},         {"1,5", 0, 2},  {"1.2.3", 0, 4},     {"1e", 0, 3},
    {"e5", 0, 1},         {"", 0, 1},           {"  .", 0, 4},  {"999.9", 999.9, 0}, {"1e99999", 0, 1},
};

TEST(Conversion, TextToRealGrammar) {
  for (const auto& c : kRealCases) {
    ClearConvError();
    EXPECT_NEAR(static_cast<double>(TextToReal(c.text)), c.value, 1e-15) << c.text;
    EXPECT_EQ(ConvError, c.error) << c.text;
  }
}

// The scanners read the same grammar and give the position themselves: they
// neither look at ConvError nor change it, so that a failed conversion of a
// dialog and the catalogue reader on the engine's thread do not meet.
TEST(Conversion, ScannersShareNoState) {
  ConvError = 7;
  for (const auto& c : kIntCases) {
    const Scanned<std::int32_t> s = ScanInt(c.text);
    EXPECT_EQ(s.Value, c.value) << c.text;
    EXPECT_EQ(s.BadPosition, c.error) << c.text;
    EXPECT_EQ(s.Ok(), c.error == 0) << c.text;
  }
  for (const auto& c : kRealCases) {
    const Scanned<Real> s = ScanReal(c.text);
    EXPECT_NEAR(static_cast<double>(s.Value), c.value, 1e-15) << c.text;
    EXPECT_EQ(s.BadPosition, c.error) << c.text;
  }
  EXPECT_EQ(ConvError, 7);
  ClearConvError();
}

// ScanReal's value is the library's conversion of the text (strtold in the
// C locale), bit for bit, whatever the number of digits, where the point
// stands and what power of ten the exponent gives: numbers of up to 19
// significant digits within 10^27 either way are converted by one exact
// operation, the others by the library, and both must agree.
TEST(Conversion, ScanRealGivesTheLibrarysValue) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  ASSERT_NE(c, nullptr);
  const auto bits = [](long double x) {
    unsigned char b[10];
    std::memcpy(b, &x, 10);
    return std::string(reinterpret_cast<const char*>(b), 10);
  };
  std::mt19937 random(4242);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text(static_cast<std::size_t>(pick(3)), ' ');
    const int sign = pick(4);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // Leading zeros, then 1 to 23 digits (most around 19 and 20).
    text += std::string(static_cast<std::size_t>(pick(4) == 0 ? pick(5) : 0), '0');
    const int count = pick(3) == 0 ? 1 + pick(23) : 17 + pick(5);
    std::string digits;
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + (k == 0 ? 1 + pick(9) : pick(10)));
    if (pick(4) == 0)
      digits.replace(digits.size() - static_cast<std::size_t>(pick(static_cast<int>(digits.size()))), std::string::npos,
                     std::string(static_cast<std::size_t>(pick(static_cast<int>(digits.size()))), '0'));
    if (digits.empty()) digits = "0";
    // The point anywhere (or none), with zeros after it.
    const int point = pick(static_cast<int>(digits.size()) + 3) - 1;
    if (point >= 0 && point <= static_cast<int>(digits.size())) {
      std::string zeros(static_cast<std::size_t>(pick(3) == 0 ? pick(8) : 0), '0');
      digits.insert(static_cast<std::size_t>(point), "." + zeros);
    }
    text += digits;
    // An exponent, often near where the exact powers of ten end.
    if (pick(2) == 0) {
      text += pick(2) == 0 ? 'e' : 'E';
      const int e = pick(3) == 0 ? pick(81) - 40 : pick(17) - 8 + (pick(2) == 0 ? 27 : -27) - count / 2;
      if (e < 0) text += '-';
      else if (pick(3) == 0) text += '+';
      if (pick(5) == 0) text += '0';
      text += std::to_string(std::abs(e));
    }
    const Scanned<Real> s = ScanReal(text);
    ASSERT_TRUE(s.Ok()) << text;
    const long double expected = strtold_l(text.c_str(), nullptr, c);
    ASSERT_EQ(bits(s.Value), bits(expected)) << text;
    ++checked;
  }
  // Edges by hand: 19 and 20 digits, 10^27 and 10^28 either way, zeros.
  for (const char* text : {"9999999999999999999",
                           "99999999999999999999",
                           "1234567890123456789e27",
                           "1234567890123456789e28",
                           "1234567890123456789e-27",
                           "1234567890123456789e-28",
                           "0.1234567890123456789e-8",
                           "7e-27",
                           "7e-28",
                           "3e27",
                           "3e28",
                           "0",
                           "-0",
                           "0e99999",
                           "-0.0e-99999",
                           "00000000000000000000000001.5",
                           "0.00000000000000000000000000000001",
                           "18446744073709551615",
                           "18446744073709551616",
                           "9223372036854775807.5"}) {
    const Scanned<Real> s = ScanReal(text);
    ASSERT_TRUE(s.Ok()) << text;
    EXPECT_EQ(bits(s.Value), bits(strtold_l(text, nullptr, c))) << text;
  }
  freelocale(c);
  EXPECT_EQ(checked, 300000);
}

}  // namespace
