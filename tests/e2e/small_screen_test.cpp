// The small things of the windowed program as a person sees them: a line
// cut at a results window's edge shows the mark of a cut line, the window
// commands are offered only while there is a window for them, every box
// opens its help topic on F1, and a folder in a typed wildcard is the one
// the file dialog lists.
#include "e2e/screen.h"

#include <functional>

namespace {

using namespace e2e;

const char* const kDesktopStatus = " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu";
const char* const kResultsStatus = " Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu";
const char* const kBoxStatus = " F1 Help  Esc Cancel  Enter Ok";
const char* const kHelpStatus = " Alt-F1 Previous Help  Alt-F3 Close Help Window";
// 8 mag, the normal method, results appended to tarvin.res, no sound.
const char* const kSettings = "tarvin.dat\r\n3\r\n1\r\ntarvin.res\r\n1\r\n0\r\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits until some row holds all of parts; that row, or "" after ten seconds.
std::string WaitForRow(Screen& s, const std::vector<std::string>& parts) {
  for (int i = 0; i < 100; ++i) {
    for (const std::string& row : s.Rows()) {
      bool all = true;
      for (const std::string& p : parts) all = all && Has(row, p);
      if (all) return row;
    }
    std::this_thread::sleep_for(100ms);
  }
  return "";
}

// The style of the first character of the first place the screen shows
// text (on row `only` when it is given), or "" when it shows it nowhere.
std::string StyleOf(Screen& s, const std::string& text, int only = -1) {
  const std::vector<std::vector<Cell>> rows = StyledRows(s.StyledText());
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (only >= 0 && y != static_cast<std::size_t>(only)) continue;
    const std::vector<Cell>& row = rows[y];
    std::string plain;
    std::vector<std::size_t> cellAt;  // the cell of each byte of plain
    for (std::size_t k = 0; k < row.size(); ++k) {
      plain += row[k].Text;
      cellAt.resize(plain.size(), k);
    }
    const std::size_t at = plain.find(text);
    if (at != std::string::npos) return row[cellAt[at]].Style;
  }
  return "";
}

void Start(Screen& s) {
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
}

// A run for Москва over the given days of 1985, waited for until its window
// shows.
void RunMoscow1985(Screen& s, const std::string& m1, const std::string& d1, const std::string& m2,
                   const std::string& d2) {
  s.Keys({"F9"});
  TypePeriod(s, "1985", m1, d1, "1985", m2, d2);
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - нормальный")) << s.Text();
  ASSERT_TRUE(s.WaitFor(kResultsStatus)) << s.Text();
}

// The text of a row up to the results window's scroll bar in the last
// column.
std::string BeforeBar(const std::string& row) {
  std::string out;
  std::size_t column = 0;
  for (char c : row) {
    if ((c & 0xC0) != 0x80) ++column;
    if (column < 80) out += c;
  }
  return out;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// SAO 189801 A is occulted on 31 July 1985: its line of 80 characters is cut
// in a window of 80 columns (78 of text) after "SAO 189801", which reads as
// a star of its own. SAO 185655 on 28 July fits exactly.
TEST(SmallScreen, CutLinesShowTheMarkAtTheEdge) {
  Screen s("small-cut", kSettings);
  Start(s);
  RunMoscow1985(s, "7", "28", "8", "1");
  const std::string cut = WaitForRow(s, {"31. 7.1985", "покр"});
  EXPECT_TRUE(EndsWith(BeforeBar(cut), "SAO 18980…")) << s.Text();
  const std::string whole = WaitForRow(s, {"28. 7.1985", "покр"});
  EXPECT_TRUE(EndsWith(BeforeBar(whole), "SAO 185655")) << s.Text();
  // Scrolled one column, the blank after the name is hidden under the mark;
  // one more and the line shows to its end, unmarked.
  s.Keys({"Right"});
  EXPECT_TRUE(EndsWith(BeforeBar(WaitForRow(s, {"31. 7.1985", "покр", "SAO 189801…"})), "SAO 189801…")) << s.Text();
  s.Keys({"Right"});
  const std::string end = WaitForRow(s, {"31. 7.1985", "покр", "SAO 189801 A"});
  EXPECT_FALSE(Has(end, "…")) << s.Text();
  // A second run: cascaded in front of the first, one column narrower.
  RunMoscow1985(s, "7", "28", "8", "1");
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) { return Has(r[2], "Москва /"); })) << s.Text();
  EXPECT_TRUE(EndsWith(BeforeBar(WaitForRow(s, {"31. 7.1985", "покр"})), "SAO 1898…")) << s.Text();
}

