#include "predict/star_window.h"

#include <algorithm>
#include <cmath>

namespace predict {

namespace {

constexpr Real kReachEarthRadii = 1.5L;  // the closeness limit of the conjunction
constexpr Real kPieceDays = 0.25L;       // the Moon's path is bounded a quarter day at a time
constexpr Real kBetweenSamples = 0.05L;  // degrees
constexpr Real kOtherMoon = 0.05L;       // degrees
constexpr Real kDistanceSlack = 0.1L;    // Earth radii
constexpr Real kDegrees = 180 / astro::kPi;

Real AsinDeg(Real x) { return x >= 1 ? 90 : std::asin(x) * kDegrees; }

// A range of catalogue right ascension in degrees and of declination.
struct Box {
  Real RaLo, RaHi;  // RaHi - RaLo >= 360: every right ascension
  Real DecLo, DecHi;
};

// Appends the stars of [pass.First, pass.Last) with right ascension in
// [loDeg, hiDeg] (within 0 to 360) and declination in the box's band.
void CollectRun(const PassStarIndex& pass, Real loDeg, Real hiDeg, const Box& box, std::vector<std::int32_t>& out) {
  const Real loHours = loDeg / 15, hiHours = hiDeg / 15;
  const auto begin = pass.Ra.begin() + static_cast<std::ptrdiff_t>(pass.First);
  const auto end = pass.Ra.begin() + static_cast<std::ptrdiff_t>(pass.Last);
  auto i = static_cast<std::size_t>(std::lower_bound(begin, end, loHours) - pass.Ra.begin());
  for (; i < pass.Last && pass.Ra[i] <= hiHours; ++i) {
    if (pass.Dec[i] >= box.DecLo && pass.Dec[i] <= box.DecHi) out.push_back(static_cast<std::int32_t>(i));
  }
}

void CollectBox(const PassStarIndex& pass, const Box& box, std::vector<std::int32_t>& out) {
  if (box.RaHi - box.RaLo >= 360) {
    CollectRun(pass, 0, 360, box, out);
    return;
  }
  const Real turns = std::floor(box.RaLo / 360);
  const Real lo = box.RaLo - 360 * turns, hi = box.RaHi - 360 * turns;
  if (hi < 360) {
    CollectRun(pass, lo, hi, box, out);
  } else {
    CollectRun(pass, lo, 360, box, out);
    CollectRun(pass, 0, hi - 360, box, out);
  }
}

}  // namespace

PassStarIndex::PassStarIndex(const TStarCollection& stars) : Stars(stars) {
  const auto& items = stars.Items();
  // Sorted by right ascension: the stars before 0 h come first, those from
  // 24 h on last.
  First = static_cast<std::size_t>(
      std::lower_bound(items.begin(), items.end(), Real(0), [](const TStarRec& s, Real h) { return s.RA < h; }) -
      items.begin());
  Last = static_cast<std::size_t>(
      std::lower_bound(items.begin(), items.end(), Real(24), [](const TStarRec& s, Real h) { return s.RA < h; }) -
      items.begin());
  Ra.reserve(items.size());
  Dec.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TStarRec& s = items[i];
    Ra.push_back(s.RA);
    Dec.push_back(s.Dec);
    MaxPmRa = std::max(MaxPmRa, std::fabs(s.PmRA));
    MaxPmDec = std::max(MaxPmDec, std::fabs(s.PmDec));
    if (i < First || i >= Last || !(std::fabs(s.Dec) <= 90)) Everywhere.push_back(static_cast<std::int32_t>(i));
  }
}

void ChunkCandidates(const PassStarIndex& pass, const ChunkView& chunk, std::vector<std::int32_t>& out) {
  out.clear();
  // How far the apparent place can lie from the mean place.
  Real offUnit = 0;
  for (int i = 0; i < 9; ++i) {
    const Real d = chunk.Matrix[static_cast<std::size_t>(i)] - (i % 4 == 0 ? 1 : 0);
    offUnit += d * d;
  }
  const Real shift = std::sqrt(offUnit) + std::sqrt(chunk.VX * chunk.VX + chunk.VY * chunk.VY + chunk.VZ * chunk.VZ);
  const Real theta = AsinDeg(shift);
  const Real years = std::fabs(chunk.CenturiesFromEpoch);
  const Real pmRa = pass.MaxPmRa * years / 240;     // seconds of time to degrees
  const Real pmDec = pass.MaxPmDec * years / 3600;  // arcseconds to degrees

  const Real from = chunk.A - chunk.FitMargin, to = chunk.B + chunk.FitMargin;
  const Real pieceLength = kPieceDays / astro::kDaysPerCentury;
  const int pieces = std::max(1, static_cast<int>(std::ceil((to - from) / pieceLength)));
  const auto sampleAt = [&](int k) { return k == 2 * pieces ? to : from + (to - from) * k / (2 * pieces); };
  for (int j = 0; j < pieces; ++j) {
    Real raLo = 0, raHi = 0, decLo = 0, decHi = 0, dist = 0;
    for (int k = 0; k < 3; ++k) {
      const Real t = sampleAt(2 * j + k);
      const Real ra = moon::T_EVAL(chunk.Moon.Ra, t), dec = moon::T_EVAL(chunk.Moon.Dec, t);
      const Real r = moon::T_EVAL(chunk.Moon.Dist, t);
      if (k == 0 || ra < raLo) raLo = ra;
      if (k == 0 || ra > raHi) raHi = ra;
      if (k == 0 || dec < decLo) decLo = dec;
      if (k == 0 || dec > decHi) decHi = dec;
      if (k == 0 || r < dist) dist = r;
    }
    const Real nearest = dist - kDistanceSlack;
    const Real reach = nearest > kReachEarthRadii ? AsinDeg(kReachEarthRadii / nearest) : 90;
    const Real R = reach + theta + kBetweenSamples + kOtherMoon;
    const Real D = std::max(std::fabs(decLo), std::fabs(decHi)) + kBetweenSamples + R;
    Box box;
    box.DecLo = decLo - kBetweenSamples - R - pmDec;
    box.DecHi = decHi + kBetweenSamples + R + pmDec;
    const Real raHalf = D >= 90 ? 180 : 2 * AsinDeg(std::sin(R / 2 / kDegrees) / std::cos(D / kDegrees));
    box.RaLo = raLo - kBetweenSamples - raHalf - pmRa;
    box.RaHi = raHi + kBetweenSamples + raHalf + pmRa;
    CollectBox(pass, box, out);
  }
  out.insert(out.end(), pass.Everywhere.begin(), pass.Everywhere.end());
  // Ascending and each star once: marked, then read off in order (the
  // pieces' runs overlap and wrap round 0 h).
  std::vector<char> marked(pass.Ra.size(), 0);
  for (std::int32_t i : out) marked[static_cast<std::size_t>(i)] = 1;
  out.clear();
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i]) out.push_back(static_cast<std::int32_t>(i));
  }
}

}  // namespace predict
