// Keys that come close together, as from a paste, a fast typist or
// auto-repeat: each is handled in its turn by the control that has the focus
// when it comes, so that Tab moves on from field to field and what is typed
// after it lands in the next field.
#include <algorithm>

#include "e2e/screen.h"

namespace {

using namespace e2e;

// Name, longitude and latitude typed with the Tabs between them and Enter,
// all in one send: the place is added with its own coordinates.
TEST(BurstScreen, NewPlaceTypedInOneGo) {
  Screen s("burst-newplace");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "M-o", "n"});
  ASSERT_TRUE(s.WaitFor("Установите место наблюдений")) << s.Text();
  s.Burst("Kazan2 Tab 49.08 Tab 55.47 Enter");
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help")) << s.Text();
  EXPECT_EQ(s.Text().find("Установите место наблюдений"), std::string::npos) << s.Text();
  // The list of places shows it where a person looks for it.
  s.Keys({"M-o", "o"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  // Sorted before the names in Cyrillic, it stands on the list's second line.
  ASSERT_TRUE(s.WaitFor("Kazan2")) << s.Text();
  EXPECT_NE(s.RowWith("Kazan2").find("Kazan2                 49 08    55 47"), std::string::npos) << s.Text();
  s.Keys({"Escape", "M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> places = FileLines(s.Folder() / "tarvin.plc");
  ASSERT_EQ(places.size(), 28u);
  EXPECT_NE(std::find(places.begin(), places.end(), "Kazan2                 49 08    55 47"), places.end());
}

// The six fields of the period dialog typed with Tabs between them, and
// Shift-Tabs back: in one send, and as separate keys right one after the
// other. Each value stands in its own field.
TEST(BurstScreen, PeriodFieldsTypedInOneGo) {
  struct Case {
    const char* name;
    bool oneSend;  // all keys in one send, or each a send of its own
  };
  const Case cases[] = {{"burst-period-one", true}, {"burst-period-rapid", false}};
  for (const Case& c : cases) {
    Screen s(c.name);
    ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << c.name;
    s.Keys({"Escape", "F9"});
    ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << c.name << "\n" << s.Text();
    if (c.oneSend) {
      s.Burst("BSpace BSpace BSpace BSpace 2027 Tab 3 Tab 5 Tab 2028 Tab 4 Tab 6");
    } else {
      s.Rapid({"BSpace", "BSpace", "BSpace", "BSpace", "2027", "Tab", "3", "Tab", "5", "Tab", "2028", "Tab", "4", "Tab",
               "6"});
    }
    EXPECT_TRUE(s.WaitFor("Год   2027   Месяц    3     День    5")) << c.name << "\n" << s.Text();
    EXPECT_TRUE(s.WaitFor("Год   2028   Месяц    4     День    6")) << c.name << "\n" << s.Text();
    // Back from the end day to the start day: three Shift-Tabs, then a new day.
    if (c.oneSend) s.Burst("BTab BTab BTab 9");
    else s.Rapid({"BTab", "BTab", "BTab", "9"});
    EXPECT_TRUE(s.WaitFor("Год   2027   Месяц    3     День    9")) << c.name << "\n" << s.Text();
    EXPECT_NE(s.Text().find("Год   2028   Месяц    4     День    6"), std::string::npos) << c.name << "\n" << s.Text();
  }
}

// Three Tabs right one after the other, then a key: it replaces the end
// year, the fourth field, as it does when the Tabs come slowly.
TEST(BurstScreen, TabsRightAfterEachOther) {
  Screen s("burst-tabs");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "F9"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  s.Rapid({"Tab", "Tab", "Tab", "Z"});
  EXPECT_TRUE(s.WaitFor("Год   Z      Месяц    12    День    31")) << s.Text();
  EXPECT_NE(s.Text().find(std::string("Год   ") + kTodayYear + "   Месяц    1     День    1"), std::string::npos)
      << s.Text();
}

// The period dialog offers the year of the day the program takes for today
// (TARVIN_TODAY), never the machine's: here one the clock cannot stand in.
TEST(BurstScreen, ThePeriodOffersTheYearOfTheDaySetForToday) {
  Start start;
  start.Today = "1957-10-04";
  Screen s("burst-today", "", 0, {}, start);
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "F9"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  EXPECT_TRUE(s.WaitFor("Год   1957   Месяц    1     День    1")) << s.Text();
  EXPECT_NE(s.Text().find("Год   1957   Месяц    12    День    31"), std::string::npos) << s.Text();
}

// Keys sent together with the key that ends a dialog, right after it: each
// is handled in its turn by what comes up once the dialog has gone, the
// menu bar's keys as well, and on into a dialog that one of them opens.
TEST(BurstScreen, KeysAfterTheKeyThatEndsADialog) {
  struct Case {
    const char* name;
    const char* keys;
    const char* shows;
  };
  const Case cases[] = {
      {"burst-end-run", "Enter F9", "Укажите интервал расчета"},
      {"burst-end-menu", "Enter F10", "│  Информация о программе"},
      {"burst-end-alt", "Enter M-o", "│  Установить место наблюдений"},
      {"burst-end-typed", "Enter F9 BSpace BSpace BSpace BSpace 2027", "Год   2027   Месяц"},
  };
  for (const Case& c : cases) {
    Screen s(c.name);
    ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << c.name;
    s.Burst(c.keys);
    EXPECT_TRUE(s.WaitFor(c.shows)) << c.name << "\n" << s.Text();
    EXPECT_EQ(s.Text().find("Звезды для расчета"), std::string::npos) << c.name << "\n" << s.Text();
  }
}

}  // namespace
