/*
 * Pins the exact wording of the refusals for a new place, the six date texts of a period, Delta T
 * and a place picked from the list. A refusal is a list of lines, and an empty list means the
 * input was accepted. The tests share no state: each passes texts to a refusal function and checks
 * the lines, joined into one text where the wording matters.
 */
#include "windowed/refusals.h"

#include <gtest/gtest.h>

#include "common/places.h"

using namespace app;

namespace {

// The separator goes in only once there is some text, so "a" and "b" give "a | b" and an empty
// refusal gives "". Where the message breaks its lines is thus part of what is compared.
std::string Joined(const Refusal& r) {
  std::string out;
  for (const std::string& line : r) out += (out.empty() ? "" : " | ") + line;
  return out;
}

TEST(Refusals, NewPlaceNamesTheFieldAndWhatItAccepts) {
  struct Case {
    const char *lon, *lat;
    int mode;
    const char* want;  // empty: accepted
  };
  const Case cases[] = {
      {"37.34", "55.45", 0, ""},
      {"180", "-90", 0, ""},
      {"-180.00", "90.00", 1, ""},
      {"-0.30", "0.59", 0, ""},
      {"180.01", "0", 1,
       "Географическая долгота места: | \"180.01\" - вне пределов; | допустимо от -180 до 180 градусов"},
      {"-181", "0", 0, "Географическая долгота места: | \"-181\" - вне пределов; | допустимо от -180 до 180 градусов"},
      {"0", "90.5", 1, "Географическая широта места: | \"90.5\" - вне пределов; | допустимо от -90 до 90 градусов"},
      {"abc", "0", 0, "Географическая долгота места: | \"abc\" - не число; | нужно число от -180 до 180 градусов"},
      {"0", "", 0, "Географическая широта места: | \"\" - не число; | нужно число от -90 до 90 градусов"},
      {"37.60", "0", 0,
       "Географическая долгота места: | \"37.60\" - минут больше 59; | минуты дуги после точки: от 00 до 59"},
      {"37.60", "0", 1, ""},  // decimal degrees: 37.6 is 37 36
      {"0", "-55.75", 0,
       "Географическая широта места: | \"-55.75\" - минут больше 59; | минуты дуги после точки: от 00 до 59"},
      {"0", "55.59", 0, ""},
      {"12345678901234", "0", 0,
       "Географическая долгота места: | \"1234567890...\" - вне пределов; | допустимо от -180 до 180 градусов"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(NewPlaceRefusal(c.lon, c.lat, c.mode)), c.want) << c.lon << " " << c.lat;
    // What is refused is not added either.
    EXPECT_EQ(ComposePlaceLine("x", c.lon, c.lat, c.mode).has_value(), std::string(c.want).empty()) << c.lon;
  }
}

TEST(Refusals, PeriodNamesTheFirstFieldThatIsNoWholeNumber) {
  struct Case {
    // Year, month and day of the start, then of the end. The last case has bad texts at indexes 2
    // and 3; the one at 2 is reported.
    std::array<std::string, 6> texts;
    const char* want;
  };
  const Case cases[] = {
      {{"2027", "1", "1", "2027", "12", "31"}, ""},
      {{"2027", "0", "0", "2027", "13", "40"}, ""},  // whole numbers roll over into dates
      {{"2027", "x", "1", "2027", "12", "31"},
       "Время начала расчета, Месяц: | \"x\" - не целое число; | нужно целое от 0 до 65535"},
      {{"2027", "1", "1", "2027", "12", "3l"},
       "Время конца расчета, День: | \"3l\" - не целое число; | нужно целое от 0 до 65535"},
      {{"", "1", "1", "2027", "12", "31"},
       "Время начала расчета, Год: | \"\" - не целое число; | нужно целое от 0 до 65535"},
      {{"2027", "1", "1", "2027", "70000", "31"},
       "Время конца расчета, Месяц: | \"70000\" - не целое число; | нужно целое от 0 до 65535"},
      {{"2027", "1", "-1", "y", "12", "31"},
       "Время начала расчета, День: | \"-1\" - не целое число; | нужно целое от 0 до 65535"},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(PeriodTextsRefusal(c.texts)), c.want) << c.texts[0] << c.texts[1];
}

TEST(Refusals, DeltaTNamesTheAcceptedRange) {
  for (const char* ok : {"69", "-999.9", "999.9", " 78.4", "0"}) EXPECT_TRUE(DeltaTRefusal(ok).empty()) << ok;
  // Both limits are excluded: 1000 fails where 999.9 passes. A nan compares false with either
  // limit, so it needs its own case.
  for (const char* bad : {"abc", "1000", "-1000", "nan", "inf", "1e400", ""}) {
    EXPECT_EQ(Joined(DeltaTRefusal(bad)), "Разность ET - UT: | \"" + std::string(bad) +
                                              "\" не принята; | нужно число секунд | больше -1000 и меньше 1000")
        << bad;
  }
}

TEST(Refusals, PlaceChoice) {
  const std::vector<std::string> lines = {BuiltInPlaceLines()[13], "Short line", ""};
  EXPECT_TRUE(PlaceChoiceRefusal(lines, 0).empty());
  EXPECT_EQ(Joined(PlaceChoiceRefusal(lines, 1)),
            "Строка места \"Short line\" | не читается: долгота и широта | нужны в столбцах 22-28 и 32-37");
  EXPECT_EQ(Joined(PlaceChoiceRefusal(lines, 2)),
            "Строка места \"\" | не читается: долгота и широта | нужны в столбцах 22-28 и 32-37");
  // An empty list has no line to quote, so index -1 must give the advice to add a place.
  EXPECT_EQ(Joined(PlaceChoiceRefusal({}, -1)),
            "Список мест наблюдений пуст: | добавьте место в меню | Options\\New observing place");
}

}  // namespace
