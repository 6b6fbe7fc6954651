#include "predict/run_method.h"

#include <array>
#include <memory>

#include "astro/ephemeris.h"
#include "astro/timescale.h"
#include "predict/engine.h"
#include "predict/pass_runner.h"
#include "predict/star_window.h"

namespace predict {

namespace {

// The fast, normal and precise methods: the lunar series fitted over each
// chunk at the method's order, the estimate of ET - UT for the period, the
// place at sea level; with the skip, the quick screen in double precision
// (predict/star_screen.h) before the exact test of the fundamental plane.
class FittedMoonMethod final : public RunMethod {
 public:
  using RunMethod::RunMethod;

  Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) const override {
    return predict::PeriodDeltaT(period, known, middleYear);
  }
  bool DeltaTOfEachContact() const override { return false; }
  bool ListsPlanets() const override { return false; }
  bool TakesHeight() const override { return false; }
  bool EphemerisReady(const RunInput&, RunObserver&) const override { return true; }
  ChunkSchedule Schedule() const override { return ChunkSchedule::AllAhead; }
  bool FitPicksStars() const override { return true; }

  void BeginChunk(ChunkSetup&, const RunInput&, const TRunState&, std::vector<std::string>&) const override {}

  void FinishChunk(ChunkSetup& c, const RunInput& input) const override {
    if (input.SkipDistantStars) {
      PrepareScreen(ChunkMoon{c.ra, c.dec, c.dist}, c.start, c.end, c.matrix, c.vx, c.vy, c.vz, input.DeltaT, c.screen);
    }
  }

  void TestStar(const ChunkSetup& c, const PassStarIndex& index, std::int32_t i, const RunInput& input,
                const std::vector<PlaceRun>& places, TRunState& counting, Findings& out) const override {
    const TStarRec& star = index.Stars.Items()[static_cast<std::size_t>(i)];
    Real ra, dec;
    // With the skip, the screen turns away first what the exact test
    // would not list, star by star and place by place, from the star's
    // place in double precision (the star counted all the same); the exact
    // mean place is made only for what it keeps.
    ScreenStar screened;
    ScreenVerdict verdict = ScreenVerdict::Unscreened;
    if (input.SkipDistantStars) {
      double meanRa, meanDec;
      index.MeanPlace(static_cast<std::size_t>(i), static_cast<double>(c.middle - counting.CatalogueEpoch), meanRa,
                      meanDec);
      verdict = ScreenConjunction(c.screen, meanRa, meanDec, screened);
    }
    if (verdict == ScreenVerdict::Rejected) {
      ++counting.StarCounter;
      return;
    }
    if (verdict == ScreenVerdict::Screened) {
      out.listable.assign(places.size(), 0);
      bool any = false;
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (ScreenPlace(c.screen, screened, places[p].screen, &out.listable[p])) any = true;
      }
      if (!any) {
        ++counting.StarCounter;
        return;
      }
    }
    StarMeanPlace(c.middle, star, counting, ra, dec);
    const Real mag = star.Mag;
    const std::string& name = star.Name;
    astro::ApparentStarPlace(c.matrix, c.vx, c.vy, c.vz, ra, dec);
    ++out.apparentPlaces;
    const ChunkMoon moonFit{c.ra, c.dec, c.dist};
    bool found;
    Real tc;
    FindConjunction(c.start, c.end, moonFit, ra, dec, found, tc);
    if (!found) return;
    // What does not depend on the place is computed once for all of them
    // (the plain run, without the skip, computes everything for each). A
    // place the screen has kept needs no further filter before its contacts
    // are searched, and its contact scan looks only in the windows the
    // screen found a crossing can be in.
    MoonTrack track;
    if (verdict == ScreenVerdict::Screened) {
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (out.listable[p] != 0 && TestStarAtPlace(moonFit, tc, places[p].site, ra, dec, name, mag, out.EventsOf(p),
                                                    nullptr, &track, out.listable[p]))
          out.Occulted(p);
      }
      return;
    }
    const ConjunctionSky sky = SkyAtConjunction(tc, input.DeltaT);
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (TestStarAtPlace(moonFit, tc, places[p].site, ra, dec, name, mag, out.EventsOf(p),
                          input.SkipDistantStars ? &sky : nullptr, input.SkipDistantStars ? &track : nullptr))
        out.Occulted(p);
    }
  }
};

