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

// The bands of the stars of `input.Stars` (its region, filters and height
// are not used: the band covers the whole Earth at the ellipsoid). Rows
// every `rowSeconds`, `columns` points across.
BandOutcome FindOccultationBands(const GrazeInput& input, RunObserver& observer, double rowSeconds = 30,
                                 int columns = 41);

}  // namespace predict
