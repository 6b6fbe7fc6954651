// One pass of the catalogue loaded: the header, the lines from where the
// pass before stopped, read on this thread or parsed in runs on a pool's
// threads, the stars within the limit stored while the memory and the cap
// allow, and where the next pass starts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "astro/textformat.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_lines.h"
#include "platform/textcodec.h"
#include "platform/worker_pool.h"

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

// Why a line too long is refused.
std::string TooLongReason() { return "строка длиннее " + std::to_string(kCatalogueLineLimit) + " байт"; }

// The first line start at `at` or after it among bytes[0, n): 0, or just
// after an LF; n when no line starts there.
std::size_t LineStartFrom(const char* bytes, std::size_t n, std::size_t at) {
  if (at == 0 || at >= n) return std::min(at, n);
  const auto* lf = static_cast<const char*>(std::memchr(bytes + at - 1, '\n', n - (at - 1)));
  return lf == nullptr ? n : static_cast<std::size_t>(lf - bytes) + 1;
}

// Parses the lines in bytes[from, to) (from and to are line starts) as the
// line reader hands them out: a line too long refused, the line end and a
// CR or end-of-file mark before it removed, blank lines passed over, the
// text decoded to UTF-8.
void ParseShare(const char* bytes, std::size_t from, std::size_t to, Real magLimit, ParsedShare& share) {
  std::string decoded, reason;
  for (std::size_t start = from; start < to;) {
    const auto* lf = static_cast<const char*>(std::memchr(bytes + start, '\n', to - start));
    const std::size_t stop = lf == nullptr ? to : static_cast<std::size_t>(lf - bytes);
    const std::size_t next = lf == nullptr ? to : stop + 1;
    ++share.physical;
    std::string_view text(bytes + start, stop - start);
    start = next;
    if (IsTooLong(text)) {
      share.ends.push_back(next);
      share.lines.push_back(share.physical);
      if (!share.refused) share.firstReason = TooLongReason();
      share.refused = true;
      share.kinds.push_back(LineKind::kRefused);
      continue;
    }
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
  if (!header || reader.LastTooLong()) return false;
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

// The shares of the runs of lines that a pass's threads parsed, kept until
// the collection is sorted: it holds their stars until then.
class ParsedRuns {
 public:
  explicit ParsedRuns(std::size_t shareCount = 0) : shareCount_(shareCount) {}
  std::size_t ShareCount() const { return shareCount_; }
  // The shares of one more run of `bytes` bytes. Room for a share's lines
  // is taken here, so that the records come from this thread's heap, which
  // the next pass uses again (a catalogue line holds some 60 bytes).
  ParsedShare* Add(std::size_t bytes) {
    runs_.push_back(std::make_unique<ParsedShare[]>(shareCount_));
    ParsedShare* shares = runs_.back().get();
    const std::size_t lines = bytes / shareCount_ / 48 + 1;
    for (std::size_t k = 0; k < shareCount_; ++k) {
      shares[k].kinds.reserve(lines);
      shares[k].ends.reserve(lines);
      shares[k].lines.reserve(lines);
      shares[k].stars.reserve(lines);
    }
    return shares;
  }
  // What is left of the shares let go side by side on the threads of `pool`.
  void Release(WorkerPool* pool) {
    if (runs_.empty()) return;
    pool->Run(static_cast<int>(runs_.size() * shareCount_), [&](int t) {
      const std::size_t k = static_cast<std::size_t>(t);
      runs_[k / shareCount_][k % shareCount_] = ParsedShare();
    });
  }

 private:
  std::size_t shareCount_;
  std::vector<std::unique_ptr<ParsedShare[]>> runs_;
};

// Two runs of lines at a time: the threads of a pool parse one in shares
// while this thread reads the next. The shares of a run are handed out one
// at a time to whichever thread asks next: the other threads, and this one
// once it has read ahead.
class RunParser {
 public:
  RunParser(WorkerPool& pool, ParsedRuns& parsed, Real magLimit) : pool_(pool), parsed_(parsed), magLimit_(magLimit) {}
  ByteRun& Bytes(int which) { return bytes_[which]; }
  // The other threads start on the shares of run `which`.
  void Start(int which) {
    Job& job = jobs_[which];
    job.shares = parsed_.Add(bytes_[which].size());
    job.bytes = &bytes_[which];
    job.next = 0;
    pool_.Start(pool_.Threads() - 1, [this, &job](int) { ParseShares(job); });
  }
  // This thread parses the shares of run `which` that are left, and the
  // shares are returned once every thread is done with them.
  ParsedShare* Finish(int which) {
    ParseShares(jobs_[which]);
    pool_.Wait();
    return jobs_[which].shares;
  }
  // Waits for a run started and not finished.
  void Wait() { pool_.Wait(); }
  std::size_t StarsIn(const ParsedShare* shares) const {
    std::size_t stars = 0;
    for (std::size_t k = 0; k < parsed_.ShareCount(); ++k) stars += shares[k].stars.size();
    return stars;
  }

 private:
  struct Job {
    const ByteRun* bytes = nullptr;
    ParsedShare* shares = nullptr;
    std::atomic<std::size_t> next{0};
  };
  void ParseShares(Job& job) const {
    const std::size_t shareCount = parsed_.ShareCount();
    const std::size_t n = job.bytes->size();
    const char* data = job.bytes->data();
    for (std::size_t t = job.next.fetch_add(1); t < shareCount; t = job.next.fetch_add(1)) {
      ParseShare(data, LineStartFrom(data, n, n * t / shareCount), LineStartFrom(data, n, n * (t + 1) / shareCount),
                 magLimit_, job.shares[t]);
    }
  }

  WorkerPool& pool_;
  ParsedRuns& parsed_;
  const Real magLimit_;
  ByteRun bytes_[2];
  Job jobs_[2];
};

// A byte offset in the file and the physical lines before it.
struct FilePlace {
  std::int64_t offset = 0;
  std::int32_t lines = 0;
};

// One pass of LoadStarPortion, step by step.
class PassLoader {
 public:
  PassLoader(std::istream& file, TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
             LoadObserver& observer, const LoaderLimits& limits)
      : reader_(file), run_(run), stars_(stars), budget_(budget), observer_(observer), limits_(limits) {}

  // The header read and the reading put where the pass starts; false, with
  // the report saying so, when the file has no header.
  bool Begin() {
    run_.StarCounter = 0;
    if (!ReadHeader(reader_, run_)) {
      report_.HeaderOk = false;
      run_.LastPass = true;
      return false;
    }
    if (!run_.LastPass) GoToPassStart();
    observer_.LoadingStarted(run_.StarFileName);
    return true;
  }
  // Whether the memory and the cap leave room for another star.
  bool Room() const {
    return budget_.FreeBytes() > budget_.ReserveBytes() + limits_.MemoryMargin && stars_.Count() < limits_.StarCap;
  }
  // The lines read and parsed one at a time on this thread.
  void TakeLineByLine();
  // The lines parsed in runs on the threads of `pool` (the file must be
  // able to seek).
  void TakeRuns(WorkerPool& pool);
  void ShowProgress() {
    observer_.LoadingProgress(run_.LinesConsumed + run_.StarCounter, run_.MagLimit, stored_, budget_.FreeBytes());
  }
  // The threads' shares let go, once the collection is sorted.
  void ReleaseShares(WorkerPool* pool) { parsed_.Release(pool); }
  // Where the next pass starts, unless no star line follows.
  void SetNextPass();
  const LoadReport& Report() const { return report_; }

 private:
  // A later pass continues where the previous one stopped, so that the
  // file is read once over all passes; without a kept position (a caller
  // that only counts lines) the lines read before are skipped one by one.
  void GoToPassStart() {
    if (run_.FilePosition > 0) {
      reader_.SeekTo(run_.FilePosition, run_.FileLinesBefore);
    } else {
      for (std::int32_t skipped = 0; skipped < run_.LinesConsumed && reader_.NextNonBlank(); ++skipped) {}
    }
  }
  bool TakeShares(ParsedShare* shares, const ByteRun& bytes, const FilePlace& runStart, std::int32_t& lines,
                  FilePlace& taken);
  // A star line taken counts as read, stored or not; the loading window
  // follows every tenth.
  void CountLine() { ++run_.StarCounter; }
  void ShowEveryTenth() {
    if (run_.StarCounter % 10 == 0) ShowProgress();
  }
  void Refused(std::int32_t lineNumber, const std::string& reason) {
    if (report_.RefusedCount++ == 0) {
      report_.FirstRefusedLine = lineNumber;
      report_.FirstReason = reason;
    }
  }

  LineReader reader_;
  TRunState& run_;
  TStarCollection& stars_;
  platform::HeapBudget& budget_;
  LoadObserver& observer_;
  const LoaderLimits& limits_;
  LoadReport report_;
  std::int32_t stored_ = 0;
  ParsedRuns parsed_;
};

void PassLoader::TakeLineByLine() {
  // Room for a pass's stars at once (they are many with tarvin-predict's cap).
  stars_.Reserve(std::min<std::size_t>(limits_.StarCap, std::size_t{1} << 17));
  std::string line, reason;
  while (Room() && reader_.NextNonBlankInto(line)) {
    const bool tooLong = reader_.LastTooLong();
    std::optional<TStarRec> star = tooLong ? std::nullopt : ParseStarLine(line, reason);
    if (tooLong) reason = TooLongReason();
    CountLine();
    if (!star) {
      Refused(reader_.LineNumber(), reason);
    } else if (star->Mag <= run_.MagLimit) {
      stars_.Add(std::move(*star));
      ++stored_;
    }
    ShowEveryTenth();
  }
}

// The file is read in large runs of whole lines. The other threads find the
// lines in shares of a run and parse them, while this thread reads the next
// run and takes the lines of the one before in their order, as
// TakeLineByLine does; the stars stay in the shares until the collection is
// sorted. Where the room runs out, the reading goes back to just after the
// last line taken, as if nothing after it had been read.
void PassLoader::TakeRuns(WorkerPool& pool) {
  parsed_ = ParsedRuns(4 * static_cast<std::size_t>(pool.Threads()));
  RunParser parser(pool, parsed_, run_.MagLimit);
  // Where the run being taken begins, and just after the last line taken.
  FilePlace runStart{reader_.Offset(), reader_.LinesBefore()};
  FilePlace taken = runStart;
  const std::size_t runBytes = std::max<std::size_t>(limits_.ParseRunBytes, 1);
  bool full = false;
  int current = 0;
  bool started = false;  // whether the threads parse the current run already
  reader_.NextLines(parser.Bytes(current), runBytes);
  while (!parser.Bytes(current).empty()) {
    if (!started) parser.Start(current);
    ByteRun& following = parser.Bytes(1 - current);
    reader_.NextLines(following, runBytes);
    ParsedShare* shares = parser.Finish(current);
    // The next run is parsed meanwhile, unless the stars of this one reach
    // the cap of the pass: then the pass ends within it.
    started = !following.empty() && stars_.Count() + parser.StarsIn(shares) < limits_.StarCap;
    if (started) parser.Start(1 - current);
    std::int32_t lines = runStart.lines;  // before the share
    if (!TakeShares(shares, parser.Bytes(current), runStart, lines, taken) || !Room()) {
      full = true;
      break;
    }
    reader_.CountLines(lines - runStart.lines);
    runStart.offset += parser.Bytes(current).FileBytes();
    runStart.lines = lines;
    current = 1 - current;
  }
  parser.Wait();
  if (full) reader_.SeekTo(taken.offset, taken.lines);
}

// The lines of a run's shares taken in their order while there is room, as
// TakeLineByLine takes them, the stars held in the shares: `lines` counts
// the physical lines before the share being taken, `taken` is just after
// the last line taken, as a place in the file (the run `bytes` stands for
// more of the file where it passed over lines too long). False where the
// room ran out.
bool PassLoader::TakeShares(ParsedShare* shares, const ByteRun& bytes, const FilePlace& runStart, std::int32_t& lines,
                            FilePlace& taken) {
  for (std::size_t k = 0; k < parsed_.ShareCount(); ++k) {
    ParsedShare& share = shares[k];
    std::size_t nextStar = 0, i = 0;
    bool full = false;
    for (; i < share.kinds.size(); ++i) {
      if (!Room()) {
        full = true;
        break;
      }
      CountLine();
      if (share.kinds[i] == LineKind::kRefused) {
        Refused(lines + share.lines[i], share.firstReason);
      } else if (share.kinds[i] == LineKind::kStar) {
        stars_.AddHeld(share.stars[nextStar++]);
        ++stored_;
      }
      ShowEveryTenth();
    }
    if (i > 0) taken = {runStart.offset + bytes.FileBytes(share.ends[i - 1]), lines + share.lines[i - 1]};
    lines += share.physical;
    if (full) return false;
  }
  return true;
}

void PassLoader::SetNextPass() {
  if (reader_.AtEnd()) {
    run_.LastPass = true;
  } else {
    run_.LinesConsumed += run_.StarCounter;
    run_.FilePosition = reader_.Offset();
    run_.FileLinesBefore = reader_.LinesBefore();
    run_.LastPass = false;
    observer_.PassNotice(run_.SoundOn);
  }
}

}  // namespace

LoadReport LoadStarPortion(std::istream& file, TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                           LoadObserver& observer, const LoaderLimits& limits, WorkerPool* pool) {
  // Whether the reading can go back to a line (the threads read ahead).
  const bool seekable = file.tellg() >= 0;
  PassLoader pass(file, run, stars, budget, observer, limits);
  if (!pass.Begin()) return pass.Report();
  if (pool == nullptr || pool->Threads() < 2 || !seekable) {
    pass.TakeLineByLine();
  } else if (pass.Room()) {
    pass.TakeRuns(*pool);
  }
  pass.ShowProgress();
  stars.Sort(pool);
  pass.ReleaseShares(pool);
  observer.LoadingFinished();
  pass.SetNextPass();
  return pass.Report();
}

}  // namespace predict
