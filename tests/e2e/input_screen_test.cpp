// Values the program refuses, on the screen: each refusal says what is
// wrong and what is accepted, and nothing the user typed is lost.
#include <algorithm>

#include "e2e/screen.h"

namespace {

using namespace e2e;

// A settings file whose numbers are numbers but mean nothing: the error
// box, then the defaults (and the sound off), as for a word that is no number.
TEST(InputScreen, SettingsOutsideTheirRangesAreReadErrors) {
  struct Case {
    const char* name;
    const char* settings;
  };
  const Case cases[] = {
      {"cfg-method5", "mine.dat\r\n2\r\n5\r\nmine.res\r\n1\r\n1\r\n"},
      {"cfg-mag7", "mine.dat\r\n7\r\n1\r\nmine.res\r\n1\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    Screen s(c.name, c.settings);
    ASSERT_TRUE(s.WaitFor("Error in file tarvin.CFG")) << c.name << "\n" << s.Text();
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << c.name << "\n" << s.Text();
    EXPECT_NE(s.Text().find("tarvin.dat"), std::string::npos) << c.name << "\n" << s.Text();
    EXPECT_EQ(s.Text().find("mine.dat"), std::string::npos) << c.name << "\n" << s.Text();
    s.Keys({"Escape", "M-x"});
    ASSERT_TRUE(s.Ended()) << c.name << "\n" << s.Text();
    EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), "tarvin.dat\r\n2\r\n1\r\ntarvin.res\r\n1\r\n0\r\n") << c.name;
  }
}

// A sound line of 7 is no error: the sound is on (as the menu entry shows),
// the other values are those of the file, and the save writes 1.
TEST(InputScreen, ASoundLineOfSevenSwitchesTheSoundOn) {
  Screen s("cfg-sound7", "mine.dat\r\n1\r\n2\r\nmine.res\r\n2\r\n7\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  EXPECT_EQ(s.Text().find("Error in file"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("mine.dat"), std::string::npos) << s.Text();
  s.Keys({"Escape", "M-o"});
  EXPECT_TRUE(s.WaitFor("│ Sound              ON │")) << s.Text();
  s.Keys({"Escape", "M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), "mine.dat\r\n1\r\n2\r\nmine.res\r\n2\r\n1\r\n");
}

// The new place dialog: each refused coordinate brings a box that names the
// field and what it accepts; after it the dialog is still there with the
// values as typed, and a mended value is added.
TEST(InputScreen, NewPlaceRefusesWithAMessageAndKeepsWhatWasTyped) {
  Screen s("input-newplace");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "M-o", "n"});
  ASSERT_TRUE(s.WaitFor("Установите место наблюдений")) << s.Text();
  s.Type("Тест");
  s.Keys({"Tab"});
  Field(s, "181");
  s.Keys({"Tab"});
  Field(s, "55.45");
  struct Step {
    const char* lon;  // typed into the longitude (nullptr: left as it is)
    const char* lat;
    const char* said;
  };
  const Step steps[] = {
      {nullptr, nullptr, "допустимо от -180 до 180 градусов"},
      {"37.60", nullptr, "минуты дуги после точки: от 00 до 59"},
      {"abc", nullptr, "нужно число от -180 до 180 градусов"},
      {"37.34", "90.5", "допустимо от -90 до 90 градусов"},
  };
  std::string lon = "181", lat = "55.45";
  for (const Step& st : steps) {
    // The focus is on the latitude, where Enter was pressed.
    if (st.lat) {
      Field(s, st.lat);
      lat = st.lat;
    }
    if (st.lon) {
      s.Keys({"BTab"});
      Field(s, st.lon);
      lon = st.lon;
      s.Keys({"Tab"});
    }
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor(st.said)) << st.said << "\n" << s.Text();
    const bool longitude = st.lat == nullptr;
    EXPECT_NE(s.Text().find(longitude ? "Географическая долгота места:" : "Географическая широта места:"),
              std::string::npos)
        << s.Text();
    s.Keys({"Enter"});
    // The dialog shows behind the box too: it is back once the box is gone.
    ASSERT_TRUE(s.WaitForGone(st.said, "Установите место наблюдений")) << s.Text();
    EXPECT_NE(s.Text().find("Тест"), std::string::npos) << s.Text();
    EXPECT_NE(s.Text().find(lon), std::string::npos) << s.Text();
    EXPECT_NE(s.Text().find(lat), std::string::npos) << s.Text();
  }
  Field(s, "55.45");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help")) << s.Text();
  EXPECT_EQ(s.Text().find("Установите место наблюдений"), std::string::npos) << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> places = FileLines(s.Folder() / "tarvin.plc");
  ASSERT_EQ(places.size(), 28u);
  EXPECT_NE(std::find(places.begin(), places.end(), "Тест                   37 34    55 45"), places.end());
}

