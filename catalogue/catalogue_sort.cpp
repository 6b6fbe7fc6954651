// The collection put in its order: ascending right ascension, and among
// equal ones the star read last first.
#include <cmath>
#include <cstring>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "astro/real48.h"
#include "catalogue/catalogue.h"
#include "platform/worker_pool.h"

namespace predict {

namespace {

// Inserting one by one before equal keys puts the star read last first
// among equal right ascensions: ascending right ascension, and among equal
// ones descending reading order. The keys are sorted (a total order while
// no right ascension is NaN), then the stars moved once into their places.
struct SortKey {
  Real ra;
  std::uint32_t index;
};

constexpr auto KeyBefore = [](const SortKey& a, const SortKey& b) {
  return a.ra < b.ra || (a.ra == b.ra && a.index > b.index);
};

// The same order on an integer that holds a right ascension exactly: the
// sign, the exponent and the top 40 bits of the 64-bit significand of the
// x87 format, as an unsigned number that grows with the value (zeros of
// either sign alike). Every 6-byte real qualifies; other values do not.
struct PackedKey {
  std::uint64_t ra;
  std::uint32_t index;
};

constexpr auto PackedBefore = [](const PackedKey& a, const PackedKey& b) {
  return a.ra < b.ra || (a.ra == b.ra && a.index > b.index);
};

bool Pack(Real x, std::uint64_t& key) {
  if constexpr (!astro::kX87LongDouble) {
    return false;
  } else {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    const std::uint64_t biased = signExponent & 0x7FFFu;
    std::uint64_t magnitude = 0;
    if (biased != 0 || significand != 0) {
      // Only normal numbers (the integer bit set) whose low 24 bits are 0.
      if (biased == 0 || biased == 0x7FFF || (significand >> 63) == 0 || (significand & 0xFFFFFFu) != 0) return false;
      magnitude = biased << 39 | ((significand >> 24) & ((std::uint64_t{1} << 39) - 1));
    }
    constexpr std::uint64_t kZero = std::uint64_t{1} << 54;  // above every magnitude
    key = (signExponent & 0x8000u) != 0 ? kZero - magnitude : kZero + magnitude;
    return true;
  }
}

// Sorting by regular sampling, in two steps for the threads: the keys of
// each block taken (make(i, key), false when star i cannot have a key of
// this kind: then nothing else happens) and sorted; then, with the blocks
// cut at the same splitting keys (picked from regular samples of every
// block), each range of keys between two splitters gathered from all
// blocks and sorted, and place(to, from) called for each key in it: the
// star read as `from` goes to `to`.
template <class Key, class Before, class Make, class Place>
bool SortInTwoSteps(std::size_t n, WorkerPool* pool, Before before, Make make, Place place) {
  const std::size_t threads = pool == nullptr ? 1 : static_cast<std::size_t>(pool->Threads());
  const auto run = [&](std::size_t count, const std::function<void(int)>& task) {
    if (pool != nullptr) pool->Run(static_cast<int>(count), task);
    else
      for (std::size_t i = 0; i < count; ++i) task(static_cast<int>(i));
  };
  const std::size_t blocks = std::max<std::size_t>(1, std::min(n / 4096, threads));
  std::vector<std::size_t> edges;
  for (std::size_t b = 0; b <= blocks; ++b) edges.push_back(n * b / blocks);
  std::unique_ptr<Key[]> keys(new Key[n]), gathered(new Key[n]);
  std::vector<char> failed(blocks, 0);
  run(blocks, [&](int b) {
    const auto k = static_cast<std::size_t>(b);
    for (std::size_t i = edges[k]; i < edges[k + 1] && failed[k] == 0; ++i) {
      keys[i].index = static_cast<std::uint32_t>(i);
      if (!make(i, keys[i])) failed[k] = 1;
    }
    if (failed[k] == 0) std::sort(keys.get() + edges[k], keys.get() + edges[k + 1], before);
  });
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return false;
  // blocks - 1 splitters from blocks samples of every block; cut[b][r] is
  // where range r begins in block b.
  std::vector<Key> samples;
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t k = 0; k < blocks; ++k) samples.push_back(keys[edges[b] + (edges[b + 1] - edges[b]) * k / blocks]);
  }
  std::sort(samples.begin(), samples.end(), before);
  std::vector<std::vector<std::size_t>> cut(blocks, std::vector<std::size_t>(blocks + 1));
  std::vector<std::size_t> rangeStart(blocks + 1, 0);
  for (std::size_t b = 0; b < blocks; ++b) {
    cut[b][0] = edges[b];
    cut[b][blocks] = edges[b + 1];
    for (std::size_t r = 1; r < blocks; ++r) {
      const Key& splitter = samples[r * blocks + blocks / 2 - 1];
      cut[b][r] = static_cast<std::size_t>(
          std::lower_bound(keys.get() + cut[b][r - 1], keys.get() + edges[b + 1], splitter, before) - keys.get());
    }
    for (std::size_t r = 0; r < blocks; ++r) rangeStart[r + 1] += cut[b][r + 1] - cut[b][r];
  }
  for (std::size_t r = 0; r < blocks; ++r) rangeStart[r + 1] += rangeStart[r];
  run(blocks, [&](int t) {
    const auto r = static_cast<std::size_t>(t);
    Key* out = gathered.get() + rangeStart[r];
    for (std::size_t b = 0; b < blocks; ++b) out = std::copy(keys.get() + cut[b][r], keys.get() + cut[b][r + 1], out);
    std::sort(gathered.get() + rangeStart[r], gathered.get() + rangeStart[r + 1], before);
    for (std::size_t i = rangeStart[r]; i < rangeStart[r + 1]; ++i) place(i, gathered[i].index);
  });
  return true;
}

}  // namespace