// The reference method: the Moon and the Sun of the Swiss Ephemeris in each
// chunk (predict/reference_method.h), the measured ET - UT of each
// contact, the place on the ellipsoid at its height, the planets too; the
// precise method's fit only picks the stars its own conjunction looks at.
class ReferenceRunMethod final : public RunMethod {
 public:
  using RunMethod::RunMethod;

  Real PeriodDeltaT(const Period& period, bool& known, std::int16_t& middleYear) const override {
    predict::PeriodDeltaT(period, known, middleYear);
    known = middleYear <= astro::kLastObservedDeltaTYear;
    return astro::MeasuredDeltaTForT((period.StartT + period.EndT) / 2);
  }
  bool DeltaTOfEachContact() const override { return true; }
  bool ListsPlanets() const override { return true; }
  bool TakesHeight() const override { return true; }
  bool EphemerisReady(const RunInput& input, RunObserver& observer) const override {
    return ReferenceEphemerisReady(input, observer);
  }
  // The large chunks need the Swiss Ephemeris on the thread that opened it.
  ChunkSchedule Schedule() const override { return ChunkSchedule::InBatches; }
  bool FitPicksStars() const override { return false; }

  void BeginChunk(ChunkSetup& c, const RunInput& input, const TRunState& run,
                  std::vector<std::string>& error) const override {
    c.reference =
        std::make_unique<ReferenceChunk>(run.CatalogueEpoch, run.CatalogueEquinox, input.DeltaT, input.OwnDeltaT);
    c.reference->SetScreen(input.SkipDistantStars);
    if (!c.reference->SampleEphemeris(c.start, c.end, error)) c.reference.reset();
  }

  void FinishChunk(ChunkSetup& c, const RunInput&) const override {
    if (c.reference) c.reference->Finish();
  }

  void TestStar(const ChunkSetup& c, const PassStarIndex& index, std::int32_t i, const RunInput&,
                const std::vector<PlaceRun>& places, TRunState& counting, Findings& out) const override {
    const TStarRec& star = index.Stars.Items()[static_cast<std::size_t>(i)];
    // The mean place in double precision: it only picks the stars and
    // starts the search of the conjunction.
    ++counting.StarCounter;
    double meanRa, meanDec;
    index.MeanPlace(static_cast<std::size_t>(i), static_cast<double>(c.middle - counting.CatalogueEpoch), meanRa,
                    meanDec);
    ReferenceStar at;
    if (!c.reference->Conjunction(star, meanRa, meanDec, at)) return;
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (places[p].reference.Test(*c.reference, at, star.Name, star.Mag, out.EventsOf(p))) out.Occulted(p);
    }
  }
};

constexpr FittedMoonMethod kFast(TraitsOf(Method::Fast));
constexpr FittedMoonMethod kNormal(TraitsOf(Method::Normal));
constexpr FittedMoonMethod kPrecise(TraitsOf(Method::Precise));
constexpr ReferenceRunMethod kReference(TraitsOf(Method::Reference));

// In the order of predict/method.h's table.
constexpr std::array<const RunMethod*, kMethodCount> kRunMethods = {&kFast, &kNormal, &kPrecise, &kReference};

// Every method of the table has its own, at its index.
static_assert([] {
  for (int i = 0; i < kMethodCount; ++i) {
    const RunMethod* m = kRunMethods[static_cast<std::size_t>(i)];
    if (m == nullptr || AccuracyIndex(m->Traits().Id) != i) return false;
  }
  return true;
}());

}  // namespace

const RunMethod& RunMethodOf(int accuracyIndex) {
  return *kRunMethods[static_cast<std::size_t>(AccuracyIndex(TraitsOf(accuracyIndex).Id))];
}

const RunMethod& RunMethodOf(Method m) { return RunMethodOf(AccuracyIndex(m)); }

}  // namespace predict
