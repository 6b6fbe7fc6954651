// The band of the Earth over which the Moon occults one star: at instants
// across the star's conjunction, the section of the Moon's shadow (the
// disc of radius k on the plane at right angles to the star's light)
// across the direction of its motion, from its southern edge to its
// northern, carried along the star's rays to the WGS 84 ellipsoid; at each
// point the Moon's and the Sun's altitudes there. With the limit lines of
// the limit solver bounding it, this is what a map of where the event can
// be seen draws.
#pragma once

#include <string>
#include <vector>

#include "surface/graze_search.h"

namespace predict {

struct BandPoint {
  bool OnEarth = false;     // the star's ray through this point of the shadow meets the Earth
  double Lon = 0, Lat = 0;  // degrees, geodetic, east longitude
  double MoonAltitude = 0;  // degrees, geometric
  double SunAltitude = 0;   // degrees, geometric
};

struct OccultationBand {
  std::string Star;  // trailing blanks removed
  Real Mag = 0;
  Real ConjunctionMjdUT = 0;  // the conjunction in right ascension, UT
  // The rows are instants (MJD of UT), the columns the fractions of the
  // shadow's width from its southern edge (0) to its northern (1).
  std::vector<Real> RowsMjdUT;
  int Columns = 0;
  std::vector<BandPoint> Points;  // row by row
  // The northern and southern limits over the whole Earth, unfiltered, as
  // the limit solver gives them.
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

// FindOccultationBands: the band of each occultation of the wanted stars.
//   Given:    input       the catalogue, the period (Julian centuries from
//                         J2000.0, TT), ET - UT (seconds, or the measured
//                         value of each instant), the magnitude limit and
//                         the stars (input.Stars); its region, filters and
//                         height are not used: the band covers the whole
//                         Earth at the ellipsoid
//             observer    told of refused catalogue lines and messages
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
//      edges are the limits of predict/limit_line.h.
//   2. The rows span a fixed window about the conjunction in right
//      ascension (3 hours either side); a point whose ray misses the
//      Earth is not OnEarth. The limits are solved over the same window
//      without filters, at the grid of input.StepDeg.
BandOutcome FindOccultationBands(const GrazeInput& input, RunObserver& observer, double rowSeconds = 30,
                                 int columns = 41);

}  // namespace predict
