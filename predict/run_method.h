// The calculation methods as the engine and the two programs run them: one
// interface, one implementation for the three methods that fit the lunar
// series over each chunk at their order (fast, normal, precise) and one for
// the reference method, which takes the Moon and the Sun of the Swiss
// Ephemeris, a measured ET - UT of each contact and its own contact search.
// Whatever differs between the methods (the chunk each sets up, how it
// tests a star at the places, its ET - UT, the ephemeris it needs, whether
// it lists the planets and takes a height) is asked of the method here;
// its names and its fit order stay in the table of predict/method.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "predict/method.h"
#include "predict/period.h"

namespace predict {

struct RunInput;
class RunObserver;
struct TRunState;
struct ChunkSetup;
struct PassStarIndex;
struct PlaceRun;
struct Findings;

// How the chunks of a run with threads are set up: every chunk of the
// period at once before the first pass's stars, or (large chunks that need
// the ephemeris on the calling thread) a batch at a time as the chunk loop
// comes to them.
enum class ChunkSchedule : std::uint8_t { AllAhead, InBatches };

class RunMethod {
 public:
  explicit constexpr RunMethod(const MethodTraits& traits) : traits_(traits) {}
  RunMethod(const RunMethod&) = delete;
  RunMethod& operator=(const RunMethod&) = delete;

  constexpr const MethodTraits& Traits() const { return traits_; }

  // ET - UT of a run over the period: the method's value for its middle
  // (seconds), `known` false when that is an estimate not trusted or a
  // prediction; `middleYear` the middle's year.
  virtual Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) const = 0;
  // Whether each contact takes the measured ET - UT of its own instant
  // (astro::MeasuredDeltaT) unless one value is given for the whole run.
  virtual bool DeltaTOfEachContact() const = 0;
  // Whether the method lists the planets and the minor planets too.
  virtual bool ListsPlanets() const = 0;
  // Whether the method takes the place's height (--height): the others take
  // every place on the ellipsoid.
  virtual bool TakesHeight() const = 0;
  // Whether what the run needs beyond the program is there (false: the
  // observer was told what is missing, nothing is to be computed).
  virtual bool EphemerisReady(const RunInput& input, RunObserver& observer) const = 0;

  // The chunks of a run with threads.
  virtual ChunkSchedule Schedule() const = 0;
  // Whether the stars the skip keeps in a chunk are picked by the Moon's
  // fit over the chunk (else by the method's own Moon, in its test).
  virtual bool FitPicksStars() const = 0;
  // A chunk's setup in two steps: what it takes of the Swiss Ephemeris, on
  // the calling thread (with the lines of a message in `error` when it
  // cannot be had), and, once the Moon's fit, the matrix and the Earth's
  // velocity are in `c`, the rest, on any thread.
  virtual void BeginChunk(ChunkSetup& c, const RunInput& input, const TRunState& run,
                          std::vector<std::string>& error) const = 0;
  virtual void FinishChunk(ChunkSetup& c, const RunInput& input) const = 0;
  // Tests star i of the pass in the chunk at every place, the events into
  // `out`. `counting` carries the catalogue's epoch and counts the star.
  virtual void TestStar(const ChunkSetup& c, const PassStarIndex& index, std::int32_t i, const RunInput& input,
                        const std::vector<PlaceRun>& places, TRunState& counting, Findings& out) const = 0;

 protected:
  // The methods are the constants of RunMethodOf, never destroyed through
  // this interface.
  ~RunMethod() = default;

 private:
  const MethodTraits& traits_;
};

// The method of an accuracy index (one out of range: the normal method, as
// TraitsOf takes it).
const RunMethod& RunMethodOf(int accuracyIndex);
const RunMethod& RunMethodOf(Method m);

}  // namespace predict
