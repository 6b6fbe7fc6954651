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

// StarFrameAt, StarFrameAt2000B: the star-independent parameters of the
// reduction of an instant.
//   Given:    jdTT   Julian Date, TT
//             ebpv   the Earth's barycentric position and velocity (au, au
//                    a day), ICRS axes
//             ehp    its heliocentric position, au
//   Returned: (function value) ERFA's astrometry parameters and the
//                    equation of the origins (radians)
//   Notes:
//   1. StarFrameAt: IAU 2006 precession with IAU 2000A nutation (1,365
//      terms), the Earth from ERFA's eraEpv00 (eraApci13).
//   2. StarFrameAt2000B: IAU 2000B nutation (77 terms), within a
//      milliarcsecond of IAU 2000A from 1995 to 2050 (its stated accuracy),
//      growing slowly outside. In the reference method the matrix turns
//      the stars and the Moon alike, so that its difference moves only the
//      observer, by centimetres. With ebpv and ehp, the Earth of one's own
//      ephemeris (EarthState) instead of eraEpv00.
//   Reference: IAU SOFA Board, ERFA eraApci13, eraApci, eraPfw06, eraNut00b,
//             eraFw2m, eraBpn2xy, eraS06, eraEors; McCarthy & Luzum 2003,
//             Celest. Mech. Dyn. Astr. 85, 37 (IAU 2000B).
StarFrame StarFrameAt(double jdTT);
StarFrame StarFrameAt2000B(double jdTT);
StarFrame StarFrameAt2000B(double jdTT, const double ebpv[2][3], const double ehp[3]);

// InterpolateStarFrame: the frame between three frames a day apart.
//   Given:    before, middle, after  the frames at t - 1, t, t + 1 day
//             x      where: -1 (before) through 0 (middle) to 1 (after)
//   Returned: (function value) the frame by quadratic interpolation
//   Notes:
//   1. Within half a day of the middle the error stays below two
//      milliarcseconds (the fortnightly nutation is the largest term that
//      curves over a day).
StarFrame InterpolateStarFrame(const StarFrame& before, const StarFrame& middle, const StarFrame& after, double x);

// StarFrameSeries: the frames of a stretch of time as Chebyshev series.
//   Given:    jdFrom, jdTo  the stretch, Julian Dates, TT
//             frames        (second Fit) the frames at the Nodes, made by
//                           the caller (on another thread, or from the
//                           Earth of one's own ephemeris)
//             jdTT          (At, EoAt) an instant of the stretch, TT
//   Returned: nodes         the kDegree + 1 Chebyshev nodes, TT
//             (At) the frame; (EoAt) its equation of the origins, radians
//   Notes:
//   1. One series of degree kDegree (five) over the whole stretch for each
//      of the frame's 21 values, from the frames of StarFrameAt2000B at its
//      Chebyshev nodes: smooth, with no step where an interpolation would
//      change its nodes.
//   2. Over up to eleven days the Earth's velocity, and with it the
//      aberration, is within 0.0001" of the exact one; the bias-precession-
//      nutation matrix and the equation of the origins within 0.002" (the
//      nutation terms of 9.1 and 13.7 days are the hardest), which turns a
//      star's place of date by as much and, in a frame that turns the Moon
//      alike, moves nothing but the observer, by 0.06 m.
//   3. Beyond the stretch the series are extrapolated: keep jdTT within it.
//   Reference: Press et al., Numerical Recipes, chebft and chebev.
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

// ApparentPlaceOfDate: a star's apparent place of date.
//   Given:    frame         the instant's frame (StarFrameAt and the others)
//             ra, dec       the ICRS place at the catalogue epoch, radians
//             pmRa, pmDec   proper motions, radians a Julian year (dRA/dt,
//                           dDec/dt)
//             years         Julian years (TT) from that epoch to the frame's
//                           instant
//   Returned: raDate, decDate  apparent right ascension and declination,
//                           radians, true equator and equinox of date
//   Notes:
//   1. Space motion from the catalogue's epoch (parallax and radial
//      velocity taken as zero), light deflection by the Sun, annual
//      aberration and the bias-precession-nutation matrix (eraAtciq, to the
//      CIRS), then the right ascension less the equation of the origins.
//   2. Geocentric: diurnal aberration and refraction are not applied.
//   Reference: IAU SOFA Board, ERFA eraAtciq (eraPmpx, eraLdsun, eraAb);
//             Kaplan 2005, USNO Circular 179.
void ApparentPlaceOfDate(const StarFrame& frame, double ra, double dec, double pmRa, double pmDec, double years,
                         double& raDate, double& decDate);

// GcrsToTrueOfDate: a vector turned from the axes of the GCRS to the true
// equator and equinox of the frame's date: the frame's bias-precession-
// nutation matrix (to the CIRS), then the turn by the equation of the
// origins about the pole; its length and unit kept.
void GcrsToTrueOfDate(const StarFrame& frame, const double in[3], double out[3]);

// MeanPlaceToIcrs: a catalogue's mean place turned into the ICRS.
//   Given:    equinoxJd     the catalogue's equinox, Julian Date, TT
//   Given and returned: ra, dec      the place, radians (mean equator and
//                           equinox of equinoxJd in, ICRS out)
//                       pmRa, pmDec  its proper motions, radians a Julian
//                           year, turned alike
//   Notes:
//   1. IAU 2006 precession with the frame bias (eraPmat06, applied
//      transposed by eraTrxp); the proper motions from the place a century
//      of motion later, turned alike.
//   Reference: ERFA eraPmat06, eraTrxp, eraS2c, eraC2s; Hilton et al. 2006, Celest. Mech. Dyn. Astr.
//             94, 351.
void MeanPlaceToIcrs(double equinoxJd, double& ra, double& dec, double& pmRa, double& pmDec);

}  // namespace astro
