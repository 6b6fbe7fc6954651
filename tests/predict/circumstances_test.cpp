// The circumstances of the contacts: constructed cases of the limb and the
// cusp angle, and the sky, the elongation and the phase at real events of a
// lunation against the Swiss Ephemeris.
#include "predict/circumstances.h"

#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>

#include "predict/engine.h"
#include "support/moscow_run.h"

using namespace predict;

namespace {

double D(Real x) { return static_cast<double>(x); }

// A Moon at RA 90, Dec 0 and a Sun 60 degrees west of it: waxing, before
// the first quarter, its bright limb towards the Sun (west, PA about 270).
struct Crescent {
  Real elongation, illuminated, chi;
  Crescent() { MoonPhase(90, 0, 60, 30, 0, kAstronomicalUnitRadii, 23.44L, elongation, illuminated, chi); }
};

TEST(Circumstances, PhaseOfConstructedMoons) {
  const Crescent waxing;
  EXPECT_NEAR(D(waxing.elongation), 60, 1e-9);
  EXPECT_GT(waxing.illuminated, 0);
  EXPECT_NEAR(D(waxing.chi), 270, 1e-9);
  // Illuminated share (1 + cos i) / 2 with the phase angle i = 180 - 60 -
  // 0.1271 degrees, the angle at the Sun between the Earth and the Moon.
  EXPECT_NEAR(D(waxing.illuminated), 25.096, 0.001);
  Real e, k, chi;
  MoonPhase(90, 0, 60, 150, 0, kAstronomicalUnitRadii, 23.44L, e, k, chi);  // Sun east: waning
  EXPECT_LT(k, 0);
  EXPECT_NEAR(D(chi), 90, 1e-9);
  MoonPhase(90, 0, 60, 270, 0, kAstronomicalUnitRadii, 23.44L, e, k, chi);  // opposition
  EXPECT_NEAR(D(std::fabs(k)), 100, 1e-3);
  MoonPhase(90, 0, 60, 0, 0, kAstronomicalUnitRadii, 23.44L, e, k, chi);  // quadrature
  EXPECT_NEAR(D(k), 50.1, 0.1);
  MoonPhase(90, 20, 60, 90, -20, kAstronomicalUnitRadii, 23.44L, e, k, chi);  // Sun due south
  EXPECT_NEAR(D(chi), 180, 1e-9);
}

TEST(Circumstances, LimbAndCuspAngle) {
  const Crescent m;
  struct Case {
    const char* what;
    Real pa;
    Limb limb;
    double cuspAngle;
    char cusp;
  };
  const Case cases[] = {
      {"disappearance at the east limb before full Moon", 90, Limb::Dark, 90, 'N'},
      {"the bright limb's midpoint", 270, Limb::Bright, 90, 'S'},
      {"1 degree from the north cusp, sunlit side", 359, Limb::Bright, 1, 'N'},
      {"1 degree from the north cusp, dark side", 1, Limb::Dark, 1, 'N'},
      {"1 degree from the south cusp, sunlit side", 181, Limb::Bright, 1, 'S'},
      {"1 degree from the south cusp, dark side", 179, Limb::Dark, 1, 'S'},
      {"north-west, 45 degrees from the cusp", 315, Limb::Bright, 45, 'N'},
      {"south-east, 60 degrees from the cusp", 120, Limb::Dark, 60, 'S'},
  };
  for (const Case& c : cases) {
    Limb limb;
    Real ca;
    char cusp;
    LimbOfContact(c.pa, m.chi, limb, ca, cusp);
    EXPECT_EQ(limb, c.limb) << c.what;
    EXPECT_NEAR(D(ca), c.cuspAngle, 1e-6) << c.what;
    if (c.cuspAngle < 90) {
      EXPECT_EQ(cusp, c.cusp) << c.what;
    }
  }
  // The bright limb's midpoint has the largest cusp angle of the limb.
  Limb limb;
  Real atMidpoint, ca;
  char cusp;
  LimbOfContact(m.chi, m.chi, limb, atMidpoint, cusp);
  for (int pa = 0; pa < 360; pa += 7) {
    LimbOfContact(pa, m.chi, limb, ca, cusp);
    if (limb == Limb::Bright) {
      EXPECT_LE(ca, atMidpoint) << pa;
    }
  }
}

// The real events of January 2027 at Moscow against the Swiss Ephemeris.
TEST(Circumstances, AgainstSwissEphemerisOverALunation) {
  RunInput in = MoscowRun(2027, 1, 1, 2027, 1, 31);
  in.AlwaysKeepLines = true;
  RunObserver quiet;
  platform::HeapBudget budget;
  const RunOutcome o = RunCalculation(in, quiet, budget);
  ASSERT_GE(o.Events.size(), 40u);

  swe_set_ephe_path(const_cast<char*>(TARVIN_SWE_EPHE_DIR));
  swe_set_delta_t_userdef(D(in.DeltaT) / 86400);
  double geo[3] = {D(in.LongitudeEast), D(in.Latitude), 0};
  swe_set_topo(geo[0], geo[1], geo[2]);
  const auto horizon = [&](double jd, double* equatorial, double& alt, double& az) {
    double in3[3] = {equatorial[0], equatorial[1], 1}, out[3];
    swe_azalt(jd, SE_EQU2HOR, geo, 0, 0, in3, out);
    alt = out[1];
    az = std::fmod(out[0] + 180, 360);  // from the south westward there; from the north eastward here
  };
  const auto angle = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); };

  double worst[5] = {0, 0, 0, 0, 0};  // Moon altitude, azimuth, Sun altitude, elongation, lit per cent
  std::size_t checked = 0;
  const std::size_t step = o.Events.size() / 10;
  bool sawWaxing = false, sawWaning = false;
  for (std::size_t i = 0; i < o.Events.size(); i += step) {
    const TEventRec& e = o.Events[i];
    ASSERT_TRUE(e.Circ.Known);
    const double jd = D(e.Time) + 2400000.5;
    char err[256];
    double moon[6], sun[6], attr[20], moonEcl[6], sunEcl[6];
    ASSERT_GE(swe_calc_ut(jd, SE_MOON, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_TOPOCTR, moon, err), 0) << err;
    ASSERT_GE(swe_calc_ut(jd, SE_SUN, SEFLG_SWIEPH | SEFLG_EQUATORIAL, sun, err), 0) << err;
    ASSERT_GE(swe_pheno_ut(jd, SE_MOON, SEFLG_SWIEPH, attr, err), 0) << err;
    swe_calc_ut(jd, SE_MOON, SEFLG_SWIEPH, moonEcl, err);
    swe_calc_ut(jd, SE_SUN, SEFLG_SWIEPH, sunEcl, err);
    double moonAlt, moonAz, sunAlt, sunAz;
    horizon(jd, moon, moonAlt, moonAz);
    horizon(jd, sun, sunAlt, sunAz);
    const bool waxing = std::remainder(moonEcl[0] - sunEcl[0], 360.0) > 0;
    (waxing ? sawWaxing : sawWaning) = true;
    const double d[5] = {std::fabs(D(e.Circ.MoonAltitude) - moonAlt), angle(D(e.Circ.MoonAzimuth), moonAz),
                         std::fabs(D(e.Circ.SunAltitude) - sunAlt), std::fabs(D(e.Circ.Elongation) - attr[2]),
                         std::fabs(std::fabs(D(e.Circ.Illuminated)) - 100 * attr[1])};
    for (int k = 0; k < 5; ++k) worst[k] = std::max(worst[k], d[k]);
    EXPECT_EQ(e.Circ.Illuminated > 0, waxing) << e.Star << " at JD " << jd;
    ++checked;
  }
  std::printf("%zu events: |diff| max Moon alt %.4f, az %.4f, Sun alt %.4f, elongation %.4f deg, lit %.4f %%\n",
              checked, worst[0], worst[1], worst[2], worst[3], worst[4]);
  swe_close();
  EXPECT_GE(checked, 10u);
  EXPECT_TRUE(sawWaxing && sawWaning);
  // Measured: 0.0022, 0.0051, 0.0076, 0.0088 degrees and 0.0066 per cent.
  EXPECT_LT(worst[0], 0.004);
  EXPECT_LT(worst[1], 0.008);
  EXPECT_LT(worst[2], 0.010);
  EXPECT_LT(worst[3], 0.011);
  EXPECT_LT(worst[4], 0.009);
}

}  // namespace
