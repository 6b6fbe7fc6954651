/*
 * Picks the calculation method for a run and implements the one built on the fitted lunar series.
 * BeginChunk must come before TestStar, which reads the Moon fit, matrix and Earth velocity left
 * for that chunk.
 */
#include "predict/method.h"

#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "predict/engine.h"
#include "predict/reference_method.h"

namespace predict {

namespace {

// The fast, normal and precise methods: the lunar series fitted over the
// chunk, the stars reduced at the chunk's middle.
class SeriesMethod final : public ChunkMethod {
 public:
  explicit SeriesMethod(const MethodSetup& setup)
      : setup_(setup), order_(FitOrder(setup.AccuracyIndex)), moon_{ra_, dec_, dist_} {}

  bool BeginChunk(Real chunkStart, Real chunkEnd, std::vector<std::string>&) override {
    start_ = chunkStart;
    end_ = chunkEnd;
    // The fit reaches kFitMargin past both ends, so times slightly outside the chunk still lie
    // within it.
    moon::FitMoonPolys(chunkStart - kFitMargin, chunkEnd + kFitMargin, order_, ra_, dec_, dist_);
    const Real middle = (chunkStart + chunkEnd) / 2;
    // One matrix and velocity serve the whole chunk, so a star's apparent place stays fixed from
    // start_ to end_.
    astro::PrecNutMatrix(setup_.CatalogueEquinox, middle, matrix_);
    astro::EarthVelocity(middle, vx_, vy_, vz_);
    return true;
  }

  void TestStar(const TStarRec&, Real meanRa, Real meanDec, const std::string& name, Real mag,
                TEventCollection& events, std::int32_t& occultedCount) const override {
    // ApparentStarPlace overwrites its arguments, hence the copies.
    Real ra = meanRa, dec = meanDec;
    astro::ApparentStarPlace(matrix_, vx_, vy_, vz_, ra, dec);
    TestStarOccultation(start_, end_, moon_, setup_.Place, ra, dec, name, mag, events, occultedCount);
  }

 private:
  MethodSetup setup_;
  std::int16_t order_;
  moon::TChebPoly ra_, dec_, dist_;
  ChunkMoon moon_;
  Real start_ = 0, end_ = 0;
  astro::TMatrix33 matrix_{};
  Real vx_ = 0, vy_ = 0, vz_ = 0;
};

}  // namespace

std::unique_ptr<ChunkMethod> MakeChunkMethod(const MethodSetup& setup) {
  // Any index other than 3 gets the series method, unchecked here.
  if (setup.AccuracyIndex == kReferenceMethod) return std::make_unique<ReferenceMethod>(setup);
  return std::make_unique<SeriesMethod>(setup);
}

}  // namespace predict
