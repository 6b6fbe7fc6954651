// The calculation run on the screen: the period and ET - UT questions, the
// progress window and its Esc question, the results window and its saving,
// and the help window.
#include "e2e/screen.h"

#include <algorithm>

namespace {

using namespace e2e;

TEST(RunScreen, MonthForMoscowEqualsTheCommandLineTable) {
  Screen s("run-month");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2027", "1", "1", "2027", "1", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  EXPECT_NE(s.Text().find("времени на  2027 год"), std::string::npos) << s.Text();
  Field(s, "69");
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Считываем данные из файла  tarvin.dat")) << s.Text();
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - нормальный")) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu")) << s.Text();

  const fs::path expected = s.Folder() / "expected.res";
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2027-01-01 --to 2027-01-31 --mag 7 --method normal --delta-t 69" +
                         " --output " + Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  ASSERT_GT(table.size(), 6u);
  // The window shows the table's first lines inside its frame, its title
  // bar on the row below the menu bar and its frame below that.
  const std::vector<std::string> rows = s.Rows();
  const auto rtrim = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  const auto chars = [](const std::string& t) {
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string& row = rows[3 + i];
    // Columns 2 to 79: inside the frame, left of the scroll bar.
    std::string inside;
    std::size_t column = 0;
    for (std::size_t b = 0; b < row.size(); ++b) {
      if ((row[b] & 0xC0) != 0x80) ++column;
      if (column >= 2 && column <= 79) inside += row[b];
    }
    const std::string shown = rtrim(inside);
    const std::string line = rtrim(table[i]);
    EXPECT_EQ(line.substr(0, shown.size()), shown) << i << ": " << row;
    EXPECT_GE(chars(shown), std::min<std::size_t>(chars(line), 78)) << i << ": " << row;
  }
  // F2 appends the window's lines to the results file, once.
  s.Keys({"F2", "F2"});
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.res"), table);
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.res"), table);
}

TEST(RunScreen, EscAsksAndNoGoesOnYesStops) {
  Screen s("run-esc");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  // Eight magnitudes, the precise method, sixty years: long enough to ask.
  s.Keys({"Tab", "Down", "Down", "Down", "Tab", "Down", "Enter", "F9"});
  TypePeriod(s, "2030", "1", "1", "2089", "12", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Обработано  звезд")) << s.Text();
  ASSERT_TRUE(s.WaitFor("█")) << s.Text();
  const std::string progress = s.Text();
  for (const char* shown : {"Покрытия звезд Луной", "Место наблюдений : Москва", "широта :  55.75", "долгота :  37.57",
                            "Метод расчета : точный", "Предельный блеск : 8 mag",
                            "Период расчета :", "Покрывается звезд :", "Available memory :", "█",
                            " Esc Cancel  F1 Help │ Press Esc to cancel calculations"})
    EXPECT_NE(progress.find(shown), std::string::npos) << shown << "\n" << progress;
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor("Вы хотите прервать расчет ?")) << s.Text();
  // While the question is up, the run waits: the counters stay.
  const auto counters = [&s] {
    std::string c;
    for (const std::string& row : s.Rows())
      if (row.find("Обработано") != std::string::npos || row.find("Период расчета") != std::string::npos) c += row;
    return c;
  };
  const std::string asked = counters();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(counters(), asked);
  s.Keys({"n"});
  EXPECT_TRUE(s.WaitForGone("Вы хотите прервать расчет ?", "Обработано  звезд")) << s.Text();
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>&) { return counters() != asked; })) << s.Text();
  // By now (a first block of the bar: more than half a year at 8 mag) far
  // more than the 165 occultations whose 330 events a window cannot take.
  const std::string occulted = s.RowWith("Покрывается звезд :");
  ASSERT_FALSE(occulted.empty()) << s.Text();
  EXPECT_GT(std::stoi(occulted.substr(occulted.find(':') + 1)), 165) << occulted;
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor("Вы хотите прервать расчет ?")) << s.Text();
  s.Keys({"y"});
  // Stopped early: the events found so far are offered to the results
  // file; No drops them.
  ASSERT_TRUE(s.WaitFor("Сохранить ли результаты в файле?")) << s.Text();
  s.Keys({"n"});
  ASSERT_TRUE(s.WaitForGone("Сохранить ли результаты в файле?", " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu"))
      << s.Text();
  EXPECT_EQ(s.Text().find("Покрытия звезд Луной /"), std::string::npos) << s.Text();
  s.Keys({"F10"});  // the menus work again
  EXPECT_TRUE(s.WaitFor("│  Информация о программе")) << s.Text();
}

TEST(RunScreen, MissingCatalogue) {
  Screen s("run-nocat", "none.dat\r\n2\r\n1\r\ntarvin.res\r\n1\r\n0\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "3", "1", "1985", "3", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Файл с данными по звездам не найден!")) << s.Text();
  const std::string text = s.Text();
  EXPECT_NE(text.find("Измените данные в меню"), std::string::npos) << text;
  EXPECT_NE(text.find("Options\\Stars"), std::string::npos) << text;
  s.Keys({"Enter"});
  // Back on the bare desktop (its status line), and no results window.
  EXPECT_TRUE(s.WaitForGone("Покрытия звезд Луной", " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu"))
      << s.Text();
}

