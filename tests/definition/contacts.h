// Occultation contacts by their definition, built for the accuracy tests
// from the field's libraries alone, sharing no code with the reference
// method's fits, frames or observer. The library (tests/definition) links
// the Swiss Ephemeris and ERFA and nothing of the program's; the layering
// check (tests/layering/check_includes.py) refuses an include of any of the
// program's folders here, and the library's include path does not hold
// them. The caller names the folder of the Swiss Ephemeris' files (the
// tests give the build's TARVIN_SWE_EPHE_DIR, never the program's own
// choice of a folder), and the stars come from the library's own reading
// of the catalogue's lines (definition/stars.h).
//
// The event is taken in the barycentric frame: the star's light reaches the
// observer (its barycentric position at t) along the star's astrometric
// direction (space motion by eraPmpx, light deflection by the Sun by
// eraLdsun; no aberration, which belongs to the observer's frame and changes
// no event). The star is hidden while that ray passes the Moon's centre,
// where it stood at t - tau (tau the light time from the observer, iterated),
// closer than the Moon's radius R = k a_E (k = 0.2725076, a_E = 6378.137 km).
// A contact is an instant at which the miss distance equals R.
//
// The Earth, the Moon and the Sun are the Swiss Ephemeris' barycentric
// geometric vectors on the ICRS axes (SEFLG_BARYCTR | SEFLG_TRUEPOS |
// SEFLG_NOABERR | SEFLG_NOGDEFL); the observer stands on the WGS 84 ellipsoid
// (eraGd2gc), turned into the GCRS by eraC2t06a with UT1 = TT - ET_UT and no
// polar motion. Contacts are found on steps of 20 seconds wherever the ray
// comes near the Moon, the closest approach between steps looked for as
// well, and solved by bisection down to the resolution of a Julian Date.
#pragma once

#include <string>
#include <vector>

#include "definition/stars.h"

namespace definition {

struct Place {
  double LonEastDeg = 0, LatDeg = 0, HeightMetres = 0;
};

struct Occultation {
  std::string Star;
  double Jd1 = 0, Jd2 = 0;    // disappearance and reappearance, JD UT
  double Alt1 = 0, Alt2 = 0;  // the star's geometric altitude at each, degrees
  double SunAltMiddle = 0;    // the Sun's altitude halfway between, degrees
  double Depth = 0;           // 1 - closest miss distance / R
};

// Every occultation of the stars at the place whose contacts both fall in
// [jdFromTT, jdToTT] (Julian Dates, TT), with ET - UT of deltaTSeconds,
// the Swiss Ephemeris reading its files from epheFolder. Only those whose
// star stands above -30 degrees with the Sun below +10 degrees somewhere
// near the conjunction are solved (the others cannot pass a test of an
// altitude above 0 and the Sun below 0 at the middle).
std::vector<Occultation> Occultations(const std::vector<Star>& stars, const Place& place, double jdFromTT,
                                      double jdToTT, double deltaTSeconds, const std::string& epheFolder);

// The least distance of the star's ray from the Moon's centre (as above)
// at the place over [jdFromTT, jdToTT], km: on steps of 20 seconds, then by
// golden section around the closest step. The star's direction is the one
// of the stretch's middle.
double LeastMissKm(const Star& star, const Place& place, double jdFromTT, double jdToTT, double deltaTSeconds,
                   const std::string& epheFolder);

// A body's disc behind the Moon, on the same definition: the ray from the
// observer to the body's centre, where it stood one light time (from the
// observer, iterated) earlier, passes the Moon's centre at the miss
// distance m; with r the body's apparent radius seen from the observer
// (asin of radiusKm over its distance) carried to the Moon's distance
// (times |observer to Moon|), the disc touches the limb where m = R + r
// (first and fourth contacts), is wholly hidden while m < R - r (second and
// third), and its centre crosses the limb where m = R. Steps of 20 s over
// [jdFromTT, jdToTT] and bisection, as for the stars.
struct DiscOccultation {
  bool Found = false;             // the centre was hidden
  double Centre[2] = {0, 0};      // the centre's disappearance and reappearance, JD UT
  double Disc[4] = {0, 0, 0, 0};  // the disc's four contacts, JD UT; the second and third 0 when partial
  bool Partial = false;           // never wholly hidden
  double RadiusArcsec = 0;        // at the deepest point
};
DiscOccultation BodyDisc(int sweBody, double radiusKm, const Place& place, double jdFromTT, double jdToTT,
                         double deltaTSeconds, const std::string& epheFolder);

}  // namespace definition
