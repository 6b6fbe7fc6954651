// The skip's choice of the stars of a chunk keeps every star the exact test
// finds a conjunction for: stars set right at the edges of its boxes (the
// closeness limit north and south of the Moon, the chunk's first and last
// moments), with and without proper motion, over chunks that hold the
// Moon's turns in declination; and it leaves out most of the others.
#include "predict/star_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "astro/transforms.h"
#include "moon/lunarfit.h"
#include "platform/worker_pool.h"
#include "support/mean_place.h"

using namespace predict;

namespace {

constexpr Real kEpoch = 0;  // J2000

// A chunk of 2027 fitted as the normal method fits it, with the precession,
// nutation and aberration of J2000 places to its middle.
struct Chunk {
  Real A, B;
  moon::TChebPoly ra, dec, dist;
  astro::TMatrix33 matrix{};
  Real vx = 0, vy = 0, vz = 0;
  explicit Chunk(Real a) : A(a), B(a + moon::kChunkLength) {
    moon::FitMoonPolys(A - moon::kFitMargin, B + moon::kFitMargin, 8, ra, dec, dist);
    astro::PrecNutMatrix(kEpoch, (A + B) / 2, matrix);
    astro::EarthVelocity((A + B) / 2, vx, vy, vz);
  }
  ChunkMoon Moon() const { return {ra, dec, dist}; }
  Real Middle() const { return (A + B) / 2; }

  // The mean place whose apparent place is (ra, dec), to the last digits.
  void MeanPlaceOf(Real apparentRa, Real apparentDec, Real& meanRa, Real& meanDec) const {
    ::MeanPlaceOf(matrix, vx, vy, vz, apparentRa, apparentDec, meanRa, meanDec);
  }

  // Whether the exact test finds the catalogue star's conjunction, with
  // its mean place as the engine computes it.
  bool Conjunction(const TStarRec& star) const {
    TRunState run;
    run.CatalogueEpoch = kEpoch;
    Real r, d;
    StarMeanPlace(Middle(), star, run, r, d);
    astro::ApparentStarPlace(matrix, vx, vy, vz, r, d);
    bool found;
    Real tc;
    FindConjunction(A, B, Moon(), r, d, found, tc);
    return found;
  }