TEST(RunScreen, DeltaTIsAskedOnlyWhereTheEstimateIsNotTrusted) {
  Screen s("run-deltat");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "12", "31");
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  EXPECT_EQ(s.Text().find("Уточните разность"), std::string::npos);
  s.Keys({"Escape", "F9"});
  TypePeriod(s, "2030", "1", "1", "2030", "12", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  EXPECT_NE(s.Text().find("времени на  2030 год"), std::string::npos) << s.Text();
  // Until a number below 1000 in magnitude is given, the question stays,
  // after a box that says what it takes.
  Field(s, "1000");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("больше -1000 и меньше 1000")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  Field(s, "999.9");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  // Years outside 1750..2250 are refused.
  s.Keys({"Escape", "F9"});
  TypePeriod(s, "1749", "1", "1", "1750", "12", "31");
  ASSERT_TRUE(s.WaitFor("проведены на интервале 2000 ± 250 лет")) << s.Text();
}

TEST(RunScreen, HelpInThePeriodDialogAndBack) {
  Screen s("run-help");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  s.Keys({"F1"});
  ASSERT_TRUE(s.WaitFor(" Интервал расчета")) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Alt-F1 Previous Help  Alt-F3 Close Help Window")) << s.Text();
  EXPECT_NE(s.Text().find("Кнопка Calendar открывает"), std::string::npos) << s.Text();
  s.Keys({"M-F1"});
  ASSERT_TRUE(s.WaitFor(" Содержание")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(" F1 Help  Esc Cancel  Enter Ok")) << s.Text();
  EXPECT_NE(s.Text().find("Укажите интервал расчета"), std::string::npos) << s.Text();
}

TEST(RunScreen, ExitWithAnUnsavedWindowInModeZeroAsksAndSaves) {
  Screen s("run-exit", "tarvin.dat\r\n2\r\n1\r\ntarvin.res\r\n0\r\n0\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета")) << s.Text();
  s.Keys({"F2"});  // mode 0: nothing is written
  s.Keys({"M-x"});
  ASSERT_TRUE(s.WaitFor("Может Вы сохраните Ваши")) << s.Text();
  // The keys are handled in turn: F2 was, before the question came.
  EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.res"));
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> saved = FileLines(s.Folder() / "tarvin.res");
  ASSERT_GT(saved.size(), 5u);
  EXPECT_EQ(saved[0].rfind("      Покрытия звезд Луной / Москва /", 0), 0u) << saved[0];
}

}  // namespace

