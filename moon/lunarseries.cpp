/*
 * Computes the Moon's ecliptic longitude, latitude and distance for one instant by summing
 * trigonometric series. Slow corrections are found first, since they enter the four fundamental
 * angles; those angles fill a table of multiples, from which the sine and cosine of each solar and
 * latitude term come by multiplication instead of fresh trigonometric calls. The sums then correct
 * the mean longitude, the argument of latitude and the parallax. Angles pass through three units,
 * revolutions, radians and arcseconds, so each conversion matters. The coefficient tables are
 * constant and the working table is local, so calls share no changing state.
 */
#include "moon/lunarseries.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace moon {

namespace {

// Arcseconds per radian as the theory's coefficients were computed with it
// (astro::kArcsecPerRadian is the full value).
constexpr Real kArc = 206264.81L;
using astro::kTwoPi;

// Sine of an angle given in revolutions.
Real SineRev(Real x) { return std::sin(kTwoPi * astro::FracPositive(x)); }

struct TermKey {
  std::int16_t p, q, r, s;  // multipliers of l, l', F, D
};

// One angle serves four sums: cL and cS multiply its sine, cG and cP its cosine. The term {1, 0,
// 0, 0} thus adds its full 186.5398 arcsec to the parallax at l = 0, bringing the Moon nearer,
// while its share of the longitude is then zero.
struct SolarTerm {
  TermKey key;
  Real cL;  // longitude, arcsec
  Real cS;  // argument of latitude, arcsec
  Real cG;  // latitude factor gamma1*C, arcsec
  Real cP;  // sine parallax, arcsec
};

struct LatitudeTerm {
  TermKey key;
  Real cN;  // arcsec
};

// Stands apart from the table of multiples: its angle is phase + rate * T directly, and a negative
// rate only makes the angle run backwards.
struct PlanetaryTerm {
  Real amplitude;  // arcsec
  Real phase;      // revolutions
  Real rate;       // revolutions per century
};

// Solar perturbations, in the order of evaluation.
// clang-format off
constexpr std::array<SolarTerm, 104> kSolarTerms = {{
    {{ 0,  0,  0,  4},      13.902L,      14.06L,  -0.001L,    0.2607L},
    {{ 0,  0,  0,  3},       0.403L,      -4.01L,   0.394L,    0.0023L},
    {{ 0,  0,  0,  2},    2369.912L,    2373.36L,   0.601L,   28.2333L},
    {{ 0,  0,  0,  1},    -125.154L,    -112.79L,  -0.725L,   -0.9781L},
    {{ 1,  0,  0,  4},       1.979L,       6.98L,  -0.445L,    0.0433L},
    {{ 1,  0,  0,  2},     191.953L,     192.72L,   0.029L,    3.0861L},
    {{ 1,  0,  0,  1},      -8.466L,     -13.51L,   0.455L,   -0.1093L},
    {{ 1,  0,  0,  0},     22639.5L,   22609.07L,   0.079L,  186.5398L},
    {{ 1,  0,  0, -1},      18.609L,       3.59L,  -0.094L,    0.0118L},
    {{ 1,  0,  0, -2},   -4586.465L,   -4578.13L,  -0.077L,   34.3117L},
    {{ 1,  0,  0, -3},       3.215L,       5.44L,   0.192L,   -0.0386L},
    {{ 1,  0,  0, -4},     -38.428L,     -38.64L,   0.001L,    0.6008L},
    {{ 1,  0,  0, -6},      -0.393L,      -1.43L,  -0.092L,    0.0086L},
    {{ 0,  1,  0,  4},      -0.289L,      -1.59L,   0.123L,   -0.0053L},
    {{ 0,  1,  0,  2},      -24.42L,      -25.1L,    0.04L,      -0.3L},
    {{ 0,  1,  0,  1},      18.023L,      17.93L,   0.007L,    0.1494L},
    {{ 0,  1,  0,  0},    -668.146L,    -126.98L,  -1.302L,   -0.3997L},
    {{ 0,  1,  0, -1},        0.56L,       0.32L,  -0.001L,   -0.0037L},
    {{ 0,  1,  0, -2},    -165.145L,    -165.06L,   0.054L,    1.9178L},
    {{ 0,  1,  0, -4},      -1.877L,      -6.46L,  -0.416L,    0.0339L},
    {{ 2,  0,  0,  4},       0.213L,       1.02L,  -0.074L,    0.0054L},
    {{ 2,  0,  0,  2},      14.387L,      14.78L,  -0.017L,    0.2833L},
    {{ 2,  0,  0,  1},      -0.586L,       -1.2L,   0.054L,     -0.01L},
    {{ 2,  0,  0,  0},     769.016L,     767.96L,   0.107L,   10.1657L},
    {{ 2,  0,  0, -1},        1.75L,       2.01L,  -0.018L,    0.0155L},
    {{ 2,  0,  0, -2},    -211.656L,    -152.53L,   5.679L,   -0.3039L},
    {{ 2,  0,  0, -3},       1.225L,       0.91L,   -0.03L,   -0.0088L},
    {{ 2,  0,  0, -4},     -30.773L,     -34.07L,  -0.308L,    0.3722L},
    {{ 2,  0,  0, -6},       -0.57L,       -1.4L,  -0.074L,    0.0109L},
    {{ 1,  1,  0,  2},      -2.921L,     -11.75L,   0.787L,   -0.0484L},
    {{ 1,  1,  0,  1},       1.267L,       1.52L,  -0.022L,    0.0164L},
    {{ 1,  1,  0,  0},    -109.673L,    -115.18L,   0.461L,    -0.949L},
    {{ 1,  1,  0, -2},    -205.962L,    -182.36L,   2.056L,    1.4437L},
    {{ 1,  1,  0, -3},       0.233L,       0.36L,   0.012L,   -0.0025L},
    {{ 1,  1,  0, -4},      -4.391L,      -9.66L,  -0.471L,    0.0673L},
    {{ 1, -1,  0,  4},       0.283L,       1.53L,  -0.111L,     0.006L},
    {{ 1, -1,  0,  2},      14.577L,       31.7L,   -1.54L,    0.2302L},
    {{ 1, -1,  0,  0},     147.687L,     138.76L,   0.679L,    1.1528L},
    {{ 1, -1,  0, -1},      -1.089L,       0.55L,   0.021L,       0.0L},
    {{ 1, -1,  0, -2},      28.475L,      23.59L,  -0.443L,   -0.2257L},
    {{ 1, -1,  0, -3},      -0.276L,      -0.38L,  -0.006L,   -0.0036L},
    {{ 1, -1,  0, -4},       0.636L,       2.27L,   0.146L,   -0.0102L},
    {{ 0,  2,  0,  2},      -0.189L,      -1.68L,   0.131L,   -0.0028L},
    {{ 0,  2,  0,  0},      -7.486L,      -0.66L,  -0.037L,   -0.0086L},
    {{ 0,  2,  0, -2},      -8.096L,     -16.35L,   -0.74L,    0.0918L},
    {{ 0,  0,  2,  2},      -5.741L,      -0.04L,     0.0L,   -0.0009L},
    {{ 0,  0,  2,  1},       0.255L,        0.0L,     0.0L,       0.0L},
    {{ 0,  0,  2,  0},    -411.608L,       -0.2L,     0.0L,   -0.0124L},
    {{ 0,  0,  2, -1},       0.584L,       0.84L,     0.0L,    0.0071L},
    {{ 0,  0,  2, -2},     -55.173L,     -52.14L,     0.0L,   -0.1052L},
    {{ 0,  0,  2, -3},       0.254L,       0.25L,     0.0L,   -0.0017L},
    {{ 0,  0,  2, -4},       0.025L,      -1.67L,     0.0L,    0.0031L},
    {{ 3,  0,  0,  2},        1.06L,       2.96L,  -0.166L,    0.0243L},
    {{ 3,  0,  0,  0},      36.124L,      50.64L,    -1.3L,    0.6215L},
    {{ 3,  0,  0, -2},     -13.193L,      -16.4L,   0.258L,   -0.1187L},
    {{ 3,  0,  0, -4},      -1.187L,      -0.74L,   0.042L,    0.0074L},
    {{ 3,  0,  0, -6},      -0.293L,      -0.31L,  -0.002L,    0.0046L},
    {{ 2,  1,  0,  2},       -0.29L,      -1.45L,   0.116L,   -0.0051L},
    {{ 2,  1,  0,  0},      -7.649L,     -10.56L,   0.259L,   -0.1038L},
    {{ 2,  1,  0, -2},      -8.627L,      -7.59L,   0.078L,   -0.0192L},
    {{ 2,  1,  0, -4},       -2.74L,      -2.54L,   0.022L,    0.0324L},
    {{ 2, -1,  0,  2},       1.181L,       3.32L,  -0.212L,    0.0213L},
    {{ 2, -1,  0,  0},       9.703L,      11.67L,  -0.151L,    0.1268L},
    {{ 2, -1,  0, -1},      -0.352L,      -0.37L,   0.001L,   -0.0028L},
    {{ 2, -1,  0, -2},      -2.494L,      -1.17L,  -0.003L,   -0.0017L},
    {{ 2, -1,  0, -4},        0.36L,        0.2L,  -0.012L,   -0.0043L},
    {{ 1,  2,  0,  0},      -1.167L,      -1.25L,   0.008L,   -0.0106L},
    {{ 1,  2,  0, -2},      -7.412L,      -6.12L,   0.117L,    0.0484L},
    {{ 1,  2,  0, -4},      -0.311L,      -0.65L,  -0.032L,    0.0044L},
    {{ 1, -2,  0,  2},       0.757L,       1.82L,  -0.105L,    0.0112L},
    {{ 1, -2,  0,  0},        2.58L,       2.32L,   0.027L,    0.0196L},
    {{ 1, -2,  0, -2},       2.533L,        2.4L,  -0.014L,   -0.0212L},
    {{ 0,  3,  0, -2},      -0.344L,      -0.57L,  -0.025L,    0.0036L},
    {{ 1,  0,  2,  2},      -0.992L,      -0.02L,     0.0L,       0.0L},
    {{ 1,  0,  2,  0},     -45.099L,      -0.02L,     0.0L,    -0.001L},
    {{ 1,  0,  2, -2},      -0.179L,      -9.52L,     0.0L,   -0.0833L},
    {{ 1,  0,  2, -4},      -0.301L,      -0.33L,     0.0L,    0.0014L},
    {{ 1,  0, -2,  2},      -6.382L,      -3.37L,     0.0L,   -0.0481L},
    {{ 1,  0, -2,  0},      39.528L,      85.13L,     0.0L,   -0.7136L},
    {{ 1,  0, -2, -2},       9.366L,       0.71L,     0.0L,   -0.0112L},
    {{ 1,  0, -2, -4},       0.202L,       0.02L,     0.0L,       0.0L},
    {{ 0,  1,  2,  0},       0.415L,        0.1L,     0.0L,    0.0013L},
    {{ 0,  1,  2, -2},      -2.152L,      -2.26L,     0.0L,   -0.0066L},
    {{ 0,  1, -2,  2},       -1.44L,       -1.3L,     0.0L,    0.0014L},
    {{ 0,  1, -2, -2},       0.384L,      -0.04L,     0.0L,       0.0L},
    {{ 4,  0,  0,  0},       1.938L,        3.6L,  -0.145L,    0.0401L},
    {{ 4,  0,  0, -2},      -0.952L,      -1.58L,   0.052L,    -0.013L},
    {{ 3,  1,  0,  0},      -0.551L,      -0.94L,   0.032L,   -0.0097L},
    {{ 3,  1,  0, -2},      -0.482L,      -0.57L,   0.005L,   -0.0045L},
    {{ 3, -1,  0,  0},       0.681L,       0.96L,  -0.026L,    0.0115L},
    {{ 2,  2,  0, -2},      -0.297L,      -0.27L,   0.002L,   -0.0009L},
    {{ 2, -2,  0, -2},       0.254L,       0.21L,  -0.003L,       0.0L},
    {{ 1,  3,  0, -2},       -0.25L,      -0.22L,   0.004L,    0.0014L},
    {{ 2,  0,  2,  0},      -3.996L,        0.0L,     0.0L,    0.0004L},
    {{ 2,  0,  2, -2},       0.557L,      -0.75L,     0.0L,    -0.009L},
    {{ 2,  0, -2,  2},      -0.459L,      -0.38L,     0.0L,   -0.0053L},
    {{ 2,  0, -2,  0},      -1.298L,       0.74L,     0.0L,    0.0004L},
    {{ 2,  0, -2, -2},       0.538L,       1.14L,     0.0L,   -0.0141L},
    {{ 1,  1,  2,  0},       0.263L,       0.02L,     0.0L,       0.0L},
    {{ 1,  1, -2, -2},       0.426L,       0.07L,     0.0L,   -0.0006L},
    {{ 1, -1,  2,  0},      -0.304L,       0.03L,     0.0L,    0.0003L},
    {{ 1, -1, -2,  2},      -0.372L,      -0.19L,     0.0L,   -0.0027L},
    {{ 0,  0,  4,  0},       0.418L,        0.0L,     0.0L,       0.0L},
    {{ 3,  0,  2,  0},       -0.33L,      -0.04L,     0.0L,       0.0L},
}};
// clang-format on

// Latitude series N, in the order of evaluation.
// clang-format off
constexpr std::array<LatitudeTerm, 10> kLatitudeTermsN = {{
    {{ 0, 0, 1, -2}, -526.069L},
    {{ 0, 0, 1, -4},   -3.352L},
    {{ 1, 0, 1, -2},   44.297L},
    {{ 1, 0, 1, -4},   -6.0L},
    {{-1, 0, 1,  0},   20.599L},
    {{-1, 0, 1, -2},  -30.598L},
    {{-2, 0, 1,  0},  -24.649L},
    {{-2, 0, 1, -2},   -2.0L},
    {{ 0, 1, 1, -2},  -22.571L},
    {{ 0,-1, 1, -2},   10.985L},
}};
// clang-format on

// Planetary perturbations of the longitude.
// clang-format off
constexpr std::array<PlanetaryTerm, 11> kPlanetaryTerms = {{
    {0.82L, 0.7736L, -62.5512L},
    {0.31L, 0.0466L, -125.1025L},
    {0.35L, 0.5785L, -25.1042L},
    {0.66L, 0.4591L, 1335.8075L},
    {0.64L, 0.3130L, -91.5680L},
    {1.14L, 0.1480L, 1331.2898L},
    {0.21L, 0.5918L, 1056.5859L},
    {0.44L, 0.5784L, 1322.8595L},
    {0.24L, 0.2275L, -5.7374L},
    {0.28L, 0.2965L, 2.6929L},
    {0.33L, 0.3132L, 6.3368L},
}};
// clang-format on

constexpr std::array<int, 4> kHighestMultiple = {4, 3, 4, 6};
// Row offset that lets negative multiples index the arrays: multiple j sits in row kMaxMultiple +
// j, so -6 is row 0 and 6 is row 12. It must be no smaller than the largest entry of
// kHighestMultiple.
constexpr int kMaxMultiple = 6;

// Cm[j][k], Sm[j][k] = f_k^|j| cos(j a_k), f_k^|j| sin(j a_k), j = -6..6.
struct MultipleAngles {
  // Rows past a column's kHighestMultiple are never filled. A new series term with a higher
  // multiple, such as 5 for l, needs that limit raised first, or Term would read an indeterminate
  // value.
  Real cm[2 * kMaxMultiple + 1][4];
  Real sm[2 * kMaxMultiple + 1][4];

