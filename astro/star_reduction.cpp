#include "astro/star_reduction.h"

#include <cmath>

namespace astro {

StarFrame StarFrameAt(double jdTT) {
  StarFrame f;
  // Split as ERFA likes it: a whole-ish part and the rest.
  eraApci13(2400000.5, jdTT - 2400000.5, &f.Astrom, &f.Eo);
  return f;
}

StarFrame InterpolateStarFrame(const StarFrame& a, const StarFrame& b, double f) {
  StarFrame r = a;
  const auto mix = [f](double x, double y) { return x + (y - x) * f; };
  for (int i = 0; i < 3; ++i) {
    r.Astrom.eb[i] = mix(a.Astrom.eb[i], b.Astrom.eb[i]);
    r.Astrom.eh[i] = mix(a.Astrom.eh[i], b.Astrom.eh[i]);
    r.Astrom.v[i] = mix(a.Astrom.v[i], b.Astrom.v[i]);
    for (int j = 0; j < 3; ++j) r.Astrom.bpn[i][j] = mix(a.Astrom.bpn[i][j], b.Astrom.bpn[i][j]);
  }
  const double eh = std::sqrt(r.Astrom.eh[0] * r.Astrom.eh[0] + r.Astrom.eh[1] * r.Astrom.eh[1] +
                              r.Astrom.eh[2] * r.Astrom.eh[2]);
  for (double& x : r.Astrom.eh) x /= eh;
  r.Astrom.em = mix(a.Astrom.em, b.Astrom.em);
  r.Astrom.pmt = mix(a.Astrom.pmt, b.Astrom.pmt);
  const double v2 = r.Astrom.v[0] * r.Astrom.v[0] + r.Astrom.v[1] * r.Astrom.v[1] + r.Astrom.v[2] * r.Astrom.v[2];
  r.Astrom.bm1 = std::sqrt(1 - v2);
  r.Eo = mix(a.Eo, b.Eo);
  return r;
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