// With no window on the desktop the Windows menu's entries are drawn as
// entries that cannot be chosen, like Tile and Cascade, and the status
// line's Ctrl-F5 Move is greyed; with a window they are offered.
TEST(SmallScreen, WindowCommandsAreOfferedOnlyWithAWindow) {
  Screen s("small-commands", kSettings);
  Start(s);
  // Greyed: the key drawn like its text, not highlighted as the others,
  // and the text unlike the others'.
  const int status = 24;
  EXPECT_EQ(StyleOf(s, "Ctrl-F5", status), StyleOf(s, "Move", status)) << s.StyledText();
  EXPECT_NE(StyleOf(s, "Move", status), StyleOf(s, "Exit", status)) << s.StyledText();
  EXPECT_NE(StyleOf(s, "F9", status), StyleOf(s, "Run", status)) << s.StyledText();
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Оконные операции")) << s.Text();
  // The entries' letters after their first (the hot keys are drawn apart),
  // and Cascade's after its hot key "a".
  const char* const entries[] = {"esize/move", "oom ", "ext ", "revious", "lose "};
  const std::string disabled = StyleOf(s, "scade");
  ASSERT_FALSE(disabled.empty()) << s.Text();
  for (const char* entry : entries) EXPECT_EQ(StyleOf(s, entry), disabled) << entry << "\n" << s.StyledText();
  // A menu with nothing to choose still goes on to its neighbours and
  // closes on Esc.
  s.Keys({"Right"});
  ASSERT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │ Получение текущей подсказки")) << s.Text();
  s.Keys({"Left"});
  ASSERT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Оконные операции")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "Cascade")) << s.Text();

  RunMoscow1985(s, "1", "1", "1", "31");
  s.Keys({"M-w"});
  // The first entry can be chosen now: it is the one selected.
  ASSERT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │ Изменить размер окна")) << s.Text();
  // Resize/move is drawn selected; the others as Cascade, which a window
  // makes the program offer.
  for (const char* entry : {"oom ", "ext ", "revious", "lose "}) {
    EXPECT_NE(StyleOf(s, entry), disabled) << entry << "\n" << s.StyledText();
    EXPECT_EQ(StyleOf(s, entry), StyleOf(s, "scade")) << entry << "\n" << s.StyledText();
  }
  // Closed, the window takes the commands with it.
  s.Keys({"c"});
  ASSERT_TRUE(s.WaitFor("not Sawed!")) << s.Text();
  s.Keys({"n"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor(" F1 Help  Alt-X Exit │  Оконные операции")) << s.Text();
  EXPECT_EQ(StyleOf(s, "oom "), disabled) << s.StyledText();
}

// Each box offers F1 on its status line, and F1 opens a topic that speaks of
// it; once the help window is closed the box is there as it was.
TEST(SmallScreen, EveryBoxOpensItsHelpTopic) {
  struct Case {
    const char* name;
    const char* settings;
    std::function<void(Screen&)> open;  // from the bare desktop to the box
    const char* box;                    // a line of the box
    const char* topic;                  // the first line of its topic
    const char* answer;                 // the key that ends the box
    const char* after;                  // shown once it has ended
  };
  const Case cases[] = {
      {"small-box-close", kSettings,
       [](Screen& s) {
         RunMoscow1985(s, "1", "1", "1", "31");
         s.Keys({"M-F3"});
       },
       "not Sawed!", "│ Несохраненная таблица", "n", kDesktopStatus},
      {"small-box-exit", "tarvin.dat\r\n3\r\n1\r\ntarvin.res\r\n0\r\n0\r\n", [](Screen& s) { s.Keys({"M-x"}); },
       "Может Вы сохраните Ваши", "│ Сохранить результаты при выходе", "n", "PROGRAM-ENDED"},
      {"small-box-catalogue", "none.dat\r\n3\r\n1\r\ntarvin.res\r\n1\r\n0\r\n",
       [](Screen& s) {
         s.Keys({"F9"});
         TypePeriod(s, "1985", "3", "1", "1985", "3", "31");
         ChoosePlace(s, "Мос");
       },
       "Файл с данными по звездам не найден!", "│ Сообщения программы", "Enter", kDesktopStatus},
      // Eight magnitudes, the precise method, sixty years: long enough to
      // ask. The question speaks for the run's window, whose topic it gets.
      {"small-box-abort", "tarvin.dat\r\n3\r\n2\r\ntarvin.res\r\n1\r\n0\r\n",
       [](Screen& s) {
         s.Keys({"F9"});
         TypePeriod(s, "2030", "1", "1", "2089", "12", "31");
         ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
         s.Keys({"Enter"});
         ChoosePlace(s, "Мос");
         ASSERT_TRUE(s.WaitFor("Обработано  звезд")) << s.Text();
         // A first block of the bar: more than half a year's events found.
         ASSERT_TRUE(s.WaitFor("█")) << s.Text();
         s.Keys({"Escape"});
       },
       // Yes: the events found so far, more than a window takes, are
       // offered to the results file.
       "Вы хотите прервать расчет ?", "│ Окно расчета", "y", "Сохранить ли результаты в файле?"},
  };
  for (const Case& c : cases) {
    Screen s(c.name, c.settings);
    Start(s);
    c.open(s);
    ASSERT_TRUE(s.WaitFor(c.box)) << c.name << "\n" << s.Text();
    const bool run = std::string(c.name) == "small-box-abort";
    // The run's window keeps its own status line under its question.
    ASSERT_TRUE(s.WaitFor(run ? " Esc Cancel  F1 Help" : kBoxStatus)) << c.name << "\n" << s.Text();
    s.Keys({"F1"});
    ASSERT_TRUE(s.WaitFor(c.topic)) << c.name << "\n" << s.Text();
    ASSERT_TRUE(s.WaitFor(kHelpStatus)) << c.name << "\n" << s.Text();
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitFor(run ? " Esc Cancel  F1 Help" : kBoxStatus)) << c.name << "\n" << s.Text();
    EXPECT_TRUE(Has(s.Text(), c.box)) << c.name << "\n" << s.Text();
    EXPECT_FALSE(Has(s.Text(), c.topic)) << c.name << "\n" << s.Text();
    s.Keys({c.answer});
    EXPECT_TRUE(s.WaitFor(c.after)) << c.name << "\n" << s.Text();
  }
}

