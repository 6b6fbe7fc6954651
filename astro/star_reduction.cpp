#include "astro/star_reduction.h"

#include <cmath>

namespace astro {

StarFrame StarFrameAt(double jdTT) {
  StarFrame f;
  // Split as ERFA likes it: a whole-ish part and the rest.
  eraApci13(2400000.5, jdTT - 2400000.5, &f.Astrom, &f.Eo);
  return f;
}

StarFrame InterpolateStarFrame(const StarFrame& before, const StarFrame& middle, const StarFrame& after, double x) {
  // Lagrange's weights of the three nodes.
  const double wb = x * (x - 1) / 2, wm = 1 - x * x, wa = x * (x + 1) / 2;
  const auto mix = [&](double p, double q, double r) { return wb * p + wm * q + wa * r; };
  StarFrame f = middle;
  eraASTROM& o = f.Astrom;
  const eraASTROM &p = before.Astrom, &q = middle.Astrom, &r = after.Astrom;
  for (int i = 0; i < 3; ++i) {
    o.eb[i] = mix(p.eb[i], q.eb[i], r.eb[i]);
    o.eh[i] = mix(p.eh[i], q.eh[i], r.eh[i]);
    o.v[i] = mix(p.v[i], q.v[i], r.v[i]);
    for (int j = 0; j < 3; ++j) o.bpn[i][j] = mix(p.bpn[i][j], q.bpn[i][j], r.bpn[i][j]);
  }
  const double eh = std::sqrt(o.eh[0] * o.eh[0] + o.eh[1] * o.eh[1] + o.eh[2] * o.eh[2]);
  for (double& c : o.eh) c /= eh;
  o.em = mix(p.em, q.em, r.em);
  o.pmt = mix(p.pmt, q.pmt, r.pmt);
  const double v2 = o.v[0] * o.v[0] + o.v[1] * o.v[1] + o.v[2] * o.v[2];
  o.bm1 = std::sqrt(1 - v2);
  f.Eo = mix(before.Eo, middle.Eo, after.Eo);
  return f;
}

void ApparentPlaceOfDate(const StarFrame& frame, double ra, double dec, double pmRa, double pmDec, double years,
                         double& raDate, double& decDate) {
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
  toIcrs(ra + pmRa * 100, dec + pmDec * 100, a1, d1);
  ra = eraAnp(a0);
  dec = d0;
  pmRa = eraAnpm(a1 - a0) / 100;
  pmDec = (d1 - d0) / 100;
}

}  // namespace astro