  // Fills column k with one cosine and one sine call. Each step multiplies the previous complex
  // number by (c1, s1), which adds the angle once more and raises the factor by one power, so row
  // j holds both the multiple angle j * angle and factor^j.
  void Build(int k, Real angle, Real factor) {
    cm[kMaxMultiple][k] = 1;
    sm[kMaxMultiple][k] = 0;
    const Real c1 = std::cos(angle) * factor;
    const Real s1 = std::sin(angle) * factor;
    cm[kMaxMultiple + 1][k] = c1;
    sm[kMaxMultiple + 1][k] = s1;
    for (int j = 2; j <= kHighestMultiple[k]; ++j) {
      const Real cp = cm[kMaxMultiple + j - 1][k];
      const Real sp = sm[kMaxMultiple + j - 1][k];
      cm[kMaxMultiple + j][k] = cp * c1 - sp * s1;
      sm[kMaxMultiple + j][k] = sp * c1 + cp * s1;
    }
    // A negative multiple has the same cosine and the opposite sine. Copying, rather than dividing
    // by the factor, keeps the power at |j|: multiples 2 and -2 both carry factor squared. This
    // must follow the loop above, which fills the rows being mirrored.
    for (int j = 1; j <= kHighestMultiple[k]; ++j) {
      cm[kMaxMultiple - j][k] = cm[kMaxMultiple + j][k];
      sm[kMaxMultiple - j][k] = -sm[kMaxMultiple + j][k];
    }
  }

