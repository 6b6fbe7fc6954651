// The reference place's quick bounds over the reach of a contact search
// (ReferencePlace::CannotBeListed), which turn away most of the stars a
// place cannot list before the search itself.
#include <algorithm>
#include <cmath>

#include "astro/constants.h"
#include "predict/reference_method.h"

namespace predict {

namespace {

constexpr double kPi = static_cast<double>(astro::kPi);
constexpr double kDeg = kPi / 180;
constexpr double kSearchHalfWidth = kReferenceSearchHalfWidth;
constexpr double kSearchStep = kReferenceSearchStep;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The least and the largest value of a cos(phi) + b sin(phi) for phi from
// phi0 over an arc of `delta` (0 <= delta < 2 pi) radians.
void SinusoidRange(double a, double b, double phi0, double delta, double& lo, double& hi) {
  const double r = std::hypot(a, b), alpha = std::atan2(b, a);
  const double v0 = a * std::cos(phi0) + b * std::sin(phi0);
  const double v1 = a * std::cos(phi0 + delta) + b * std::sin(phi0 + delta);
  lo = std::min(v0, v1);
  hi = std::max(v0, v1);
  // Whether the arc passes an angle.
  const auto passes = [&](double angle) {
    return std::remainder(angle - phi0 - delta / 2, 2 * kPi) * 2 <= delta &&
           std::remainder(angle - phi0 - delta / 2, 2 * kPi) * 2 >= -delta;
  };
  if (passes(alpha)) hi = r;
  if (passes(alpha + kPi)) lo = -r;
}

// Where the contact search of a conjunction tc reaches: its samples over
// tc -/+ kSearchHalfWidth, the steps outwards one sample further, and the
// own star place's refinement 2 s about each contact; a minute more.
constexpr double kScreenReach = kSearchHalfWidth + kSearchStep + 1.0 / 1440;
// The Earth turns by at most this much a day, radians (the rate of the
// Earth rotation angle, 1.00273781191135448 turns a day, with room for the
// equation of the origins' change).
constexpr double kTurnPerDay = 2 * kPi * 1.0027379;
// Margins of the bounds, each far above what it covers:
// - the Moon's track across the star's direction departs from the straight
//   line through five samples 1.6 hours apart by less than a h^2 / 8 (its
//   geocentric acceleration a < 0.0055 Earth radii an hour squared):
//   0.002 Earth radii; its place one light time earlier by 2E-4;
constexpr double kTrackMargin = 0.01;  // Earth radii
// - the star's place of a contact's own instant is off the conjunction's by
//   milliarcseconds: 1E-5 of the sine of an altitude;
constexpr double kAltitudeMargin = 1e-4;  // of the sine
// - the Sun moves by less than 0.3 degree over the reach (0.0053 of the
//   sine of its altitude).
constexpr double kSunMargin = 0.01;  // of the sine

}  // namespace

// Whether bounds over the whole reach of the contact search show that it
// finds no contact here, or that what it finds the filters leave out: the
// line of sight stays outside the limb, the star stays below the least
// altitude, or the Sun above its limit. With these the test would return
// false; only a part of the reference method's time is spent on the rest.
bool ReferencePlace::CannotBeListed(const ReferenceChunk& chunk, const ReferenceStar& s) const {
  const double ta = s.Tc - kScreenReach, tb = s.Tc + kScreenReach;
  double oa[3];
  ObserverAt(chunk, ta, oa);
  // The observer's and the zenith's angle about the pole over the reach.
  const double phi0 = std::atan2(oa[1], oa[0]), delta = kTurnPerDay * (tb - ta);
  const double rhoCos = std::hypot(fixed_[0], fixed_[1]), rhoSin = fixed_[2];
  // The star stays below the least altitude.
  double lo, hi;
  SinusoidRange(std::cos(lat_) * s.s[0], std::cos(lat_) * s.s[1], phi0, delta, lo, hi);
  const double sinMin = std::sin(static_cast<double>(site_.Filters.MinAltitude) * kDeg);
  if (hi + std::sin(lat_) * s.s[2] + kAltitudeMargin < sinMin) return true;
  // The Sun stays above its limit.
  double sun[3];
  chunk.SunAt(s.Tc, sun);
  const double sunNorm = std::sqrt(Dot(sun, sun));
  SinusoidRange(std::cos(lat_) * sun[0] / sunNorm, std::cos(lat_) * sun[1] / sunNorm, phi0, delta, lo, hi);
  if (lo + std::sin(lat_) * sun[2] / sunNorm - kSunMargin > static_cast<double>(site_.Filters.SunSineLimit))
    return true;
  // The line of sight across the Moon's track: the Moon's part (the track's
  // offset b from the star across its direction of motion) at five points,
  // the observer's over every angle of the reach.
  double mx[5], my[5];
  for (int k = 0; k < 5; ++k) {
    double m[3];
    chunk.MoonAt(ta + (tb - ta) * k / 4, m);
    mx[k] = Dot(m, s.east);
    my[k] = Dot(m, s.north);
  }
  const double vx = mx[4] - mx[0], vy = my[4] - my[0], v = std::hypot(vx, vy);
  if (!(v > 0)) return false;
  const double ue = -vy / v, un = vx / v;  // across the track, in the plane of east and north
  double bLo = 1e300, bHi = -1e300;
  for (int k = 0; k < 5; ++k) {
    const double b = ue * mx[k] + un * my[k];
    bLo = std::min(bLo, b);
    bHi = std::max(bHi, b);
  }
  const double u[3] = {ue * s.east[0] + un * s.north[0], ue * s.east[1] + un * s.north[1],
                       ue * s.east[2] + un * s.north[2]};
  SinusoidRange(rhoCos * u[0], rhoCos * u[1], phi0, delta, lo, hi);
  const double oLo = lo + rhoSin * u[2], oHi = hi + rhoSin * u[2];
  // u . P lies in [bLo - oHi, bHi - oLo]; |P| >= |u . P|.
  const double reach = kReferenceMoonK + kTrackMargin;
  return bLo - oHi - kTrackMargin > reach || bHi - oLo + kTrackMargin < -reach;
}

}  // namespace predict
