// Largest deviation of the Chebyshev fits from the lunar series over a
// chunk of 10 days plus the two margins of 3 hours, for the fit orders of
// the three calculation methods. Prints one chunk in January 2026 and the
// worst of the 37 chunks of 2026.
#include <cmath>
#include <cstdio>

#include "astro/transforms.h"
#include "moon/lunarfit.h"

namespace {

using moon::Real;

using moon::kChunkLength;
using moon::kFitMargin;

struct Deviation {
  double ra = 0, dec = 0, dist = 0;  // arcsec on the sky, arcsec, Earth radii
};

Deviation ChunkDeviation(Real start, std::int16_t n) {
  const Real ta = start - kFitMargin, tb = start + kChunkLength + kFitMargin;
  moon::TChebPoly ra, dec, dist;
  moon::FitMoonPolys(ta, tb, n, ra, dec, dist);
  Deviation worst;
  const int samples = 2000;
  for (int i = 0; i <= samples; ++i) {
    const Real t = ta + (tb - ta) * i / samples;
    Real sra, sdec, sdist;
    moon::MoonEquatorial(t, sra, sdec, sdist);
    Real dra = moon::T_EVAL(ra, t) - sra;
    dra -= 360 * std::round(dra / 360);
    worst.ra = std::fmax(worst.ra, std::fabs(static_cast<double>(dra * astro::CosDeg(sdec))) * 3600);
    worst.dec = std::fmax(worst.dec, std::fabs(static_cast<double>(moon::T_EVAL(dec, t) - sdec)) * 3600);
    worst.dist = std::fmax(worst.dist, std::fabs(static_cast<double>(moon::T_EVAL(dist, t) - sdist)));
  }
  return worst;
}

}  // namespace

int main() {
  const Real start2026 = astro::MjdToT(61040);  // 1 January 2026, 0 h
  std::printf(
      "order  one chunk (1-11 Jan 2026): RA*cos(Dec)  Dec    dist     | worst chunk of 2026: RA*cos(Dec)  Dec    "
      "dist\n");
  for (std::int16_t n : {std::int16_t{4}, std::int16_t{8}, std::int16_t{12}}) {
    const Deviation one = ChunkDeviation(start2026, n);
    Deviation year;
    for (int c = 0; c < 37; ++c) {
      const Deviation d = ChunkDeviation(start2026 + c * kChunkLength, n);
      year.ra = std::fmax(year.ra, d.ra);
      year.dec = std::fmax(year.dec, d.dec);
      year.dist = std::fmax(year.dist, d.dist);
    }
    std::printf("%5d  %28.4f\" %8.4f\" %8.2e |  %30.4f\" %8.4f\" %8.2e\n", n, one.ra, one.dec, one.dist, year.ra,
                year.dec, year.dist);
  }
  return 0;
}
