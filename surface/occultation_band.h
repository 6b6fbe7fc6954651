// The band of the Earth over which the Moon occults one star or a body's
// centre: at instants across the conjunction, the section of the Moon's
// shadow (the disc of radius k on the plane at right angles to the light)
// across the direction of its motion, from its southern edge to its
// northern, carried along the rays of the light to the WGS 84 ellipsoid;
// at each point the Moon's and the Sun's altitudes there. With the limit
// lines bounding it, this is what a map of where the event can be seen
// draws.
#pragma once

#include <string>
#include <vector>

#include "surface/graze_search.h"

namespace predict {

struct BandPoint {
  bool OnEarth = false;     // the ray of the light through this point of the shadow meets the Earth
  double Lon = 0, Lat = 0;  // degrees, geodetic, east longitude
  double MoonAltitude = 0;  // degrees, geometric
  double SunAltitude = 0;   // degrees, geometric
};

struct OccultationBand {
  std::string Star;  // trailing blanks removed; a body's Russian name
  Real Mag = 0;
  bool Body = false;          // a planet's or minor planet's centre rather than a star
  Real ConjunctionMjdUT = 0;  // the conjunction in right ascension (a body's least geocentric angle), UT
  // The rows are instants (MJD of UT). Each row's columns are spread over
  // the part of the shadow's section whose rays meet the Earth, from its
  // southern end to its northern, closer together towards the ends (where
  // the rays graze the Earth and a step across the shadow is a long way on
  // the ground): the first and the last point of a row lie on the shadow's
  // edge or on the Earth's limb. A row whose section misses the Earth has
  // no point on the Earth; the first and the last instant at which the
  // section touches the Earth are rows of their own, so that the band's
  // ends close.
  std::vector<Real> RowsMjdUT;
  int Columns = 0;
  std::vector<BandPoint> Points;  // row by row
  std::vector<BandPoint> Centre;  // a point a row: the central line (where the light passes the Moon's centre)
  // A body's disc is partly hidden within its apparent radius of either
  // edge: those two zones, a row each as the band's rows, `ZoneColumns`
  // points from the inner side (the disc wholly hidden) to the outer (the
  // disc wholly free). Empty for a star.
  int ZoneColumns = 0;
  std::vector<BandPoint> NorthZone, SouthZone;
  // The northern and southern limits over the whole Earth, unfiltered: for
  // a star as the limit solver gives them, for a body the band's edges.
  std::vector<LimitLine> Limits;
  const BandPoint& At(std::size_t row, int column) const {
    return Points[row * static_cast<std::size_t>(Columns) + static_cast<std::size_t>(column)];
  }
};

struct BandOutcome {
  bool CatalogueOpened = true;
  bool CatalogueHeaderBad = false;
  std::vector<std::string> Error;      // the ephemeris failed: the lines of the message
  std::vector<OccultationBand> Bands;  // every occultation of the wanted stars in the period, in time order
};

// Which bodies come with the stars: those `input.Stars` names, or the
// bodies alone (those named, every one when none is).
enum class BandBodies { Named, Only };

// FindOccultationBands: the band of each occultation of the wanted stars
// and bodies.
//   Given:    input       the catalogue, the period (Julian centuries from
//                         J2000.0, TT), ET - UT (seconds, or the measured
//                         value of each instant), the magnitude limit and
//                         the stars (input.Stars); its region, filters and
//                         height are not used: the band covers the whole
//                         Earth at the ellipsoid
//             observer    told of refused catalogue lines and messages
//             bodies      the planets and minor planets that come with the
//                         stars (BandBodies)
//             rowSeconds  the rows' spacing, seconds of time
//             columns     the points across the shadow (one: its middle)
//   Returned: (function value) every occultation in time order, each with
//                         its rows (MJD of UT), the points of each row
//                         (longitude east and geodetic latitude in degrees,
//                         the Moon's and the Sun's geometric altitudes in
//                         degrees) and both limits over the whole Earth;
//                         Error when the ephemeris failed
//   Notes:
//   1. On the reference method's chunk (predict/reference_method.h): the
//      same Moon, stars and observer as its contacts, so that the band's
//      edges are the limits of predict/limit_line.h; a body's rays start
//      from the body's own position, its parallax included.
//   2. Each row's section of the shadow is cut where its rays leave the
//      Earth's limb, its points closer towards the ends, and the first and
//      last instants at which the shadow touches the Earth are rows of
//      their own, so that the band's ends close along the limb.
BandOutcome FindOccultationBands(const GrazeInput& input, RunObserver& observer, BandBodies bodies = BandBodies::Named,
                                 double rowSeconds = 30, int columns = 41);

}  // namespace predict
