// The reference method («эталонный»): the Moon and the Sun from the Swiss
// Ephemeris, the stars reduced in full by ERFA, the observer on the WGS 84
// ellipsoid turned by the Earth rotation angle of UT1 = TT - ET_UT, and the
// contacts solved on the definition: the instants at which the observer's
// line of sight to the star passes at k = 0.2725076 Earth equatorial radii
// from the Moon's centre (the Moon's mean limb).
#pragma once

#include <array>
#include <vector>

#include "astro/star_reduction.h"
#include "astro/transforms.h"
#include "predict/method.h"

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
  bool Empty() const { return segments_.empty(); }

 private:
  std::vector<Segment> segments_;
};

class ReferenceMethod final : public ChunkMethod {
 public:
  explicit ReferenceMethod(const MethodSetup& setup);
  bool BeginChunk(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) override;
  void TestStar(const TStarRec& star, Real meanRa, Real meanDec, const std::string& name, Real mag,
                TEventCollection& events, std::int32_t& occultedCount) const override;

  // Parts the tests check on their own. Times are Julian Dates in TT.
  void MoonAt(double jdTT, double out[3]) const { moon_.Evaluate(jdTT, out); }
  void ObserverAt(double jdTT, double out[3]) const;
  // Apparent place of date of a catalogue star (radians).
  void StarPlace(const TStarRec& star, double jdTT, double& ra, double& dec) const;

 private:
  struct Star;
  double Shadow(const Star& s, double t) const;
  double Root(const Star& s, double below, double above) const;
  bool FindChord(const Star& s, double tc, double& t1, double& t2) const;
  bool FindConjunction(double ra, double lo, double hi, double& tc) const;
  astro::StarFrame FrameAt(double jdTT) const;
  double EoAt(double jdTT) const;
  void Circumstances(const Star& s, double t, Real& pos, Real& alt, Real& a, Real& b) const;
  double SunAltitudeSine(double jdTT) const;

  MethodSetup setup_;
  double lonEast_ = 0, lat_ = 0;  // radians
  double site_[3] = {0, 0, 0};    // the observer, Earth-fixed, Earth equatorial radii
  double siteNorth_[3] = {0, 0, 0};  // its change for one degree of latitude north
  double deltaTDays_ = 0;
  double epochJd_ = 0, equinoxJd_ = 0;
  // The chunk.
  double ta_ = 0, tb_ = 0;  // JD TT
  // The Moon hour by hour over the chunk: right ascension in degrees, made
  // continuous, declination in radians, distance in Earth radii.
  struct MoonSample {
    double T, Ra, Dec, Dist;
  };
  std::vector<MoonSample> table_;
  VectorSeries moon_, sun_;
  std::vector<astro::StarFrame> frames_;
  double frameStart_ = 0;
  astro::TMatrix33 matrix_{};  // the quick reduction that picks the stars to look at closely
  Real vx_ = 0, vy_ = 0, vz_ = 0;
};

}  // namespace predict
