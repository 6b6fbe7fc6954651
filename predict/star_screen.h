// A quick screen, in double precision, of the stars the skip keeps in a
// chunk, before the exact test in extended precision. Most of those stars
// pass too far north or south of the Moon for the conjunction's closeness
// test, or stay below the horizon or in daylight at the place, or pass so
// that the contact scan cannot find a crossing. The screen repeats these
// steps of the exact test in double arithmetic and widens every bound by
// what the lower precision and its own estimate of the conjunction can
// change (the margins are written at the code), so that a star, or a place
// of a star, that it turns away is one the exact test would not list. What
// it keeps goes through the exact test, whose values alone are printed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "predict/geometry.h"

namespace predict {

// The sine and cosine of one angle.
struct ScreenTurn {
  double Sin = 0, Cos = 1;
};

// One expansion of the chunk's fit in double precision.
struct ScreenPoly {
  int Degree = 0;
  double TA = 0, TB = 0;
  std::array<double, moon::kMaxDegree + 1> C{};
  double Eval(double t) const;
};

// What the screen computes once a chunk.
struct ScreenChunk {
  bool Ready = false;       // false: every star goes to the exact test unscreened
  double A = 0, B = 0;      // the chunk, Julian centuries
  double RaA = 0, RaB = 0;  // the fitted right ascension at A and B as the exact test evaluates it
  ScreenPoly Ra, Dec, Dist;
  // The three at once (the same operations as each Eval, side by side).
  void MoonAt(double t, double& ra, double& dec, double& dist) const;
  std::array<double, 9> Matrix{};
  double VX = 0, VY = 0, VZ = 0;
  double DeltaTDays = 0;
  double TcSlack = 0;     // centuries between the screen's conjunction and the exact one, at most
  double HoursSlack = 0;  // the same in hours
  double DecSlack = 0;    // degrees: the Moon's declination there
  double DistSlack = 0;   // Earth radii: the Moon's distance there
  double TrackSlack = 0;  // Earth radii: the Moon's part of each fundamental-plane offset
  // Centuries between the exact conjunction and the moment at which the
  // straight line through the two samples of SampleRas about it meets the
  // star's right ascension, at most; the largest rates of the fitted
  // declination and distance (per century) and their evaluations' errors.
  double BracketSlack = 0;
  // Degrees: the uncertainty of the star's hour angle at a place (the
  // conjunction's moment, the sidereal time, the star's right ascension).
  double AngleSlack = 0;
  // Half the widths of the ranges of hour angles the place's tests take,
  // margins included: the star's and the Sun's over the whole scan and
  // over one piece of an eighth of an hour.
  ScreenTurn StarScanHalf, StarPieceHalf, SunScanHalf, SunPieceHalf;
  double DecRate = 0, DistRate = 0, DecEvalError = 0, DistEvalError = 0;
  // Earth radii an hour squared: the largest second derivative of the
  // fitted Moon's geocentric place (and so of its part of the
  // fundamental-plane offsets); Earth radii: how far the track's samples
  // can lie from the fit's (the grid, the series, rounding).
  double TrackCurvature = 0, GridTrackError = 0;
  // The fit's right ascension (in double) every hour or less from A to B.
  std::vector<double> SampleTimes, SampleRas;
  // The fit every 5 minutes or less over its whole interval, for the
  // contact scan's track: right ascension, declination, distance.
  double GridStart = 0, GridStep = 0;
  std::vector<std::array<double, 3>> Grid;
  // The Moon of the track at t: the grid's values interpolated on a
  // straight line (the fit's own outside the grid); within TrackSlack's
  // allowance of the fit.
  void TrackMoonAt(double t, double& ra, double& dec, double& dist) const;
};

// Prepares the screen of the chunk [A, B]; leaves it not Ready when the fit
// is not one it can bound (the right ascension not growing throughout).
void PrepareScreen(const ChunkMoon& moon, Real A, Real B, const astro::TMatrix33& matrix, Real vx, Real vy, Real vz,
                   Real deltaT, ScreenChunk& out);

// One star's conjunction in the chunk as the screen estimates it.
struct ScreenStar {
  double Ra = 0, Dec = 0;  // apparent place, degrees
  double Cd = 0, Sd = 0;   // cosine and sine of Dec
  double Tc = 0;           // Julian centuries, ET
  double Gmst = 0;         // hours: Greenwich sidereal time at the conjunction, not reduced to a day
  double Mjd0 = 0;         // the conjunction, MJD UT
  ScreenTurn Hour;         // the star's Greenwich hour angle there, Gmst * 15 - Ra
  // The Sun there, once SunKnown (made by the first place that needs it).
  bool SunKnown = false;
  double SunRa = 0;   // hours
  double SunDec = 0;  // degrees
  double SinSunDec = 0, CosSunDec = 0;
  ScreenTurn SunHour;  // the Sun's Greenwich hour angle there
  // The Moon's part of the contact scan's samples, where Known (set by
  // ScreenConjunction; left unset until then, a star turned away early
  // costs nothing here).
  std::array<double, MoonTrack::kSamples> X, Y;
  std::array<bool, MoonTrack::kSamples> Known;
  // The Moon's declination at Tc (radians), and once TrackStarted its sine
  // and cosine: each sample's declination is taken from them by the angle
  // sum.
  double MoonDec = 0;
  bool TrackStarted = false;
  double SinMoonDec = 0, CosMoonDec = 0;
};

enum class ScreenVerdict {
  Rejected,    // the exact test finds no conjunction, or one that fails its closeness test
  Unscreened,  // the screen cannot tell: the exact test decides at every place
  Screened,    // `star` holds the conjunction: ScreenPlace tells which places can list it
};

// The star's mean place of the chunk's middle, degrees (in double: within
// 1E-13 degree of the exact one).
ScreenVerdict ScreenConjunction(const ScreenChunk& chunk, double meanRa, double meanDec, ScreenStar& star);

// A place as the screen takes it, computed once for every star.
struct ScreenSite {
  explicit ScreenSite(const Site& site);
  double RhoCos, RhoSin;
  ScreenTurn Lon;         // of the longitude west
  bool AltitudeLimited;   // the lowest altitude lies within -90 to 90 degrees
  double SinMinAltitude;  // its sine
  double SunSineLimit;
  bool PerEvent;
};

// After Screened: false when the exact test lists no event of the
// conjunction at the place (no contact above the place's lowest altitude in
// a dark enough sky, or no contact at all). Fills the star's track. When
// true, `windows` (if given) gets the contact scan's windows that can hold
// a crossing, as FindContacts takes them (the others hold none); when
// false it is left as it was.
bool ScreenPlace(const ScreenChunk& chunk, ScreenStar& star, const ScreenSite& site, std::uint16_t* windows = nullptr);
inline bool ScreenPlace(const ScreenChunk& chunk, ScreenStar& star, const Site& site,
                        std::uint16_t* windows = nullptr) {
  return ScreenPlace(chunk, star, ScreenSite(site), windows);
}

// The screen's double-precision copies of the sidereal time and the Sun of
// astro/, for which its margins (kLstSlackHours, kSunSineSlack,
// kSunRaSlackHours) allow; the star screen's test keeps them in step with
// the extended originals.
// Greenwich mean sidereal time, hours, not reduced to a day, at an MJD (UT):
// astro::LocalSiderealTime's IAU 1982 expression at longitude 0.
double ScreenGmst(double mjd);
// The Sun's right ascension (hours, [0, 24)) and declination (degrees) at T
// (Julian centuries from J2000.0): astro::SunPosition's series.
void ScreenSunPlace(double t, double& raHours, double& decDeg);

}  // namespace predict
