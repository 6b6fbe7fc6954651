/*
 * Loads the stars once, then has the chosen method begin each chunk and test every loaded star in
 * it. The run state goes through the load before its epoch and equinox are handed to the method,
 * and events from all chunks gather in one collection. An empty result can also mean that the
 * reference ephemeris was not ready or a chunk failed to begin.
 */
#include "support/method_run.h"

#include <fstream>

#include "astro/transforms.h"
#include "predict/method.h"

namespace test_support {

std::vector<predict::TEventRec> MethodEvents(const predict::RunInput& input) {
  using namespace predict;
  std::ifstream file(input.CataloguePath, std::ios::binary);
  platform::HeapBudget budget;
  RunObserver quiet;
  TStarCollection stars(&budget);
  TRunState run;
  run.MagLimit = input.MagIndex + 5;
  LoadStarPortion(file, run, stars, budget, quiet);
  if (input.AccuracyIndex == kReferenceMethod && !ReferenceEphemerisReady(input, quiet)) return {};
  Real rhoCos, rhoSin;
  astro::GeocentricSite(input.Latitude, rhoCos, rhoSin);
  const auto method = MakeChunkMethod({input.AccuracyIndex, Site{input.DeltaT, input.Longitude, rhoCos, rhoSin},
                                       input.Latitude, input.HeightMetres, run.CatalogueEpoch,
                                       run.CatalogueEquinox});
  TEventCollection events;
  Real chunkEnd = input.StartT;
  do {
    const Real chunkStart = chunkEnd;
    chunkEnd = chunkStart + kChunkLength;
    // A chunk running past the period is cut to just beyond EndT, which also ends the loop.
    if (chunkEnd > input.EndT) chunkEnd = input.EndT + kLastChunkExtra;
    std::vector<std::string> error;
    if (!method->BeginChunk(chunkStart, chunkEnd, error)) return {};
    const Real middle = (chunkStart + chunkEnd) / 2;
    for (const TStarRec& star : stars.Items()) {
      Real ra, dec, mag;
      std::string name;
      // One mean place, taken for the chunk's middle, serves the whole chunk.
      StarMeanPlace(middle, star, run, ra, dec, mag, name);
      method->TestStar(star, ra, dec, name, mag, events, run.OccultedCount);
    }
  } while (chunkEnd < input.EndT);
  return events.Items();
}

}  // namespace test_support
