// Which stars of a pass the Moon can come near during one chunk, so that
// only those are reduced to their apparent places and tested. The stars are
// sorted by right ascension: the Moon's range of right ascension over a
// short piece of the chunk, widened by the margins below, bounds a
// contiguous run of them (two across 0 h), and the Moon's range of
// declination over the same piece, widened alike, bounds them further.
//
// Two rules, after the conjunction the stars are tested by:
//
// The fit's own conjunction (the fast, normal and precise methods): a star
// is listed only when its apparent right ascension r (or r - 360) equals the
// fit's within the conjunction's tolerance at a moment t of [A, B], and
// there |sin(dm - d) rm| < 1.5 (dm, rm the Moon's declination and distance
// at t, d the star's apparent declination). With the Moon's declination
// within 90 - asin(1.5 / rm) of the equator (checked; else every
// declination is taken), that is |dm - d| < asin(1.5 / rm): in the frame of
// date the star lies in the Moon's range of right ascension over the piece
// that holds t, and within that reach of its range of declination. The
// pieces last an hour and cover [A, B]; the reach needs no room in right
// ascension.
//
// A Moon of the method's own (the reference method): the star may be taken
// wherever it comes within the reach of the Moon's centre during the
// chunk's fit, quarter days of it at a time; the reach then widens the right
// ascension too.
//
// The margins, each an upper bound:
// - reach: a star farther than asin(1.5 / r) from the Moon's centre (r its
//   distance in Earth radii) fails the geocentric closeness test of the
//   conjunction, and no observer on the Earth (radius 1) or up to 0.2 Earth
//   radii above it can see it behind the limb (Moon's radius 0.2725): the
//   reach covers the Moon's radius and its parallax together; 1E-9 degree
//   more covers the rounding of the closeness test;
// - the apparent place: the precession-nutation matrix moves a direction by
//   at most its distance from the unit matrix (Frobenius norm), aberration
//   by at most the Earth's velocity in units of c; together theta =
//   asin(|M - 1| + |v|), in right ascension (below) and in declination;
//   in declination alone, for the fit's own conjunction, the smaller bound
//   from the matrix's third row that star_window.cpp derives;
// - proper motion: the largest of the pass over the centuries between the
//   catalogue's epoch and the chunk's middle, in right ascension and in
//   declination as the mean place adds it;
// - the fit between its samples: departs from them by less than f'' h^2 / 8
//   (|f''| < 4 degrees per day squared for the Moon's right ascension and
//   declination): with samples 30 minutes apart less than 0.0003 degree,
//   taken as 0.005 degree; with samples 3 hours apart less than 0.01
//   degree, taken as 0.05 degree, and a further 0.05 degree covers a Moon
//   that is not this fit (the lunar theories differ by far less); 0.1 Earth
//   radius the distance between samples;
// - the conjunction's tolerance in right ascension (1E-6 degree);
// - an angular margin R becomes a margin in right ascension of
//   2 asin(sin(R / 2) / cos D), D the largest declination the Moon's and the
//   star's places can have (from the haversine of the distance).
// - the stars' places in double precision for the search (off the
//   catalogue's by less than 1E-13 degree): 1E-9 degree about each box.
// Stars with a right ascension outside 0 h to 24 h or a declination beyond
// the poles (a catalogue may hold them) are tested in every chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "astro/transforms.h"
#include "catalogue/catalogue.h"
#include "predict/geometry.h"

namespace predict {

// What the skip needs to know of the stars of one pass.
struct PassStarIndex {
  // With `pool`, the copies are made by its threads (the same index).
  explicit PassStarIndex(const TStarCollection& stars, WorkerPool* pool = nullptr);
  const TStarCollection& Stars;
  Real MaxPmRa = 0;                      // seconds of time per century, largest magnitude
  Real MaxPmDec = 0;                     // arcseconds per century, largest magnitude
  std::size_t First = 0, Last = 0;       // the stars [First, Last) lie in 0 h to 24 h, |Dec| <= 90
  std::vector<std::int32_t> Everywhere;  // the others, tested in every chunk
  // Of every star in double precision, side by side for the search and
  // the quick screen: hours, degrees, and their proper motions.
  std::vector<double> Ra, Dec, PmRa, PmDec;
  // The mean place of star i at `centuries` from the catalogue's epoch, in
  // degrees, as StarMeanPlace computes it but in double precision.
  void MeanPlace(std::size_t i, double centuries, double& ra, double& dec) const {
    ra = (Ra[i] + centuries * PmRa[i] / 3600) * 15;
    dec = Dec[i] + centuries * PmDec[i] / 3600;
  }
};

// One chunk as the skip sees it.
struct ChunkView {
  Real A, B;              // the chunk, Julian centuries
  const ChunkMoon& Moon;  // fitted over [A - FitMargin, B + FitMargin]
  Real FitMargin;
  const astro::TMatrix33& Matrix;  // catalogue equinox to date
  Real VX, VY, VZ;                 // the Earth's velocity, units of c
  Real CenturiesFromEpoch;         // the chunk's middle less the catalogue's epoch
  // True when the stars are tested by FindConjunction over [A, B] on this
  // very fit; false for a method with a Moon of its own.
  bool FitConjunction = false;
};

// Replaces `out` with the indices, ascending, of the stars that can come
// within reach of the Moon during the chunk.
void ChunkCandidates(const PassStarIndex& pass, const ChunkView& chunk, std::vector<std::int32_t>& out);

}  // namespace predict
