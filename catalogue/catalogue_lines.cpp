#include "catalogue/catalogue_lines.h"

#include <cstring>

#include <algorithm>

#include "platform/textcodec.h"

namespace predict {

bool LineReader::NextNonBlankInto(std::string& line) {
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

bool LineReader::AtEnd() {
  if (!pending_) {
    const std::int64_t offset = offset_;
    const std::int32_t lines = line_number_;
    pending_ = NextNonBlank();
    pending_offset_ = offset;
    pending_lines_ = lines;
  }
  return !pending_.has_value();
}

std::optional<std::string> LineReader::NextRaw() {
  std::string raw;
  if (!ReadRaw(raw)) return std::nullopt;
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

bool LineReader::ReadRaw(std::string& raw) {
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
