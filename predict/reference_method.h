// The reference method («эталонный»): the Moon and the Sun from the Swiss
// Ephemeris, the stars reduced in full by ERFA, the observer on the WGS 84
// ellipsoid turned by the Earth rotation angle of UT1 = TT - ET_UT, and the
// contacts solved on the definition: the instants at which the observer's
// line of sight to the star passes at k = 0.2725076 Earth equatorial radii
// from the Moon's centre (the Moon's mean limb), where that centre stood one
// light time (from the observer) earlier. The star's direction is its
// geocentric apparent one (annual aberration, light deflection), the Moon's
// the geometric geocentric vector at the retarded time less the observer's
// position: the Moon's annual aberration cancels against the Earth's motion
// over the light time, so that this is the barycentric event (the star's
// astrometric ray passing the Moon's retarded centre) seen on the axes of
// the moving Earth.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "astro/star_reduction.h"
#include "astro/transforms.h"
#include "catalogue/catalogue.h"
#include "predict/events.h"
#include "predict/geometry.h"

namespace predict {

inline constexpr double kReferenceMoonK = 0.2725076;  // Moon's radius, Earth equatorial radii

// Chebyshev expansions of a vector over consecutive stretches of time (JD).
class VectorSeries {
 public:
  static constexpr int kDegree = 9;
  struct Segment {
    double Ta = 0, Tb = 0;
    std::array<std::array<double, kDegree + 1>, 3> C{};
  };
  // Fits `sample` over [ta, tb] in stretches of at most `days`. False when
  // a sample fails (its error is kept).
  template <typename Sample>
  bool Fit(double ta, double tb, double days, Sample sample);
  void Evaluate(double t, double out[3]) const;
  // The value and its rate a day.
  void Evaluate(double t, double out[3], double rate[3]) const;
  bool Empty() const { return segments_.empty(); }

 private:
  std::vector<Segment> segments_;
};

// A star at its conjunction with the Moon in a chunk: its apparent place
// there (radians, true equator and equinox of date) and the directions of
// its fundamental plane.
struct ReferenceStar {
  double ra = 0, dec = 0;
  double s[3] = {0, 0, 0}, east[3] = {0, 0, 0}, north[3] = {0, 0, 0};
  double Tc = 0;                     // the conjunction in right ascension, JD TT
  const TStarRec* Record = nullptr;  // the catalogue star
  void Set(double a, double d);
};

// What one chunk of the period holds for every place and every star: the
// Moon and the Sun sampled from the Swiss Ephemeris into Chebyshev
// stretches, ERFA's star frames as series over the chunk, and the quick reduction of
// the other methods that picks the stars to look at closely. Prepare calls
// the Swiss Ephemeris; everything else only reads, so that stars may be
// tested on several threads.
class ReferenceChunk {
 public:
  // ET - UT: `deltaT` seconds for the whole run, or, with `ownDeltaT`, the
  // measured value of each instant (astro::MeasuredDeltaT).
  ReferenceChunk(Real catalogueEpoch, Real catalogueEquinox, Real deltaT, bool ownDeltaT);
  // With the skip of distant stars, a place first turns away the stars it
  // cannot list by bounds (ReferencePlace::Test): the same events, fewer
  // contact searches.
  void SetScreen(bool on) { screen_ = on; }
  bool Screens() const { return screen_; }
  // The chunk [chunkStart, chunkEnd] (Julian centuries, TT). False, with the
  // lines of a message, when the ephemeris cannot give it.
  bool Prepare(Real chunkStart, Real chunkEnd, std::vector<std::string>& error);
  // Prepare in two steps: what calls the Swiss Ephemeris (which keeps its
  // state for each thread: on the thread that opened it), and the rest,
  // which any thread may do.
  bool SampleEphemeris(Real chunkStart, Real chunkEnd, std::vector<std::string>& error);
  void Finish();
  // Whether the Moon passes the star (mean place at the chunk's middle, in
  // degrees) in this chunk close enough to occult it anywhere on the Earth,
  // with the star's place and the conjunction.
  bool Conjunction(const TStarRec& star, double meanRa, double meanDec, ReferenceStar& out) const;

