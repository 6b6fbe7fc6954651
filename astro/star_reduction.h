// Apparent places of stars in full, by ERFA: space motion from the
// catalogue epoch, light deflection by the Sun, annual aberration, IAU 2006
// precession with IAU 2000A nutation (or 2000B, below); referred to the true
// equator and equinox of date.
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

// The same with the nutation of IAU 2000B (77 terms instead of 1,365):
// within a milliarcsecond of IAU 2000A from 1995 to 2050 (its stated
// accuracy), growing slowly outside. In the reference method the matrix
// turns the stars and the Moon alike, so that its difference moves only the
// observer, by centimetres.
StarFrame StarFrameAt2000B(double jdTT);
// The same with the Earth's barycentric position and velocity (au, au a
// day) and its heliocentric position (au) given, on the axes of the ICRS:
// from an ephemeris of one's own instead of ERFA's eraEpv00.
StarFrame StarFrameAt2000B(double jdTT, const double ebpv[2][3], const double ehp[3]);

// The frame between three frames a day apart by quadratic interpolation,
// x from -1 (before) through 0 (middle) to 1 (after). Within half a day of
// the middle the error stays below two milliarcseconds (the fortnightly
// nutation is the largest term that curves over a day).
StarFrame InterpolateStarFrame(const StarFrame& before, const StarFrame& middle, const StarFrame& after, double x);

// The frames of a stretch of time as Chebyshev series of one degree over
// the whole of it, from the frames of StarFrameAt2000B at its Chebyshev
// nodes: smooth (no
// step where interpolation would change its nodes). Over up to eleven days
// the Earth's velocity, and with it the aberration, is within 0.0001" of
// the exact one; the bias-precession-nutation matrix and the equation of
// the origins within 0.002" (the nutation terms of 9.1 and 13.7 days are the
// hardest), which turns a star's place of date by as much and, in a frame
// that turns the Moon alike, moves nothing but the observer, by 0.06 m.
class StarFrameSeries {
 public:
  static constexpr int kDegree = 5;
  // The nodes of [jdFrom, jdTo] (TT), in the order of the frames below.
  static void Nodes(double jdFrom, double jdTo, double nodes[kDegree + 1]);
  // The frames of StarFrameAt2000B at the nodes of [jdFrom, jdTo].
  void Fit(double jdFrom, double jdTo);
  // From the frames at the nodes, made by the caller.
  void Fit(double jdFrom, double jdTo, const StarFrame frames[kDegree + 1]);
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
