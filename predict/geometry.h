// Whether the Moon hides a star for the observer within one chunk of the
// period, by the fundamental plane through the Earth's centre perpendicular
// to the star's direction, and the two events of such an occultation.
//
// On the fundamental plane (Earth equatorial radii) X points east and Y
// north of the star's direction; the star is hidden while the observer's
// projection lies within k of the Moon's centre's. Times are Julian
// centuries of ephemeris time (Tc) or MJD in UT (the contacts); angles
// degrees; position angles count from north through east; altitudes are
// over the horizon of the place's geocentric coordinates, without
// refraction. The method is Bessel's, as in the Explanatory Supplement to
// the Astronomical Ephemeris (1961) and in Montenbruck and Pfleger,
// Astronomy on the Personal Computer (OCCULT). The a and b coefficients:
// the event comes a minutes later per degree of longitude east of the place
// and b minutes later per degree of latitude north.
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

// FindConjunction: the conjunction in right ascension within a chunk.
//   Given:    A, B     the chunk, Julian centuries (ET)
//             moon     its fitted Moon
//             StarRa, StarDec  the star's apparent place of date, degrees
//   Returned: Found    a conjunction in [A, B] (ends included) that passes
//                      the geocentric closeness test: the Moon's centre
//                      within kConjunctionCloseness of the Earth's on the
//                      fundamental plane, |sin(dec_moon - dec) r| < 1.5
//             Tc       its moment, Julian centuries (ET); 0 when the
//                      chunk brackets none
//   Notes:    Regula falsi on the fitted right ascension to within
//             kConjunctionRaTolerance; a star's RA is also tried less 360,
//             where the fit runs below zero.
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

// FindContacts: the two moments within 2.5 hours of the conjunction at
// which the observer enters and leaves the Moon's shadow cylinder.
//   Given:    moon, Tc  the chunk's Moon and the conjunction (FindConjunction)
//             site      the place
//             StarRa, StarDec  the star's apparent place, degrees
//             track, windows  the Moon's samples shared by places, and the
//                      scan's windows that can hold a crossing (the result
//                      is the same with or without them)
//   Returned: Ok        two crossings found
//             contacts  their moments (MJD, UT), position angles [0, 360),
//                      altitudes, a and b (minutes per degree), hours from
//                      the conjunction
//   Notes:    Ten parabolas (QuadInterpolate) through samples of the shadow
//             function X^2 + Y^2 - k^2 a quarter hour apart, k^2 =
//             kMoonRadiusK2, the hour angle turned by kSiderealRate; the
//             first two crossings in time order. The rates for a and b by
//             a forward step of a quarter hour.
void FindContacts(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec, bool& Ok,
                  Contacts& contacts, MoonTrack* track = nullptr, std::uint16_t windows = kEveryWindow);

// ContactDetails: the circumstances of the two contacts that FindContacts
// found (Ok), from the same fitted Moon.
//   Returned: first, second  ComputeCircumstances of each contact (the Sun
//                      from SunPosition at its ET moment), the depth of the
//                      track inside the limb as a share of k (its deepest
//                      point by golden section between the contacts), the
//                      near-graze mark and the other contact's time and
//                      position angle
void ContactDetails(const ChunkMoon& moon, Real Tc, const Site& site, Real StarRa, Real StarDec,
                    const Contacts& contacts, TEventCircumstances& first, TEventCircumstances& second);

// SunAltitudeSine: the sine of the Sun's altitude at Mjd (UT) over the
// horizon of the place's geocentric coordinates (LonWest degrees, positive
// west; RhoCos, RhoSin Earth radii), from SunPosition: no refraction, no
// parallax.
Real SunAltitudeSine(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin);

// What a conjunction shows every place alike: its moment in UT and the Sun.
struct ConjunctionSky {
  Real Mjd0 = 0;    // the conjunction, MJD UT
  Real SunRa = 0;   // hours
  Real SunDec = 0;  // degrees
};
// The sky of the conjunction at Tc (Julian centuries, ET) with ET - UT of
// DeltaT seconds: the Sun from SunPosition at the UT moment.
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