  std::vector<std::int32_t> Candidates(const PassStarIndex& index) const {
    std::vector<std::int32_t> out;
    const ChunkMoon moon = Moon();
    ChunkCandidates(index, ChunkView{A, B, moon, moon::kFitMargin, matrix, vx, vy, vz, Middle() - kEpoch, true}, out);
    return out;
  }
};

// The Moon's apparent right ascension at moment t, reduced to [0, 360).
Real MoonRaAt(const Chunk& c, Real t) {
  const Real ra = moon::T_EVAL(c.ra, t);
  return ra - 360 * std::floor(ra / 360);
}

// The catalogue star whose apparent place in the chunk is (ra, dec), with
// the proper motion given.
TStarRec StarAt(const Chunk& c, Real ra, Real dec, Real pmRa, Real pmDec, const std::string& name) {
  Real meanRa, meanDec;
  c.MeanPlaceOf(ra, dec, meanRa, meanDec);
  const Real centuries = c.Middle() - kEpoch;
  Real hours = meanRa / 15 - centuries * pmRa / 3600;
  hours -= 24 * std::floor(hours / 24);
  return TStarRec(hours, pmRa, meanDec - centuries * pmDec / 3600, pmDec, 9, name);
}

// Stars just inside the closeness limit, north and south, every few minutes
// of the chunk and at its very ends; with `pm`, of a proper motion large
// in both coordinates, either way. Each is named by its kind.
void AddStarsAtTheLimit(const Chunk& c, Real pm, std::vector<TStarRec>& stars) {
  std::vector<Real> times;
  for (int k = 0; k <= 2000; ++k) times.push_back(c.A + (c.B - c.A) * k / 2000);
  for (Real d : {1E-12L, 1E-9L}) {
    times.push_back(c.A + d * (c.B - c.A));
    times.push_back(c.B - d * (c.B - c.A));
  }
  for (Real t : times) {
    const Real ra = MoonRaAt(c, t);
    bool found;
    Real tc;
    FindConjunction(c.A, c.B, c.Moon(), ra, moon::T_EVAL(c.dec, t), found, tc);
    if (!found) continue;
    const Real dm = moon::T_EVAL(c.dec, tc), rm = moon::T_EVAL(c.dist, tc);
    const Real reach = astro::RadToDeg(std::asin((kConjunctionCloseness - 1E-9L) / rm));
    for (int side : {-1, 1}) {
      for (int sign : {-1, 1}) {
        stars.push_back(StarAt(c, ra, dm + side * reach, sign * pm * 0.03L, sign * pm, "limit"));
        // Far outside the limit: the exact test finds no conjunction.
        stars.push_back(StarAt(c, ra, dm + side * (reach + 2), sign * pm * 0.03L, sign * pm, "far"));
      }
    }
  }
}

TEST(StarWindow, KeepsEveryStarAtTheEdgesOfItsBoxes) {
  // Three chunks in a row: a month, the Moon's declination turning twice.
  for (int k = 0; k < 3; ++k) {
    const Chunk c(0.2716L + k * moon::kChunkLength);
    std::vector<TStarRec> stars;
    AddStarsAtTheLimit(c, 0, stars);
    AddStarsAtTheLimit(c, 1000, stars);
    // Stars of the whole sky besides, a fifth of a degree apart.
    for (int i = 0; i < 1800; ++i) {
      for (int j = -20; j <= 20; ++j) {
        stars.emplace_back(i / 75.0L, 0, j * 1.5L, 0, 9, "sky");
      }
    }
    // Outside 0 h to 24 h or beyond a pole: tested everywhere.
    stars.emplace_back(24.5L, 0, 10, 0, 9, "outside");
    stars.emplace_back(-0.5L, 0, 10, 0, 9, "outside");
    stars.emplace_back(3, 0, 95, 0, 9, "outside");
    TStarCollection collection;
    for (const TStarRec& s : stars) collection.Add(s);
    collection.Sort();
    const PassStarIndex index(collection);
    const std::vector<std::int32_t> candidates = c.Candidates(index);
    ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
    ASSERT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end());
    std::vector<char> kept(collection.Count(), 0);
    for (std::int32_t i : candidates) kept[static_cast<std::size_t>(i)] = 1;
    int atLimit = 0, far = 0, farKept = 0, sky = 0, skyKept = 0, outside = 0;
    for (std::size_t i = 0; i < collection.Count(); ++i) {
      const TStarRec& s = collection.Items()[i];
      if (s.Name == "outside") {
        ++outside;
        EXPECT_TRUE(kept[i]) << static_cast<double>(s.RA) << " " << static_cast<double>(s.Dec);
        continue;
      }
      const bool conjunction = c.Conjunction(s);
      if (conjunction) {
        EXPECT_TRUE(kept[i]) << k << " " << s.Name << " " << static_cast<double>(s.RA) << " "
                             << static_cast<double>(s.Dec) << " pm " << static_cast<double>(s.PmDec);
      }
      if (s.Name == "limit") atLimit += conjunction ? 1 : 0;
      if (s.Name == "far") {
        EXPECT_FALSE(conjunction);
        ++far;
        farKept += kept[i];
      }
      if (s.Name == "sky") {
        ++sky;
        skyKept += kept[i];
      }
    }
    EXPECT_EQ(outside, 3);
    // Nearly every star at the limit passes the exact test (a few at the
    // chunk's very ends fall just outside it), none of those far outside,
    // and the skip leaves out those and most of the sky.
    EXPECT_GT(atLimit, 8000) << k;
    EXPECT_EQ(farKept, 0) << k << " of " << far;
    EXPECT_LT(skyKept, sky / 10) << k;
    EXPECT_GT(skyKept, 0) << k;
  }
}

TEST(StarWindow, ThreadsBuildTheIndexOfOneThread) {
  // Many blocks of stars; the largest proper motions in late blocks, stars
  // outside 0 h to 24 h or beyond a pole among the others.
  TStarCollection collection;
  for (int i = 0; i < 70000; ++i) {
    const Real ra = i % 997 == 3 ? 24 + i % 5 : i % 1009 == 7 ? -1 - i % 3 : (i % 2400) / 100.0L;
    const Real dec = i % 1201 == 11 ? 91 + i % 7 : (i % 161) - 80.0L;
    const Real pmRa = i == 65001 ? -42.5L : (i % 13) * 0.01L - 0.06L;
    const Real pmDec = i == 40003 ? 77.25L : (i % 17) * -0.02L;
    collection.Add(TStarRec(ra, pmRa, dec, pmDec, 9, "s" + std::to_string(i)));
  }
  collection.Sort();
  WorkerPool pool(4);
  const PassStarIndex one(collection), threads(collection, &pool);
  EXPECT_EQ(threads.First, one.First);
  EXPECT_EQ(threads.Last, one.Last);
  EXPECT_EQ(one.MaxPmRa, 42.5L);
  EXPECT_EQ(one.MaxPmDec, 77.25L);
  EXPECT_EQ(threads.MaxPmRa, one.MaxPmRa);
  EXPECT_EQ(threads.MaxPmDec, one.MaxPmDec);
  EXPECT_GT(one.Everywhere.size(), 100u);
  EXPECT_EQ(threads.Everywhere, one.Everywhere);
  EXPECT_EQ(threads.Ra, one.Ra);
  EXPECT_EQ(threads.Dec, one.Dec);
  EXPECT_EQ(threads.PmRa, one.PmRa);
  EXPECT_EQ(threads.PmDec, one.PmDec);
  ASSERT_EQ(one.Ra.size(), collection.Count());
  for (std::size_t i = 0; i < collection.Count(); i += 4999) {
    EXPECT_EQ(one.Dec[i], static_cast<double>(collection.Items()[i].Dec)) << i;
  }
}

}  // namespace
