// The catalogue file as text: its lines, read in passes that continue
// where the one before stopped, or in large runs of whole lines for the
// loader's threads; the blank-separated fields of a line. Every line is
// read within a bound, so that a file of one endless line (a file of
// zeros, gigabytes without a line end) is read in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace predict {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A catalogue line is some 100 bytes. Of a line of more bytes than this
// before its LF (a CR counted) only kCatalogueLineLimit + 1 are held, the
// rest passed over: such a line is too long, whatever it holds, and the
// loader refuses it.
inline constexpr std::size_t kCatalogueLineLimit = 4096;
inline bool IsTooLong(std::string_view line) { return line.size() > kCatalogueLineLimit; }

// Bytes read from a file into room that is not cleared first; where the
// bytes of whole lines are read, the bytes of the file passed over in the
// lines too long to hold.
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
  // No bytes, and nothing passed over.
  void Clear() {
    size_ = 0;
    skips_.clear();
  }
  // `bytes` of the file passed over at `at`, just after the part held of
  // a line too long (where its LF follows, or the end of the bytes).
  void PassOver(std::size_t at, std::int64_t bytes) {
    if (!skips_.empty() && skips_.back().at == at) skips_.back().bytes += bytes;
    else skips_.push_back({at, bytes});
  }
  // The bytes of the file that the first `n` bytes stand for, those passed
  // over in the lines that end within them included; `n` is a line start
  // or the end of the bytes.
  std::int64_t FileBytes(std::size_t n) const {
    std::int64_t bytes = static_cast<std::int64_t>(n);
    for (const Skip& skip : skips_) {
      if (skip.at > n) break;
      bytes += skip.bytes;
    }
    return bytes;
  }
  std::int64_t FileBytes() const { return FileBytes(size_); }

 private:
  struct Skip {
    std::size_t at;
    std::int64_t bytes;
  };
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
  std::vector<Skip> skips_;  // in the order of `at`
};

// Text lines of the file with line ends, a CR before them and an end-of-file
// mark removed, decoded to UTF-8; counts physical lines and the bytes taken
// from the stream, so that a later pass can start where this one stopped.
// A line too long is handed out as the kCatalogueLineLimit + 1 bytes held
// of it, as they stand, and LastTooLong() says so; the bytes passed over
// count as taken.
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
  bool NextNonBlankInto(std::string& line);
  // Whether a non-blank line follows, without consuming it.
  bool AtEnd();
  // The next physical line as it stands, decoded to UTF-8 (the header).
  std::optional<std::string> NextRaw();
  // Whether the line handed out last was too long.
  bool LastTooLong() const { return too_long_; }
  // Continues at `offset`, a position this reader reported before, that
  // follows `lineNumber` physical lines.
  // A failed seek leaves the stream failed: nothing more is read.
  void SeekTo(std::int64_t offset, std::int32_t lineNumber);
  // The bytes of the whole lines that follow, at least `size` of them unless
  // the file ends first: they end with an LF, or at the end of the file.
  // Empty at the end of the file. The lines are counted by the caller, who
  // tells how many there were with CountLines. A line looked at by AtEnd is
  // read again (the stream must be able to seek). A line too long is held
  // as its first kCatalogueLineLimit + 1 bytes (and its LF), the rest
  // passed over and recorded in `bytes`: its FileBytes() are the bytes
  // taken from the file.
  void NextLines(ByteRun& bytes, std::size_t size);
  void CountLines(std::int32_t lines) { line_number_ += lines; }
  std::int32_t LineNumber() const { return line_number_ - (pending_ ? 1 : 0); }
  // Where the lines not yet handed out begin, and how many physical lines
  // lie before that point.
  std::int64_t Offset() const { return pending_ ? pending_offset_ : offset_; }
  std::int32_t LinesBefore() const { return pending_ ? pending_lines_ : line_number_; }

 private:
  // The next physical line without its LF, as std::getline reads it (a last
  // line without one included, nothing after a last LF), of which at most
  // kCatalogueLineLimit + 1 bytes are kept; the stream is read a block at
  // a time.
  bool ReadRaw(std::string& raw);
  bool Fill();

  std::istream& in_;
  bool too_long_ = false;
  std::optional<std::string> pending_;
  bool pending_too_long_ = false;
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

}  // namespace predict