// The stars added and those held elsewhere go into their places directly:
// their keys sorted on the threads (as integers when every right ascension
// is a 6-byte real, else as reals) and each record moved once into a new
// collection. False, with nothing moved, when a right ascension is NaN.
bool TStarCollection::SortWithHeld(WorkerPool* pool) {
  const std::size_t added = items_.size(), n = added + held_.size();
  const auto star = [&](std::size_t i) -> TStarRec& { return i < added ? items_[i] : *held_[i - added]; };
  // Room given, when it holds enough: its records are overwritten, each
  // once (no memory is mapped and no record made anew).
  std::vector<TStarRec> sorted = std::move(room_);
  if (sorted.capacity() >= n) sorted.resize(n);
  else sorted = std::vector<TStarRec>(n);
  const auto place = [&](std::size_t to, std::size_t from) { sorted[to] = std::move(star(from)); };
  const bool done =
      SortInTwoSteps<PackedKey>(
          n, pool, PackedBefore, [&](std::size_t i, PackedKey& key) { return Pack(star(i).RA, key.ra); }, place) ||
      SortInTwoSteps<SortKey>(
          n, pool, KeyBefore,
          [&](std::size_t i, SortKey& key) {
            key.ra = star(i).RA;
            return !std::isnan(key.ra);
          },
          place);
  if (!done) return false;
  items_ = std::move(sorted);
  held_ = {};  // its memory let go by the sorting thread
  return true;
}

void TStarCollection::Sort(WorkerPool* pool) {
  if (!held_.empty()) {
    if (SortWithHeld(pool)) return;
    for (TStarRec* held : held_) items_.push_back(std::move(*held));
    held_.clear();
  }
  // Read in order already (a catalogue usually is): only the runs of equal
  // right ascensions turn round.
  if (std::is_sorted(items_.begin(), items_.end(), [](const TStarRec& a, const TStarRec& b) { return a.RA < b.RA; })) {
    for (std::size_t i = 0; i < items_.size();) {
      std::size_t j = i + 1;
      while (j < items_.size() && items_[j].RA == items_[i].RA) ++j;
      std::reverse(items_.begin() + static_cast<std::ptrdiff_t>(i), items_.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
    return;
  }
  if (SortWithHeld(pool)) return;
  // A right ascension that is NaN (the reader refuses such lines): the keys
  // sorted as they compare, on this thread.
  std::vector<SortKey> keys(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) keys[i] = SortKey{items_[i].RA, static_cast<std::uint32_t>(i)};
  std::sort(keys.begin(), keys.end(), KeyBefore);
  std::vector<TStarRec> sorted(items_.size());
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[i] = std::move(items_[keys[i].index]);
  items_ = std::move(sorted);
}

}  // namespace predict
