// The classic test of one star in one chunk at one place, written on the
// geometry's interface for the tests that drive a single occultation: the
// conjunction, then the contacts and the filters of the place.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "predict/events.h"
#include "predict/geometry.h"

namespace predict {

// True when the sine of the Sun's altitude at Mjd (UT) is below -0.1, the
// default darkness limit of the filters.
inline bool IsSunDown(Real Mjd, Real LonWest, Real RhoCos, Real RhoSin) {
  return SunAltitudeSine(Mjd, LonWest, RhoCos, RhoSin) < EventFilters{}.SunSineLimit;
}

// Tests one star (apparent place of date, degrees) in the chunk [A, B]; an
// occultation that passes the filters of the place adds its listed events
// to `events` and one to `occultedCount`.
inline void TestStarOccultation(Real A, Real B, const ChunkMoon& moon, const Site& site, Real StarRa, Real StarDec,
                                const std::string& StarName, Real StarMag, TEventCollection& events,
                                std::int32_t& occultedCount) {
  bool found;
  Real tc;
  FindConjunction(A, B, moon, StarRa, StarDec, found, tc);
  if (!found) return;
  std::vector<TEventRec> pair;
  if (!TestStarAtPlace(moon, tc, site, StarRa, StarDec, StarName, StarMag, pair, nullptr, nullptr)) return;
  ++occultedCount;
  for (TEventRec& e : pair) events.Insert(std::move(e));
}

}  // namespace predict
