#include "catalogue/starnames.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "platform/files.h"
#include "platform/textcodec.h"

namespace predict {

std::string StarNameKey(const std::string& name) {
  const std::string folded = platform::FoldCase(name);
  std::string key;
  for (const char c : folded) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank) key += c;
    else if (!key.empty() && key.back() != ' ') key += ' ';
  }
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

StarSelection::StarSelection(const std::vector<std::string>& names) {
  for (const std::string& name : names) keys_.push_back(StarNameKey(name));
}

bool StarSelection::Wants(const std::string& starName) const {
  if (keys_.empty()) return true;
  return std::find(keys_.begin(), keys_.end(), StarNameKey(starName)) != keys_.end();
}

namespace {

// The next line without its LF into `raw`, of at most kStarNameLineLimit
// bytes kept: the rest of a longer line is passed over (the loader cuts a
// star's name long before). False at the end of the file.
bool NextBoundedLine(std::istream& file, std::string& raw) {
  raw.clear();
  std::streambuf* bytes = file.rdbuf();
  if (bytes == nullptr || !file.good()) return false;
  bool any = false;
  for (int c; (c = bytes->sbumpc()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return true;
    if (raw.size() < kStarNameLineLimit) raw += static_cast<char>(c);
  }
  file.setstate(std::ios::eofbit);
  return any;
}

}  // namespace

std::vector<CatalogueStarName> ReadStarNames(std::istream& file) {
  std::vector<CatalogueStarName> names;
  std::string raw;
  if (!NextBoundedLine(file, raw)) return names;  // the header line
  while (NextBoundedLine(file, raw)) {
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\x1A')) raw.pop_back();
    std::string reason;
    const std::optional<TStarRec> star = ParseStarLine(platform::DecodeFileText(raw), reason);
    if (star) names.push_back({star->Name, star->Mag});
  }
  return names;
}

}  // namespace predict
