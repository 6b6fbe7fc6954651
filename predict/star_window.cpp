#include "predict/star_window.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/worker_pool.h"

namespace predict {

namespace {

constexpr Real kReachEarthRadii = kConjunctionCloseness;
constexpr Real kReachRounding = 1E-9L;  // degrees
constexpr Real kDistanceSlack = 0.1L;   // Earth radii
constexpr Real kDegrees = 180 / astro::kPi;
// The fit's own conjunction: pieces of an hour, sampled every 30 minutes.
constexpr Real kPieceHours = 1;
constexpr Real kBetweenNearSamples = 0.005L;  // degrees
// The chunk's ends as the conjunction's search may round them: far more
// than the rounding of one step, far less than a second.
constexpr Real kEndRounding = 1E-12L;  // Julian centuries
// A Moon of the method's own: quarter days over the chunk's fit, sampled
// every 3 hours.
constexpr Real kWidePieceHours = 6;
constexpr Real kBetweenSamples = 0.05L;  // degrees
constexpr Real kOtherMoon = 0.05L;       // degrees

Real AsinDeg(Real x) { return x >= 1 ? 90 : std::asin(x) * kDegrees; }

// The margin in right ascension of an angular margin r about places no
// farther than d from the equator, degrees.
Real RaMargin(Real r, Real d) {
  return d >= 90 ? 180 : 2 * AsinDeg(std::sin(r / 2 / kDegrees) / std::cos(d / kDegrees));
}

// A range of catalogue right ascension, in hours within 0 to 24, and of
// declination, widened by the rounding of the stars' places in double.
struct Box {
  double RaLo, RaHi;
  double DecLo, DecHi;
};
constexpr Real kIndexRounding = 1E-9L;  // degrees

// Adds the box of right ascension [raLo, raHi] degrees (any turn; every
// right ascension when 360 or more wide), split in two across 0 h.
void AddBox(Real raLo, Real raHi, Real decLo, Real decHi, std::vector<Box>& boxes) {
  raLo -= kIndexRounding;
  raHi += kIndexRounding;
  decLo -= kIndexRounding;
  decHi += kIndexRounding;
  if (raHi - raLo >= 360) {
    boxes.push_back({0, 24, static_cast<double>(decLo), static_cast<double>(decHi)});
    return;
  }
  const Real turns = std::floor(raLo / 360);
  const Real lo = raLo - 360 * turns, hi = raHi - 360 * turns;
  const auto box = [&](Real from, Real to) {
    boxes.push_back({static_cast<double>(from / 15), static_cast<double>(to / 15), static_cast<double>(decLo),
                     static_cast<double>(decHi)});
  };
  if (hi < 360) {
    box(lo, hi);
  } else {
    box(lo, 360);
    box(0, hi - 360);
  }
}

// The bands of declination of the boxes that cover [lo, hi] in right
// ascension (of `open`, those that begin at lo or before), joined where
// they overlap, ascending.
void BandsOver(const std::vector<const Box*>& open, double lo, double hi,
               std::vector<std::pair<double, double>>& bands) {
  bands.clear();
  for (const Box* b : open) {
    if (b->RaLo <= lo && b->RaHi >= hi) bands.emplace_back(b->DecLo, b->DecHi);
  }
  if (bands.empty()) return;
  std::sort(bands.begin(), bands.end());
  std::size_t n = 0;
  for (std::size_t k = 1; k < bands.size(); ++k) {
    if (bands[k].first <= bands[n].second) bands[n].second = std::max(bands[n].second, bands[k].second);
    else bands[++n] = bands[k];
  }
  bands.resize(n + 1);
}

bool InBands(const std::vector<std::pair<double, double>>& bands, double dec) {
  return std::any_of(bands.begin(), bands.end(), [dec](const auto& b) { return dec >= b.first && dec <= b.second; });
}

// Appends, ascending and each once, the stars of [pass.First, pass.Last)
// that lie in one of the boxes. The same boxes cover each right ascension
// at an edge of a box, and every one between two consecutive edges: one
// sweep takes the stars of each edge and each stretch by the bands of
// those boxes.
void CollectBoxes(const PassStarIndex& pass, std::vector<Box>& boxes, std::vector<std::int32_t>& out) {
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.RaLo < b.RaLo; });
  std::vector<double> edges;
  edges.reserve(2 * boxes.size());
  for (const Box& b : boxes) {
    edges.push_back(b.RaLo);
    edges.push_back(b.RaHi);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<std::pair<double, double>> bands;
  std::vector<const Box*> open;  // the boxes begun at the edge in hand or before, not yet ended
  std::size_t next = 0;
  const auto ra = pass.Ra.begin();
  const auto end = ra + static_cast<std::ptrdiff_t>(pass.Last);
  std::size_t i = pass.First;
  for (std::size_t e = 0; e < edges.size() && i < pass.Last; ++e) {
    const double lo = edges[e];
    std::erase_if(open, [lo](const Box* b) { return b->RaHi < lo; });
    for (; next < boxes.size() && boxes[next].RaLo <= lo; ++next) open.push_back(&boxes[next]);
    i = std::max(i, static_cast<std::size_t>(std::lower_bound(ra + static_cast<std::ptrdiff_t>(i), end, lo) - ra));
    if (i < pass.Last && pass.Ra[i] == lo) {
      BandsOver(open, lo, lo, bands);
      for (; i < pass.Last && pass.Ra[i] == lo; ++i) {
        if (InBands(bands, pass.Dec[i])) out.push_back(static_cast<std::int32_t>(i));
      }
    }
    if (e + 1 == edges.size()) break;
    const double hi = edges[e + 1];
    BandsOver(open, lo, hi, bands);
    if (bands.empty()) continue;
    for (; i < pass.Last && pass.Ra[i] < hi; ++i) {
      if (InBands(bands, pass.Dec[i])) out.push_back(static_cast<std::int32_t>(i));
    }
  }
}

// The Moon's least and largest right ascension and declination and its
// least distance at the samples of one piece.
struct PieceRange {
  Real RaLo = 0, RaHi = 0, DecLo = 0, DecHi = 0, Dist = 0;
};

PieceRange RangeOf(const ChunkMoon& moon, const Real* times, int count) {
  PieceRange p;
  for (int k = 0; k < count; ++k) {
    const Real ra = moon::T_EVAL(moon.Ra, times[k]), dec = moon::T_EVAL(moon.Dec, times[k]);
    const Real r = moon::T_EVAL(moon.Dist, times[k]);
    if (k == 0 || ra < p.RaLo) p.RaLo = ra;
    if (k == 0 || ra > p.RaHi) p.RaHi = ra;
    if (k == 0 || dec < p.DecLo) p.DecLo = dec;
    if (k == 0 || dec > p.DecHi) p.DecHi = dec;
    if (k == 0 || r < p.Dist) p.Dist = r;
  }
  return p;
}

Real ReachOf(Real dist) {
  const Real nearest = dist - kDistanceSlack;
  return nearest > kReachEarthRadii ? AsinDeg(kReachEarthRadii / nearest) + kReachRounding : 90;
}

}  // namespace

