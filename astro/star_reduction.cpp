/*
 * Computes what a star reduction needs of an instant, then applies it to directions. A frame is
 * either worked out directly through ERFA or taken between computed ones, by a quadratic through
 * three or by Chebyshev series, which must be fitted before they are evaluated. The functions that
 * go to the equinox of date use a frame's matrix and its equation of the origins together, so the
 * two must belong to the same instant. The conversion of catalogue mean places needs no frame.
 */
#include "astro/star_reduction.h"

#include <cmath>

#include "astro/chebyshev.h"

namespace astro {

StarFrame StarFrameAt(double jdTT) {
  StarFrame f;
  // Split as ERFA likes it: a whole-ish part and the rest.
  eraApci13(2400000.5, jdTT - 2400000.5, &f.Astrom, &f.Eo);
  return f;
}

StarFrame StarFrameAt2000B(double jdTT) {
  double ehpv[2][3], ebpv[2][3];
  eraEpv00(2400000.5, jdTT - 2400000.5, ehpv, ebpv);
  // eraEpv00 gives the heliocentric pair first, while the overload takes the barycentric one
  // first; of the heliocentric pair only the position is passed.
  return StarFrameAt2000B(jdTT, ebpv, ehpv[0]);
}

StarFrame StarFrameAt2000B(double jdTT, const double ebpv[2][3], const double ehp[3]) {
  const double d1 = 2400000.5, d2 = jdTT - 2400000.5;
  StarFrame f;
  // As eraPnm06a, with the nutation of IAU 2000B adjusted to the IAU 2006
  // precession as eraNut06a adjusts IAU 2000A.
  double gamb, phib, psib, epsa;
  eraPfw06(d1, d2, &gamb, &phib, &psib, &epsa);
  double dp, de;
  eraNut00b(d1, d2, &dp, &de);
  // t is in Julian centuries from J2000.0. At t = 0 only the longitude is changed, by 0.4697e-6 of
  // itself; the fj2 part grows with time.
  const double t = ((d1 - ERFA_DJ00) + d2) / ERFA_DJC, fj2 = -2.7774e-6 * t;
  dp += dp * (0.4697e-6 + fj2);
  de += de * fj2;
  double r[3][3];
  eraFw2m(gamb, phib, psib + dp, epsa + de, r);
  // Then as eraApci13.
  double x, y;
  eraBpn2xy(r, &x, &y);
  const double s = eraS06(d1, d2, x, y);
  // eraApci takes its arrays as non-const, so the caller's const vectors are copied first.
  double pv[2][3], h[3];
  for (int i = 0; i < 3; ++i) {
    pv[0][i] = ebpv[0][i];
    pv[1][i] = ebpv[1][i];
    h[i] = ehp[i];
  }
  eraApci(d1, d2, pv, h, x, y, s, &f.Astrom);
  f.Eo = eraEors(r, s);
  return f;
}

StarFrame InterpolateStarFrame(const StarFrame& before, const StarFrame& middle, const StarFrame& after, double x) {
  // Lagrange's weights of the three nodes.
  const double wb = x * (x - 1) / 2, wm = 1 - x * x, wa = x * (x + 1) / 2;
  const auto mix = [&](double p, double q, double r) { return wb * p + wm * q + wa * r; };
  // Starting from the middle frame keeps its values in the fields not mixed below.
  StarFrame f = middle;
  eraASTROM& o = f.Astrom;
  const eraASTROM &p = before.Astrom, &q = middle.Astrom, &r = after.Astrom;
  for (int i = 0; i < 3; ++i) {
    o.eb[i] = mix(p.eb[i], q.eb[i], r.eb[i]);
    o.eh[i] = mix(p.eh[i], q.eh[i], r.eh[i]);
    o.v[i] = mix(p.v[i], q.v[i], r.v[i]);
    for (int j = 0; j < 3; ++j) o.bpn[i][j] = mix(p.bpn[i][j], q.bpn[i][j], r.bpn[i][j]);
  }
  // A mix of unit vectors is not quite of unit length, so the Sun-to-Earth direction is normalised
  // again.
  const double eh = std::sqrt(o.eh[0] * o.eh[0] + o.eh[1] * o.eh[1] + o.eh[2] * o.eh[2]);
  for (double& c : o.eh) c /= eh;
  o.em = mix(p.em, q.em, r.em);
  o.pmt = mix(p.pmt, q.pmt, r.pmt);
  const double v2 = o.v[0] * o.v[0] + o.v[1] * o.v[1] + o.v[2] * o.v[2];
  // Derived from the mixed velocity rather than mixed itself, so that the two stay consistent in
  // the aberration.
  o.bm1 = std::sqrt(1 - v2);
  f.Eo = mix(before.Eo, middle.Eo, after.Eo);
  return f;
}

namespace {

// The values of a frame in the order of the series.
void FrameValues(const StarFrame& f, double* v) {
  const eraASTROM& a = f.Astrom;
  int k = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v[k++] = a.bpn[i][j];
  for (int i = 0; i < 3; ++i) v[k++] = a.eb[i];
  for (int i = 0; i < 3; ++i) v[k++] = a.eh[i] * a.em;  // the heliocentric vector itself, smooth
  v[k++] = a.em;
  for (int i = 0; i < 3; ++i) v[k++] = a.v[i];
  v[k++] = f.Eo;
  v[k++] = a.pmt;
}

}  // namespace

void StarFrameSeries::Nodes(double jdFrom, double jdTo, double nodes[kDegree + 1]) {
  constexpr int n = kDegree + 1;
  // The nodes run from late to early: for a stretch from 0 to 10 the first is about 9.83 and the
  // last about 0.17. Frames made by a caller must follow that order.
  for (int k = 0; k < n; ++k) nodes[k] = (jdFrom + jdTo) / 2 + std::cos(M_PI * (k + 0.5) / n) * (jdTo - jdFrom) / 2;
}

void StarFrameSeries::Fit(double jdFrom, double jdTo) {
  double nodes[kDegree + 1];
  Nodes(jdFrom, jdTo, nodes);
  StarFrame frames[kDegree + 1];
  for (int k = 0; k <= kDegree; ++k) frames[k] = StarFrameAt2000B(nodes[k]);
  Fit(jdFrom, jdTo, frames);
}

// jdFrom and jdTo must differ, since X divides by their difference.
void StarFrameSeries::Fit(double jdFrom, double jdTo, const StarFrame frames[kDegree + 1]) {
  ta_ = jdFrom;
  tb_ = jdTo;
  constexpr int n = kDegree + 1;
  double values[n][kValues];
  double cosTable[n][n];
  for (int k = 0; k < n; ++k) {
    const double theta = M_PI * (k + 0.5) / n;
    for (int j = 0; j < n; ++j) cosTable[j][k] = std::cos(j * theta);
    FrameValues(frames[k], values[k]);
  }
  for (int i = 0; i < kValues; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += values[k][i] * cosTable[j][k];
      // The coefficient of degree 0 comes out as twice the mean of the node values (a constant 3
      // gives 6), so the sum must take half of it.
      c_[i][j] = 2.0 * sum / n;
    }
  }
}

