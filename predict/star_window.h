// Which stars of a pass the Moon can come near during one chunk, so that
// only those are reduced to their apparent places and tested. The stars are
// sorted by right ascension: the Moon's range of right ascension over a
// quarter of a day, widened by the margins below, bounds a contiguous run
// of them (two across 0 h), and the Moon's range of declination over the
// same quarter day, widened alike, bounds them further.
//
// The margins, each an upper bound:
// - reach: a star farther than asin(1.5 / r) from the Moon's centre (r its
//   distance in Earth radii) fails the geocentric closeness test of the
//   conjunction, and no observer on the Earth (radius 1) or up to 0.2 Earth
//   radii above it can see it behind the limb (Moon's radius 0.2725): the
//   reach covers the Moon's radius and its parallax together;
// - the apparent place: the precession-nutation matrix moves a direction by
//   at most its distance from the unit matrix (Frobenius norm), aberration
//   by at most the Earth's velocity in units of c; together theta =
//   asin(|M - 1| + |v|);
// - proper motion: the largest of the pass over the centuries between the
//   catalogue's epoch and the chunk's middle, in right ascension and in
//   declination as the mean place adds it;
// - the fit: the Moon is sampled every 3 hours; between samples it departs
//   from them by less than f'' h^2 / 8 < 0.01 degree (|f''| < 4 degrees per
//   day squared for the Moon's right ascension and declination), taken as
//   0.05 degree; a further 0.05 degree covers a method whose Moon is not
//   this fit (the lunar theories differ by far less), and 0.1 Earth radius
//   the distance between samples;
// - an angular margin R becomes a margin in right ascension of
//   2 asin(sin(R / 2) / cos D), D the largest declination the Moon's and the
//   star's places can have (from the haversine of the distance).
// Stars with a right ascension outside 0 h to 24 h or a declination beyond
// the poles (a catalogue may hold them) are tested in every chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "astro/transforms.h"
#include "predict/catalogue.h"
#include "predict/geometry.h"

namespace predict {

// What the skip needs to know of the stars of one pass.
struct PassStarIndex {
  explicit PassStarIndex(const TStarCollection& stars);
  const TStarCollection& Stars;
  Real MaxPmRa = 0;                      // seconds of time per century, largest magnitude
  Real MaxPmDec = 0;                     // arcseconds per century, largest magnitude
  std::size_t First = 0, Last = 0;       // the stars [First, Last) lie in 0 h to 24 h, |Dec| <= 90
  std::vector<std::int32_t> Everywhere;  // the others, tested in every chunk
  std::vector<Real> Ra, Dec;             // of every star, side by side for the search
};

// One chunk as the skip sees it.
struct ChunkView {
  Real A, B;              // the chunk, Julian centuries
  const ChunkMoon& Moon;  // fitted over [A - FitMargin, B + FitMargin]
  Real FitMargin;
  const astro::TMatrix33& Matrix;  // catalogue equinox to date
  Real VX, VY, VZ;                 // the Earth's velocity, units of c
  Real CenturiesFromEpoch;         // the chunk's middle less the catalogue's epoch
};

// Replaces `out` with the indices, ascending, of the stars that can come
// within reach of the Moon during the chunk.
void ChunkCandidates(const PassStarIndex& pass, const ChunkView& chunk, std::vector<std::int32_t>& out);

}  // namespace predict
