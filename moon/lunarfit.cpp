/*
 * Turns a costly position function into three short polynomials over a stretch of time, then
 * evaluates them cheaply. The fit samples the function at the Chebyshev nodes, unwraps the angle
 * and projects the samples on cosines; T_EVAL sums the result. For the Moon, the sampled function
 * takes the ecliptic series through rotation and nutation to equatorial coordinates. Diagnostics
 * from both halves go through one process-wide sink.
 */
#include "moon/lunarfit.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "moon/lunarseries.h"

namespace moon {

namespace {

DiagnosticSink& Sink() {
  static DiagnosticSink sink = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  };
  return sink;
}

// An empty sink silences the diagnostics.
void Report(std::string_view line) {
  if (Sink()) Sink()(line);
}

// Working storage sized for degree 13: nodes and samples 1..14, cosines 0..27.
constexpr int kStorage = 2 * kMaxDegree + 2;

// Fills h[i] with cos(i*x) from h1 = cos(x) alone, each entry coming from the two before it. It
// writes upTo + 1 entries, so degree 13 with upTo 27 just fills kStorage.
void CosineTable(Real h1, int upTo, Real* h) {
  h[0] = 1;
  h[1] = h1;
  for (int i = 2; i <= upTo; ++i) h[i] = 2 * h[1] * h[i - 1] - h[i - 2];
}

}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { Sink() = std::move(sink); }

void T_FIT_LBR(PositionFunction Position, Real TA, Real TB, std::int16_t N, TChebPoly& LPoly, TChebPoly& BPoly,
               TChebPoly& RPoly) {
  if (N > kMaxDegree || N < 0) {
    Report("N is not in T_FIT_LBR");
    N = N < 0 ? std::int16_t{0} : std::int16_t{kMaxDegree};
  }
  for (TChebPoly* p : {&LPoly, &BPoly, &RPoly}) {
    p->Degree = N;
    p->TA = TA;
    p->TB = TB;
  }
  const Real bma = (TB - TA) / 2;
  const Real bpa = (TB + TA) / 2;
  const Real fac = 2.0L / (N + 1);
  const Real phi = astro::kPi / (2 * N + 2);

  Real h[kStorage];
  Real t[kStorage], L[kStorage], B[kStorage], R[kStorage];
  CosineTable(std::cos(phi), 2 * N + 1, h);
  for (int k = 1; k <= N + 1; ++k) t[k] = h[2 * k - 1] * bma + bpa;  // descending in time
  for (int k = 1; k <= N + 1; ++k) Position(t[k], L[k], B[k], R[k]);
  // Going back in time the angle falls; a rise marks the passage of 0/360.
  for (int k = 2; k <= N + 1; ++k) {
    // Samples 5, 358, 350 become 5, -2, -10: each is compared with its already shifted neighbour.
    // Only one turn is taken off, so the stretch may hold at most one passage.
    if (L[k] > L[k - 1]) L[k] -= 360;
  }
  for (int j = 0; j <= N; ++j) {
    CosineTable(std::cos(astro::kPi * j / (2 * N + 2)), 2 * N + 1, h);
    Real cl = 0, cb = 0, cr = 0;
    for (int k = 1; k <= N + 1; ++k) {
      cl += h[2 * k - 1] * L[k];
      cb += h[2 * k - 1] * B[k];
      cr += h[2 * k - 1] * R[k];
    }
    LPoly.C[j] = cl * fac;
    BPoly.C[j] = cb * fac;
    RPoly.C[j] = cr * fac;
  }
}

Real T_EVAL(const TChebPoly& P, Real T) {
  if (T < P.TA || T > P.TB) {
    Report("  T_EVAL : " + astro::RealToText(T, 10, 2) + " IS NOT IN " + astro::RealToText(P.TA, 10, 2) + ".." +
           astro::RealToText(P.TB, 10, 2));
  }
  const Real x = (2 * T - P.TA - P.TB) / (P.TB - P.TA);
  Real f1 = 0, f2 = 0;
  for (int i = P.Degree; i >= 1; --i) {
    const Real next = 2 * x * f1 - f2 + P.C[i];
    f2 = f1;
    f1 = next;
  }
  // C[0] is halved here because the fit scales it by 2/(N+1) like the other coefficients.
  return x * f1 - f2 + P.C[0] / 2;
}

void EclipticToEquatorial(Real T, Real& /*X: unchanged*/, Real& Y, Real& Z) {
  const Real eps = 23.43929111L - (46.815L + (0.00059L - 0.001813L * T) * T) * T / 3600.0L;
  const Real c = astro::CosDeg(eps);
  const Real s = astro::SinDeg(eps);
  // Both old values are needed for Z after Y has been overwritten.
  const Real y = Y, z = Z;
  Y = c * y - s * z;
  Z = s * y + c * z;
}

void MoonEquatorial(Real T, Real& Ra, Real& Dec, Real& Dist) {
  Real lambda, beta, dist, x, y, z;
  MoonEcliptic(T, lambda, beta, dist);
  astro::SphericalToCartesian(dist, beta, lambda, x, y, z);
  EclipticToEquatorial(T, x, y, z);
  astro::NutationCorrect(T, x, y, z);
  astro::CartesianToSpherical(x, y, z, Dist, Dec, Ra);
}

void FitMoonPolys(Real TA, Real TB, std::int16_t N, TChebPoly& RaPoly, TChebPoly& DecPoly, TChebPoly& DistPoly) {
  T_FIT_LBR(MoonEquatorial, TA, TB, N, RaPoly, DecPoly, DistPoly);
}

}  // namespace moon
