// Chebyshev series of a vector over consecutive stretches of time, fitted
// from samples at the Chebyshev nodes of each stretch: the reference
// method's Moon and Sun (predict/reference_method.h) and the planets'
// tracks (predict/planets.h).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "astro/constants.h"

namespace predict {

namespace vector_series_detail {

// Chebyshev nodes and coefficients of degree N on [-1, 1].
template <int N>
struct ChebNodes {
  double x[N + 1];
  double cosTable[N + 1][N + 1];  // cos(j * theta_k)
  ChebNodes() {
    for (int k = 0; k <= N; ++k) {
      const double theta = static_cast<double>(astro::kPi) * (k + 0.5) / (N + 1);
      x[k] = std::cos(theta);
      for (int j = 0; j <= N; ++j) cosTable[j][k] = std::cos(j * theta);
    }
  }
};

}  // namespace vector_series_detail

// Chebyshev expansions of a vector over consecutive stretches of time (JD).
class VectorSeries {
 public:
  static constexpr int kDegree = 9;
  struct Segment {
    double Ta = 0, Tb = 0;
    std::array<std::array<double, kDegree + 1>, 3> C{};
  };
  // Fits `sample` over [ta, tb] in stretches of at most `days`. False when
  // a sample fails (its error is kept).
  template <typename Sample>
  bool Fit(double ta, double tb, double days, Sample sample);
  void Evaluate(double t, double out[3]) const;
  // The value and its rate a day.
  void Evaluate(double t, double out[3], double rate[3]) const;
  bool Empty() const { return segments_.empty(); }

 private:
  // The stretch that holds t (the first or the last beyond the ends), with
  // t on its [-1, 1].
  const Segment& SegmentAt(double t, double& x) const;

  std::vector<Segment> segments_;
};

template <typename Sample>
bool VectorSeries::Fit(double ta, double tb, double days, Sample sample) {
  static const vector_series_detail::ChebNodes<kDegree> nodes;
  segments_.clear();
  const int n = std::max(1, static_cast<int>(std::ceil((tb - ta) / days - 1e-9)));
  const double len = (tb - ta) / n;
  for (int s = 0; s < n; ++s) {
    Segment seg;
    seg.Ta = ta + s * len;
    seg.Tb = s + 1 == n ? tb : ta + (s + 1) * len;
    double values[kDegree + 1][3];
    for (int k = 0; k <= kDegree; ++k) {
      const double t = (seg.Ta + seg.Tb) / 2 + nodes.x[k] * (seg.Tb - seg.Ta) / 2;
      if (!sample(t, values[k])) return false;
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j <= kDegree; ++j) {
        double sum = 0;
        for (int k = 0; k <= kDegree; ++k) sum += values[k][i] * nodes.cosTable[j][k];
        seg.C[i][j] = 2.0 * sum / (kDegree + 1);
      }
    }
    segments_.push_back(seg);
  }
  return true;
}

}  // namespace predict
