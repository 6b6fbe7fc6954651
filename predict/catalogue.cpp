#include "predict/catalogue.h"

#include <cmath>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "astro/real48.h"
#include "astro/textformat.h"
#include "astro/transforms.h"
#include "base/printable.h"
#include "platform/textcodec.h"
#include "predict/worker_pool.h"

namespace predict {

using astro::RoundReal48;

TStarRec::TStarRec(Real ra, Real pmRa, Real dec, Real pmDec, Real mag, std::string name)
    : RA(RoundReal48(ra)),
      PmRA(RoundReal48(pmRa)),
      Dec(RoundReal48(dec)),
      PmDec(RoundReal48(pmDec)),
      Mag(RoundReal48(mag)),
      Name(astro::Utf8Prefix(name, 15)) {}

void TStarCollection::Reserve(std::size_t count) { items_.reserve(count); }

void TStarCollection::ChargeTo(platform::HeapBudget* budget) {
  charge_ = platform::BudgetCharge(budget, charge_.Bytes());
}

std::vector<TStarRec> TStarCollection::TakeRoom() {
  held_.clear();
  charge_.Reset();
  return std::exchange(items_, {});
}

void TStarCollection::Add(TStarRec star) {
  items_.push_back(std::move(star));
  charge_.Add(kStarRecordBytes);
}

void TStarCollection::AddHeld(TStarRec& star) {
  held_.push_back(&star);
  charge_.Add(kStarRecordBytes);
}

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

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes read from a file into room that is not cleared first.
class ByteRun {
 public:
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The first min(n, size()) bytes kept; those after them undefined.
  void Resize(std::size_t n) {
    if (n > capacity_) {
      const std::size_t capacity = std::max(n, 2 * capacity_);
      std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    size_ = n;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Text lines of the file with line ends, a CR before them and an end-of-file
// mark removed, decoded to UTF-8; counts physical lines and the bytes taken
// from the stream, so that a later pass can start where this one stopped.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}

  // The next line that is not blank; nothing at the end of the file.
  std::optional<std::string> NextNonBlank() {
    std::string line;
    if (!NextNonBlankInto(line)) return std::nullopt;
    return line;
  }
  // NextNonBlank into `line`, whose room is used again; false at the end.
  bool NextNonBlankInto(std::string& line) {
    if (pending_) {
      line = std::move(*pending_);
      pending_.reset();
      return true;
    }
    while (ReadRaw(line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\x1A')) line.pop_back();
      if (std::all_of(line.begin(), line.end(), IsBlank)) continue;
      if (!platform::IsValidUtf8(line)) line = platform::Cp866ToUtf8(line);  // else kept as it is
      return true;
    }
    return false;
  }
  // Whether a non-blank line follows, without consuming it.
  bool AtEnd() {
    if (!pending_) {
      const std::int64_t offset = offset_;
      const std::int32_t lines = line_number_;
      pending_ = NextNonBlank();
      pending_offset_ = offset;
      pending_lines_ = lines;
    }
    return !pending_.has_value();
  }
  std::optional<std::string> NextRaw() {
    std::string raw;
    if (!ReadRaw(raw)) return std::nullopt;
    while (!raw.empty() && raw.back() == '\r') raw.pop_back();
    return platform::DecodeFileText(raw);
  }
  // Continues at `offset`, a position this reader reported before, that
  // follows `lineNumber` physical lines.
  // A failed seek leaves the stream failed: nothing more is read.
  void SeekTo(std::int64_t offset, std::int32_t lineNumber) {
    pending_.reset();
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    offset_ = offset;
    line_number_ = lineNumber;
    begin_ = end_ = 0;
    drained_ = false;
  }
  // The bytes of the whole lines that follow, at least `size` of them unless
  // the file ends first: they end with an LF, or at the end of the file.
  // Empty at the end of the file. The lines are counted by the caller, who
  // tells how many there were with CountLines. A line looked at by AtEnd is
  // read again (the stream must be able to seek).
  void NextLines(ByteRun& bytes, std::size_t size) {
    if (pending_) SeekTo(pending_offset_, pending_lines_);
    bytes.Resize(end_ - begin_);
    if (end_ > begin_) std::memcpy(bytes.data(), buffer_.data() + begin_, end_ - begin_);
    begin_ = end_ = 0;
    std::size_t searched = 0;  // the bytes before hold no LF
    std::size_t cut = 0;       // just after the last LF
    for (;;) {
      if (bytes.size() >= size || drained_) {
        for (std::size_t i = bytes.size(); i > searched; --i) {
          if (bytes.data()[i - 1] == '\n') {
            cut = i;
            break;
          }
        }
        if (cut > 0 || drained_) break;
        searched = bytes.size();
      }
      const std::size_t old = bytes.size();
      const std::size_t more = old < size ? size - old : std::size_t{1} << 16;
      bytes.Resize(old + more);
      in_.read(bytes.data() + old, static_cast<std::streamsize>(more));
      const auto got = static_cast<std::size_t>(in_.gcount());
      bytes.Resize(old + got);
      drained_ = got == 0;
    }
    if (drained_) cut = bytes.size();  // the last line may lack its LF
    // What follows the cut is read ahead of the next lines.
    if (buffer_.size() < std::max(bytes.size() - cut, std::size_t{1} << 16))
      buffer_.resize(std::max(bytes.size() - cut, std::size_t{1} << 16));
    std::copy(bytes.data() + cut, bytes.data() + bytes.size(), buffer_.begin());
    end_ = bytes.size() - cut;
    bytes.Resize(cut);
    offset_ += static_cast<std::int64_t>(cut);
  }
  void CountLines(std::int32_t lines) { line_number_ += lines; }
  std::int32_t LineNumber() const { return line_number_ - (pending_ ? 1 : 0); }
  // Where the lines not yet handed out begin, and how many physical lines
  // lie before that point.
  std::int64_t Offset() const { return pending_ ? pending_offset_ : offset_; }
  std::int32_t LinesBefore() const { return pending_ ? pending_lines_ : line_number_; }

 private:
  // The next physical line without its LF, as std::getline reads it (a last
  // line without one included, nothing after a last LF); the stream is read
  // a block at a time.
  bool ReadRaw(std::string& raw) {
    raw.clear();
    bool any = false;
    for (;;) {
      if (begin_ == end_ && !Fill()) break;
      const char* start = buffer_.data() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf != nullptr) {
        raw.append(start, static_cast<std::size_t>(lf - start));
        begin_ += static_cast<std::size_t>(lf - start) + 1;
        ++line_number_;
        offset_ += static_cast<std::int64_t>(raw.size()) + 1;
        return true;
      }
      raw.append(start, end_ - begin_);
      begin_ = end_;
      any = true;
    }
    if (!any) return false;
    ++line_number_;
    offset_ += static_cast<std::int64_t>(raw.size());
    return true;
  }
  bool Fill() {
    if (drained_) return false;
    if (buffer_.empty()) buffer_.resize(std::size_t{1} << 16);
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    begin_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    drained_ = end_ == 0;
    return !drained_;
  }

  std::istream& in_;
  std::optional<std::string> pending_;
  std::int64_t pending_offset_ = 0;
  std::int32_t pending_lines_ = 0;
  std::int64_t offset_ = 0;
  std::int32_t line_number_ = 0;
  std::vector<char> buffer_;  // read ahead of the lines handed out
  std::size_t begin_ = 0, end_ = 0;
  bool drained_ = false;
};

// Reads blank-separated fields of one line.
class FieldReader {
 public:
  explicit FieldReader(std::string_view line) : line_(line) {}

  // The next token; empty at the end of the line.
  std::string_view Token() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }
  std::string_view Rest() const { return line_.substr(pos_); }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

constexpr const char* kFieldNames[] = {
    "часы прямого восхождения",   "минуты прямого восхождения",  "секунды прямого восхождения",
    "собственное движение по RA", "градусы склонения",           "минуты склонения",
    "секунды склонения",          "собственное движение по Dec", "звездная величина",
};

std::string Quote(std::string_view token) { return "«" + std::string(astro::Utf8Prefix(token, 20)) + "»"; }

// Integer field that must fit 16 bits; false with a reason otherwise.
bool ReadSmallInt(FieldReader& fields, int index, std::int16_t& value, std::string& reason) {
  const std::string_view token = fields.Token();
  if (token.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[index];
    return false;
  }
  const astro::Scanned<std::int32_t> scanned = astro::ScanInt(token);
  const std::int32_t v = scanned.Value;
  if (!scanned.Ok() || v < -32768 || v > 32767) {
    reason = Quote(token) + " не целое число (" + kFieldNames[index] + ")";
    return false;
  }
  value = static_cast<std::int16_t>(v);
  return true;
}

constexpr Real kLargestReal48 = 1.7e38L;

bool ReadReal(FieldReader& fields, int index, Real& value, std::string& reason) {
  const std::string_view token = fields.Token();
  if (token.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[index];
    return false;
  }
  const astro::Scanned<Real> scanned = astro::ScanReal(token);
  value = scanned.Value;
  if (!scanned.Ok()) {
    reason = Quote(token) + " не число (" + kFieldNames[index] + ")";
    return false;
  }
  // The record keeps its numbers as 6-byte reals: a larger number cannot
  // be stored.
  if (!(std::fabs(value) <= kLargestReal48)) {
    reason = Quote(token) + " слишком велико (" + kFieldNames[index] + ")";
    return false;
  }
  return true;
}

}  // namespace

std::optional<TStarRec> ParseStarLine(std::string_view line, std::string& reason) {
  FieldReader fields(line);
  std::int16_t hours, minutes, decMinutes;
  Real seconds, pmRa, decSeconds, pmDec, mag;
  if (!ReadSmallInt(fields, 0, hours, reason) || !ReadSmallInt(fields, 1, minutes, reason) ||
      !ReadReal(fields, 2, seconds, reason) || !ReadReal(fields, 3, pmRa, reason)) {
    return std::nullopt;
  }
  // The degrees token keeps its sign even when the degrees are zero.
  const std::string_view degreesToken = fields.Token();
  if (degreesToken.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[4];
    return std::nullopt;
  }
  const bool negative = degreesToken.front() == '-';
  const astro::Scanned<std::int32_t> degreesScanned = astro::ScanInt(degreesToken);
  const std::int32_t degreesValue = degreesScanned.Value;
  if (!degreesScanned.Ok() || degreesValue < -32767 || degreesValue > 32767) {
    reason = Quote(degreesToken) + " не целое число (" + kFieldNames[4] + ")";
    return std::nullopt;
  }
  const auto degrees = static_cast<std::int16_t>(degreesValue < 0 ? -degreesValue : degreesValue);
  if (!ReadSmallInt(fields, 5, decMinutes, reason) || !ReadReal(fields, 6, decSeconds, reason) ||
      !ReadReal(fields, 7, pmDec, reason) || !ReadReal(fields, 8, mag, reason)) {
    return std::nullopt;
  }
  Real ra, dec;
  astro::DmsToDeg(hours, minutes, seconds, ra);
  astro::DmsToDeg(degrees, decMinutes, decSeconds, dec);
  if (negative) dec = -dec;
  std::string name(astro::Utf8Prefix(fields.Rest(), 15));
  // A name is shown in tables and windows as it stands: an ESC or a line
  // end in it would reach the terminal.
  if (base::HasControlCharacter(name)) {
    reason = "управляющий символ в имени звезды " + Quote(base::EscapeControls(name));
    return std::nullopt;
  }
  return TStarRec(ra, pmRa, dec, pmDec, mag, std::move(name));
}

namespace {

// What became of a star line: refused, fainter than the limit, or a star kept.
enum class LineKind : std::uint8_t { kRefused, kFaint, kStar };

// The star lines of one share of a run of lines, in order: what became of
// each (all that the taking thread looks at for most lines), where the line
// after each begins (from the start of the bytes) and the physical lines of
// the share up to each (itself included); the stars within the limit, and
// the reason of the first line refused.
struct ParsedShare {
  std::vector<LineKind> kinds;
  std::vector<std::size_t> ends;
  std::vector<std::int32_t> lines;
  std::vector<TStarRec> stars;
  bool refused = false;
  std::string firstReason;
  std::int32_t physical = 0;  // lines, blank ones included
};

// The first line start at `at` or after it among bytes[0, n): 0, or just
// after an LF; n when no line starts there.
std::size_t LineStartFrom(const char* bytes, std::size_t n, std::size_t at) {
  if (at == 0 || at >= n) return std::min(at, n);
  const auto* lf = static_cast<const char*>(std::memchr(bytes + at - 1, '\n', n - (at - 1)));
  return lf == nullptr ? n : static_cast<std::size_t>(lf - bytes) + 1;
}

// Parses the lines in bytes[from, to) (from and to are line starts) as the
// line reader hands them out: the line end and a CR or end-of-file mark
// before it removed, blank lines passed over, the text decoded to UTF-8.
void ParseShare(const char* bytes, std::size_t from, std::size_t to, Real magLimit, ParsedShare& share) {
  std::string decoded, reason;
  for (std::size_t start = from; start < to;) {
    const auto* lf = static_cast<const char*>(std::memchr(bytes + start, '\n', to - start));
    const std::size_t stop = lf == nullptr ? to : static_cast<std::size_t>(lf - bytes);
    const std::size_t next = lf == nullptr ? to : stop + 1;
    ++share.physical;
    std::string_view text(bytes + start, stop - start);
    start = next;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\x1A')) text.remove_suffix(1);
    if (std::all_of(text.begin(), text.end(), IsBlank)) continue;
    if (!platform::IsValidUtf8(text)) {
      decoded = platform::Cp866ToUtf8(text);
      text = decoded;
    }
    share.ends.push_back(next);
    share.lines.push_back(share.physical);
    std::optional<TStarRec> star = ParseStarLine(text, reason);
    if (!star) {
      if (!share.refused) share.firstReason = reason;
      share.refused = true;
      share.kinds.push_back(LineKind::kRefused);
    } else if (star->Mag <= magLimit) {
      share.stars.push_back(std::move(*star));
      share.kinds.push_back(LineKind::kStar);
    } else {
      share.kinds.push_back(LineKind::kFaint);
    }
  }
}

// The years a catalogue's epoch and equinox may be: those of the runs
// (1750 to 2250) with half a century either side. A star line taken for the
// header (a catalogue without one) starts with the hours of its right
// ascension, 0 to 23, and is refused too.
constexpr Real kEarliestCatalogueYear = 1700, kLatestCatalogueYear = 2300;

bool ReadHeader(LineReader& reader, TRunState& run) {
  const std::optional<std::string> header = reader.NextRaw();
  if (!header) return false;
  std::string_view line = *header;
  // A byte order mark that an editor put before the UTF-8 text.
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  FieldReader fields(line);
  const std::string_view first = fields.Token();
  const std::string_view second = fields.Token();
  const astro::Scanned<Real> epoch = astro::ScanReal(first);
  const astro::Scanned<Real> equinox = astro::ScanReal(second);
  if (!epoch.Ok() || !equinox.Ok() || first.empty() || second.empty()) return false;
  const auto plausible = [](Real year) { return year >= kEarliestCatalogueYear && year <= kLatestCatalogueYear; };
  if (!plausible(epoch.Value) || !plausible(equinox.Value)) return false;
  run.CatalogueEpoch = (epoch.Value - 2000) / 100;
  run.CatalogueEquinox = (equinox.Value - 2000) / 100;
  return true;
}

}  // namespace

LoadReport LoadStarPortion(std::istream& file, TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                           RunObserver& observer, const LoaderLimits& limits, WorkerPool* pool) {
  LoadReport report;
  // Whether the reading can go back to a line (the threads read ahead).
  const bool seekable = file.tellg() >= 0;
  LineReader reader(file);
  run.StarCounter = 0;
  std::int32_t stored = 0;
  if (!ReadHeader(reader, run)) {
    report.HeaderOk = false;
    run.LastPass = true;
    return report;
  }
  if (!run.LastPass) {
    // A later pass continues where the previous one stopped, so that the
    // file is read once over all passes; without a kept position (a caller
    // that only counts lines) the lines read before are skipped one by one.
    if (run.FilePosition > 0) {
      reader.SeekTo(run.FilePosition, run.FileLinesBefore);
    } else {
      for (std::int32_t skipped = 0; skipped < run.LinesConsumed && reader.NextNonBlank(); ++skipped) {}
    }
  }
  observer.LoadingStarted(run.StarFileName);
  const auto refresh = [&] {
    observer.LoadingProgress(run.LinesConsumed + run.StarCounter, run.MagLimit, stored, budget.FreeBytes());
  };
  const auto room = [&] {
    return budget.FreeBytes() > budget.ReserveBytes() + limits.MemoryMargin && stars.Count() < limits.StarCap;
  };
  // One line read: a star within the limit is stored.
  const auto take = [&](std::optional<TStarRec>& star, const std::string& reason, std::int32_t lineNumber) {
    ++run.StarCounter;
    if (!star) {
      if (report.RefusedCount++ == 0) {
        report.FirstRefusedLine = lineNumber;
        report.FirstReason = reason;
      }
    } else if (star->Mag <= run.MagLimit) {
      stars.Add(std::move(*star));
      ++stored;
    }
    if (run.StarCounter % 10 == 0) refresh();
  };
  // The shares of the runs of lines the threads parse (below), which hold
  // their stars until the collection is sorted.
  const std::size_t shareCount = pool == nullptr ? 0 : 4 * static_cast<std::size_t>(pool->Threads());
  std::vector<std::unique_ptr<ParsedShare[]>> parsed;
  if (pool == nullptr || pool->Threads() < 2 || !seekable) {
    // Room for a pass's stars at once (they are many with tarvin-predict's cap).
    stars.Reserve(std::min<std::size_t>(limits.StarCap, std::size_t{1} << 17));
    std::string line, reason;
    while (room() && reader.NextNonBlankInto(line)) {
      std::optional<TStarRec> star = ParseStarLine(line, reason);
      take(star, reason, reader.LineNumber());
    }
  } else if (room()) {
    // The file is read in large runs of whole lines. The other threads find
    // the lines in shares of a run and parse them, while this thread reads
    // the next run and takes the lines of the one before in their order, as
    // above; the stars stay in the shares until the collection is sorted.
    // Where the room runs out, the reading goes back to just after the last
    // line taken, as if nothing after it had been read.
    ByteRun bytes[2];
    // The shares of a run are handed out one at a time to whichever thread
    // asks next: the other threads, and this one once it has read ahead.
    struct ParseJob {
      const ByteRun* bytes = nullptr;
      ParsedShare* shares = nullptr;
      std::atomic<std::size_t> next{0};
    };
    ParseJob jobs[2];
    const Real magLimit = run.MagLimit;
    const auto parseShares = [shareCount, magLimit](ParseJob& job) {
      const std::size_t n = job.bytes->size();
      const char* data = job.bytes->data();
      for (std::size_t t = job.next.fetch_add(1); t < shareCount; t = job.next.fetch_add(1)) {
        ParseShare(data, LineStartFrom(data, n, n * t / shareCount), LineStartFrom(data, n, n * (t + 1) / shareCount),
                   magLimit, job.shares[t]);
      }
    };
    const auto startParse = [&](int which) {
      const ByteRun& r = bytes[which];
      parsed.push_back(std::make_unique<ParsedShare[]>(shareCount));
      ParsedShare* shares = parsed.back().get();
      // Room for a share's lines taken here, so that the records come from
      // this thread's heap, which the next pass uses again (a catalogue
      // line holds some 60 bytes).
      const std::size_t lines = r.size() / shareCount / 48 + 1;
      for (std::size_t k = 0; k < shareCount; ++k) {
        shares[k].kinds.reserve(lines);
        shares[k].ends.reserve(lines);
        shares[k].lines.reserve(lines);
        shares[k].stars.reserve(lines);
      }
      ParseJob& job = jobs[which];
      job.bytes = &r;
      job.shares = shares;
      job.next = 0;
      pool->Start(pool->Threads() - 1, [&job, &parseShares](int) { parseShares(job); });
    };
    // Where the run being taken begins, and just after the last line taken.
    std::int64_t runOffset = reader.Offset();
    std::int32_t runLines = reader.LinesBefore();
    std::int64_t takenOffset = runOffset;
    std::int32_t takenLines = runLines;
    const std::size_t runBytes = std::max<std::size_t>(limits.ParseRunBytes, 1);
    bool full = false;
    int current = 0;
    bool started = false;  // whether the threads parse the current run already
    reader.NextLines(bytes[current], runBytes);
    while (!bytes[current].empty()) {
      if (!started) startParse(current);
      ByteRun& following = bytes[1 - current];
      reader.NextLines(following, runBytes);
      parseShares(jobs[current]);
      pool->Wait();
      ParsedShare* shares = parsed.back().get();
      // The next run is parsed meanwhile, unless the stars of this one reach
      // the cap of the pass: then the pass ends within it.
      std::size_t starsInRun = 0;
      for (std::size_t k = 0; k < shareCount; ++k) starsInRun += shares[k].stars.size();
      started = !following.empty() && stars.Count() + starsInRun < limits.StarCap;
      if (started) startParse(1 - current);
      std::int32_t lines = runLines;  // before the share
      for (std::size_t k = 0; k < shareCount && !full; ++k) {
        ParsedShare& share = shares[k];
        std::size_t nextStar = 0, i = 0;
        for (; i < share.kinds.size(); ++i) {
          if (!room()) {
            full = true;
            break;
          }
          ++run.StarCounter;
          if (share.kinds[i] == LineKind::kRefused) {
            if (report.RefusedCount++ == 0) {
              report.FirstRefusedLine = lines + share.lines[i];
              report.FirstReason = share.firstReason;
            }
          } else if (share.kinds[i] == LineKind::kStar) {
            stars.AddHeld(share.stars[nextStar++]);
            ++stored;
          }
          if (run.StarCounter % 10 == 0) refresh();
        }
        if (i > 0) {
          takenOffset = runOffset + static_cast<std::int64_t>(share.ends[i - 1]);
          takenLines = lines + share.lines[i - 1];
        }
        lines += share.physical;
      }
      if (full || !room()) {
        full = true;
        break;
      }
      reader.CountLines(lines - runLines);
      runOffset += static_cast<std::int64_t>(bytes[current].size());
      runLines = lines;
      current = 1 - current;
    }
    pool->Wait();
    if (full) reader.SeekTo(takenOffset, takenLines);
  }
  refresh();
  stars.Sort(pool);
  if (!parsed.empty()) {
    // What is left of the shares let go side by side.
    pool->Run(static_cast<int>(parsed.size() * shareCount), [&](int t) {
      const std::size_t k = static_cast<std::size_t>(t);
      parsed[k / shareCount][k % shareCount] = ParsedShare();
    });
  }
  observer.LoadingFinished();
  if (reader.AtEnd()) {
    run.LastPass = true;
  } else {
    run.LinesConsumed += run.StarCounter;
    run.FilePosition = reader.Offset();
    run.FileLinesBefore = reader.LinesBefore();
    run.LastPass = false;
    observer.PassNotice(run.SoundOn);
  }
  return report;
}

// What a load ahead started from and left behind.
struct PortionPrefetch::Loaded {
  // The loader's calls of the observer, kept in order; a progress call with
  // the bytes the stars had been charged then in place of the free bytes.
  struct Recorder : RunObserver {
    enum class Kind : std::uint8_t { kStarted, kProgress, kFinished, kNotice };
    struct Call {
      Kind kind;
      bool soundOn = false;
      std::int32_t linesRead = 0, stored = 0;
      Real magLimit = 0;
      std::size_t charged = 0;
    };
    std::vector<Call> calls;
    std::string starFileName;
    void LoadingStarted(const std::string& name) override {
      starFileName = name;
      calls.push_back({Kind::kStarted});
    }
    void LoadingProgress(std::int32_t linesRead, Real magLimit, std::int32_t stored, std::size_t freeBytes) override {
      calls.push_back({Kind::kProgress, false, linesRead, stored, magLimit, kNeverShort - freeBytes});
    }
    void LoadingFinished() override { calls.push_back({Kind::kFinished}); }
    void PassNotice(bool soundOn) override { calls.push_back({Kind::kNotice, soundOn}); }
  };
  // The load's own budget is never short: no reserve, and a total that no
  // charge reaches.
  static constexpr std::size_t kNeverShort = std::numeric_limits<std::size_t>::max();

