/*
 * Turns the bytes of a settings file into a TSettings and a TSettings back into bytes. Reading
 * goes through one cursor that moves line by line, so the calls in ParseSettings must follow the
 * order of the lines, the same order FormatSettings writes. A bad number sets a flag that stays
 * set and makes later reads return empty or 0, so the parser can check once, after the sixth
 * value.
 */
#include "windowed/settings.h"

#include <charconv>
#include <vector>

#include "astro/textformat.h"
#include "platform/files.h"
#include "platform/textcodec.h"

namespace app {

namespace {

class SettingsReader {
 public:
  explicit SettingsReader(std::string text) : text_(std::move(text)) {}

  bool Failed() const { return failed_; }

  // Takes the current line even when it is blank, unlike Number. The cursor passes the whole line
  // before the cut, so the tail of an overlong name is not read as the next value.
  std::string Text(std::size_t maxChars) {
    if (failed_ || pos_ >= text_.size()) return {};
    const std::size_t end = LineEnd();
    std::string value = text_.substr(pos_, end - pos_);
    SkipLine();
    return std::string(astro::Utf8Prefix(value, maxChars));
  }

  // A number in 0..limit; anything else is a read error.
  unsigned Number(unsigned limit) {
    if (failed_) return 0;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    if (pos_ >= text_.size()) return 0;
    std::size_t end = pos_;
    while (end < text_.size() && static_cast<unsigned char>(text_[end]) > ' ') ++end;
    const std::string word = text_.substr(pos_, end - pos_);
    pos_ = end;
    // The rest of the line is dropped: "2 abc" gives 2, and the next read starts on the following
    // line.
    SkipLine();
    long long v = 0;
    const char* first = word.data();
    // from_chars takes a minus but no plus, so a leading plus is stepped over: "+3" reads as 3.
    if (!word.empty() && word[0] == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), v);
    if (ec != std::errc() || ptr != word.data() + word.size() || v < 0 || v > static_cast<long long>(limit)) {
      failed_ = true;
      return 0;
    }
    return static_cast<unsigned>(v);
  }

 private:
  std::size_t LineEnd() const {
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    if (end > pos_ && text_[end - 1] == '\r') --end;
    return end;
  }
  void SkipLine() {
    const std::size_t nl = text_.find('\n', pos_);
    pos_ = nl == std::string::npos ? text_.size() : nl + 1;
  }

  std::string text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string DropDirectory(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

SettingsReadResult ParseSettings(std::string_view bytes) {
  SettingsReader r(platform::DecodeFileText(bytes));
  SettingsReadResult out;
  TSettings& s = out.Values;
  s.StarFileName = r.Text(kStarFileNameLength);
  s.MagIndex = static_cast<std::uint16_t>(r.Number(kMaxMagIndex));
  s.AccuracyIndex = static_cast<std::uint16_t>(r.Number(kMaxAccuracyIndex));
  s.ResultsFileName = r.Text(kResultsFileNameLength);
  s.ResultsWriteMode = static_cast<std::uint16_t>(r.Number(kMaxResultsWriteMode));
  s.SoundOn = r.Number(kMaxSoundValue) != 0;
  // A seventh line, the planets' check box: absent in older files (and
  // ignored by older builds); what is not 1 there leaves it off and the six
  // lines as they were read.
  if (!r.Failed()) {
    // Read on a copy, so a bad seventh line such as "5" fails only there and r stays good.
    SettingsReader seventh = r;
    s.Planets = seventh.Number(1) == 1 && !seventh.Failed();
  }
  // Values read before the failure are replaced too, so no half-read mix remains. Planets is still
  // false here.
  if (r.Failed()) {
    out.ReadError = true;
    const TSettings defaults;
    s.StarFileName = defaults.StarFileName;
    s.MagIndex = defaults.MagIndex;
    s.AccuracyIndex = defaults.AccuracyIndex;
    s.ResultsFileName = defaults.ResultsFileName;
    s.ResultsWriteMode = defaults.ResultsWriteMode;
    s.SoundOn = false;
  }
  s.ResultsFileName = DropDirectory(s.ResultsFileName);
  return out;
}

std::string FormatSettings(const TSettings& s) {
  // The order must match the reads in ParseSettings.
  std::vector<std::string> lines = {
      s.StarFileName,    std::to_string(s.MagIndex),         std::to_string(s.AccuracyIndex),
      s.ResultsFileName, std::to_string(s.ResultsWriteMode), s.SoundOn ? "1" : "0"};
  // The planets' line only when the box is checked: a file without it is
  // the six lines of every older file.
  if (s.Planets) lines.emplace_back("1");
  return platform::EncodeCp866Lines(lines);
}

}  // namespace app
