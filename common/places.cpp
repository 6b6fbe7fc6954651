/*
 * Converts observing places between typed fields and fixed-width lines, and gathers such lines
 * into a sorted list. Typed coordinates are checked, split into degrees and minutes and laid out
 * in columns. File lines are inserted without a check of their columns, so a malformed one shows
 * only when DecodePlaceLine returns false. Number reading shares one error flag in astro, which
 * has to be cleared first because a set flag stops later reads.
 */
#include "common/places.h"

#include <algorithm>
#include <cmath>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "base/printable.h"
#include "platform/files.h"
#include "platform/textcodec.h"

namespace app {

namespace {

struct BuiltIn {
  const char* name;
  int lonDeg, lonMin, latDeg, latMin;
};

// name cut or filled to 21 characters, then the degree texts right-aligned
// in 4 and 3 columns and the minutes as two digits.
std::string LayLine(const std::string& nameText, const std::string& lonDeg, int lonMin, const std::string& latDeg,
                    int latMin) {
  // Characters are counted, not bytes: "Москва" is 6 characters in 12 bytes of UTF-8 and gets 15
  // blanks. Counting bytes would shift the columns after the name.
  std::string name(astro::Utf8Prefix(nameText, 21));
  const std::size_t length = astro::Utf8Length(name);
  if (length < 21) name += std::string(21 - length, ' ');
  // These widths have to match the columns DecodePlaceLine cuts: 22-25 and 27-28 for the
  // longitude, 32-34 and 36-37 for the latitude.
  return name + astro::PadLeft(lonDeg, U' ', 4) + " " + astro::PadLeft(std::to_string(lonMin), U'0', 2) + "   " +
         astro::PadLeft(latDeg, U' ', 3) + " " + astro::PadLeft(std::to_string(latMin), U'0', 2);
}

std::string ComposeLine(const BuiltIn& p) {
  return LayLine(p.name, std::to_string(p.lonDeg), p.lonMin, std::to_string(p.latDeg), p.latMin);
}

}  // namespace

const std::vector<std::string>& BuiltInPlaceLines() {
  static const std::vector<std::string> lines = [] {
    const BuiltIn places[] = {
        {"Greenvitch", 0, 0, 51, 29},
        {"Архангельск", 40, 31, 64, 33},
        {"Благовещенск", 127, 33, 50, 16},
        {"Владивосток", 131, 53, 43, 6},
        {"Волглград", 44, 29, 48, 41},
        {"Екатеринбург", 60, 36, 56, 50},
        {"Иркутск", 104, 18, 52, 16},
        {"Казань", 49, 8, 55, 47},
        {"Киев", 30, 30, 50, 27},
        {"Комсомольск на Амуре", 137, 2, 50, 33},
        {"Краснодар", 38, 35, 45, 1},
        {"Курск", 36, 11, 51, 43},
        {"Минск", 27, 33, 53, 54},
        {"Москва", 37, 34, 55, 45},
        {"Нижний Новгород", 44, 0, 56, 18},
        {"Новосибирск", 82, 55, 55, 2},
        {"Одесса", 30, 44, 46, 27},
        {"Петрозаводск", 34, 20, 61, 47},
        {"Ростов на Дону", 39, 41, 47, 13},
        {"Санкт Петербург", 30, 20, 59, 56},
        {"Саратов", 46, 0, 51, 31},
        {"Симбирск", 48, 25, 54, 18},
        {"Симферополь", 34, 6, 44, 58},
        {"Томск", 84, 58, 56, 29},
        {"Уфа", 55, 56, 54, 43},
        {"Хабаровск", 135, 5, 48, 27},
        {"Чита", 113, 30, 52, 2},
    };
    std::vector<std::string> out;
    for (const BuiltIn& p : places) out.push_back(ComposeLine(p));
    return out;
  }();
  return lines;
}

namespace {

// Degrees and the two minute digits of a degrees.minutes value. The fraction
// times 100 is cut to a whole number after a tiny lift, so that the minutes
// typed (40.31) are not lost to the binary value just below them.
void SplitDegMin(Real v, std::string& degText, int& minutes) {
  const Real a = std::fabs(v);
  const Real whole = std::floor(a);
  minutes = static_cast<int>(std::floor((a - whole) * 100 + 1e-6L));
  // A fraction of 0.999999999 reaches 100 after the lift, which would overflow the two-digit
  // column.
  if (minutes > 99) minutes = 99;
  // The sign is written apart from the number so that it survives zero degrees: -0.30 gives "-0"
  // and 30, still west or south.
  degText = (v < 0 ? "-" : "") + std::to_string(static_cast<long long>(whole));
}

}  // namespace

CoordinateFault CheckNewPlaceCoordinate(const std::string& text, Real limit, int fractionMode, Real& value) {
  astro::ClearConvError();
  value = astro::TextToReal(std::string(astro::Utf8Prefix(text, 10)));
  // The result is kept before the flag is cleared again, so a bad text here does not make the next
  // conversion fail.
  const bool number = astro::ConvError == 0;
  astro::ClearConvError();
  if (!number) return CoordinateFault::NotANumber;
  // The limit itself is accepted. With a limit of 180, 180.30 fails here, while 40.75 passes and
  // is then refused in mode 0 for its 75 minutes.
  if (std::fabs(value) > limit) return CoordinateFault::OutOfRange;
  if (fractionMode == 0) {
    std::string degrees;
    int minutes = 0;
    SplitDegMin(value, degrees, minutes);
    if (minutes >= 60) return CoordinateFault::MinutesOver59;
  }
  return CoordinateFault::None;
}

std::optional<std::string> ComposePlaceLine(const std::string& name, const std::string& longitudeText,
                                            const std::string& latitudeText, int fractionMode) {
  Real lon = 0, lat = 0;
  if (CheckNewPlaceCoordinate(longitudeText, kLongitudeLimit, fractionMode, lon) != CoordinateFault::None ||
      CheckNewPlaceCoordinate(latitudeText, kLatitudeLimit, fractionMode, lat) != CoordinateFault::None)
    return std::nullopt;
  // Decimal degrees are brought to the degrees.minutes form first, 40.75 becoming 40.45, so that
  // both modes share the split below.
  if (fractionMode == 1) {
    lon = astro::DegToDegMin(lon);
    lat = astro::DegToDegMin(lat);
  }
  std::string lonDeg, latDeg;
  int lonMin = 0, latMin = 0;
  SplitDegMin(lon, lonDeg, lonMin);
  SplitDegMin(lat, latDeg, latMin);
  return LayLine(name, lonDeg, lonMin, latDeg, latMin);
}

namespace {

// Characters first..last (1-based, inclusive) of a UTF-8 line.
std::string Columns(const std::string& line, std::size_t first, std::size_t last) {
  // On a line that ends before `first` both prefixes are the same and the result is empty;
  // DecodePlaceLine then has no digits to read and fails.
  const std::string_view head = astro::Utf8Prefix(line, last);
  const std::string_view skip = astro::Utf8Prefix(head, first - 1);
  return std::string(head.substr(skip.size()));
}

}  // namespace

bool DecodePlaceLine(const std::string& line, std::string& name, Real& longitudeWest, Real& latitude) {
  name = Columns(line, 1, 21);
  astro::ClearConvError();
  // The line counts east as positive and the result west, hence the minus: "40" and "31" are
  // joined to 40.31 and give about -40.517. Both coordinates are read before the flag is tested
  // once, so the outputs mean nothing when the result is false.
  longitudeWest = astro::DegMinToDeg(-astro::TextToReal(Columns(line, 22, 25) + "." + Columns(line, 27, 28)));
  latitude = astro::DegMinToDeg(astro::TextToReal(Columns(line, 32, 34) + "." + Columns(line, 36, 37)));
  return astro::ConvError == 0;
}

void PlaceList::Insert(const std::string& line) {
  // Ordered by the codes of the file's code page, as the lines are stored.
  const std::string key = platform::Utf8ToCp866(line);
  // The binary search relies on lines_ being ordered by this same key, so new lines have to enter
  // through here. Stored lines are converted again for each comparison.
  const auto at = std::lower_bound(lines_.begin(), lines_.end(), key, [](const std::string& a, const std::string& k) {
    return platform::Utf8ToCp866(a) < k;
  });
  if (at != lines_.end() && *at == line) return;
  lines_.insert(at, line);
}

PlaceList ParsePlaces(std::string_view bytes) {
  PlaceList places;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view raw = bytes.substr(0, end);
    // The last line may lack its newline; the bound keeps the removal from running past the end of
    // the bytes.
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw == "\x1A" && bytes.empty()) break;  // the end-of-file mark of old editors
    // A place's name is shown in lists and tables: a control character in
    // it (an ESC would reach the terminal) is shown as '?', which keeps the
    // line's columns.
    places.Insert(base::ReplaceControls(platform::DecodeFileText(raw)));
  }
  return places;
}

PlaceList LoadPlaces(const std::filesystem::path& folder, const std::string& fileName) {
  std::string problem;
  return LoadPlaces(folder, fileName, problem);
}

PlaceList LoadPlaces(const std::filesystem::path& folder, const std::string& fileName, std::string& problem) {
  problem.clear();
  const auto path = platform::FindFileNoCase(folder, fileName);
  std::string reason;
  const std::optional<std::string> bytes =
      path ? platform::ReadFileBounded(*path, kPlacesFileLimit, reason) : std::nullopt;
  // A missing file is no problem to report: the text stays empty and the built-in places are used.
  if (path && !bytes) problem = "cannot read the places file " + path->string() + ": " + reason;
  // Only a failed read falls back to the built-in places. They go through Insert and so come out
  // sorted, not in the table's order.
  if (!bytes) {
    PlaceList places;
    for (const std::string& line : BuiltInPlaceLines()) places.Insert(line);
    return places;
  }
  return ParsePlaces(*bytes);
}

}  // namespace app
