/*
 * Turns input that a dialog cannot accept into the lines of its message box. Each public function
 * hands the text to a parser or checker and words the result: what was wrong, the input quoted,
 * what is accepted. Checking stops at the first fault, so one box speaks of one field, and
 * accepted input gives an empty list. Nothing is kept between calls, and values parsed on the way
 * are dropped.
 */
#include "windowed/refusals.h"

#include "astro/textformat.h"
#include "common/period.h"
#include "common/places.h"
#include "predict/engine.h"

namespace app {

namespace {

// What was typed, as the box quotes it: at most the characters read.
std::string Quoted(const std::string& text, std::size_t chars) {
  // Both sizes are in bytes, so a shorter prefix means that something was cut. With a limit of 10,
  // a text of 12 letters shows the first 10 and "...", while one of exactly 10 gets just the
  // closing quote.
  const std::string_view shown = astro::Utf8Prefix(text, chars);
  return "\"" + std::string(shown) + (shown.size() < text.size() ? "...\"" : "\"");
}

Refusal CoordinateRefusal(const std::string& field, const std::string& text, Real limit, int fractionMode) {
  Real value = 0;
  const std::string range =
      "от -" + std::to_string(static_cast<int>(limit)) + " до " + std::to_string(static_cast<int>(limit)) + " градусов";
  switch (CheckNewPlaceCoordinate(text, limit, fractionMode, value)) {
    case CoordinateFault::None: return {};
    case CoordinateFault::NotANumber: return {field + ":", Quoted(text, 10) + " - не число;", "нужно число " + range};
    case CoordinateFault::OutOfRange: return {field + ":", Quoted(text, 10) + " - вне пределов;", "допустимо " + range};
    case CoordinateFault::MinutesOver59:
      return {field + ":", Quoted(text, 10) + " - минут больше 59;", "минуты дуги после точки: от 00 до 59"};
  }
  return {};
}

}  // namespace

Refusal NewPlaceRefusal(const std::string& longitudeText, const std::string& latitudeText, int fractionMode) {
  Refusal r = CoordinateRefusal("Географическая долгота места", longitudeText, kLongitudeLimit, fractionMode);
  if (r.empty()) r = CoordinateRefusal("Географическая широта места", latitudeText, kLatitudeLimit, fractionMode);
  return r;
}

Refusal PeriodTextsRefusal(const std::array<std::string, 6>& texts) {
  static const char* const fields[6] = {"Время начала расчета, Год",  "Время начала расчета, Месяц",
                                        "Время начала расчета, День", "Время конца расчета, Год",
                                        "Время конца расчета, Месяц", "Время конца расчета, День"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // PeriodFromTexts judges six texts together, so each one is tried among five harmless "1"s: a
    // failure can then come only from text i.
    std::array<std::string, 6> one;
    one.fill("1");
    one[i] = texts[i];
    if (!PeriodFromTexts(one).Converted)
      return {std::string(fields[i]) + ":", Quoted(texts[i], 12) + " - не целое число;", "нужно целое от 0 до 65535"};
  }
  return {};
}

Refusal DeltaTRefusal(const std::string& text) {
  if (AcceptDeltaT(text)) return {};
  return {"Разность ET - UT:", Quoted(text, 12) + " не принята;", "нужно число секунд", "больше -1000 и меньше 1000"};
}

Refusal PlaceChoiceRefusal(const std::vector<std::string>& lines, int focused) {
  // Catches the -1 of an empty list as well as an index past the end, which keeps the indexing
  // below in bounds.
  if (focused < 0 || static_cast<std::size_t>(focused) >= lines.size())
    return {"Список мест наблюдений пуст:", "добавьте место в меню", "Options\\New observing place"};
  std::string name;
  Real lon = 0, lat = 0;
  if (DecodePlaceLine(lines[static_cast<std::size_t>(focused)], name, lon, lat)) return {};
  return {"Строка места " + Quoted(predict::TrimPlaceName(name), 21), "не читается: долгота и широта",
          "нужны в столбцах 22-28 и 32-37"};
}

}  // namespace app
