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

std::vector<CatalogueStarName> ReadStarNames(std::istream& file) {
  std::vector<CatalogueStarName> names;
  std::string raw;
  if (!std::getline(file, raw)) return names;  // the header line
  while (std::getline(file, raw)) {
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\x1A')) raw.pop_back();
    std::string reason;
    const std::optional<TStarRec> star = ParseStarLine(platform::DecodeFileText(raw), reason);
    if (star) names.push_back({star->Name, star->Mag});
  }
  return names;
}

}  // namespace predict
