/*
 * Star names are matched through one normal form: a selection converts the names asked for when it
 * is built and a star's name when it is asked about, while the catalogue reader returns names
 * unconverted.
 */
#include "catalogue/starnames.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_lines.h"
#include "platform/files.h"
#include "platform/textcodec.h"

namespace predict {

std::string StarNameKey(const std::string& name) {
  const std::string folded = platform::FoldCase(name);
  std::string key;
  for (const char c : folded) {
    const bool blank = c == ' ' || c == '\t';
    // An empty key takes no space, so leading blanks vanish; a tab and a space in a row give one
    // space.
    if (!blank) key += c;
    else if (!key.empty() && key.back() != ' ') key += ' ';
  }
  // The loop leaves at most one space at the end, so one pop is enough.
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
  LineReader lines(file);
  if (!lines.NextRaw()) return names;  // the header line
  std::string line, reason;
  while (lines.NextNonBlankInto(line)) {
    if (lines.LastTooLong()) continue;  // the loader refuses it
    const std::optional<TStarRec> star = ParseStarLine(line, reason);
    if (star) names.push_back({star->Name, star->Mag});
  }
  return names;
}

}  // namespace predict