  // (X, Y) = A (cos, sin) of the key's angle sum, by complex products.
  void Term(const TermKey& key, Real& x, Real& y) const {
    // Starts from the complex number 1, the neutral value of the product. For the key {1, 0, 0,
    // -2} the loop multiplies in row 7 of column 0 and row 4 of column 3, giving the cosine and
    // sine of l - 2D times the factor of l.
    x = 1;
    y = 0;
    const std::int16_t m[4] = {key.p, key.q, key.r, key.s};
    for (int k = 0; k < 4; ++k) {
      // Multiple zero stands for a factor of 1, so skipping it saves work and changes nothing.
      if (m[k] == 0) continue;
      const Real c = cm[kMaxMultiple + m[k]][k];
      const Real s = sm[kMaxMultiple + m[k]][k];
      // Held apart because the line for y still needs the old x.
      const Real xn = x * c - y * s;
      y = y * c + x * s;
      x = xn;
    }
  }
};

}  // namespace

void MoonEcliptic(Real T, Real& Lambda, Real& Beta, Real& Dist) {
  // Long-period corrections (arcsec).
  const Real s1 = SineRev(0.19833L + 0.05611L * T);
  const Real s2 = SineRev(0.27869L + 0.04508L * T);
  const Real s3 = SineRev(0.16827L - 0.36903L * T);
  // About 5.37 revolutions a century is a period of some 18.6 years, that of the Moon's node; the
  // terms s5 and s7 run at nearly the same rate.
  const Real s4 = SineRev(0.34734L - 5.37261L * T);
  const Real s5 = SineRev(0.10498L - 5.37899L * T);
  const Real s6 = SineRev(0.42681L - 0.41855L * T);
  const Real s7 = SineRev(0.14943L - 5.37511L * T);
  const Real dL0 = 0.84L * s1 + 0.31L * s2 + 14.27L * s3 + 7.26L * s4 + 0.28L * s5 + 0.24L * s6;
  const Real dl = 2.94L * s1 + 0.31L * s2 + 14.27L * s3 + 9.34L * s4 + 1.12L * s5 + 0.83L * s6;
  const Real dls = -6.40L * s1 - 1.89L * s6;
  const Real dF = 0.21L * s1 + 0.31L * s2 + 14.27L * s3 - 88.70L * s4 - 15.30L * s5 + 0.24L * s6 - 1.86L * s7;
  // D is the Moon's mean longitude less the Sun's, so its correction is the difference of theirs;
  // dls serves for the Sun's longitude as well as for its anomaly.
  const Real dD = dL0 - dls;
  // A pure number, not arcseconds. Its terms add up to at most about 0.0000039, which 139.978
  // turns into a relative change of 0.00055, or some 10 arcsec in the latitude.
  const Real dGamma = -0.000003332L * SineRev(0.59734L - 5.37261L * T) -
                      0.000000539L * SineRev(0.35498L - 5.37899L * T) - 0.000000064L * SineRev(0.39943L - 5.37511L * T);

  // Fundamental arguments (radians).
  const Real L0 = kTwoPi * astro::FracPositive(0.60643382L + 1336.85522467L * T - 0.00000313L * T * T) + dL0 / kArc;
  // Whole turns are dropped before the change to radians, and the correction in arcseconds is
  // added after it. At T = 0.27 the polynomial gives about 358.274 revolutions, of which 0.274
  // remains, or 98.7 degrees.
  const Real l = kTwoPi * astro::FracPositive(0.37489701L + 1325.55240982L * T + 0.00002565L * T * T) + dl / kArc;
  const Real ls = kTwoPi * astro::FracPositive(0.99312619L + 99.99735956L * T - 0.00000044L * T * T) + dls / kArc;
  const Real F = kTwoPi * astro::FracPositive(0.25909118L + 1342.2278298L * T - 0.00000892L * T * T) + dF / kArc;
  const Real D = kTwoPi * astro::FracPositive(0.82736186L + 1236.85308708L * T - 0.00000397L * T * T) + dD / kArc;

  // The parallax starts from its constant part, to which the cosine terms add; the other sums hold
  // periodic terms alone and start from zero.
  Real sumL = 0, sumS = 0, sumG = 0, sumP = 3422.7L, sumN = 0;

  MultipleAngles table;
  table.Build(0, l, 1.000002208L);
  // The factor for l' shrinks slowly with time, and a term takes it to the power |q|. At T = 0.27
  // it is about 0.99683, so terms with q = 2 or -2 are scaled by about 0.99367.
  table.Build(1, ls, 0.997504612L - 0.002495388L * T);
  // The same expression scales the main latitude term in Beta, so a change to one belongs in the
  // other.
  table.Build(2, F, 1.000002708L + 139.978L * dGamma);
  table.Build(3, D, 1.0L);

  Real x, y;
  // The table must be complete by now, as Term only reads it. Reordering the terms can alter the
  // last digits of the sums through rounding.
  for (const SolarTerm& term : kSolarTerms) {
    table.Term(term.key, x, y);
    sumL += term.cL * y;
    sumS += term.cS * y;
    sumG += term.cG * x;
    sumP += term.cP * x;
  }
  // These terms go straight into the latitude at the end, without passing through the argument S,
  // and only their sine is used.
  for (const LatitudeTerm& term : kLatitudeTermsN) {
    table.Term(term.key, x, y);
    sumN += term.cN * y;
  }
  for (const PlanetaryTerm& term : kPlanetaryTerms) {
    // Added in arcseconds to the same sum as the solar terms, so this must be done before Lambda
    // is formed.
    sumL += term.amplitude * SineRev(term.phase + term.rate * T);
  }

  // The sum goes from arcseconds to radians to join L0, then to revolutions so that whole turns
  // can be dropped, and comes out in degrees from 0 up to 360.
  Lambda = 360.0L * astro::FracPositive((L0 + sumL / kArc) / kTwoPi);
  // The periodic terms shift the argument of latitude itself, so they act inside the sine below,
  // whereas sumG changes the amplitude and sumN is added outside.
  const Real S = F + sumS / kArc;
  // Summed in arcseconds and divided by 3600 to give degrees. With S at 90 degrees and the
  // corrections zero, 18519.7 and 6.24 add up, as sin(3S) is then -1, to a latitude of about 5.146
  // degrees.
  Beta =
      ((1.000002708L + 139.978L * dGamma) * (18519.7L + sumG) * std::sin(S) - 6.24L * std::sin(3 * S) + sumN) / 3600.0L;
  sumP *= 0.999953253L;
  // The sine of the parallax is one over the distance in Earth equatorial radii, so kArc, which
  // undoes the arcseconds, is divided by it. The constant part alone, 3422.7 scaled to 3422.54,
  // gives about 60.27 radii.
  Dist = kArc / sumP;
}

}  // namespace moon
