#include "predict/graze_sky.h"

#include <erfa.h>

#include <cmath>

namespace predict {

namespace {
constexpr double kAuRadii = 149597870.700 / 6378.137;  // the Sun's distance, au to Earth equatorial radii
}

ReferenceGrazeSky::ReferenceGrazeSky(const ReferenceChunk& chunk, const TStarRec& star, double tc, double halfWidth)
    : chunk_(chunk), tc_(tc), halfWidth_(halfWidth), frame_(astro::StarFrameAt(tc)) {
  for (int i = 0; i < 3; ++i) {
    double ra, dec;
    chunk.StarPlace(star, tc + (i - 1) * halfWidth, ra, dec);
    star_[i][0] = std::cos(dec) * std::cos(ra);
    star_[i][1] = std::cos(dec) * std::sin(ra);
    star_[i][2] = std::sin(dec);
  }
}

// The place changes by aberration and nutation smoothly: a parabola
// through three places hours apart holds it to far below a milliarcsecond.
void ReferenceGrazeSky::Star(double jdTT, double s[3]) const {
  const double x = (jdTT - tc_) / halfWidth_;
  for (int k = 0; k < 3; ++k)
    s[k] = x * (x - 1) / 2 * star_[0][k] + (1 - x * x) * star_[1][k] + x * (x + 1) / 2 * star_[2][k];
}

// Apparent sidereal time of UT1 = TT - ET_UT, as the reference method's
// observer turns.
double ReferenceGrazeSky::SiderealAngle(double jdTT) const {
  const double ut1 = jdTT - chunk_.DeltaTDays(jdTT);
  return eraEra00(2400000.5, ut1 - 2400000.5) - chunk_.EoAt(jdTT);
}

void ReferenceGrazeSky::ToSky(double jdTT, const double fixed[3], double out[3]) const {
  const double theta = SiderealAngle(jdTT), c = std::cos(theta), s = std::sin(theta);
  const double x = fixed[0], y = fixed[1];
  out[0] = c * x - s * y;
  out[1] = s * x + c * y;
  out[2] = fixed[2];
}

void ReferenceGrazeSky::ToFixed(double jdTT, const double sky[3], double out[3]) const {
  const double theta = SiderealAngle(jdTT), c = std::cos(theta), s = std::sin(theta);
  const double x = sky[0], y = sky[1];
  out[0] = c * x + s * y;
  out[1] = -s * x + c * y;
  out[2] = sky[2];
}

// The Moon's centre where it stood one light time from the observer
// earlier, as the contact search takes it.
void ReferenceGrazeSky::MoonFrom(double jdTT, const double observer[3], double d[3]) const {
  double retarded[3];
  chunk_.MoonSeenFrom(jdTT, observer, d, retarded);
}

void ReferenceGrazeSky::Sun(double jdTT, double out[3]) const {
  chunk_.SunAt(jdTT, out);
  for (int k = 0; k < 3; ++k) out[k] *= kAuRadii;
}

void ReferenceGrazeSky::MoonPole(double jdTT, double out[3]) const {
  double icrs[3];
  IauMoonPole(jdTT, icrs);
  astro::GcrsToTrueOfDate(frame_, icrs, out);
}

}  // namespace predict
