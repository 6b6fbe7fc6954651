#include "predict/vector_series.h"

#include <algorithm>
#include <cmath>

#include "astro/chebyshev.h"
#include "astro/constants.h"

namespace predict {

namespace {

// A Chebyshev series (c[0] halved, as Clenshaw sums it) and its derivative
// in x: the derivative's coefficients follow from d[j-1] = d[j+1] + 2 j c[j].
template <int N>
void ClenshawWithRate(const double* c, double x, double& value, double& rate) {
  double d[N + 2] = {};
  for (int j = N; j >= 1; --j) d[j - 1] = d[j + 1] + 2 * j * c[j];
  value = astro::ClenshawSum(c, N, x);
  rate = astro::ClenshawSum(d, N - 1, x);
}

}  // namespace

const VectorSeries::Segment& VectorSeries::SegmentAt(double t, double& x) const {
  // Stretches are of equal length: the index follows from the time.
  const Segment& first = segments_.front();
  const double len = first.Tb - first.Ta;
  const auto last = static_cast<long>(segments_.size()) - 1;
  const long i = std::clamp(static_cast<long>(std::floor((t - first.Ta) / len)), 0L, last);
  const Segment& seg = segments_[static_cast<std::size_t>(i)];
  x = (2 * t - seg.Ta - seg.Tb) / (seg.Tb - seg.Ta);
  return seg;
}

void VectorSeries::Evaluate(double t, double out[3]) const {
  double x;
  const Segment& seg = SegmentAt(t, x);
  for (int k = 0; k < 3; ++k) out[k] = astro::ClenshawSum(seg.C[k].data(), kDegree, x);
}

void VectorSeries::Evaluate(double t, double out[3], double rate[3]) const {
  double x;
  const Segment& seg = SegmentAt(t, x);
  for (int k = 0; k < 3; ++k) {
    ClenshawWithRate<kDegree>(seg.C[k].data(), x, out[k], rate[k]);
    rate[k] *= 2 / (seg.Tb - seg.Ta);
  }
}

}  // namespace predict