// Clears the focused input line of up to 80 characters.
void ClearField(Screen& s) {
  std::string keys = "End";
  for (int i = 0; i < 80; ++i) keys += " BSpace";
  s.Burst(keys);
}

// Options › Results file name: a wildcard with a folder lists that folder's
// files; the name chosen there is a full path, and the program's current
// folder is what it was (the places file goes beside the program's start).
TEST(SmallScreen, FileDialogListsTheFolderOfATypedWildcard) {
  Screen s("small-wildcard", kSettings);
  const fs::path old = s.Folder() / "old";
  fs::create_directories(old);
  for (const char* name : {"a.res", "b.res", "c.txt"}) std::ofstream(old / name) << "x\r\n";
  Start(s);
  s.Keys({"M-o", "f"});
  ASSERT_TRUE(s.WaitFor("Save Results As ...")) << s.Text();
  // The folder is the program's own: nothing there ends in .res.
  ASSERT_TRUE(WaitForRow(s, {"│ old/"}) != "") << s.Text();
  ClearField(s);
  s.Type((old / "*.res").string());
  s.Keys({"Enter"});
  ASSERT_TRUE(WaitForRow(s, {"│ a.res"}) != "") << s.Text();
  EXPECT_NE(WaitForRow(s, {"│ b.res"}), "") << s.Text();
  EXPECT_NE(WaitForRow(s, {"│   *.res "}), "") << s.Text();  // the name line holds the pattern
  EXPECT_FALSE(Has(s.Text(), "c.txt")) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "old/")) << s.Text();
  // A wildcard in a folder that does not exist is refused, the dialog kept.
  ClearField(s);
  s.Type((s.Folder() / "missing" / "*.res").string());
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Invalid directory")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(WaitForRow(s, {"│ a.res"}) != "") << s.Text();
  ClearField(s);
  s.Type("a.res");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "Save Results As ...")) << s.Text();
  // Opened again on the full name chosen: its folder, its name.
  s.Keys({"M-o", "f"});
  ASSERT_TRUE(WaitForRow(s, {"│ a.res"}) != "") << s.Text();
  EXPECT_FALSE(Has(s.Text(), "b.res")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> settings = FileLines(s.Folder() / "tarvin.cfg");
  ASSERT_GE(settings.size(), 4u);
  // The full name, as far as the settings keep it (79 characters).
  EXPECT_EQ(settings[3], (old / "a.res").string().substr(0, 79));
  EXPECT_TRUE(fs::exists(s.Folder() / "tarvin.plc"));
  EXPECT_FALSE(fs::exists(old / "tarvin.plc"));
}

}  // namespace
