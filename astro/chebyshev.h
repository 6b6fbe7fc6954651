// The sum of a Chebyshev series by Clenshaw's recurrence, for the series
// that the reference method fits its Moon, Sun, Earth and star frames with.
//
// Given c[0..n], the coefficients (c[0] halved in the sum, as the series'
// fit gives them), and x in [-1, 1], the time scaled to the stretch;
// returns c[0]/2 + sum of c[j] T_j(x) for j = 1..n.
//   Reference: Clenshaw 1955, Math. Tables Aids Comput. 9, 118.
#pragma once

namespace astro {

inline double ClenshawSum(const double* c, int n, double x) {
  double b1 = 0, b2 = 0;
  for (int j = n; j >= 1; --j) {
    const double b = 2 * x * b1 - b2 + c[j];
    b2 = b1;
    b1 = b;
  }
  return x * b1 - b2 + c[0] / 2;
}

}  // namespace astro
