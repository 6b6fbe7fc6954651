// The compact 6-byte real of the star and event records: a 40-bit mantissa
// (39 stored bits and the hidden one), about 12 significant digits. Values
// are computed in extended precision and rounded to it when a record stores
// them; this is the one place that rounding happens.
#pragma once

#include <cmath>

namespace astro {

// Rounds x to the nearest value with a 40-bit mantissa (ties to even).
// Magnitudes below the smallest normal 6-byte real (2^-128) become 0.
inline long double RoundReal48(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);  // 0.5 <= |m| < 1
  if (exponent < -127) return 0;
  const long double scaled = std::nearbyint(std::ldexp(mantissa, 40));
  return std::ldexp(scaled, exponent - 40);
}

}  // namespace astro
