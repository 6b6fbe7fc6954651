// Occultations of the planets, Pluto and the four bright minor planets by
// the Moon, on the reference method's Moon and observer: the four contacts
// of the body's disc with the Moon's mean limb and the two of its centre,
// which make the table's lines as a star's contacts do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "astro/height.h"
#include "catalogue/starnames.h"
#include "predict/events.h"
#include "predict/geometry.h"

namespace predict {

class ReferenceChunk;

// The outer edge of Saturn's A ring, km, as NASA's Saturnian Rings Fact
// Sheet gives it (the A ring from 122,170 to 136,775 km from the centre).
inline constexpr double kSaturnRingRadiusKm = 136775;
// The Swiss Ephemeris' body number of Saturn.
inline constexpr int kSaturnSweId = 6;

// One place of a run, as the reference method takes it.
struct BodyPlace {
  Site site;
  Real Latitude = 0;  // degrees
  astro::EllipsoidHeight HeightMetres;
};

// Whether a name (as --star takes it: letter case and runs of blanks do not
// matter) is one of the bodies' Russian or Latin names; the body's Russian
// name in `russian`.
bool IsBodyName(const std::string& name, std::string* russian = nullptr);
// Every body's Russian name, in the order of astro::kBodies.
std::vector<std::string> BodyNames();

// The body where the Earth's centre sees it at a Julian Date in TT: its
// geometric geocentric position one light time earlier, with the Earth's
// motion over that time beyond its velocity put back, so that the
// direction is the astrometric one turned by the annual aberration v/c (as
// the Moon's and the stars' are taken); no light deflection. On the ICRS
// axes, Earth equatorial radii. False, with the reason, as
// astro::BodyGeometricVector.
bool BodyApparentGcrs(int sweId, double jdTT, double xyz[3], std::string& error);

// The bodies' occultations over [startT, endT] (Julian centuries, TT) at
// each place: `found[p]` gets the centre's listed contacts at place p, with
// the disc's contacts in their circumstances (which are filled whether or
// not the site asks for them: the rows need them). Only the bodies that
// `wanted` names (all when it is empty). ET - UT as ReferenceChunk takes
// it. False, with the lines of a message, when the ephemeris has no file
// for a date of the period.
bool FindBodyOccultations(Real startT, Real endT, Real deltaT, bool ownDeltaT, const std::vector<BodyPlace>& places,
                          const StarSelection& wanted, std::vector<std::vector<TEventRec>>& found,
                          std::vector<std::string>& error);

// One close approach of a body to the Moon, for the map of where its
// centre is occulted.
struct BodyApproach {
  std::string Name;  // Russian
  double TcJd = 0;   // the least geocentric angle of the body and the Moon, JD TT
  double RadiusKm = 0, Magnitude = 0;
  // The vector (Earth radii, the chunk's frame) from an observer at o at
  // t to where the body stood one light time from o earlier.
  std::function<void(double, const double*, double*)> SeenFrom;
};

// Every close approach of the bodies that `wanted` names (all when it is
// empty) over [startT, endT], each given to `visit` with its prepared
// reference chunk (both live only for the call). False, with the lines of a
// message, when the ephemeris has no file for a date of the period.
bool ForEachBodyApproach(Real startT, Real endT, Real deltaT, bool ownDeltaT, const StarSelection& wanted,
                         const std::function<void(const ReferenceChunk&, const BodyApproach&)>& visit,
                         std::vector<std::string>& error);

}  // namespace predict
