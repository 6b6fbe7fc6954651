// The northern and southern limit lines of a graze: the points of the Earth
// (the WGS 84 ellipsoid at a height) from which the star's track just
// touches the Moon's mean limb, k = 0.2725076 Earth equatorial radii.
//
// At an instant t the star's light reaches every observer along its
// direction s, and the Moon's shadow on the plane through the observer at
// right angles to s is a disc of radius k. An observer grazes at t when its
// offset from the centre of that disc is k long and at right angles to the
// Moon's motion relative to it: the track touches the limb there. That
// gives, for each t, one point of each limit (where the ray through it hits
// the Earth); the line is that curve, cut at the grid of longitudes (or of
// latitudes where it runs north-south).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "astro/height.h"
#include "predict/circumstances.h"

namespace predict {

// What the limit line needs of the sky, for one star and one stretch of
// time: all vectors on the axes of one frame whose third axis is the
// Earth's axis of rotation, lengths in Earth equatorial radii (6378.137 km),
// times Julian Dates in TT.
class GrazeSky {
 public:
  virtual ~GrazeSky() = default;
  // The unit vector along which the star's light reaches an observer.
  virtual void Star(double jdTT, double s[3]) const = 0;
  // An Earth-fixed point (WGS 84 geocentric) in the frame, and back.
  virtual void ToSky(double jdTT, const double fixed[3], double out[3]) const = 0;
  virtual void ToFixed(double jdTT, const double sky[3], double out[3]) const = 0;
  // The Moon's centre as the contact test of an observer at `observer`
  // (in the frame) takes it, from that observer.
  virtual void MoonFrom(double jdTT, const double observer[3], double d[3]) const = 0;
  // The Sun from the Earth's centre.
  virtual void Sun(double jdTT, double out[3]) const = 0;
  // The unit vector of the Moon's north pole of rotation.
  virtual void MoonPole(double jdTT, double out[3]) const = 0;
  // ET - UT at an instant, days.
  virtual double DeltaTDays(double jdTT) const = 0;
};

enum class LimitSide : std::uint8_t { North, South };

// One point of a limit line with what an observer there needs.
struct LimitPoint {
  double JdTT = 0;
  Real MjdUT = 0;
  double DeltaT = 0;            // ET - UT at the instant, seconds
  double LonEast = 0, Lat = 0;  // degrees, geodetic
  double Height = 0;            // metres above the ellipsoid, as solved
  double Undulation = 0;        // the geoid's height above the ellipsoid there, metres
  double Fixed[3] = {0, 0, 0};  // the point, Earth-fixed, Earth radii
  Real PosAngle = 0;            // of the star at the limb, from north through east
  Real AxisAngle = 0;           // the same from the Moon's north pole of rotation
  // The cotangent of the star's altitude (the star at the Moon's limb): a
  // station H metres above the line's height finds the line H TanZ metres
  // away towards the star's azimuth.
  Real TanZ = 0;
  Real StarAzimuth = 0;      // degrees from north through east
  TEventCircumstances Circ;  // Moon and Sun in the sky, phase, limb, cusp angle
};

struct LimitLine {
  LimitSide Side = LimitSide::North;
  std::vector<LimitPoint> Points;  // in time order
};

struct LimitLineOptions {
  double FromJd = 0, ToJd = 0;      // the stretch of time searched, JD TT
  double StepDeg = 0.5;             // the grid of longitudes (or latitudes)
  astro::SeaLevelHeight HeightMsl;  // the line's
  // The geoid's height above the ellipsoid at (east longitude, latitude),
  // degrees, in metres; none: the geoid is taken for the ellipsoid.
  std::function<double(double, double)> Undulation;
  // Points are kept where the Moon is higher than this (degrees) and the
  // sine of the Sun's altitude is below the limit.
  double MinMoonAltitude = 5;
  double SunSineLimit = -0.1;
  // Only points in the region, when given (east longitude, latitude).
  std::function<bool(double, double)> Within;
  // Whether the line between two of its points (east longitude, latitude;
  // the second longitude within 180 degrees of the first) can pass through
  // the region: the grid is cut only there. None: everywhere.
  std::function<bool(double, double, double, double)> Near;
};

// LimitPointAt: the point of a limit at an instant.
//   Given:    sky     the star and the Moon (GrazeSky: Earth equatorial
//                     radii, JD TT)
//             jdTT    the instant, Julian Date, TT
//             side    the northern or the southern limit
//             height  metres above the WGS 84 ellipsoid
//             guess   the point at a nearby instant, in the sky frame
//                     (Earth radii), or none: it speeds the solution up
//   Returned: (function value) the point, its longitude east and geodetic
//                     latitude (degrees), UT (MJD), ET - UT (s), the star's
//                     position angle, axis angle, azimuth (degrees) and TanZ,
//                     and the circumstances; none when the ray through it
//                     misses the Earth
//   Notes:
//   1. Solved by iteration on the ray along the star's light to 1E-10
//      Earth radii (0.6 mm); the Moon's motion relative to the observer by
//      a central difference of 30 s.
//   2. The axis angle is measured from the Moon's north pole of rotation
//      (IauMoonPole).
std::optional<LimitPoint> LimitPointAt(const GrazeSky& sky, double jdTT, LimitSide side, double height,
                                       const double* guess = nullptr);

// LimitPointAtMsl: the same at a height above mean sea level.
//   Given:    heightMsl   metres above the EGM96 geoid
//             undulation  the geoid's height above the ellipsoid (metres)
//                         at (east longitude, latitude) in degrees
//                         (astro::Geoid::Undulation); none: the geoid is
//                         taken for the ellipsoid
//             the others as LimitPointAt
//   Returned: (function value) as LimitPointAt, with the undulation used;
//                         none as LimitPointAt, or when the geoid gives
//                         no finite height there
//   Notes:
//   1. The height above the ellipsoid is astro::AboveEllipsoid of the
//      geoid's height at the point found, solved again until two
//      undulations agree within a millimetre (at most six times).
std::optional<LimitPoint> LimitPointAtMsl(const GrazeSky& sky, double jdTT, LimitSide side,
                                          astro::SeaLevelHeight heightMsl,
                                          const std::function<double(double, double)>& undulation,
                                          const double* guess = nullptr);

// SolveLimitLines: both limits over a stretch of time.
//   Given:    sky      as LimitPointAt
//             options  the stretch (JD TT), the grid's step (degrees), the
//                      line's height above sea level and the geoid, the
//                      filters and the region
//   Returned: (function value) the limits with points, each its points in
//                      time order
//   Notes:
//   1. The line is traced every 5 minutes, then cut at the grid of
//      longitudes (multiples of the step), or of latitudes where it runs
//      more north-south than east-west, to 1E-9 degree (0.1 mm); a point
//      is kept where it passes the filters and lies in the region. A limit
//      with no such point is left out.
//   2. A station H metres above the line's height finds the line H TanZ
//      metres towards the star's azimuth (to first order: within 5 m up to
//      TanZ 4 for 1,000 m; README).
std::vector<LimitLine> SolveLimitLines(const GrazeSky& sky, const LimitLineOptions& options);

// NearestLimit: a limit line seen from a place, for the line at the
// place's height.
//   Given:    sky, side  as LimitPointAt
//             lonEast, lat  the place, degrees (east longitude, geodetic
//                        latitude)
//             height     metres above the WGS 84 ellipsoid
//             jdTT, halfWidth  the instants searched, jdTT -/+ halfWidth
//                        (Julian Date and days, TT); the stretch must hold
//                        one nearest point only
//   Returned: (function value) the geodesic from the place to the line's
//                        nearest point: its length (km) and azimuth at the
//                        place (degrees from north through east); none
//                        when no point of the stretch is on the Earth
//   Reference: astro::WgsGeodesic (Karney 2013, J. Geodesy 87, 43).
struct LimitOffset {
  LimitSide Side = LimitSide::North;
  double Km = 0, Azimuth = 0;
};
std::optional<LimitOffset> NearestLimit(const GrazeSky& sky, LimitSide side, double lonEast, double lat, double height,
                                        double jdTT, double halfWidth);

// IauMoonPole: the Moon's north pole of rotation.
//   Given:    jdTT  Julian Date, TT
//   Returned: out   the pole, a unit vector on the axes of the ICRS
//   Notes:
//   1. The pole's right ascension and declination of the IAU Working
//      Group's model with its periodic terms in E1 to E13.
//   Reference: Archinal et al. 2011, Celest. Mech. Dyn. Astr. 109, 101,
//             table 2 (IAU WGCCRE 2009).
void IauMoonPole(double jdTT, double out[3]);

}  // namespace predict
