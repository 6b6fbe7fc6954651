// Apparent places of stars in full, by ERFA: space motion from the
// catalogue epoch, light deflection by the Sun, annual aberration, IAU 2006
// precession with IAU 2000A nutation; referred to the true equator and
// equinox of date.
#pragma once

#include <erfa.h>
#include <erfam.h>

namespace astro {

// What the reduction needs of one instant: ERFA's star-independent
// astrometry parameters and the equation of the origins.
struct StarFrame {
  eraASTROM Astrom{};
  double Eo = 0;  // equation of the origins, radians
};

// The frame at a Julian Date in TT.
StarFrame StarFrameAt(double jdTT);

// The frame between three frames a day apart by quadratic interpolation,
// x from -1 (before) through 0 (middle) to 1 (after). Within half a day of
// the middle the error stays below two milliarcseconds (the fortnightly
// nutation is the largest term that curves over a day).
StarFrame InterpolateStarFrame(const StarFrame& before, const StarFrame& middle, const StarFrame& after, double x);

// The frames of a stretch of time as Chebyshev series of one degree over
// the whole of it, from ERFA's frames at its Chebyshev nodes: smooth (no
// step where interpolation would change its nodes). Over up to eleven days
// the Earth's velocity, and with it the aberration, is within 0.0001" of
// the exact one; the bias-precession-nutation matrix and the equation of
// the origins within 0.002" (the nutation terms of 9.1 and 13.7 days are the
// hardest), which turns a star's place of date by as much and, in a frame
// that turns the Moon alike, moves nothing but the observer, by 0.06 m.
class StarFrameSeries {
 public:
  static constexpr int kDegree = 5;
  // ERFA's frames at the nodes of [jdFrom, jdTo] (TT).
  void Fit(double jdFrom, double jdTo);
  // The frame at an instant of the stretch.
  StarFrame At(double jdTT) const;
  // Its equation of the origins alone, radians.
  double EoAt(double jdTT) const;

 private:
  static constexpr int kValues = 21;  // bpn 9, eb 3, eh 3, em, v 3, Eo, pmt
  double ta_ = 0, tb_ = 1;
  double c_[kValues][kDegree + 1] = {};
  double X(double jdTT) const { return (2 * jdTT - ta_ - tb_) / (tb_ - ta_); }
};

// Apparent right ascension and declination (radians, true equator and
// equinox of date) of a star with ICRS place ra, dec (radians) at its
// catalogue epoch, proper motions in radians a year (dRA/dt, dDec/dt), seen
// `years` Julian years after that epoch.
void ApparentPlaceOfDate(const StarFrame& frame, double ra, double dec, double pmRa, double pmDec, double years,
                         double& raDate, double& decDate);

// A vector on the axes of the GCRS turned to the true equator and equinox
// of the frame's date.
void GcrsToTrueOfDate(const StarFrame& frame, const double in[3], double out[3]);

// A mean place with its proper motion referred to the mean equator and
// equinox of `equinoxJd` (TT) turned into the ICRS (IAU 2006 precession
// with the frame bias), radians and radians a year.
void MeanPlaceToIcrs(double equinoxJd, double& ra, double& dec, double& pmRa, double& pmDec);

}  // namespace astro