  TRunState from;  // the state the load started from
  TRunState run;   // and the state it left
  LoaderLimits limits;
  platform::HeapBudget budget{kNeverShort};
  TStarCollection stars{&budget};
  Recorder observer;
  LoadReport report;
  bool done = false;  // the file opened and the load finished
};

PortionPrefetch::PortionPrefetch(int threads) : threads_(threads) {}

PortionPrefetch::~PortionPrefetch() { Drop(); }

bool PortionPrefetch::Exact(const platform::HeapBudget& budget, const LoaderLimits& limits) {
  // free - reserve - margin > cap * record bytes, without overflow.
  const std::size_t free = budget.FreeBytes();
  if (limits.MemoryMargin >= free || budget.ReserveBytes() >= free - limits.MemoryMargin) return false;
  return (free - limits.MemoryMargin - budget.ReserveBytes()) / kStarRecordBytes > limits.StarCap;
}

void PortionPrefetch::Start(const std::string& path, const TRunState& run, const LoaderLimits& limits) {
  std::vector<TStarRec> room = std::move(room_);
  Drop();
  if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_);
  if (!loader_) loader_ = std::make_unique<TaskThread>();
  loaded_ = std::make_unique<Loaded>();
  Loaded* l = loaded_.get();
  l->stars.GiveRoom(std::move(room));
  l->from = run;
  l->run = run;
  l->limits = limits;
  l->budget.SetLowMemSize(0);
  loader_->Start([l, pool = pool_.get(), path] {
    try {
      std::ifstream file(path, std::ios::binary);
      if (!file.is_open()) return;
      l->report = LoadStarPortion(file, l->run, l->stars, l->budget, l->observer, l->limits, pool);
      l->done = true;
    } catch (...) {
      // Not taken: the pass loads itself, and meets what went wrong itself.
      l->done = false;
    }
  });
}

std::optional<LoadReport> PortionPrefetch::Take(TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                                                RunObserver& observer) {
  if (!loaded_) return std::nullopt;
  loader_->Wait();
  // What is left of the load goes with the next Drop, on the loading thread
  // (its memory is of that thread's heap, which the taking thread would
  // trim).
  spent_ = std::move(loaded_);
  const Loaded* l = spent_.get();
  const TRunState& from = l->from;
  // The fields of the state that LoadStarPortion reads.
  const bool sameStart = from.LastPass == run.LastPass && from.FilePosition == run.FilePosition &&
                         from.FileLinesBefore == run.FileLinesBefore && from.LinesConsumed == run.LinesConsumed &&
                         from.MagLimit == run.MagLimit && from.SoundOn == run.SoundOn &&
                         from.StarFileName == run.StarFileName;
  if (!l->done || !sameStart || !Exact(budget, l->limits)) return std::nullopt;
  const LoadReport report = l->report;
  const std::size_t free = budget.FreeBytes();
  for (const Loaded::Recorder::Call& call : l->observer.calls) {
    switch (call.kind) {
      case Loaded::Recorder::Kind::kStarted: observer.LoadingStarted(l->observer.starFileName); break;
      case Loaded::Recorder::Kind::kProgress:
        // Exact leaves room for every star of the pass: no saturation.
        observer.LoadingProgress(call.linesRead, call.magLimit, call.stored, free - call.charged);
        break;
      case Loaded::Recorder::Kind::kFinished: observer.LoadingFinished(); break;
      case Loaded::Recorder::Kind::kNotice: observer.PassNotice(call.soundOn); break;
    }
  }
  stars = std::move(spent_->stars);
  stars.ChargeTo(&budget);
  const TRunState& left = l->run;
  run.StarCounter = left.StarCounter;
  run.CatalogueEpoch = left.CatalogueEpoch;
  run.CatalogueEquinox = left.CatalogueEquinox;
  run.LinesConsumed = left.LinesConsumed;
  run.FilePosition = left.FilePosition;
  run.FileLinesBefore = left.FileLinesBefore;
  run.LastPass = left.LastPass;
  if (run.LastPass) Drop();  // no load follows: the room is not needed
  return report;
}

void PortionPrefetch::Drop() {
  if (!loader_) return;
  loader_->Wait();
  // A load not taken, what is left of one taken and the room are let go on
  // the loading thread, while the caller goes on.
  Loaded* left = loaded_.release();
  Loaded* spent = spent_.release();
  auto* room = new std::vector<TStarRec>(std::move(room_));
  room_ = {};
  loader_->Start([left, spent, room] {
    delete left;
    delete spent;
    delete room;
  });
}

void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec, Real& mag, std::string& name) {
  StarMeanPlace(T, star, run, ra, dec);
  mag = star.Mag;
  name = star.Name;
}

void StarMeanPlace(Real T, const TStarRec& star, TRunState& run, Real& ra, Real& dec) {
  const Real centuries = T - run.CatalogueEpoch;
  ra = (star.RA + centuries * star.PmRA / 3600) * 15;
  dec = star.Dec + centuries * star.PmDec / 3600;
  ++run.StarCounter;
}

}  // namespace predict
