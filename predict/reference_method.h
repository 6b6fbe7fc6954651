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

#include "astro/height.h"
#include "astro/star_reduction.h"
#include "astro/transforms.h"
#include "catalogue/catalogue.h"
#include "predict/events.h"
#include "predict/geometry.h"
#include "predict/vector_series.h"

namespace predict {

inline constexpr double kReferenceMoonK = 0.2725076;  // Moon's radius, Earth equatorial radii
// The contact search of a conjunction looks this far either side of it
// (days), sampling the shadow function at every step (days).
inline constexpr double kReferenceSearchHalfWidth = 3 * (1.0 / 24);
inline constexpr double kReferenceSearchStep = 15.0 / 1440;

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
  // Given:    catalogueEpoch, catalogueEquinox  the catalogue's epoch and
  //                       equinox, Julian centuries from J2000.0 (TT)
  //           deltaT    ET - UT for the whole run, seconds
  //           ownDeltaT instead, the measured value of each instant
  //                       (astro::MeasuredDeltaT)
  ReferenceChunk(Real catalogueEpoch, Real catalogueEquinox, Real deltaT, bool ownDeltaT);
  // With the skip of distant stars, a place first turns away the stars it
  // cannot list by bounds (ReferencePlace::Test): the same events, fewer
  // contact searches.
  void SetScreen(bool on) { screen_ = on; }
  bool Screens() const { return screen_; }
  // Prepare, SampleEphemeris, Finish: the chunk's Moon, Sun and frames.
  //   Given:    chunkStart, chunkEnd  the chunk, Julian centuries from
  //                       J2000.0, TT (the engine's chunk bounds)
  //   Returned: error     the lines of a message naming the date and the
  //                       Swiss Ephemeris' reason, when the function
  //                       returns false
  //             (function value) false when the ephemeris cannot give the
  //                       chunk; the chunk must not be used then
  //   Notes:
  //   1. Prepare = SampleEphemeris then Finish. SampleEphemeris calls the
  //      Swiss Ephemeris (which keeps its state for each thread: call it on
  //      the thread that opened it); Finish, which fits the series, may run
  //      on any thread.
  //   2. Over the chunk widened by the search's reach (kReferenceSearchHalfWidth
  //      and two steps) either side: the star frames as one
  //      astro::StarFrameSeries (degree 5) from ERFA with the Swiss
  //      Ephemeris' Earth (EarthState); the Moon (geometric) as VectorSeries
  //      of degree 9 over stretches of one day, the Sun (apparent) as one
  //      over the whole, from the Swiss Ephemeris' vectors at the Chebyshev
  //      nodes turned to the true equator and equinox of date by the stars'
  //      own matrix, so that all are referred to one frame.
  //   3. ET - UT: with ownDeltaT, astro::MeasuredDeltaT at the start, the
  //      middle and the end of the reach (it changes by a few hundredths of
  //      a second over a chunk, smoothly: three values hold it to well
  //      below a millisecond); else the run's one value.
  //   Reference: Swiss Ephemeris 2.10; ERFA (astro/star_reduction.h).
  bool Prepare(Real chunkStart, Real chunkEnd, std::vector<std::string>& error);
  bool SampleEphemeris(Real chunkStart, Real chunkEnd, std::vector<std::string>& error);
  void Finish();
  // Conjunction: whether the Moon passes a star in this chunk close enough
  // to occult it anywhere on the Earth.
  //   Given:    star      the catalogue star
  //             meanRa, meanDec  its mean place at the chunk's middle,
  //                       degrees, the catalogue's equinox (double
  //                       precision: it only picks the stars and starts
  //                       the search)
  //   Returned: out       the star's apparent place at the conjunction in
  //                       right ascension (radians, true equator and
  //                       equinox of date), its fundamental plane and the
  //                       conjunction Tc (JD TT)
  //             (function value) false when the Moon's centre passes more
  //                       than 1.5 Earth radii from the star's direction
  //   Notes:
  //   1. A quick screen by the other methods' reduction first (0.05 Earth
  //      radii wider), then the conjunction solved on the series to a
  //      millisecond.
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
  // The UT of an instant (JD TT) as the table gives it, MJD.
  Real MjdUt(double jdTT) const;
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
  // Given:    site      the place's record: its longitude (degrees, west
  //                       positive), filters and whether circumstances
  //                       are wanted
  //           latitude  geodetic latitude, degrees
  //           height    above the WGS 84 ellipsoid (eraGd2gc)
  ReferencePlace(const Site& site, Real latitude, astro::EllipsoidHeight height);
  // Test: the occultation of a star at this place.
  //   Given:    chunk     the chunk that holds the star's conjunction
  //             star      the star at its conjunction (Conjunction)
  //             name, mag  the catalogue's name and magnitude, for the rows
  //   Returned: found     the contacts the site's filters list, in time
  //                       order: their UT (MJD), position angle (degrees
  //                       from north through east), altitude (degrees), the
  //                       coefficients a and b (minutes per degree of
  //                       longitude east and of latitude north) and, when
  //                       the site wants them, the circumstances
  //             (function value) true when the star was occulted and at
  //                       least one contact listed
  //   Notes:
  //   1. The contacts solve the definition (the file's head): the shadow
  //      function, the squared distance of the Moon's retarded centre from
  //      the line of sight less k squared, sampled every 15 minutes within
  //      3 hours of Tc, its roots bracketed and solved to half a
  //      millisecond, each contact then once more with the star's place of
  //      its own instant.
  //   2. Against an independent construction of the definition
  //      (tests/predict/reference_accuracy_test: Moscow 2027 and Santiago
  //      1988, stars to 7 mag) the contacts differ by a median of 0.0006 to
  //      0.0007 s, 0.002 s at 95 %, 0.005 s at most.
  //   3. With the chunk's screen on, bounds over the search's reach first
  //      turn away the stars that cannot be listed here (CannotBeListed):
  //      the same contacts, fewer searches.
  //   4. The filters are the other methods': each contact's altitude and
  //      Sun (per event), or the pair's (ListsPair).
  bool Test(const ReferenceChunk& chunk, const ReferenceStar& star, const std::string& name, Real mag,
            std::vector<TEventRec>& found) const;
  // The observer, true equator and equinox of date, Earth radii.
  void ObserverAt(const ReferenceChunk& chunk, double jdTT, double out[3]) const;
  // The sine of the Sun's altitude above the ellipsoid's horizon at jdTT.
  double SunAltitudeSine(const ReferenceChunk& chunk, double jdTT) const;
  // Which of an occultation's two contacts, at t1 and t2 (JD TT) with their
  // altitudes (degrees), the site's filters list: by each one's altitude
  // and Sun, or (not per event) the pair when either is high enough and the
  // Sun down at their middle. False when neither is listed.
  bool ListsPair(const ReferenceChunk& chunk, double t1, Real alt1, double t2, Real alt2, bool& list1,
                 bool& list2) const;

