// The sky of the limit lines from the reference method's chunk: the Moon,
// the Sun and the star's apparent place as its contact search takes them,
// and its observer on the WGS 84 ellipsoid turned with the Earth.
#pragma once

#include "astro/star_reduction.h"
#include "predict/limit_line.h"
#include "predict/reference_method.h"

namespace predict {

class ReferenceGrazeSky : public GrazeSky {
 public:
  // The star near its conjunction `tc` (JD TT) in a prepared chunk; its
  // place is interpolated between the places `halfWidth` days either side.
  // ET - UT is the chunk's.
  ReferenceGrazeSky(const ReferenceChunk& chunk, const TStarRec& star, double tc, double halfWidth);
  void Star(double jdTT, double s[3]) const override;
  void ToSky(double jdTT, const double fixed[3], double out[3]) const override;
  void ToFixed(double jdTT, const double sky[3], double out[3]) const override;
  void MoonFrom(double jdTT, const double observer[3], double d[3]) const override;
  void Sun(double jdTT, double out[3]) const override;
  void MoonPole(double jdTT, double out[3]) const override;
  double DeltaTDays(double jdTT) const override { return chunk_.DeltaTDays(jdTT); }

 private:
  double SiderealAngle(double jdTT) const;

  const ReferenceChunk& chunk_;
  double tc_, halfWidth_;
  double star_[3][3];  // the star's direction before, at and after tc
  astro::StarFrame frame_;
};

}  // namespace predict