  // Times are Julian Dates in TT; vectors on the true equator and equinox
  // of date.
  // The Moon's geometric geocentric position at the instant itself, Earth
  // radii (see astro::MoonGeometricVector).
  void MoonAt(double jdTT, double out[3]) const { moon_.Evaluate(jdTT, out); }
  // The Moon as an observer at geocentric position `observer` (Earth radii,
  // at jdTT) sees it: the vector from the observer to where the Moon's
  // centre stood one light time tau before jdTT, tau from the observer;
  // `retarded` gets the Moon's geocentric position at jdTT - tau. Compared
  // with the stars' geocentric apparent directions.
  void MoonSeenFrom(double jdTT, const double observer[3], double out[3], double retarded[3]) const;
  void SunAt(double jdTT, double out[3]) const { sun_.Evaluate(jdTT, out); }  // apparent, au
  double EoAt(double jdTT) const;                                             // equation of the origins, radians
  // ET - UT at an instant, days; whether it is the measured one of each
  // instant.
  double DeltaTDays(double jdTT) const;
  bool OwnDeltaT() const { return ownDeltaT_; }
  // Apparent place of date of a catalogue star, radians.
  void StarPlace(const TStarRec& star, double jdTT, double& ra, double& dec) const;

 private:
  bool FindConjunction(double ra, double lo, double hi, double& tc) const;
  astro::StarFrame FrameAt(double jdTT) const;

  Real catalogueEquinox_;
  double epochJd_, equinoxJd_;
  bool ownDeltaT_;
  bool screen_ = false;
  // ET - UT in days: at the start, the middle and the end of the chunk's
  // reach, or three times the run's value.
  double deltaT_[3];
  double reachFrom_ = 0, reachTo_ = 1;  // JD TT: what the chunk's search reaches
  Real chunkStart_ = 0, chunkEnd_ = 0;
  // The Swiss Ephemeris' vectors at the nodes of the fits, until Finish.
  std::vector<double> moonSamples_, sunSamples_;
  struct EarthAt {
    double Barycentric[2][3], FromSun[3];
  };
  EarthAt earth_[astro::StarFrameSeries::kDegree + 1] = {};
  double ta_ = 0, tb_ = 0;  // JD TT
  // The Moon hour by hour over the chunk: right ascension in degrees, made
  // continuous, declination in radians, distance in Earth radii.
  struct MoonSample {
    double T, Ra, Dec, Dist;
  };
  std::vector<MoonSample> table_;
  VectorSeries moon_, sun_;
  astro::StarFrameSeries frames_;
  // The other methods' quick reduction of the chunk's middle, in double.
  double quickMatrix_[9] = {};
  double quickVelocity_[3] = {};
};

// The observer of the reference method: a place on the WGS 84 ellipsoid,
// turned with the Earth by UT1 = TT - ET_UT.
class ReferencePlace {
 public:
  ReferencePlace(const Site& site, Real latitude, Real heightMetres);
  // The occultation of the star at this place, if any, by the filters of
  // the site: its listed contacts go into `found`; true when it passed.
  bool Test(const ReferenceChunk& chunk, const ReferenceStar& star, const std::string& name, Real mag,
            std::vector<TEventRec>& found) const;
  // The observer, true equator and equinox of date, Earth radii.
  void ObserverAt(const ReferenceChunk& chunk, double jdTT, double out[3]) const;

 private:
  double Shadow(const ReferenceChunk& chunk, const ReferenceStar& s, double t) const;
  double Root(const ReferenceChunk& chunk, const ReferenceStar& s, double below, double above) const;
  bool FindChord(const ReferenceChunk& chunk, const ReferenceStar& s, double tc, double& t1, double& t2) const;
  bool CannotBeListed(const ReferenceChunk& chunk, const ReferenceStar& s) const;
  void Circumstances(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real& pos, Real& alt, Real& a,
                     Real& b) const;
  double SunAltitudeSine(const ReferenceChunk& chunk, double jdTT) const;
  TEventCircumstances Details(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real pos, Real alt) const;

  Site site_;
  double lonEast_ = 0, lat_ = 0;      // radians
  double height_ = 0;                 // metres above the ellipsoid
  double fixed_[3] = {0, 0, 0};       // Earth-fixed, Earth equatorial radii
  double fixedNorth_[3] = {0, 0, 0};  // its change for one degree of latitude north
};

}  // namespace predict
