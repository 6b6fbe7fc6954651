/*
 * Turns the text of a list of places into accepted places and refused lines. ParseSites cuts the
 * text at line ends and hands each piece to ParseLine, which decodes it, drops the comment, splits
 * it at commas and checks the fields. One bad line does not stop the others: its number and reason
 * go into the same list that gathers the places.
 */
#include "cli/sites.h"

#include <cmath>

#include "astro/textformat.h"
#include "base/printable.h"
#include "cli/cli_messages.h"
#include "platform/textcodec.h"

namespace app {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The conversion reports failure through the shared ConvError, so it is cleared before the call,
// lest an older failure count against this field, and after it, so this one does not leak out. The
// finite test matters to Field: a NaN would pass both of its range comparisons.
bool ReadNumber(std::string_view field, Real& value) {
  if (field.empty()) return false;
  astro::ClearConvError();
  value = astro::TextToReal(field);
  const bool ok = astro::ConvError == 0 && std::isfinite(static_cast<double>(value));
  astro::ClearConvError();
  return ok;
}

// One field in range, or the reason why not.
bool Field(std::string_view text, const char* what, Real low, Real high, Real& value, std::string& reason) {
  if (!ReadNumber(text, value)) {
    reason = Fill(Tr("%s '%s' is not a number"), {Tr(what), std::string(text)});
    return false;
  }
  // Both bounds belong to the range: a longitude of 180 or -180 is accepted.
  if (value < low || value > high) {
    reason = Fill(Tr("%s %s is not between %s and %s"),
                  {Tr(what), std::string(text), astro::RealToText(low, 1, 0), astro::RealToText(high, 1, 0)});
    return false;
  }
  return true;
}

}  // namespace

// One line of the file (without its line end): nothing for a blank or
// comment line, else the place or the reason it was refused.
static void ParseLine(std::string_view raw, int number, SitesList& list) {
  if (raw.size() > kSiteLineLimit) {
    list.Refused.push_back(
        SiteRefusal{number, Fill(Tr("the line is longer than %s bytes"), {std::to_string(kSiteLineLimit)})});
    return;
  }
  // The views below, fields included, point into this string, so it must live to the end of the
  // function; the name is copied out for that reason.
  const std::string decoded = platform::DecodeFileText(raw);
  std::string_view line = decoded;
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  line = Trim(line);
  if (line.empty()) return;
  std::vector<std::string_view> fields;
  // An empty field is kept: "A, 1, 2," gives four, and the empty height is then refused as not a
  // number.
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    fields.push_back(Trim(line.substr(from, comma == std::string_view::npos ? comma : comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  SiteEntry site;
  site.LineNumber = number;
  std::string reason;
  if (fields.size() < 3) {
    reason = Tr("a place needs a name, a longitude and a latitude separated by commas");
  } else if (fields.size() > 4) {
    reason = Tr("more than four fields (name, longitude, latitude, height); decimals take a point, not a comma");
  } else if (fields[0].empty()) {
    reason = Tr("the name is empty");
  } else if (base::HasControlCharacter(fields[0])) {
    reason = Tr("the name holds control characters");
  } else if (Field(fields[1], N_("longitude"), -180, 180, site.LonEast, reason) &&
             Field(fields[2], N_("latitude"), -90, 90, site.Latitude, reason) &&
             (fields.size() < 4 || Field(fields[3], N_("height"), -500, 9000, site.Height, reason))) {
    site.Name = std::string(fields[0]);
    list.Sites.push_back(std::move(site));
    return;
  }
  list.Refused.push_back(SiteRefusal{number, reason});
}

SitesList ParseSites(std::string_view text) {
  SitesList list;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  int number = 0;
  for (std::size_t pos = 0;;) {
    const std::size_t end = text.find('\n', pos);
    // Blank and comment lines are counted too, so numbers agree with a text editor.
    ParseLine(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos), ++number, list);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return list;
}

}  // namespace app
