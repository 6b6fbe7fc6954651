#include "catalogue/catalogue_lines.h"

#include <cstring>

#include <algorithm>

#include "platform/textcodec.h"

namespace predict {

namespace {

// Keeps the lines of `bytes` within the bound, from `from` on, where the
// bytes read last begin (those before it are kept already, `lineStart`
// the start of the line they end in): of a line too long its first
// kCatalogueLineLimit + 1 bytes stay, the bytes after them up to its LF are
// taken out and recorded as passed over, and `skipping` holds while that
// LF has not been read. `lineStart` ends just after the last LF, or at the
// start of the line being passed over. The bytes kept are moved down over
// those taken out once each; a window of kCatalogueLineLimit + 1 bytes from
// a line start holds an LF unless that line is too long, so that, searched
// from its end, the window moves on by some 4 KB at a time.
void BoundLines(ByteRun& bytes, std::size_t from, std::size_t& lineStart, bool& skipping) {
  constexpr std::size_t kLimit = kCatalogueLineLimit;
  char* data = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t src = from, dst = from;  // where the bytes are read, and kept
  const auto keep = [&](std::size_t count) {
    if (dst != src) std::memmove(data + dst, data + src, count);
    src += count;
    dst += count;
  };
  while (src < n) {
    if (skipping) {
      const auto* lf = static_cast<const char*>(std::memchr(data + src, '\n', n - src));
      const std::size_t dropped = lf == nullptr ? n - src : static_cast<std::size_t>(lf - (data + src));
      bytes.PassOver(dst, static_cast<std::int64_t>(dropped));
      src += dropped;
      if (lf == nullptr) break;
      skipping = false;
      keep(1);
      lineStart = dst;
      continue;
    }
    // The bytes that may still follow in the line, as many as there are.
    const std::size_t window = std::min(n - src, kLimit + 1 - (dst - lineStart));
    const auto* lf = static_cast<const char*>(memrchr(data + src, '\n', window));
    if (lf != nullptr) {
      keep(static_cast<std::size_t>(lf - (data + src)) + 1);
      lineStart = dst;
      continue;
    }
    keep(window);
    if (dst - lineStart > kLimit) skipping = true;
  }
  bytes.Resize(dst);
}

}  // namespace

bool LineReader::NextNonBlankInto(std::string& line) {
  if (pending_) {
    line = std::move(*pending_);
    pending_.reset();
    too_long_ = pending_too_long_;
    return true;
  }
  while (ReadRaw(line)) {
    too_long_ = IsTooLong(line);
    if (too_long_) return true;  // as it stands: it is refused
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1A')) line.pop_back();
    if (std::all_of(line.begin(), line.end(), IsBlank)) continue;
    if (!platform::IsValidUtf8(line)) line = platform::Cp866ToUtf8(line);  // else kept as it is
    return true;
  }
  too_long_ = false;
  return false;
}

bool LineReader::AtEnd() {
  if (!pending_) {
    const std::int64_t offset = offset_;
    const std::int32_t lines = line_number_;
    pending_ = NextNonBlank();
    pending_too_long_ = too_long_;
    pending_offset_ = offset;
    pending_lines_ = lines;
  }
  return !pending_.has_value();
}

std::optional<std::string> LineReader::NextRaw() {
  std::string raw;
  too_long_ = false;
  if (!ReadRaw(raw)) return std::nullopt;
  too_long_ = IsTooLong(raw);
  while (!raw.empty() && raw.back() == '\r') raw.pop_back();
  return platform::DecodeFileText(raw);
}

void LineReader::SeekTo(std::int64_t offset, std::int32_t lineNumber) {
  pending_.reset();
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  offset_ = offset;
  line_number_ = lineNumber;
  begin_ = end_ = 0;
  drained_ = false;
}

void LineReader::NextLines(ByteRun& bytes, std::size_t size) {
  if (pending_) SeekTo(pending_offset_, pending_lines_);
  bytes.Clear();
  bytes.Resize(end_ - begin_);
  if (end_ > begin_) std::memcpy(bytes.data(), buffer_.data() + begin_, end_ - begin_);
  begin_ = end_ = 0;
  std::size_t lineStart = 0;  // just after the last LF
  bool skipping = false;
  BoundLines(bytes, 0, lineStart, skipping);
  // On until `size` bytes are read and a line ends after them, and a line
  // too long has been passed over to its end.
  while (!drained_ && (bytes.size() < size || lineStart == 0 || skipping)) {
    const std::size_t old = bytes.size();
    const std::size_t more = old < size ? size - old : std::size_t{1} << 16;
    bytes.Resize(old + more);
    in_.read(bytes.data() + old, static_cast<std::streamsize>(more));
    const auto got = static_cast<std::size_t>(in_.gcount());
    bytes.Resize(old + got);
    drained_ = got == 0;
    BoundLines(bytes, old, lineStart, skipping);
  }
  // The last line may lack its LF.
  const std::size_t cut = drained_ ? bytes.size() : lineStart;
  // What follows the cut, a part of a line within the bound, is read ahead
  // of the next lines.
  if (buffer_.size() < std::max(bytes.size() - cut, std::size_t{1} << 16))
    buffer_.resize(std::max(bytes.size() - cut, std::size_t{1} << 16));
  std::copy(bytes.data() + cut, bytes.data() + bytes.size(), buffer_.begin());
  end_ = bytes.size() - cut;
  offset_ += bytes.FileBytes(cut);
  bytes.Resize(cut);
}

bool LineReader::ReadRaw(std::string& raw) {
  raw.clear();
  bool any = false;
  std::int64_t length = 0;  // the line's bytes, those not kept included
  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    const char* start = buffer_.data() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t part = lf == nullptr ? end_ - begin_ : static_cast<std::size_t>(lf - start);
    if (raw.size() <= kCatalogueLineLimit) raw.append(start, std::min(part, kCatalogueLineLimit + 1 - raw.size()));
    length += static_cast<std::int64_t>(part);
    if (lf != nullptr) {
      begin_ += part + 1;
      ++line_number_;
      offset_ += length + 1;
      return true;
    }
    begin_ = end_;
    any = true;
  }
  if (!any) return false;
  ++line_number_;
  offset_ += length;
  return true;
}

bool LineReader::Fill() {
  if (drained_) return false;
  if (buffer_.empty()) buffer_.resize(std::size_t{1} << 16);
  in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  begin_ = 0;
  end_ = static_cast<std::size_t>(in_.gcount());
  drained_ = end_ == 0;
  return !drained_;
}

}  // namespace predict
