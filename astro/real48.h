// The compact 6-byte real of the star and event records: a 40-bit mantissa
// (39 stored bits and the hidden one), about 12 significant digits. Values
// are computed in extended precision and rounded to it when a record stores
// them; this is the one place that rounding happens.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace astro {

// The rounding by the library's functions: split, scale, round to an
// integer in the current rounding mode, scale back. Any long double layout.
inline long double RoundReal48Portable(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);  // 0.5 <= |m| < 1
  if (exponent < -127) return 0;
  const long double scaled = std::nearbyint(std::ldexp(mantissa, 40));
  return std::ldexp(scaled, exponent - 40);
}

// Whether long double is the x87 80-bit format in little-endian byte order:
// a 64-bit significand with an explicit integer bit, then 15 bits of biased
// exponent and the sign.
inline constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64 &&
                                       std::numeric_limits<long double>::max_exponent == 16384 &&
                                       std::numeric_limits<long double>::min_exponent == -16381 &&
                                       sizeof(long double) >= 10 && std::endian::native == std::endian::little;

// Rounds x to the nearest value with a 40-bit mantissa (ties to even).
// Magnitudes below the smallest normal 6-byte real (2^-128) become 0.
//
// On the x87 format the same result comes from the bits: the top 40 bits of
// the significand are kept and the 24 below them decide the rounding (ties
// to even, which is the rounding mode the program runs in); a carry out of
// the top bit makes the significand 2^39 shifted back to the top and raises
// the exponent by one (up to infinity, as the scaling of the library's
// version overflows). Zero, infinities and NaN come back unchanged, a
// magnitude below 2^-128 (subnormals included) becomes +0 as above. An
// encoding that arithmetic never produces (an unnormal: a non-zero exponent
// without the integer bit) goes the library's way.
inline long double RoundReal48(long double x) {
  if constexpr (kX87LongDouble) {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    const unsigned biased = signExponent & 0x7FFFu;
    if (biased == 0x7FFFu) return x;                              // infinity or NaN
    if (biased == 0) return significand == 0 ? x : 0.0L;          // zero; subnormals are below 2^-128
    if ((significand >> 63) == 0) return RoundReal48Portable(x);  // unnormal
    // x = significand * 2^(biased - 16383 - 63); frexp's exponent is biased - 16382.
    if (static_cast<int>(biased) - 16382 < -127) return 0;
    std::uint64_t kept = significand >> 24;
    const std::uint64_t rest = significand & 0xFFFFFFu;
    constexpr std::uint64_t kHalf = 0x800000u;
    if (rest > kHalf || (rest == kHalf && (kept & 1u) != 0)) ++kept;
    std::uint16_t outSignExponent = signExponent;
    if (kept >> 40) {  // 2^40: one binade up
      kept >>= 1;
      ++outSignExponent;  // from 0x7FFE to 0x7FFF: infinity, with the significand 2^63
    }
    const std::uint64_t outSignificand = kept << 24;
    long double out = 0;
    std::memcpy(&out, &outSignificand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&out) + 8, &outSignExponent, 2);
    return out;
  } else {
    return RoundReal48Portable(x);
  }
}

}  // namespace astro