// Index 19 is Eo: nine matrix elements, eb, eh, em and v fill 0 to 18. One series is summed
// instead of all 21.
double StarFrameSeries::EoAt(double jdTT) const { return ClenshawSum(c_[19], kDegree, X(jdTT)); }

StarFrame StarFrameSeries::At(double jdTT) const {
  const double x = X(jdTT);
  double v[kValues];
  for (int i = 0; i < kValues; ++i) v[i] = ClenshawSum(c_[i], kDegree, x);
  StarFrame f;
  eraASTROM& a = f.Astrom;
  int k = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.bpn[i][j] = v[k++];
  for (int i = 0; i < 3; ++i) a.eb[i] = v[k++];
  double eh[3];
  for (double& e : eh) e = v[k++];
  a.em = v[k++];
  // eh was fitted as direction times distance; dividing by its own length rather than by the
  // fitted em makes it exactly a unit vector.
  const double ehNorm = std::sqrt(eh[0] * eh[0] + eh[1] * eh[1] + eh[2] * eh[2]);
  for (int i = 0; i < 3; ++i) a.eh[i] = eh[i] / ehNorm;
  for (int i = 0; i < 3; ++i) a.v[i] = v[k++];
  f.Eo = v[k++];
  a.pmt = v[k++];
  const double v2 = a.v[0] * a.v[0] + a.v[1] * a.v[1] + a.v[2] * a.v[2];
  a.bm1 = std::sqrt(1 - v2);
  return f;
}

void ApparentPlaceOfDate(const StarFrame& frame, double ra, double dec, double pmRa, double pmDec, double years,
                         double& raDate, double& decDate) {
  // Worked on as a copy because the frame is const and its pmt is replaced for this star's epoch.
  eraASTROM astrom = frame.Astrom;
  // The proper motion runs from the catalogue's epoch, not from J2000.0.
  astrom.pmt = years;
  double ri, di;
  eraAtciq(ra, dec, pmRa, pmDec, 0, 0, &astrom, &ri, &di);
  // CIRS to the true equinox of date.
  raDate = eraAnp(ri - frame.Eo);
  decDate = di;
}

void GcrsToTrueOfDate(const StarFrame& frame, const double in[3], double out[3]) {
  double cirs[3];
  for (int i = 0; i < 3; ++i) {
    const double* row = frame.Astrom.bpn[i];
    cirs[i] = row[0] * in[0] + row[1] * in[1] + row[2] * in[2];
  }
  // From the CIO to the equinox: right ascensions less the equation of the origins.
  const double c = std::cos(frame.Eo), s = std::sin(frame.Eo);
  // A direction at right ascension a in the CIRS comes out at a - Eo, the same turn that
  // ApparentPlaceOfDate makes by subtracting.
  out[0] = c * cirs[0] + s * cirs[1];
  out[1] = -s * cirs[0] + c * cirs[1];
  out[2] = cirs[2];
}

void MeanPlaceToIcrs(double equinoxJd, double& ra, double& dec, double& pmRa, double& pmDec) {
  double rbp[3][3];
  eraPmat06(2400000.5, equinoxJd - 2400000.5, rbp);
  // The place now and a century of proper motion later, both turned back.
  const auto toIcrs = [&rbp](double a, double d, double& ao, double& dout) {
    double p[3], q[3];
    eraS2c(a, d, p);
    eraTrxp(rbp, p, q);
    eraC2s(q, &ao, &dout);
  };
  double a0, d0, a1, d1;
  toIcrs(ra, dec, a0, d0);
  // Both places are computed before any argument is overwritten, since the second still needs the
  // original place and motions.
  toIcrs(ra + pmRa * 100, dec + pmDec * 100, a1, d1);
  ra = eraAnp(a0);
  dec = d0;
  // The difference is brought into -pi to pi for a star that crosses 0h: 6.28 to 0.01 is a motion
  // of +0.0132, not -6.27.
  pmRa = eraAnpm(a1 - a0) / 100;
  pmDec = (d1 - d0) / 100;
}

}  // namespace astro
