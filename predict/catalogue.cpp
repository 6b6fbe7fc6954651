#include "predict/catalogue.h"

#include <cmath>
#include <cstring>

#include <algorithm>
#include <functional>
#include <optional>

#include "astro/real48.h"
#include "astro/textformat.h"
#include "astro/transforms.h"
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

void TStarCollection::Add(TStarRec star) {
  items_.push_back(std::move(star));
  charge_.Add(kStarRecordBytes);
}

void TStarCollection::Sort(WorkerPool* pool) {
  // Inserting one by one before equal keys puts the star read last first
  // among equal right ascensions: ascending right ascension, and among equal
  // ones descending reading order. The keys are sorted (a total order), then
  // the stars moved once into their places.
  struct Key {
    Real ra;
    std::uint32_t index;
  };
  const auto before = [](const Key& a, const Key& b) { return a.ra < b.ra || (a.ra == b.ra && a.index > b.index); };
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
  std::vector<Key> keys(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) keys[i] = Key{items_[i].RA, static_cast<std::uint32_t>(i)};
  // With threads: consecutive blocks sorted each on its own, then merged
  // pair by pair.
  const std::size_t blocks =
      pool == nullptr ? 1 : std::min<std::size_t>(keys.size() / 4096, 2 * static_cast<std::size_t>(pool->Threads()));
  const auto at = [&](std::size_t i) { return keys.begin() + static_cast<std::ptrdiff_t>(i); };
  if (blocks < 2) {
    std::sort(keys.begin(), keys.end(), before);
  } else {
    std::vector<std::size_t> edges;
    for (std::size_t b = 0; b <= blocks; ++b) edges.push_back(keys.size() * b / blocks);
    pool->Run(static_cast<int>(blocks), [&](int b) {
      const auto k = static_cast<std::size_t>(b);
      std::sort(at(edges[k]), at(edges[k + 1]), before);
    });
    while (edges.size() > 2) {
      const std::size_t pairs = (edges.size() - 1) / 2;
      pool->Run(static_cast<int>(pairs), [&](int p) {
        const auto k = 2 * static_cast<std::size_t>(p);
        std::inplace_merge(at(edges[k]), at(edges[k + 1]), at(edges[k + 2]), before);
      });
      std::vector<std::size_t> merged;
      for (std::size_t k = 0; k < edges.size(); k += 2) merged.push_back(edges[k]);
      if (merged.back() != edges.back()) merged.push_back(edges.back());
      edges = std::move(merged);
    }
  }
  std::vector<TStarRec> sorted(items_.size(), TStarRec(0, 0, 0, 0, 0, std::string()));
  const auto move = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) sorted[i] = std::move(items_[keys[i].index]);
  };
  if (blocks < 2) {
    move(0, keys.size());
  } else {
    pool->Run(static_cast<int>(blocks), [&](int b) {
      const auto k = static_cast<std::size_t>(b);
      move(keys.size() * k / blocks, keys.size() * (k + 1) / blocks);
    });
  }
  items_ = std::move(sorted);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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
  // The lines that follow as they are in the file, to be decoded by the
  // caller (only their ends trimmed).
  void KeepUndecoded() { undecoded_ = true; }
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
      if (!undecoded_) line = platform::DecodeFileText(line);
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
  bool undecoded_ = false;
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
  return TStarRec(ra, pmRa, dec, pmDec, mag, std::string(astro::Utf8Prefix(fields.Rest(), 15)));
}

namespace {

bool ReadHeader(LineReader& reader, TRunState& run) {
  const std::optional<std::string> header = reader.NextRaw();
  if (!header) return false;
  FieldReader fields(*header);
  const std::string_view first = fields.Token();
  const std::string_view second = fields.Token();
  const astro::Scanned<Real> epoch = astro::ScanReal(first);
  const astro::Scanned<Real> equinox = astro::ScanReal(second);
  if (!epoch.Ok() || !equinox.Ok() || first.empty() || second.empty()) return false;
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
  // Room for a pass's stars at once (they are many with tarvin-predict's cap).
  stars.Reserve(std::min<std::size_t>(limits.StarCap, std::size_t{1} << 17));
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
  if (pool == nullptr || pool->Threads() < 2 || !seekable) {
    while (room() && !reader.AtEnd()) {
      const std::string line = *reader.NextNonBlank();
      std::string reason;
      std::optional<TStarRec> star = ParseStarLine(line, reason);
      take(star, reason, reader.LineNumber());
    }
  } else {
    // Lines read a block at a time and parsed by the threads, then taken in
    // their order as above; where the room runs out, the reading goes back
    // to the first line not taken, as if the lines after it had not been
    // read.
    constexpr std::size_t kBlock = 4096;
    struct Line {
      std::string text;
      std::int32_t number = 0;        // in the file
      std::int64_t offsetBefore = 0;  // where reading it starts, with the physical lines before
      std::int32_t linesBefore = 0;
      std::optional<TStarRec> star;
      std::string reason;
    };
    std::vector<Line> blocks[2] = {std::vector<Line>(kBlock), std::vector<Line>(kBlock)};
    reader.KeepUndecoded();  // the threads decode the lines they parse
    const auto readBlock = [&](std::vector<Line>& block) {
      std::size_t n = 0;
      while (n < kBlock) {
        Line& line = block[n];
        line.offsetBefore = reader.Offset();
        line.linesBefore = reader.LinesBefore();
        if (!reader.NextNonBlankInto(line.text)) break;
        line.number = reader.LineNumber();
        ++n;
      }
      return n;
    };
    // One block is parsed by the other threads while this one reads the
    // next and takes the stars of the one before.
    std::vector<Line>* parsing = nullptr;
    std::size_t parsingCount = 0;
    int tasks = 0;
    const std::function<void(int)> parse = [&](int t) {
      const std::size_t from = parsingCount * static_cast<std::size_t>(t) / static_cast<std::size_t>(tasks);
      const std::size_t to = parsingCount * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(tasks);
      for (std::size_t i = from; i < to; ++i) {
        Line& line = (*parsing)[i];
        line.reason.clear();
        line.star = ParseStarLine(platform::DecodeFileText(line.text), line.reason);
      }
    };
    const auto startParse = [&](std::vector<Line>& block, std::size_t n) {
      parsing = &block;
      parsingCount = n;
      tasks = static_cast<int>(std::min<std::size_t>(n, 8 * static_cast<std::size_t>(pool->Threads())));
      pool->Start(tasks, parse);
    };
    if (room()) {
      int current = 0;
      std::size_t n = readBlock(blocks[current]);
      if (n > 0) startParse(blocks[current], n);
      while (n > 0) {
        std::vector<Line>& block = blocks[current];
        std::vector<Line>& following = blocks[1 - current];
        const std::size_t next = readBlock(following);
        pool->Wait();
        if (next > 0) startParse(following, next);
        bool full = false;
        for (std::size_t i = 0; i < n; ++i) {
          if (!room()) {
            reader.SeekTo(block[i].offsetBefore, block[i].linesBefore);
            full = true;
            break;
          }
          take(block[i].star, block[i].reason, block[i].number);
        }
        if (!full && next > 0 && !room()) {
          reader.SeekTo(following[0].offsetBefore, following[0].linesBefore);
          full = true;
        }
        if (full) break;
        current = 1 - current;
        n = next;
      }
      pool->Wait();
    }
  }
  refresh();
  stars.Sort(pool);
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
