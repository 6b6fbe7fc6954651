/*
 * Turns the bytes of a help file into topics on request, and topics back into such bytes.
 * HelpFile's constructor checks the header and loads the index once; Topic then finds a position
 * there and ReadTopic decodes that one record. Both read through Reader, whose failure sticks, so
 * a run of reads can be checked once at its end. WriteHelpFile lays down topics, then the index,
 * and fills in the header last, when the index position is known.
 */
#include "platform/helpfile.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

constexpr std::uint32_t kMagic = 0x46484246;  // "FBHF"
constexpr std::uint16_t kTopicType = 10000, kIndexType = 10001;

// Reads little-endian numbers from a byte range, failing (not reading)
// past its end.
class Reader {
 public:
  Reader(const std::string& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  bool Ok() const { return ok_; }
  std::size_t At() const { return at_; }
  std::uint32_t Unsigned(int size) {
    // The position is compared with the size first: the subtraction is unsigned and would wrap to
    // a huge remainder if at_ lay past the end.
    if (!ok_ || at_ > bytes_.size() || bytes_.size() - at_ < static_cast<std::size_t>(size)) {
      ok_ = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += static_cast<std::size_t>(size);
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(Unsigned(4)); }
  std::string Bytes(std::size_t n) {
    if (!ok_ || bytes_.size() - at_ < n) {
      ok_ = false;
      return {};
    }
    std::string s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  const std::string& bytes_;
  std::size_t at_;
  bool ok_ = true;
};

// Low byte first, the order Reader::Unsigned expects: 10000 in two bytes goes out as 0x10, 0x27.
void Put(std::string& out, std::uint32_t v, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

HelpTopic MissingHelpTopic() {
  HelpTopic t;
  t.Paragraphs.push_back({false, "\r No help available in this context."});
  return t;
}

HelpFile::HelpFile(std::string bytes) : bytes_(std::move(bytes)) {
  Reader r(bytes_, 0);
  // Each refusal in this constructor leaves positions_ empty, so that Topic answers with the
  // missing topic whatever the context.
  if (r.Unsigned(4) != kMagic) return;
  // The size the file claims: a file cut short has lost its index, which
  // is the last object; bytes beyond the claimed end are not part of it.
  const std::int32_t claimed = r.I32();
  const std::int32_t indexPos = r.I32();
  // Ok() comes first: three numbers read mean at least 12 bytes, so the size less 8 cannot wrap.
  // The claimed size leaves out the first 8 bytes but counts the index position, hence at least 4.
  if (!r.Ok() || claimed < 4 || static_cast<std::size_t>(claimed) > bytes_.size() - 8) return;
  bytes_.resize(static_cast<std::size_t>(claimed) + 8);
  if (!r.Ok() || indexPos <= 0 || static_cast<std::size_t>(indexPos) >= bytes_.size()) return;
  Reader ix(bytes_, static_cast<std::size_t>(indexPos));
  if (ix.U16() != kIndexType) return;
  // The index is the last object: its length tells the layouts apart.
  const std::size_t length = bytes_.size() - static_cast<std::size_t>(indexPos);
  const std::uint16_t first = ix.U16();
  if (!ix.Ok()) return;
  // Version 1.0 has a type, a count and 4 bytes per entry; version 2.0 has three 2-byte numbers
  // and 6 bytes per entry. One entry makes 8 bytes or 12, and with `used` not above `size` the two
  // lengths cannot be equal.
  if (length == 4 + 4 * static_cast<std::size_t>(first)) {
    version1_ = true;
    for (std::uint16_t i = 0; i < first; ++i) positions_.push_back(ix.I32());
    if (!ix.Ok()) positions_.clear();
    return;
  }
  const std::uint16_t used = first, size = ix.U16();
  if (!ix.Ok() || used > size || length < 6 + 6 * static_cast<std::size_t>(size)) return;
  std::vector<std::uint16_t> contexts(size);
  for (auto& c : contexts) c = ix.U16();
  std::vector<std::int32_t> positions(size);
  for (auto& p : positions) p = ix.I32();
  if (!ix.Ok()) return;
  // Slots past `used` are spare; they had to be read because the positions follow all the context
  // slots.
  contexts.resize(used);
  positions.resize(used);
  contexts_ = std::move(contexts);
  positions_ = std::move(positions);
}

HelpTopic HelpFile::Topic(std::uint16_t context) const {
  std::int32_t position = -1;
  if (version1_) {
    if (context < positions_.size()) position = positions_[context];
  } else {
    // The contexts should be ascending; a damaged file may not keep that,
    // and an exact match is required in any case.
    const auto it = std::lower_bound(contexts_.begin(), contexts_.end(), context);
    if (it != contexts_.end() && *it == context)
      position = positions_[static_cast<std::size_t>(it - contexts_.begin())];
  }
  HelpTopic topic;
  // Zero or a negative position means no topic. ReadTopic may fill part of `topic` before it
  // fails, so a fresh missing topic is returned instead.
  if (position <= 0 || static_cast<std::size_t>(position) >= bytes_.size() || !ReadTopic(position, topic))
    return MissingHelpTopic();
  return topic;
}

bool HelpFile::ReadTopic(std::int32_t position, HelpTopic& topic) const {
  Reader r(bytes_, static_cast<std::size_t>(position));
  if (r.U16() != kTopicType) return false;
  const std::int16_t paragraphs = r.I16();
  if (!r.Ok() || paragraphs < 0) return false;
  std::size_t textLength = 0;
  for (int i = 0; i < paragraphs; ++i) {
    const std::int16_t size = r.I16();
    const std::uint8_t wrap = r.U8();
    if (!r.Ok() || size < 0 || wrap > 1) return false;
    HelpParagraph p{wrap == 1, r.Bytes(static_cast<std::size_t>(size))};
    if (!r.Ok()) return false;
    textLength += p.Text.size();
    topic.Paragraphs.push_back(std::move(p));
  }
  const std::int16_t refs = r.I16();
  if (!r.Ok() || refs < 0) return false;
  for (int i = 0; i < refs; ++i) {
    HelpCrossRef x;
    x.Ref = r.U16();
    x.Offset = r.I16();
    x.Length = r.U8();
    if (!r.Ok()) return false;
    // A reference outside the text is dropped; the topic still shows.
    if (x.Offset >= 1 && static_cast<std::size_t>(x.Offset) + x.Length - 1 <= textLength) topic.Refs.push_back(x);
  }
  return true;
}

std::string WriteHelpFile(const std::vector<std::pair<std::uint16_t, HelpTopic>>& topics) {
  std::map<std::uint16_t, const HelpTopic*> sorted;
  // The map sorts the contexts, as the binary search in Topic needs; of topics with the same
  // context the last one wins. It points into `topics`, which outlives it.
  for (const auto& [context, topic] : topics) sorted[context] = &topic;
  // Room for the header, so that out.size() is already the final file position of each record; the
  // first one starts at 12.
  std::string out(12, '\0');
  std::vector<std::pair<std::uint16_t, std::int32_t>> index;
  for (const auto& [context, topic] : sorted) {
    index.emplace_back(context, static_cast<std::int32_t>(out.size()));
    Put(out, kTopicType, 2);
    Put(out, static_cast<std::uint32_t>(topic->Paragraphs.size()), 2);
    for (const HelpParagraph& p : topic->Paragraphs) {
      Put(out, static_cast<std::uint32_t>(p.Text.size()), 2);
      Put(out, p.Wrap ? 1 : 0, 1);
      out += p.Text;
    }
    Put(out, static_cast<std::uint32_t>(topic->Refs.size()), 2);
    for (const HelpCrossRef& x : topic->Refs) {
      Put(out, x.Ref, 2);
      Put(out, static_cast<std::uint16_t>(x.Offset), 2);
      Put(out, x.Length, 1);
    }
  }
  const auto indexPos = static_cast<std::uint32_t>(out.size());
  Put(out, kIndexType, 2);
  Put(out, static_cast<std::uint32_t>(index.size()), 2);
  Put(out, static_cast<std::uint32_t>(index.size()), 2);
  for (const auto& e : index) Put(out, e.first, 2);
  for (const auto& e : index) Put(out, static_cast<std::uint32_t>(e.second), 4);
  std::string header;
  Put(header, kMagic, 4);
  Put(header, static_cast<std::uint32_t>(out.size() - 8), 4);
  Put(header, indexPos, 4);
  out.replace(0, 12, header);
  return out;
}

}  // namespace platform
