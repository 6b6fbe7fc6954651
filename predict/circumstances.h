// What an observer needs to know about one contact beyond the table's
// columns: where the Moon and the Sun stand in the sky, how full the Moon is,
// whether the contact is on the sunlit or the dark part of the limb and how
// far from a cusp, the star's apparent place, and whether the occultation is
// close to a graze.
//
// Angles in degrees; altitudes without refraction; azimuths from north
// through east; position angles from north through east. Places of date,
// geocentric unless said; distances in Earth equatorial radii.
#pragma once

#include <cstdint>

#include "astro/constants.h"
#include "astro/timescale.h"
#include "predict/body.h"

namespace predict {

using astro::Real;

// One astronomical unit in Earth equatorial radii, to 0.1 as the
// circumstances have always taken it: the Sun's distance enters only the
// Moon's phase angle, where 0.01 radius more or less is far below 0.001".
inline constexpr Real kAstronomicalUnitRadii = 23454.8L;
static_assert(kAstronomicalUnitRadii - astro::kAstronomicalUnitKm / astro::kEarthEquatorialRadiusKm < 0.05L &&
              astro::kAstronomicalUnitKm / astro::kEarthEquatorialRadiusKm - kAstronomicalUnitRadii < 0.05L);
// An occultation whose deepest point lies within this share of the Moon's
// radius of the limb is close to a graze.
inline constexpr Real kNearGrazeShare = 0.03L;

enum class Limb : std::uint8_t { Bright, Dark };

struct TEventCircumstances {
  bool Known = false;     // false for an event made without them
  Real MoonAltitude = 0;  // topocentric, of the Moon's centre
  Real MoonAzimuth = 0;   // [0, 360)
  Real StarAltitude = 0;  // as the table's h, unrounded
  Real SunAltitude = 0;
  Real Elongation = 0;    // geocentric angle Moon - Sun, [0, 180]
  Real Illuminated = 0;   // per cent of the disc lit, + waxing, - waning
  Real BrightLimbPA = 0;  // position angle of the midpoint of the bright limb
  Limb ContactLimb = Limb::Dark;
  Real CuspAngle = 0;  // [0, 90] along the limb from the nearer cusp
  char Cusp = 'N';     // which cusp is the nearer: 'N' or 'S'
  Real StarRa = 0;     // apparent place of date, degrees [0, 360)
  Real StarDec = 0;
  Real Depth = 0;          // deepest point of the track inside the limb, share of the Moon's radius
  bool NearGraze = false;  // Depth below kNearGrazeShare
  // Of a near-graze of the reference method: the nearer limit line of the
  // graze, how far from the place across the ground and in which
  // direction.
  bool LimitKnown = false;
  Real LimitKm = 0;
  Real LimitAzimuth = 0;  // from north through east
  // The other contact of the same occultation.
  Real PairTime = 0;  // MJD, UT
  Real PairPosAngle = 0;
  bool PairListed = true;  // false when the filters left the other contact out
  // ET - UT of this contact, seconds, when it is its own (the reference
  // method's measured value of the instant) rather than the run's one value.
  bool OwnDeltaT = false;
  Real DeltaT = 0;
  // What is occulted: a star, or a body with a disc (a planet).
  OccultedBody Body = OccultedBody::Star;
  bool HasDisc() const { return BodyTraitsOf(Body).HasDisc; }
  // Of a planet's centre (HasDisc()): its disc's contacts with the
  // limb, MJD UT. On a disappearance the first (the disc touches the limb)
  // and the second (wholly hidden), on a reappearance the third (it begins
  // to reappear) and the fourth (wholly out); the second and third are
  // absent (DiscLastKnown / DiscFirstKnown false) when the disc is never
  // wholly hidden (Partial).
  Real DiscFirst = 0, DiscLast = 0;
  bool DiscFirstKnown = false, DiscLastKnown = false;
  bool DiscPartial = false;
  Real DiscRadius = 0;      // the disc's apparent radius from the place, arc seconds
  Real DiscMoonRadius = 0;  // the Moon's, from the place at the contact, arc seconds
  // Of Saturn's centre: the outer edge of its rings taken as a circle about
  // the centre (kSaturnRingRadiusKm), its contacts as the disc's. A circle
  // overstates the rings across their minor axis, by all of their width
  // when they are seen edge-on.
  bool Ring = false;
  Real RingFirst = 0, RingLast = 0;
  bool RingFirstKnown = false, RingLastKnown = false;
  bool RingPartial = false;
  Real RingRadius = 0;  // arc seconds, from the place
};

// Everything the circumstances of one contact are computed from.
struct ContactGeometry {
  Real PosAngle = 0;  // of the contact
  Real StarRa = 0, StarDec = 0, StarAltitude = 0;
  Real MoonRa = 0, MoonDec = 0, MoonDist = 0;  // geocentric, of date; distance in Earth radii
  Real SunRa = 0, SunDec = 0;                  // geocentric, degrees
  Real SunDist = kAstronomicalUnitRadii;       // Earth radii
  Real LocalSiderealDeg = 0;                   // local sidereal time, degrees
  Real Latitude = 0;                           // geographic, for the horizon
  Real RhoCos = 0, RhoSin = 0;                 // the place from the Earth's centre, Earth radii
  Real ObliquityDeg = 23.4393L;                // tells waxing from waning
};

// HorizonPlace: equatorial to horizontal coordinates.
//   Given:    ra, dec   the direction, degrees
//             lstDeg    local sidereal time, degrees
//             latitude  the horizon's latitude, degrees (geographic)
//   Returned: altitude  degrees, [-90, 90], no refraction
//             azimuth   degrees, [0, 360), from north through east
void HorizonPlace(Real ra, Real dec, Real lstDeg, Real latitude, Real& altitude, Real& azimuth);

// TopocentricPlace: the Moon's centre as seen from the place (the
// parallax, up to a degree).
//   Given:    ra, dec, dist   geocentric place, degrees, Earth radii
//             lstDeg          local sidereal time, degrees
//             rhoCos, rhoSin  the place (GeocentricSite), Earth radii
//   Returned: topoRa [0, 360), topoDec  degrees
void TopocentricPlace(Real ra, Real dec, Real dist, Real lstDeg, Real rhoCos, Real rhoSin, Real& topoRa, Real& topoDec);

// MoonPhase: the Moon's phase from the geocentric Moon and Sun.
//   Given:    moonRa, moonDec, moonDist  degrees, Earth radii
//             sunRa, sunDec, sunDist     degrees, Earth radii
//             obliquity  of the ecliptic, degrees: tells waxing from waning
//   Returned: elongation    Moon - Sun, degrees, [0, 180]
//             illuminated   per cent of the disc lit, (1 + cos i) / 2 of the
//                           phase angle i at the Moon; + waxing, - waning
//             brightLimbPA  position angle of the bright limb's midpoint,
//                           degrees, [0, 360), from north through east
//   Reference: Meeus, Astronomical Algorithms (1998), ch. 48.
void MoonPhase(Real moonRa, Real moonDec, Real moonDist, Real sunRa, Real sunDec, Real sunDist, Real obliquity,
               Real& elongation, Real& illuminated, Real& brightLimbPA);

// LimbOfContact: the limb of a contact at position angle `pa` (degrees).
// The sunlit half of the limb is the half centred on the bright limb's
// midpoint, between the two cusps where the terminator meets the limb. The
// cusp angle (degrees, [0, 90]) counts along the limb from the nearer cusp,
// and `cusp` says whether that is the northern ('N') or southern ('S') one.
void LimbOfContact(Real pa, Real brightLimbPA, Limb& limb, Real& cuspAngle, char& cusp);

// ComputeCircumstances: all of the above for one contact (the Moon's
// altitude and azimuth topocentric, the Sun's geocentric); Depth,
// NearGraze and the pair fields are the caller's.
TEventCircumstances ComputeCircumstances(const ContactGeometry& g);

}  // namespace predict
