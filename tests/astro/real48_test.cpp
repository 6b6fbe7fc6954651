#include "astro/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The rounding as the library's functions do it: the formula RoundReal48
// must agree with bit for bit.
long double ByLibrary(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);
  if (exponent < -127) return 0;
  const long double scaled = std::nearbyint(std::ldexp(mantissa, 40));
  return std::ldexp(scaled, exponent - 40);
}

// The ten bytes that hold an x87 long double (the rest is padding).
std::string Bits(long double x) {
  unsigned char bytes[10];
  std::memcpy(bytes, &x, 10);
  std::string out;
  for (int i = 9; i >= 0; --i) {
    static const char* hex = "0123456789abcdef";
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 15];
  }
  return out;
}

long double FromParts(bool negative, unsigned biased, std::uint64_t significand) {
  long double x = 0;
  const auto signExponent = static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (biased & 0x7FFFu));
  std::memcpy(&x, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &signExponent, 2);
  return x;
}

// A valid encoding: the integer bit set exactly when the exponent is not 0.
long double Valid(bool negative, unsigned biased, std::uint64_t fraction) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  return FromParts(negative, biased, biased == 0 ? fraction & (top - 1) : fraction | top);
}

void ExpectSame(long double x) {
  const long double expected = ByLibrary(x);
  const long double got = astro::RoundReal48(x);
  ASSERT_EQ(Bits(got), Bits(expected)) << "x = " << Bits(x);
}

TEST(Real48, TheBitsRoundAsTheLibraryOverTheWholeRange) {
  if constexpr (!astro::kX87LongDouble) GTEST_SKIP() << "long double is not the x87 format here";
  std::mt19937_64 random(20270101);
  const std::uint64_t top = std::uint64_t{1} << 63;
  const std::uint64_t half = std::uint64_t{1} << 23, low = (std::uint64_t{1} << 24) - 1;
  // Exponents that matter: the ends of the range, around 2^-128 (the
  // smallest value kept) and around 1.
  std::vector<unsigned> exponents = {0, 1, 2, 16252, 16253, 16254, 16255, 16256, 16382, 16383, 16384, 32765, 32766};
  for (unsigned e = 16300; e < 16450; ++e) exponents.push_back(e);
  for (int i = 0; i < 200000; ++i) {
    const bool negative = (random() & 1) != 0;
    const unsigned biased = i % 2 == 0 ? static_cast<unsigned>(random() % 0x7FFF)
                                       : exponents[static_cast<std::size_t>(random() % exponents.size())];
    const std::uint64_t r = random();
    std::uint64_t fraction = r;
    switch (i % 8) {
      case 0: fraction = (r & ~low) | half; break;                           // a tie, kept part odd or even
      case 1: fraction = (r & ~low) | (half + 1); break;                     // just above a tie
      case 2: fraction = (r & ~low) | (half - 1); break;                     // just below a tie
      case 3: fraction = ~std::uint64_t{0} ^ (r & low & (half - 1)); break;  // all ones above: a carry
      case 4: fraction = ~low | half; break;                                 // all ones and a tie: carry to even
      case 5: fraction = r & ~low; break;                                    // already 40 bits
      default: break;                                                        // random bits
    }
    ExpectSame(Valid(negative, biased, fraction));
  }
  // Zeros, infinities, NaNs, subnormals and the largest values.
  const long double inf = std::numeric_limits<long double>::infinity();
  for (const long double x : {0.0L, -0.0L, inf, -inf, std::numeric_limits<long double>::quiet_NaN(),
                              -std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::max(),
                              -std::numeric_limits<long double>::max(), std::numeric_limits<long double>::denorm_min(),
                              -std::numeric_limits<long double>::min(), std::ldexp(1.0L, -128), -std::ldexp(1.0L, -128),
                              std::nextafter(std::ldexp(1.0L, -128), 0.0L), 1.0L, -1.0L}) {
    ExpectSame(x);
  }
  for (int i = 0; i < 1000; ++i) ExpectSame(Valid(i % 2 == 0, 0, random() | 1));  // subnormals
  // A pseudo-denormal (exponent 0 with the integer bit) is as small.
  ExpectSame(FromParts(true, 0, top | 12345));
}

TEST(Real48, CarriesTiesAndTheSmallestValueKept) {
  // 1 + 2^-39 is the successor of 1; 1 + 2^-40 lies halfway and goes to the
  // even 1, 1 + 3 * 2^-40 to the even 1 + 2^-38.
  EXPECT_EQ(astro::RoundReal48(1 + std::ldexp(1.0L, -40)), 1.0L);
  EXPECT_EQ(astro::RoundReal48(1 + 3 * std::ldexp(1.0L, -40)), 1 + std::ldexp(1.0L, -38));
  EXPECT_EQ(astro::RoundReal48(-(1 + 3 * std::ldexp(1.0L, -40))), -(1 + std::ldexp(1.0L, -38)));
  // Just below 2 rounds up into the next binade.
  EXPECT_EQ(astro::RoundReal48(2 - std::ldexp(1.0L, -45)), 2.0L);
  // Just below the largest long double rounds up to infinity.
  EXPECT_EQ(astro::RoundReal48(std::numeric_limits<long double>::max()), std::numeric_limits<long double>::infinity());
  // 2^-128 is kept, anything smaller is +0 whatever its sign.
  EXPECT_EQ(astro::RoundReal48(std::ldexp(1.0L, -128)), std::ldexp(1.0L, -128));
  const long double below = astro::RoundReal48(-std::ldexp(1.5L, -129));
  EXPECT_EQ(below, 0.0L);
  EXPECT_FALSE(std::signbit(below));
  EXPECT_TRUE(std::signbit(astro::RoundReal48(-0.0L)));
  EXPECT_TRUE(std::isnan(astro::RoundReal48(std::numeric_limits<long double>::quiet_NaN())));
  EXPECT_EQ(astro::RoundReal48(7.25L), 7.25L);
  EXPECT_NE(astro::RoundReal48(0.1L), 0.1L);
  EXPECT_NEAR(static_cast<double>(astro::RoundReal48(0.1L) - 0.1L), 0, 0.1 * std::ldexp(1.0, -40));
}

}  // namespace