PassStarIndex::PassStarIndex(const TStarCollection& stars, WorkerPool* pool) : Stars(stars) {
  const auto& items = stars.Items();
  const std::size_t n = items.size();
  // Sorted by right ascension: the stars before 0 h come first, those from
  // 24 h on last.
  First = static_cast<std::size_t>(
      std::lower_bound(items.begin(), items.end(), Real(0), [](const TStarRec& s, Real h) { return s.RA < h; }) -
      items.begin());
  Last = static_cast<std::size_t>(
      std::lower_bound(items.begin(), items.end(), Real(24), [](const TStarRec& s, Real h) { return s.RA < h; }) -
      items.begin());
  Ra.resize(n);
  Dec.resize(n);
  PmRa.resize(n);
  PmDec.resize(n);
  // In blocks of stars, side by side with a pool: the largest proper
  // motions of the blocks (a maximum is the same in any order) and their
  // stars tested everywhere, joined in the order of the blocks.
  const std::size_t blocks =
      pool == nullptr ? 1 : std::clamp<std::size_t>(n / 8192, 1, 4 * static_cast<std::size_t>(pool->Threads()));
  std::vector<Real> maxPmRa(blocks, 0), maxPmDec(blocks, 0);
  std::vector<std::vector<std::int32_t>> everywhere(blocks);
  const auto copyBlock = [&](int b) {
    const auto k = static_cast<std::size_t>(b);
    for (std::size_t i = n * k / blocks; i < n * (k + 1) / blocks; ++i) {
      const TStarRec& s = items[i];
      Ra[i] = static_cast<double>(s.RA);
      Dec[i] = static_cast<double>(s.Dec);
      PmRa[i] = static_cast<double>(s.PmRA);
      PmDec[i] = static_cast<double>(s.PmDec);
      maxPmRa[k] = std::max(maxPmRa[k], std::fabs(s.PmRA));
      maxPmDec[k] = std::max(maxPmDec[k], std::fabs(s.PmDec));
      if (i < First || i >= Last || !(std::fabs(s.Dec) <= 90)) everywhere[k].push_back(static_cast<std::int32_t>(i));
    }
  };
  if (pool != nullptr) pool->Run(static_cast<int>(blocks), copyBlock);
  else copyBlock(0);
  for (std::size_t k = 0; k < blocks; ++k) {
    MaxPmRa = std::max(MaxPmRa, maxPmRa[k]);
    MaxPmDec = std::max(MaxPmDec, maxPmDec[k]);
    Everywhere.insert(Everywhere.end(), everywhere[k].begin(), everywhere[k].end());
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
  const Real speed = std::sqrt(chunk.VX * chunk.VX + chunk.VY * chunk.VY + chunk.VZ * chunk.VZ);
  const Real theta = AsinDeg(std::sqrt(offUnit) + speed);
  // In declination alone the apparent place moves less: sin(dec) is the
  // third coordinate, w_z / |w| for w = M s + v, s the mean direction. With
  // m3 the matrix's third row and e the distance of M^T M from the unit
  // matrix (Frobenius norms), |w_z - s_z| <= |m3 - (0, 0, 1)| + |v_z| and
  // ||w| - 1| <= e + |v|, so sin(dec) moves by at most
  //   sigma = (|m3 - (0, 0, 1)| + |v_z| + e + |v|) / (1 - e - |v|),
  // and the declination by at most sigma / cos D radians (the slope of the
  // arcsine), D the largest declination of the two places.
  Real offPole = 0, offOrthogonal = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const Real d = chunk.Matrix[6 + i] - (i == 2 ? 1 : 0);
    offPole += d * d;
    for (std::size_t j = 0; j < 3; ++j) {
      Real dot = 0;
      for (std::size_t k = 0; k < 3; ++k) dot += chunk.Matrix[3 * k + i] * chunk.Matrix[3 * k + j];
      const Real o = dot - (i == j ? 1 : 0);
      offOrthogonal += o * o;
    }
  }
  const Real stretch = std::sqrt(offOrthogonal) + speed;
  const Real sigma = stretch < 0.5L ? (std::sqrt(offPole) + std::fabs(chunk.VZ) + stretch) / (1 - stretch) : 2;
  const auto thetaDecAbout = [&](Real D) {
    return D < 90 ? std::min(theta, sigma / std::cos(D / kDegrees) * kDegrees) : theta;
  };
  const Real centuries = std::fabs(chunk.CenturiesFromEpoch);
  const Real pmRa = pass.MaxPmRa * centuries / 240;     // seconds of time to degrees
  const Real pmDec = pass.MaxPmDec * centuries / 3600;  // arcseconds to degrees

  const bool own = chunk.FitConjunction;
  const Real from = own ? chunk.A - kEndRounding : chunk.A - chunk.FitMargin;
  const Real to = own ? chunk.B + kEndRounding : chunk.B + chunk.FitMargin;
  const Real pieceLength = (own ? kPieceHours : kWidePieceHours) / astro::kHoursPerCentury;
  const Real between = own ? kBetweenNearSamples : kBetweenSamples + kOtherMoon;
  const int pieces = std::max(1, static_cast<int>(std::ceil((to - from) / pieceLength)));
  const auto sampleAt = [&](int k) { return k == 2 * pieces ? to : from + (to - from) * k / (2 * pieces); };
  std::vector<Box> boxes;
  boxes.reserve(2 * static_cast<std::size_t>(pieces) + 2);
  for (int j = 0; j < pieces; ++j) {
    const Real times[3] = {sampleAt(2 * j), sampleAt(2 * j + 1), sampleAt(2 * j + 2)};
    const PieceRange p = RangeOf(chunk.Moon, times, 3);
    const Real reach = ReachOf(p.Dist);
    if (own) {
      // In the frame of date: the Moon's right ascension, its declination
      // widened by the reach; then the mean places about them.
      Real decLo = p.DecLo - between - reach, decHi = p.DecHi + between + reach;
      if (std::max(std::fabs(p.DecLo), std::fabs(p.DecHi)) + between + reach >= 90) decLo = -90, decHi = 90;
      const Real D = std::max(std::fabs(decLo), std::fabs(decHi)) + theta;
      const Real raHalf = RaMargin(theta, D);
      const Real decHalf = thetaDecAbout(D);
      const Real raTolerance = kConjunctionRaTolerance + between;
      AddBox(p.RaLo - raTolerance - raHalf - pmRa, p.RaHi + raTolerance + raHalf + pmRa, decLo - decHalf - pmDec,
             decHi + decHalf + pmDec, boxes);
    } else {
      const Real R = reach + theta + between;
      const Real D = std::max(std::fabs(p.DecLo), std::fabs(p.DecHi)) + kBetweenSamples + R;
      const Real raHalf = RaMargin(R, D);
      AddBox(p.RaLo - kBetweenSamples - raHalf - pmRa, p.RaHi + kBetweenSamples + raHalf + pmRa,
             p.DecLo - kBetweenSamples - R - pmDec, p.DecHi + kBetweenSamples + R + pmDec, boxes);
    }
  }
  CollectBoxes(pass, boxes, out);
  if (!pass.Everywhere.empty()) {
    std::vector<std::int32_t> both;
    both.reserve(out.size() + pass.Everywhere.size());
    std::set_union(out.begin(), out.end(), pass.Everywhere.begin(), pass.Everywhere.end(), std::back_inserter(both));
    out = std::move(both);
  }
}

}  // namespace predict
