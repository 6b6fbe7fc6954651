// Heights of a place in the two datums the program knows, as two types:
// above the WGS 84 ellipsoid (what the reference method's observer, the
// planets and the rows of the tables take) and above mean sea level by the
// EGM96 geoid (what the limit lines of the grazes are asked for, as a
// station's height is given on a map). A number becomes the height of the
// datum of the field it is given to; one datum's height given where the
// other's is wanted does not compile, and the one conversion between them
// is AboveEllipsoid below, with the geoid's undulation of astro::Geoid.
#pragma once

#include <ostream>
#include <type_traits>

#include "astro/constants.h"

namespace astro {

// Metres above the WGS 84 ellipsoid.
struct EllipsoidHeight {
  constexpr EllipsoidHeight(Real metres = 0) : Metres(metres) {}  // NOLINT: a number is a height of this datum
  Real Metres;
  friend constexpr bool operator==(EllipsoidHeight, EllipsoidHeight) = default;
  friend std::ostream& operator<<(std::ostream& out, EllipsoidHeight h) { return out << h.Metres; }
};

// Metres above mean sea level: above the EGM96 geoid.
struct SeaLevelHeight {
  constexpr SeaLevelHeight(Real metres = 0) : Metres(metres) {}  // NOLINT: a number is a height of this datum
  Real Metres;
  friend constexpr bool operator==(SeaLevelHeight, SeaLevelHeight) = default;
  friend std::ostream& operator<<(std::ostream& out, SeaLevelHeight h) { return out << h.Metres; }
};

// A height above sea level as a height above the ellipsoid, where the
// geoid stands `undulation` metres above the ellipsoid (Geoid::Undulation;
// 0 takes the geoid for the ellipsoid).
constexpr EllipsoidHeight AboveEllipsoid(SeaLevelHeight h, Real undulation) { return h.Metres + undulation; }

// Neither datum's height passes for the other's.
static_assert(!std::is_convertible_v<SeaLevelHeight, EllipsoidHeight>);
static_assert(!std::is_convertible_v<EllipsoidHeight, SeaLevelHeight>);
static_assert(!std::is_convertible_v<EllipsoidHeight, Real> && !std::is_convertible_v<SeaLevelHeight, Real>);

}  // namespace astro
