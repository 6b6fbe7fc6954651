// The catalogue file as text: its lines, read in passes that continue
// where the one before stopped, or in large runs of whole lines for the
// loader's threads; the blank-separated fields of a line.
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
  bool NextNonBlankInto(std::string& line);
  // Whether a non-blank line follows, without consuming it.
  bool AtEnd();
  // The next physical line as it stands, decoded to UTF-8 (the header).
  std::optional<std::string> NextRaw();
  // Continues at `offset`, a position this reader reported before, that
  // follows `lineNumber` physical lines.
  // A failed seek leaves the stream failed: nothing more is read.
  void SeekTo(std::int64_t offset, std::int32_t lineNumber);
  // The bytes of the whole lines that follow, at least `size` of them unless
  // the file ends first: they end with an LF, or at the end of the file.
  // Empty at the end of the file. The lines are counted by the caller, who
  // tells how many there were with CountLines. A line looked at by AtEnd is
  // read again (the stream must be able to seek).
  void NextLines(ByteRun& bytes, std::size_t size);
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
  bool ReadRaw(std::string& raw);
  bool Fill();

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

}  // namespace predict