// A date field that is no whole number is named; the dialog stays with what
// was typed. Before, a letter in the start month ended in the box of the
// year range, and one in the end day asked for ET - UT and then did nothing.
TEST(InputScreen, PeriodNamesTheFieldThatIsNoNumber) {
  Screen s("input-period");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2030", "x", "1", "2030", "12", "31");
  ASSERT_TRUE(s.WaitFor("Время начала расчета, Месяц:")) << s.Text();
  EXPECT_NE(s.Text().find("нужно целое от 0 до 65535"), std::string::npos) << s.Text();
  EXPECT_EQ(s.Text().find("2000 ± 250 лет"), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  EXPECT_NE(s.Text().find("x"), std::string::npos) << s.Text();
  // Mend the month (four fields back from the end day), spoil the end day.
  s.Keys({"BTab", "BTab", "BTab", "BTab"});
  Field(s, "1");
  s.Keys({"Tab", "Tab", "Tab", "Tab"});
  Field(s, "3l");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Время конца расчета, День:")) << s.Text();
  EXPECT_EQ(s.Text().find("Уточните разность"), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  EXPECT_NE(s.Text().find("3l"), std::string::npos) << s.Text();
  Field(s, "31");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
}

// A month typed far past 12 rolls the period over into years that cannot be
// computed: refused as a year typed there would be.
TEST(InputScreen, PeriodRolledPastTheYearsThatCanBeComputed) {
  Screen s("input-period-roll");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2026", "1", "1", "2026", "3000", "31");
  ASSERT_TRUE(s.WaitFor("2000 ± 250 лет")) << s.Text();
  EXPECT_EQ(s.Text().find("Уточните разность"), std::string::npos) << s.Text();
}

// The question for ET - UT names the range it accepts, each time, and keeps
// the text as typed.
TEST(InputScreen, DeltaTNamesTheAcceptedRange) {
  Screen s("input-deltat");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2030", "1", "1", "2030", "12", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  for (const char* bad : {"abc", "1000", "nan", "inf"}) {
    Field(s, bad);
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("больше -1000 и меньше 1000")) << bad << "\n" << s.Text();
    EXPECT_NE(s.Text().find("\"" + std::string(bad) + "\" не принята;"), std::string::npos) << s.Text();
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitForGone("больше -1000 и меньше 1000", "Уточните разность")) << s.Text();
    EXPECT_NE(s.Text().find(bad), std::string::npos) << s.Text();
  }
  Field(s, "69");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
}

// A places line that cannot be read, and Ok on an empty list, are said; the
// list stays open for another choice.
TEST(InputScreen, PlacesListLineThatCannotBeRead) {
  const std::string places = platform::Utf8ToCp866(
      "Aaa без координат\r\n"
      "Москва                 37 34    55 45\r\n");
  Screen s("input-placeline", "", 0, {{"tarvin.plc", places}});
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "31");
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("не читается: долгота и широта")) << s.Text();
  EXPECT_NE(s.Text().find("Строка места \"Aaa без координат\""), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  s.Keys({"Down", "Enter"});
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета")) << s.Text();
}

TEST(InputScreen, OkOnAnEmptyPlacesList) {
  Screen s("input-noplaces", "", 0, {{"tarvin.plc", ""}});
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Escape", "M-o", "o"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Список мест наблюдений пуст:")) << s.Text();
  EXPECT_NE(s.Text().find("Options\\New observing place"), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help")) << s.Text();
}

}  // namespace

namespace {

using namespace e2e;

// A places file that is there but too large to be one is said to be
// unreadable at the start, the built-in places stand in for it, and it is
// left as it was at the end instead of being written over with them.
TEST(InputScreen, APlacesFileThatCannotBeReadIsToldAndKept) {
  const std::string big(5u << 20, 'x');
  Screen s("input-places-big", "", 0, {{"tarvin.plc", big}});
  ASSERT_TRUE(s.WaitFor("Не удалось прочитать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.plc"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("Список мест не будет в него записан"), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Escape", "M-o", "o"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  EXPECT_NE(s.Text().find("Архангельск            40 31    64 33"), std::string::npos) << s.Text();
  s.Keys({"Escape", "M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.plc"), big);
}

}  // namespace
