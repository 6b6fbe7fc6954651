// The start, the menus, the places and option dialogs, and the files
// written at exit.
#include "e2e/screen.h"

namespace {

using namespace e2e;

// Plays a user at the windowed program: each test starts it in a Screen of its own, some with the
// text of a settings file, sends keys and compares the text drawn. Keys go out only after WaitFor
// has seen the box or status line they are meant for, since the program draws in its own time. The
// settings and places files are written on the way out, so a test sends Alt-X and waits for Ended
// before it reads them from the Screen's folder.
const char* const kStatusStars = " F1 Help  Esc Cancel  Enter Ok │  Установить параметры обработки звезд";

TEST(Screen, StartShowsMenuBarClockAndStarsDialog) {
  Screen s("start");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  const std::string top = s.Row(0);
  // Compares the row only up to the end of "Exit", as the clock after it changes. With no "Exit"
  // in the row, npos + 4 wraps round to 3 and the comparison fails on a three-byte piece instead
  // of throwing.
  EXPECT_EQ(top.substr(0, top.find("Exit") + 4), " ☺  File  Run  Options  Windows  Help  Exit");
  // The clock over the rightmost nine columns.
  EXPECT_TRUE(std::regex_search(top, std::regex("Exit {28}\\d\\d:\\d\\d:\\d\\d$"))) << top;
  EXPECT_TRUE(s.WaitFor(kStatusStars)) << s.Text();
  // One snapshot serves the whole loop, taken after the hint is drawn, so a failure prints the
  // very screen that was searched.
  const std::string text = s.Text();
  for (const char* shown : {"Файл с данными", "tarvin.dat", "Блеск", "Точность расчета", "(•) до 7 m", "( ) до 8 m",
                            "(•) Стандартная", "Ok", "Cancel"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  // Moving to the accuracy buttons shows their own hint.
  s.Keys({"Tab", "Tab"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Esc Cancel  Enter Ok │ Выберите метод расчета")) << s.Text();
}

TEST(Screen, EscKeepsTheValuesReadAndAltXWritesBothFiles) {
  // The six lines are the data file, magnitude, accuracy, results file, write mode and sound.
  // Write mode 2 also lets Alt-X end the program without the question that mode 0 brings up.
  Screen s("esc", "my.dat\r\n0\r\n2\r\nmy.res\r\n2\r\n1\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  const std::string text = s.Text();
  EXPECT_NE(text.find("my.dat"), std::string::npos) << text;
  // The second line counts the magnitude buttons from 5 m: 0 is 5 m here, and the default 2 is the
  // 7 m of the start test.
  EXPECT_NE(text.find("(•) до 5 m"), std::string::npos) << text;
  EXPECT_NE(text.find("(•) Высокая"), std::string::npos) << text;
  s.Keys({"Escape"});
  // The desktop's status line shows that the dialog has closed, so Alt-X goes to the program and
  // not to the dialog.
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu")) << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  // Compared byte for byte, CR LF ends included: what was read must come back unchanged after Esc.
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), "my.dat\r\n0\r\n2\r\nmy.res\r\n2\r\n1\r\n");
  const std::vector<std::string> places = FileLines(s.Folder() / "tarvin.plc");
  // An ASSERT, because front() and back() on an empty list would be undefined.
  ASSERT_EQ(places.size(), 27u);
  EXPECT_EQ(places.front(), "Greenvitch              0 00    51 29");
  EXPECT_EQ(places.back(), "Чита                  113 30    52 02");
}

TEST(Screen, MenusShowTheHintsOfTheirEntries) {
  Screen s("menus");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "F10"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Информация о программе")) << s.Text();
  s.Keys({"Right", "Down"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Сохранение текущего окна в файле")) << s.Text();
  EXPECT_NE(s.Text().find("│ Save           F2 │"), std::string::npos) << s.Text();
  s.Keys({"Down"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Задать имя файла для сохранения")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu")) << s.Text();
  // Options opens on its first entry; the place entries are dialog contexts.
  s.Keys({"M-o"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Esc Cancel  Enter Ok │  Установить место наблюдений")) << s.Text();
  // Up from the first entry goes round to the other end of the menu, where Sound stands.
  s.Keys({"Up"});
  // Context 35 lies in the dialogs' range, which is searched first.
  EXPECT_TRUE(s.WaitFor(" F1 Help  Esc Cancel  Enter Ok │  Включчение / выключение звука")) << s.Text();
  EXPECT_NE(s.Text().find("│ Sound              ON │"), std::string::npos) << s.Text();
  // With no window open none of the Windows entries can be chosen: the
  // hint is the menu's own.
  s.Keys({"Escape", "M-w"});
  EXPECT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Оконные операции")) << s.Text();
  EXPECT_TRUE(std::regex_search(s.Text(), std::regex("Previous +ShIft-F6"))) << s.Text();
}

TEST(Screen, ObservingPlaceListsTheBuiltInPlaces) {
  Screen s("places");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "M-o", "o"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  EXPECT_TRUE(s.WaitFor("│  Установить место наблюдений"));
  const std::vector<std::string> rows = s.Rows();
  // Stays -1 when no row names the place; the ASSERT below must stop the test then, as the casts
  // would turn -1 into a huge index.
  int first = -1;
  for (int i = 0; i < 25; ++i)
    if (rows[static_cast<std::size_t>(i)].find("Greenvitch") != std::string::npos) first = i;
  ASSERT_GE(first, 0) << s.Text();
  EXPECT_NE(rows[static_cast<std::size_t>(first)].find("Greenvitch              0 00    51 29"), std::string::npos);
  EXPECT_NE(rows[static_cast<std::size_t>(first + 1)].find("Архангельск            40 31    64 33"), std::string::npos);
  // The column headings stand three rows above the first place, with two rows between.
  EXPECT_NE(rows[static_cast<std::size_t>(first - 3)].find("Город                Долгота  Широта"), std::string::npos);
  // The 27 places cannot all fit on a screen of 25 rows, so the list has to scroll before its last
  // one is seen.
  s.Keys({"End"});
  EXPECT_TRUE(s.WaitFor("Чита                  113 30    52 02")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help")) << s.Text();
}

TEST(Screen, NewPlaceIsAddedAtItsSortedPlace) {
  Screen s("newplace");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "M-o", "n"});
  ASSERT_TRUE(s.WaitFor("Установите место наблюдений")) << s.Text();
  EXPECT_NE(s.Text().find("00.00"), std::string::npos);
  s.Type("Абакан");
  // Five backspaces for the five characters of the 00.00 that the field opens with.
  s.Keys({"Tab", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  s.Type("91.26");
  s.Keys({"Tab", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  s.Type("53.43");
  s.Keys({"Enter"});
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help")) << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> places = FileLines(s.Folder() / "tarvin.plc");
  ASSERT_EQ(places.size(), 28u);
  EXPECT_EQ(places[0], "Greenvitch              0 00    51 29");
  // What follows the point is minutes, not a decimal fraction: 91.26 is stored as 91 26, where
  // 91.26 degrees would give 91 16.
  EXPECT_EQ(places[1], "Абакан                 91 26    53 43");
  // Greenvitch keeps the first line and the new name goes in by alphabet: "Аб" before "Ар".
  EXPECT_EQ(places[2], "Архангельск            40 31    64 33");
}

TEST(Screen, WriteModeDialogChangesLineFive) {
  Screen s("writemode");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "M-o", "w"});
  ASSERT_TRUE(s.WaitFor("Выберите режим записи результатов")) << s.Text();
  const std::string text = s.Text();
  EXPECT_NE(text.find("(•) Дописывать"), std::string::npos) << text;
  // No frame icons: the title line holds the title alone.
  for (const std::string& row : s.Rows()) {
    if (row.find("Выберите режим записи результатов") != std::string::npos) {
      EXPECT_EQ(row.find(" - "), std::string::npos) << row;
    }
  }
  EXPECT_TRUE(s.WaitFor("│  Установите режим записи результатов")) << s.Text();
  // The arrow moves the mark itself; no further key is needed to choose the button.
  s.Keys({"Down"});
  EXPECT_TRUE(s.WaitFor("(•) Перезаписывать")) << s.Text();
  s.Keys({"Enter", "M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> cfg = FileLines(s.Folder() / "tarvin.cfg");
  ASSERT_EQ(cfg.size(), 6u);
  // Index 4 is the fifth line, the write mode: 0 asks at exit, 1 appends, 2 overwrites. The dialog
  // opened on 1, so one Down gives 2.
  EXPECT_EQ(cfg[4], "2");
}

TEST(Screen, CtrlF4TogglesTheSoundEntry) {
  Screen s("sound");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета"));
  s.Keys({"Escape", "C-F4", "M-o"});
  // The state is aligned on the right: OFF is a letter longer than ON and has one blank fewer
  // before it.
  EXPECT_TRUE(s.WaitFor("│ Sound             OFF │")) << s.Text();
  s.Keys({"Escape", "C-F4", "M-o"});
  EXPECT_TRUE(s.WaitFor("│ Sound              ON │")) << s.Text();
  // The sound starts on, so this third toggle leaves it off and a 0 in the sixth line.
  s.Keys({"Escape", "C-F4", "M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.cfg").at(5), "0");
}

TEST(Screen, SettingsErrorAndTheExitQuestion) {
  // An empty second line: the accuracy is read from the results file line.
  Screen s("cfgerror", "a.dat\r\n\r\n2\r\nout.res\r\n0\r\n1\r\n");
  ASSERT_TRUE(s.WaitFor("Error in file tarvin.CFG")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  // The first line, a.dat, was readable, yet the dialog shows the default name: one bad line makes
  // the program drop the whole file's values.
  EXPECT_NE(s.Text().find("tarvin.dat"), std::string::npos);
  s.Keys({"Escape", "M-o", "w", "Up", "Enter", "M-x"});  // write mode 0: the exit asks
  ASSERT_TRUE(s.WaitFor("Может Вы сохраните Ваши")) << s.Text();
  EXPECT_NE(s.Text().find("результаты ?"), std::string::npos);
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  // Defaults after the error, the sound off, the mode chosen kept in the file.
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), "tarvin.dat\r\n2\r\n1\r\ntarvin.res\r\n0\r\n0\r\n");
}

// A folder under the file's name makes the write fail for any user, even one whom a read-only file
// would not stop.
TEST(Screen, SettingsThatCannotBeWrittenAreReportedOnce) {
  Screen s("cfgunwritable");
  // A folder where the settings file should be: it cannot be read or replaced.
  fs::create_directory(s.Folder() / "tarvin.cfg");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Escape", "M-x"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.cfg"), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  // A single Enter has to be enough to end the program; a second report would keep it waiting and
  // fail here.
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_TRUE(fs::is_directory(s.Folder() / "tarvin.cfg"));
  // The places were written before the settings, and are whole.
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.plc").size(), 27u);
}

}  // namespace
