// Whether the Moon hides a star for the observer within one chunk of the
// period, by the fundamental plane through the Earth's centre perpendicular
// to the star's direction, and the two events of such an occultation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/constants.h"
#include "moon/lunarfit.h"
#include "predict/events.h"

namespace predict {

using moon::TChebPoly;

// k^2 of the classic methods' Moon (k = 0.2725 Earth equatorial radii; see
// astro/constants.h for why not the reference method's 0.2725076).
inline constexpr Real kMoonRadiusK2 = astro::kMoonRadiusKClassicSquared;
inline constexpr Real kConjunctionRaTolerance = 1E-6L;  // degrees: the conjunction's search stops within this
inline constexpr Real kConjunctionCloseness = 1.5L;     // Earth radii: the geocentric closeness test
inline constexpr Real kSiderealRate = astro::kSiderealPerSolarClassic;  // the star's hour angle, hours a solar hour
inline constexpr Real kScanHours = 2.5L;                                // contacts lie within this of the conjunction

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
  Real MinAltitude = 5.0L;    // degrees, strict
  Real SunSineLimit = -0.1L;  // sine of the Sun's altitude, strict
  bool PerEvent = false;
};

struct Site {
  Real DeltaT;   // ET - UT, seconds
  Real LonWest;  // degrees, positive west
  Real RhoCos;   // Earth radii
  Real RhoSin;
  Real Latitude = 0;  // geographic, degrees: the horizon of the circumstances
  EventFilters Filters{};
  bool Circumstances = true;  // the contacts' circumstances are computed (not needed for the table)
};

// Conjunction in RA within [A, B] (regula falsi) and the geocentric
// closeness test. Tc in Julian centuries, ephemeris time.
void FindConjunction(Real A, Real B, const ChunkMoon& moon, Real StarRa, Real StarDec, bool& Found, Real& Tc);

struct Contacts {
  Real T1 = 0, T2 = 0;  // MJD, UT
  Real Pos1 = 0, Pos2 = 0, Alt1 = 0, Alt2 = 0, A1 = 0, A2 = 0, B1 = 0, B2 = 0;
  Real X1 = 0, X2 = 0;  // the contacts in hours from the conjunction
};

// The Moon's part of the fundamental-plane offsets of one conjunction at
// the contact scan's 21 sample times (every quarter hour from -2.5 to +2.5
// hours), filled as they are first needed; and the cosine and sine of the
// star's declination, once StarKnown.
struct MoonTrack {
  static constexpr int kSamples = 21;
  std::array<Real, kSamples> X{}, Y{};
  std::array<bool, kSamples> Known{};
  bool StarKnown = false;
  Real CosDec = 0, SinDec = 0;
};

// The scan's ten windows of half an hour as bits, the earliest lowest: a
// window whose bit is clear is known to hold no crossing (its parabola has
// no root) and is passed over; it would add nothing but its samples.
constexpr std::uint16_t kEveryWindow = 0x3FF;

// The two moments within 2.5 hours of the conjunction at which the observer
// enters and leaves the Moon's shadow cylinder, with their circumstances.
void FindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, bool& Ok,
                  Contacts& contacts, MoonTrack* track = nullptr, std::uint16_t windows = kEveryWindow);

// The circumstances of the two contacts that FindContacts found (Ok), from
// the same fitted Moon: the sky, the phase, the limb, and the depth of the
// track inside the limb.
void ContactDetails(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                    const Contacts& contacts, TEventCircumstances& first, TEventCircumstances& second);

// Sine of the Sun's altitude at Mjd (UT) over the horizon of the place's
// geocentric coordinates.
Real SunAltitudeSine(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin);

// What a conjunction shows every place alike: its moment in UT and the Sun.
struct ConjunctionSky {
  Real Mjd0 = 0;    // the conjunction, MJD UT
  Real SunRa = 0;   // hours
  Real SunDec = 0;  // degrees
};
ConjunctionSky SkyAtConjunction(Real Tc, Real DeltaT);

// False when no contact of the conjunction can be listed at the place: the
// star stays below the filters' lowest altitude, or the Sun above their
// darkness limit, over the whole scan of 2.5 hours either side (bounds from
// the range of the hour angles, with the margins written at the code).
bool CanListAtPlace(const ConjunctionSky& sky, const Site& site, Real StarRa, Real StarDec);

// False when the contact scan at the place cannot find a crossing: in each
// of its ten windows the observer, within a box about its place at the
// window's centre, stays so far from the Moon's track at the three samples
// that the parabola through them cannot reach zero. Fills the track as far
// as it looks.
bool ScanCanFindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, MoonTrack& track);

// The part of the test that depends on the place, after a conjunction at
// Tc: an occultation that passes the filters of the place appends its listed
// events to `found` (disappearance first) and returns true.
// With `sky`, a place that cannot list an event (CanListAtPlace) is left
// before its contacts are searched; with `track`, the Moon's part of the
// scan's samples is shared with the other places of the same conjunction;
// `windows` are those of the scan that can hold a crossing. The result is
// the same either way.
bool TestStarAtPlace(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                     const std::string& StarName, Real StarMag, std::vector<TEventRec>& found,
                     const ConjunctionSky* sky, MoonTrack* track, std::uint16_t windows = kEveryWindow);

}  // namespace predict
