// Whether the Moon hides a star for the observer within one chunk of the
// period, by the fundamental plane through the Earth's centre perpendicular
// to the star's direction, and the two events of such an occultation.
#pragma once

#include <string>
#include <vector>

#include "moon/lunarfit.h"
#include "predict/events.h"

namespace predict {

using moon::TChebPoly;

inline constexpr Real kMoonRadiusK2 = 0.07425625L;  // k^2, k = 0.2725 Earth radii

// The Moon of one chunk and the observing place.
struct ChunkMoon {
  const TChebPoly& Ra;    // degrees, continuous over the chunk
  const TChebPoly& Dec;   // degrees
  const TChebPoly& Dist;  // Earth equatorial radii
};

// Which occultations, and which of their contacts, are listed. The defaults
// list an occultation when one of its contacts is more than 5 degrees high
// and the sine of the Sun's altitude at its middle is below -0.1 (the Sun
// more than about 5.7 degrees down); PerEvent judges each contact by its own
// altitude and its own Sun instead.
struct EventFilters {
  Real MinAltitude = 5.0L;     // degrees, strict
  Real SunSineLimit = -0.1L;   // sine of the Sun's altitude, strict
  bool PerEvent = false;
};

struct Site {
  Real DeltaT;   // ET - UT, seconds
  Real LonWest;  // degrees, positive west
  Real RhoCos;   // Earth radii
  Real RhoSin;
  Real Latitude = 0;  // geographic, degrees: the horizon of the circumstances
  EventFilters Filters{};
};

// Conjunction in RA within [A, B] (regula falsi) and the geocentric
// closeness test. Tc in Julian centuries, ephemeris time.
void FindConjunction(Real A, Real B, const ChunkMoon& moon, Real StarRa, Real StarDec, bool& Found, Real& Tc);

struct Contacts {
  Real T1 = 0, T2 = 0;  // MJD, UT
  Real Pos1 = 0, Pos2 = 0, Alt1 = 0, Alt2 = 0, A1 = 0, A2 = 0, B1 = 0, B2 = 0;
  Real X1 = 0, X2 = 0;  // the contacts in hours from the conjunction
};

// The two moments within 2.5 hours of the conjunction at which the observer
// enters and leaves the Moon's shadow cylinder, with their circumstances.
void FindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, bool& Ok,
                  Contacts& contacts);

// The circumstances of the two contacts that FindContacts found (Ok), from
// the same fitted Moon: the sky, the phase, the limb, and the depth of the
// track inside the limb.
void ContactDetails(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                    const Contacts& contacts, TEventCircumstances& first, TEventCircumstances& second);

// Sine of the Sun's altitude at Mjd (UT) over the horizon of the place's
// geocentric coordinates.
Real SunAltitudeSine(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin);
// True when the sine of the Sun's altitude at Mjd (UT) is below -0.1.
bool IsSunDown(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin);

// The part of the test that depends on the place, after a conjunction at
// Tc: an occultation that passes the filters of the place appends its listed
// events to `found` (disappearance first) and returns true.
// With `quickCheck`, a place that cannot list an event (CanListAtPlace) is
// left before the contacts are searched: the result is the same.
bool TestStarAtPlace(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                     const std::string& StarName, Real StarMag, std::vector<TEventRec>& found, bool quickCheck);

// False when no contact of a conjunction at Tc can be listed at the place:
// the star stays below the filters' lowest altitude, or the Sun above their
// darkness limit, over the whole scan of 2.5 hours either side (bounds from
// the range of the hour angles, with the margins written at the code).
bool CanListAtPlace(Real Tc, const Site& site, Real StarRa, Real StarDec);

// Tests one star (apparent place of date, degrees) in the chunk [A, B]; an
// occultation that is high enough and in a dark sky adds its two events to
// `events` and one to `occultedCount`.
void TestStarOccultation(Real A, Real B, const ChunkMoon& moon, const Site& site, Real StarRa, Real StarDec,
                         const std::string& StarName, Real StarMag, TEventCollection& events,
                         std::int32_t& occultedCount);

}  // namespace predict