 private:
  double Shadow(const ReferenceChunk& chunk, const ReferenceStar& s, double t) const;
  double Root(const ReferenceChunk& chunk, const ReferenceStar& s, double below, double above) const;
  bool FindChord(const ReferenceChunk& chunk, const ReferenceStar& s, double tc, double& t1, double& t2) const;
  bool CannotBeListed(const ReferenceChunk& chunk, const ReferenceStar& s) const;
  void Circumstances(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real& pos, Real& alt, Real& a,
                     Real& b) const;
  TEventCircumstances Details(const ReferenceChunk& chunk, const ReferenceStar& s, double t, Real pos, Real alt) const;

  Site site_;
  double lonEast_ = 0, lat_ = 0;      // radians
  double height_ = 0;                 // metres above the ellipsoid
  double fixed_[3] = {0, 0, 0};       // Earth-fixed, Earth equatorial radii
  double fixedNorth_[3] = {0, 0, 0};  // its change for one degree of latitude north
};

// The circumstances the two contacts of one occultation take of each other
// and of the chunk: the disappearance `first` at t1, the reappearance
// `second` at t2 (JD TT), their position angles (degrees, as found, before
// the table's rounding) and whether each is listed; each its own ET - UT.
void PairContacts(const ReferenceChunk& chunk, double t1, Real pos1, bool list1, TEventRec& first, double t2, Real pos2,
                  bool list2, TEventRec& second);
// The listed ones of the pair into `found`, in their order.
void ListPair(TEventRec&& first, bool list1, TEventRec&& second, bool list2, std::vector<TEventRec>& found);

}  // namespace predict
