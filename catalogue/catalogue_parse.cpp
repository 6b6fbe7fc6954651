// A star line read into a record, every field checked, with the reason of a
// refusal in the words the loading report shows.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "astro/textformat.h"
#include "astro/transforms.h"
#include "base/printable.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_lines.h"

namespace predict {

namespace {

constexpr const char* kFieldNames[] = {
    "часы прямого восхождения",   "минуты прямого восхождения",  "секунды прямого восхождения",
    "собственное движение по RA", "градусы склонения",           "минуты склонения",
    "секунды склонения",          "собственное движение по Dec", "звездная величина",
};

std::string Quote(std::string_view token) { return "«" + std::string(astro::Utf8Prefix(token, 20)) + "»"; }

// Integer field that must fit 16 bits; false with a reason otherwise.
bool ReadSmallInt(FieldReader& fields, int index, std::int16_t& value, std::string& reason) {
  const std::string_view token = fields.Token();
  if (token.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[index];
    return false;
  }
  const astro::Scanned<std::int32_t> scanned = astro::ScanInt(token);
  const std::int32_t v = scanned.Value;
  if (!scanned.Ok() || v < -32768 || v > 32767) {
    reason = Quote(token) + " не целое число (" + kFieldNames[index] + ")";
    return false;
  }
  value = static_cast<std::int16_t>(v);
  return true;
}

constexpr Real kLargestReal48 = 1.7e38L;

bool ReadReal(FieldReader& fields, int index, Real& value, std::string& reason) {
  const std::string_view token = fields.Token();
  if (token.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[index];
    return false;
  }
  const astro::Scanned<Real> scanned = astro::ScanReal(token);
  value = scanned.Value;
  if (!scanned.Ok()) {
    reason = Quote(token) + " не число (" + kFieldNames[index] + ")";
    return false;
  }
  // The record keeps its numbers as 6-byte reals: a larger number cannot
  // be stored.
  if (!(std::fabs(value) <= kLargestReal48)) {
    reason = Quote(token) + " слишком велико (" + kFieldNames[index] + ")";
    return false;
  }
  return true;
}

}  // namespace

std::optional<TStarRec> ParseStarLine(std::string_view line, std::string& reason) {
  FieldReader fields(line);
  std::int16_t hours, minutes, decMinutes;
  Real seconds, pmRa, decSeconds, pmDec, mag;
  if (!ReadSmallInt(fields, 0, hours, reason) || !ReadSmallInt(fields, 1, minutes, reason) ||
      !ReadReal(fields, 2, seconds, reason) || !ReadReal(fields, 3, pmRa, reason)) {
    return std::nullopt;
  }
  // The degrees token keeps its sign even when the degrees are zero.
  const std::string_view degreesToken = fields.Token();
  if (degreesToken.empty()) {
    reason = std::string("нет поля: ") + kFieldNames[4];
    return std::nullopt;
  }
  const bool negative = degreesToken.front() == '-';
  const astro::Scanned<std::int32_t> degreesScanned = astro::ScanInt(degreesToken);
  const std::int32_t degreesValue = degreesScanned.Value;
  if (!degreesScanned.Ok() || degreesValue < -32767 || degreesValue > 32767) {
    reason = Quote(degreesToken) + " не целое число (" + kFieldNames[4] + ")";
    return std::nullopt;
  }
  const auto degrees = static_cast<std::int16_t>(degreesValue < 0 ? -degreesValue : degreesValue);
  if (!ReadSmallInt(fields, 5, decMinutes, reason) || !ReadReal(fields, 6, decSeconds, reason) ||
      !ReadReal(fields, 7, pmDec, reason) || !ReadReal(fields, 8, mag, reason)) {
    return std::nullopt;
  }
  Real ra, dec;
  astro::DmsToDeg(hours, minutes, seconds, ra);
  astro::DmsToDeg(degrees, decMinutes, decSeconds, dec);
  if (negative) dec = -dec;
  std::string name(astro::Utf8Prefix(fields.Rest(), 15));
  // A name is shown in tables and windows as it stands: an ESC or a line
  // end in it would reach the terminal.
  if (base::HasControlCharacter(name)) {
    reason = "управляющий символ в имени звезды " + Quote(base::EscapeControls(name));
    return std::nullopt;
  }
  return TStarRec(ra, pmRa, dec, pmDec, mag, std::move(name));
}

}  // namespace predict