namespace {

TEST(RunScreen, ClosingAnUnsavedWindowAsksWithItsTitle) {
  Screen s("run-close");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета")) << s.Text();
  s.Keys({"M-F3"});
  ASSERT_TRUE(s.WaitFor("Data in the Window")) << s.Text();
  EXPECT_NE(s.Text().find("Покрытия звезд Луной / Москва /"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("not Sawed!  Save it ?"), std::string::npos) << s.Text();
  s.Keys({"y"});
  // Closed and saved: the results file holds the table, and the desktop is bare.
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu")) << s.Text();
  const std::vector<std::string> saved = FileLines(s.Folder() / "tarvin.res");
  ASSERT_GT(saved.size(), 5u);
  EXPECT_EQ(saved[0].rfind("      Покрытия звезд Луной / Москва /", 0), 0u) << saved[0];
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.res"), saved);  // not saved a second time at exit
}

}  // namespace

namespace {

TEST(RunScreen, CalendarsThenNothingFound) {
  Screen s("run-calendar", "tarvin.dat\r\n0\r\n1\r\ntarvin.res\r\n1\r\n0\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  s.Keys({"M-c"});
  ASSERT_TRUE(s.WaitFor("Calendars")) << s.Text();
  const std::string shown = s.Text();
  for (const char* text :
       {"Введите время..", "Начала расчета", "Конца расчета", "Январь", "Декабрь", "Вс Пн Вт Ср Чт Пт Сб"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  // "+" on the first calendar: 1 February of the same year.
  s.Type("+");
  EXPECT_TRUE(s.WaitFor("Февраль")) << s.Text();
  // Enter presses Ok: the picked days make the period, whose middle lies
  // in the year of today, where ET - UT is asked for; Esc there cancels the
  // run.
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  EXPECT_NE(s.Text().find(std::string("времени на  ") + kTodayYear + " год"), std::string::npos) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu")) << s.Text();

  // One day at 5 mag: nothing is occulted, and no window opens.
  s.Keys({"F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "1");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Ни одной звезды не покрывается")) << s.Text();
  s.Keys({"Enter"});
  EXPECT_TRUE(s.WaitForGone("Покрытия звезд Луной /", " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu"))
      << s.Text();
}

}  // namespace

namespace {

// On a day of a year whose ET - UT the estimate gives well, the calendars'
// period goes straight on to the places.
TEST(RunScreen, CalendarsOfAYearWithoutTheQuestion) {
  Start start;
  start.Today = "1990-07-20";
  Screen s("run-calendar-1990", "tarvin.dat\r\n0\r\n1\r\ntarvin.res\r\n1\r\n0\r\n", 0, {}, start);
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  ASSERT_TRUE(s.WaitFor("Год   1990   Месяц    1     День    1")) << s.Text();
  s.Keys({"M-c"});
  ASSERT_TRUE(s.WaitFor("Calendars")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  EXPECT_EQ(s.Text().find("Уточните разность"), std::string::npos) << s.Text();
}

}  // namespace

namespace {

const char* const kDesktopStatus = " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu";

// The first `count` cells of a row.
std::string FirstCells(const std::string& row, std::size_t count) {
  std::size_t cells = 0, b = 0;
  for (; b < row.size(); ++b) {
    if ((static_cast<unsigned char>(row[b]) & 0xC0) != 0x80) {
      if (cells == count) break;
      ++cells;
    }
  }
  return row.substr(0, b);
}

bool OnlyDesktop(const std::string& cells) {
  for (std::size_t b = 0; b < cells.size(); b += 3)
    if (cells.compare(b, 3, "░") != 0) return false;
  return true;
}

// A run that finds nothing has closed its windows (loading, progress)
// before its box comes: around the box, only the desktop.
TEST(RunScreen, NothingFoundIsToldOverTheBareDesktop) {
  Screen s("run-nothing", "tarvin.dat\r\n0\r\n1\r\ntarvin.res\r\n1\r\n0\r\n");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "10", "1985", "1", "10");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Ни одной звезды не покрывается")) << s.Text();
  ASSERT_TRUE(s.WaitStill()) << s.Text();
  const std::vector<std::string> rows = s.Rows();
  const std::string text = s.Text();
  for (const char* gone : {"Считываем", "Process", "Покрытия звезд Луной"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
  // The box's frame: the one frame on the screen; left of it and right of
  // it, on every row of the desktop, the desktop's pattern.
  int corners = 0;
  std::size_t top = 0, bottom = 0;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (rows[y].find("┌") != std::string::npos) ++corners, top = y;
    if (rows[y].find("└") != std::string::npos) bottom = y;
  }
  ASSERT_EQ(corners, 1) << text;
  ASSERT_GT(bottom, top) << text;
  const std::string& frame = rows[top];
  const std::size_t left = frame.find("┌");
  const std::size_t leftColumn = static_cast<std::size_t>(
      std::count_if(frame.begin(), frame.begin() + static_cast<long>(left), [](char c) { return (c & 0xC0) != 0x80; }));
  for (std::size_t y = 1; y + 1 < rows.size(); ++y) {
    const std::string& row = rows[y];
    if (y + 1 < top || y > bottom) {
      EXPECT_TRUE(OnlyDesktop(row)) << y << "\n" << text;
      continue;
    }
    // Left of the box (its title row, y = top - 1, included).
    EXPECT_TRUE(OnlyDesktop(FirstCells(row, leftColumn))) << y << ": " << row << "\n" << text;
  }
  s.Keys({"Enter"});
  EXPECT_TRUE(s.WaitForGone("Ни одной звезды не покрывается", kDesktopStatus)) << s.Text();
  const std::vector<std::string> after = s.Rows();
  for (std::size_t y = 1; y + 1 < after.size(); ++y) EXPECT_TRUE(OnlyDesktop(after[y])) << y << "\n" << s.Text();
}

// A year for Moscow at 7 mag with the normal method: 346 events, more than
// the 329 a window takes. The question; No: neither window nor file; Yes:
// the file chosen gets the event lines.
TEST(RunScreen, ATableOf330EventsOrMoreAsksForTheResultsFile) {
  Screen s("run-year-file");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  for (const char* answer : {"n", "y"}) {
    s.Keys({"F9"});
    TypePeriod(s, "2027", "1", "1", "2027", "12", "31");
    ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
    Field(s, "69");
    s.Keys({"Enter"});
    ChoosePlace(s, "Мос");
    ASSERT_TRUE(s.WaitFor("Не хватит памяти для")) << s.Text();
    EXPECT_NE(s.Text().find("размещения результатов в окне."), std::string::npos) << s.Text();
    EXPECT_NE(s.Text().find("Сохранить ли результаты в файле?"), std::string::npos) << s.Text();
    s.Keys({answer});
    if (std::string(answer) == "y") {
      ASSERT_TRUE(s.WaitFor("Save Results As ...")) << s.Text();
      s.Keys({"Enter"});
    }
    ASSERT_TRUE(s.WaitForGone("Сохранить ли результаты в файле?", kDesktopStatus)) << s.Text();
    EXPECT_EQ(s.Text().find("Покрытия звезд Луной /"), std::string::npos) << s.Text();
    if (std::string(answer) == "n") {
      EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.res"));
    }
  }
  const fs::path expected = s.Folder() / "expected.res";
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2027-01-01 --to 2027-12-31 --mag 7 --method normal --delta-t 69" +
                         " --output " + Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  ASSERT_EQ(table.size(), 4u + 346u + 1u);
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.res"), std::vector<std::string>(table.begin() + 4, table.end() - 1));
}

}  // namespace
