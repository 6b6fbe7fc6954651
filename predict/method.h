// A calculation method as the run sees it: what it prepares once per chunk
// of the period and how it tests one star in that chunk. The three methods
// of the lunar series share one implementation (the Moon fitted over the
// chunk with a polynomial of their order); the reference method has its
// own (reference_method.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "predict/catalogue.h"
#include "predict/events.h"
#include "predict/geometry.h"

namespace predict {

// Accuracy index of the reference method.
inline constexpr int kReferenceMethod = 3;

class ChunkMethod {
 public:
  virtual ~ChunkMethod() = default;
  // Prepares the chunk [chunkStart, chunkEnd] (Julian centuries, ephemeris
  // time). False, with the lines of a message, when it cannot be computed.
  virtual bool BeginChunk(Real chunkStart, Real chunkEnd, std::vector<std::string>& error) = 0;
  // Tests one star, given with its mean place at the chunk's middle
  // (degrees, from StarMeanPlace); an accepted occultation adds its two
  // events and one to `occultedCount`. Reads only what BeginChunk prepared.
  virtual void TestStar(const TStarRec& star, Real meanRa, Real meanDec, const std::string& name, Real mag,
                        TEventCollection& events, std::int32_t& occultedCount) const = 0;
};

// Where the run observes from and what it knows of the catalogue.
struct MethodSetup {
  int AccuracyIndex = 1;
  Site Place{};             // ET - UT, longitude west, geocentric site values
  Real Latitude = 0;        // geodetic, degrees north
  Real HeightMetres = 0;    // above the ellipsoid (the reference method only)
  Real CatalogueEpoch = 0;  // Julian centuries from J2000.0
  Real CatalogueEquinox = 0;
};

std::unique_ptr<ChunkMethod> MakeChunkMethod(const MethodSetup& setup);

}  // namespace predict
