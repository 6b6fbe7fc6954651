// One pass of the catalogue loaded: the header, the lines from where the
// pass before stopped, read on this thread or parsed in runs on a pool's
// threads, the stars within the limit stored while the memory and the cap
// allow, and where the next pass starts.
#include <cstring>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "astro/textformat.h"
#include "platform/textcodec.h"
#include "predict/catalogue.h"
#include "predict/catalogue_lines.h"
#include "predict/worker_pool.h"

namespace predict {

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

}  // namespace predict
