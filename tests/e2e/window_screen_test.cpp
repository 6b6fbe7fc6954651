// The windows on the screen as a person sees them: what is open is what is
// drawn after every change of the layout (two runs cascaded, tile, close, a
// box over a window), the Windows commands (Next, Previous, moving and
// resizing from the keyboard, zoom), whole frames in every layout, the
// terminal's size and encoding, and help in the pulled-down menus. Every
// screen is read as it stands after the keys, with no repaint forced.
#include "e2e/screen.h"

#include <algorithm>

namespace {

using namespace e2e;

const char* const kDesktopStatus = " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu";
const char* const kResultsStatus = " Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu";
const char* const kDraggingStatus = " F1 Help  Esc Abort Dragging  Enter Set this position";

// The characters of a row from column `from` (0 on the left), count of them.
std::string Cells(const std::string& row, std::size_t from, std::size_t count = std::string::npos) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t b = 0; b < row.size(); ++b) {
    const bool lead = (static_cast<unsigned char>(row[b]) & 0xC0) != 0x80;
    if (lead && b > 0) ++column;
    if (column >= from && (count == std::string::npos || column < from + count)) out += row[b];
  }
  return out;
}

std::size_t Width(const std::string& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool StartsWith(const std::string& row, const std::string& start) { return row.rfind(start, 0) == 0; }

bool Has(const std::string& row, const std::string& part) { return row.find(part) != std::string::npos; }

// How an input line after its label shows its text: "selected" when the
// text's cells are drawn otherwise than the blank that opens the field (the
// highlight of a selected text), "plain" when alike, "missing" when no row
// holds the label with the text after it. With no label, the first row that
// holds the text after a blank.
std::string FieldShows(Screen& s, const std::string& label, const std::string& text) {
  for (const std::vector<Cell>& row : StyledRows(s.StyledText())) {
    std::string plain;
    for (const Cell& c : row) plain += c.Text;
    const std::size_t at = plain.find(label);
    if (at == std::string::npos) continue;
    const std::size_t found = plain.find(" " + text, at + label.size());
    if (found == std::string::npos && label.empty()) continue;
    if (found == std::string::npos) return "missing";
    const std::size_t blank = Width(plain.substr(0, found));
    std::string style;
    for (std::size_t k = 1; k <= Width(text); ++k) {
      if (k > 1 && row[blank + k].Style != style) return "mixed";
      style = row[blank + k].Style;
    }
    return style != row[blank].Style ? "selected" : "plain";
  }
  return "missing";
}

// Waits until FieldShows gives shows; false after five seconds.
bool FieldBecomes(Screen& s, const std::string& label, const std::string& text, const std::string& shows) {
  for (int i = 0; i < 50; ++i) {
    if (FieldShows(s, label, text) == shows) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Nothing but the desktop's pattern.
bool BareDesktop(const std::string& cells) {
  for (std::size_t b = 0; b < cells.size(); b += 3)
    if (cells.compare(b, 3, "░") != 0) return false;
  return !cells.empty();
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// The rows without the clock, which goes on ticking.
std::vector<std::string> WithoutClock(std::vector<std::string> rows) {
  rows[0] = std::regex_replace(rows[0], std::regex("\\d\\d:\\d\\d:\\d\\d"), "");
  return rows;
}

// A January 1985 run for the place whose name starts so, waited for until
// its results window shows its title.
void RunFor(Screen& s, const std::string& place, const std::string& title) {
  s.Keys({"F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "31");
  ChoosePlace(s, place);
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / " + title + " /  Метод расчета")) << s.Text();
  ASSERT_TRUE(s.WaitFor(kResultsStatus)) << s.Text();
}

void StartAndClose(Screen& s) {
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
}

// A results window's frame: its bottom row (with the horizontal scroll bar
// when its lines are wider than the window) on the row above the status
// line, and no table line in it.
bool BottomFrameAbove(const std::vector<std::string>& rows, std::size_t statusRow) {
  const std::string& bottom = rows[statusRow - 1];
  const bool bar = Has(bottom, "◄") == Has(bottom, "►┘");
  return StartsWith(bottom, "└") && bar && Has(bottom, "┘") && !Has(bottom, ".198");
}

// Runs for Greenvitch and Москва, then Windows, Tile.
void TwoRunsTiled(Screen& s) {
  StartAndClose(s);
  RunFor(s, "Gre", "Greenvitch");
  RunFor(s, "Мос", "Москва");
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"Up", "Up", "Enter"});
}

TEST(WindowScreen, TwoRunsAreCascadedOnTheScreenAtOnce) {
  Screen s("win-cascade");
  StartAndClose(s);
  RunFor(s, "Gre", "Greenvitch");
  // A lone window uses every row of the desktop: its title bar right below
  // the menu bar, its bottom frame right above the status line.
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Покрытия звезд Луной / Greenvitch /") && StartsWith(r[2], "┌") && BottomFrameAbove(r, 24);
  })) << s.Text();
  RunFor(s, "Мос", "Москва");
  // The second window one cell right of and below the first, whose title bar
  // stays in sight; both bottom frames above the status line.
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Greenvitch /") && StartsWith(r[2], "┌ -") && Has(r[2], "Москва /") && StartsWith(r[23], "└└") &&
           Has(r[24], "F2 Save");
  })) << s.Text();
}

TEST(WindowScreen, TileCloseAndBoxesOverAWindow) {
  // Results file name with a wildcard: F2 asks for the name first.
  Screen s("win-tile", "tarvin.dat\r\n2\r\n1\r\n*.res\r\n1\r\n0\r\n");
  TwoRunsTiled(s);
  // Windows, Tile: side by side, and nothing of the menu left behind.
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return StartsWith(r[1], " -") && Has(Cells(r[1], 40), " -") && StartsWith(r[2], "┌") &&
           StartsWith(Cells(r[2], 40), "┌") && StartsWith(r[23], "└") && StartsWith(Cells(r[23], 40), "└");
  })) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "Cascade")) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "Resize/move")) << s.Text();

  // A help window and the Save Results As dialog over the windows leave them
  // as they were once they close.
  const std::vector<std::string> tiled = WithoutClock(s.Rows());
  s.Keys({"F1"});
  ASSERT_TRUE(s.WaitFor(" Alt-F1 Previous Help")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) { return WithoutClock(r) == tiled; })) << s.Text();
  s.Keys({"F2"});
  ASSERT_TRUE(s.WaitFor("Save Results As ...")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) { return WithoutClock(r) == tiled; })) << s.Text();

  // Closing the window on the right (the active one) leaves the desktop bare
  // where it was, the other window whole.
  s.Keys({"M-F3"});
  ASSERT_TRUE(s.WaitFor("not Sawed!  Save it ?")) << s.Text();
  s.Keys({"n"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    for (std::size_t y = 1; y < 24; ++y)
      if (!BareDesktop(Cells(r[y], 40))) return false;
    return StartsWith(r[2], "┌") && Cells(r[2], 39, 1) == "┐" && StartsWith(r[23], "└") && Has(r[24], "F2 Save");
  })) << s.Text();
}

// A title bar as it reads: the close button, the window's title whole or
// cut with "..", a blank, the window's number, the zoom button. The number
// never stands on a letter of the title.
bool TitleBarReads(const std::string& bar, const std::string& title, int number) {
  std::smatch m;
  if (!std::regex_match(bar, m, std::regex("^ - +(.*[^ ]) +([0-9]+) +▲ *$"))) return false;
  const std::string shown = m[1];
  const bool whole = shown == title;
  const bool cut = shown.size() > 2 && shown.compare(shown.size() - 2, 2, "..") == 0 &&
                   title.rfind(std::regex_replace(shown.substr(0, shown.size() - 2), std::regex(" +$"), ""), 0) == 0;
  return (whole || cut) && m[2] == std::to_string(number);
}

TEST(WindowScreen, TiledTitleBarsKeepTheNumberOffTheTitle) {
  Screen s("win-titles");
  TwoRunsTiled(s);
  // Two windows of 40 columns: each title bar names its own place as far as
  // it can, and its number stands apart.
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return TitleBarReads(Cells(r[1], 0, 40), "Покрытия звезд Луной / Greenvitch /", 1) &&
           TitleBarReads(Cells(r[1], 40, 40), "Покрытия звезд Луной / Москва /", 2);
  })) << s.Text();
  // Zoomed, the whole title again.
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return TitleBarReads(r[1], "Покрытия звезд Луной / Москва /", 2);
  })) << s.Text();
}

TEST(WindowScreen, TheFrontWindowStaysInFrontAfterTwoDialogsInTurn) {
  Screen s("win-front");
  StartAndClose(s);
  RunFor(s, "Gre", "Greenvitch");
  RunFor(s, "Мос", "Москва");
  // The period dialog, then the ET - UT question cancelled: Москва (2)
  // stays the front window, Greenvitch (1) behind it.
  s.Keys({"F9"});
  TypePeriod(s, "2010", "1", "1", "2010", "1", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return !Has(Joined(r), "Уточните разность") && Has(r[1], "Greenvitch /") && StartsWith(r[2], "┌ -") &&
           Has(r[2], "Москва /") && Has(r[24], "F2 Save");
  })) << s.Text();
  // A third run: cascaded in the order the windows were opened.
  RunFor(s, "Киев", "Киев");
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Greenvitch /") && Has(r[2], "Москва /") && Has(r[3], "Киев /");
  })) << s.Text();
}

TEST(WindowScreen, NextAndPreviousBringTheWindowsForward) {
  Screen s("win-next");
  StartAndClose(s);
  RunFor(s, "Gre", "Greenvitch");
  RunFor(s, "Мос", "Москва");
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) { return Has(r[2], "Москва /"); })) << s.Text();
  // Next (F6): the window at the back comes to the front and covers the
  // other, which reaches the same corner.
  s.Keys({"F6"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Greenvitch /") && StartsWith(r[2], "┌──") && !Has(r[2], "Москва");
  })) << s.Text();
  // Previous (Shift-F6): the front window goes to the back.
  s.Keys({"S-F6"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) { return Has(r[2], "Москва /"); })) << s.Text();
  // The same from the Windows menu: Next, then Previous.
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"n"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return StartsWith(r[2], "┌──") && !Has(r[2], "Москва") && !Has(r[5], "Cascade");
  })) << s.Text();
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"p"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) { return Has(r[2], "Москва /"); })) << s.Text();
}

TEST(WindowScreen, KeyboardMoveAndResizeWithEscAndEnter) {
  Screen s("win-drag");
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  const std::vector<std::string> whole = WithoutClock(s.Rows());
  // Ctrl-F5: the dragging context's status line for as long as it lasts.
  s.Keys({"C-F5"});
  ASSERT_TRUE(s.WaitFor(kDraggingStatus)) << s.Text();
  // Shift and the arrows resize, the arrows move.
  s.Keys({"S-Up", "S-Up", "S-Up", "S-Left", "S-Left", "S-Left", "S-Left", "Down", "Right", "Right"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    // 76 columns by 20 rows, two columns right and one row down.
    return Has(Cells(r[2], 2, 3), " -") && StartsWith(Cells(r[3], 2), "┌") && Cells(r[3], 77, 1) == "┐" &&
           BareDesktop(Cells(r[3], 78)) && StartsWith(Cells(r[21], 2), "└") && BareDesktop(Cells(r[22], 0, 2)) &&
           Has(r[24], "Esc Abort Dragging");
  })) << s.Text();
  // Esc puts it back where it was.
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) { return WithoutClock(r) == whole; }))
      << s.Text() << "before:\n"
      << Joined(whole);
  EXPECT_TRUE(s.WaitFor(kResultsStatus)) << s.Text();
  // Enter sets the new place, and the menu entry starts it as Ctrl-F5 does.
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"r"});
  ASSERT_TRUE(s.WaitFor(kDraggingStatus)) << s.Text();
  s.Keys({"S-Left", "S-Left", "Right", "Enter"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[24], "F2 Save") && StartsWith(r[1], "░ -") && StartsWith(Cells(r[2], 1), "┌") &&
           Cells(r[2], 78, 1) == "┐" && BareDesktop(Cells(r[2], 79)) && StartsWith(Cells(r[23], 1), "└");
  })) << s.Text();
}

TEST(WindowScreen, ZoomAndTheFramesAfterScrollingInEveryLayout) {
  Screen s("win-frames");
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  const auto scrolledWhole = [](const std::vector<std::string>& r) { return BottomFrameAbove(r, 24); };
  // Alone, scrolled down to the end.
  s.Keys({"PgDn", "PgDn", "PgDn", "End"});
  EXPECT_TRUE(s.WaitUntil(scrolledWhole)) << s.Text();
  // Zoomed back and forth (F5): the window stays over the desktop.
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Москва /") && BottomFrameAbove(r, 24) && Has(r[24], "F2 Save");
  })) << s.Text();
  s.Keys({"F5", "PgUp", "PgDn"});
  EXPECT_TRUE(s.WaitUntil(scrolledWhole)) << s.Text();
  // Cascaded with a second window.
  RunFor(s, "Gre", "Greenvitch");
  s.Keys({"PgDn", "PgDn", "PgDn"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) { return StartsWith(r[23], "└└"); })) << s.Text();
  // Tiled.
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"Up", "Up", "Enter", "PgDn", "PgDn"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return StartsWith(r[23], "└") && StartsWith(Cells(r[23], 40), "└") && !Has(r[23], ".198");
  })) << s.Text();
}

TEST(WindowScreen, HelpWindowMovesFromTheKeyboard) {
  Screen s("win-help");
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  s.Keys({"F1"});
  ASSERT_TRUE(s.WaitFor(" Alt-F1 Previous Help  Alt-F3 Close Help Window  F5 Zoom  Ctrl-F5 Resize/Move")) << s.Text();
  ASSERT_TRUE(s.WaitFor(" Окно результатов")) << s.Text();
  std::size_t top = 0;
  for (std::size_t y = 0; y < 25 && !top; ++y)
    if (Has(s.Row(static_cast<int>(y)), "Help") && Has(s.Row(static_cast<int>(y) + 1), "┌")) top = y + 1;
  ASSERT_GT(top, 0u) << s.Text();
  const std::size_t left = Width(s.Row(static_cast<int>(top)).substr(0, s.Row(static_cast<int>(top)).find("┌")));
  s.Keys({"C-F5"});
  ASSERT_TRUE(s.WaitFor(kDraggingStatus)) << s.Text();
  s.Keys({"Left", "Left", "Left", "Up", "Enter"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return StartsWith(Cells(r[top - 1], left - 3), "┌") && Has(r[24], "Alt-F1 Previous Help");
  })) << s.Text();
  // Zoom (F5): over the whole desktop, the text laid out to its width; F5
  // again puts it back.
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Help") && StartsWith(r[2], "┌") && Width(r[2]) == 80 && StartsWith(r[23], "└") &&
           Width(r[23]) == 80 && Has(r[24], "Alt-F1 Previous Help");
  })) << s.Text();
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return StartsWith(Cells(r[top - 1], left - 3), "┌") && Cells(r[top - 1], left - 3 + 49, 1) == "┐";
  })) << s.Text();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.WaitFor(kResultsStatus)) << s.Text();
}

TEST(WindowScreen, TheMouseDragsAWindowByItsTitleAndResizesItByItsCorner) {
  Screen s("win-mouse");
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  // Smaller first, from the keyboard: 60 by 15 cells.
  s.Keys({"C-F5"});
  ASSERT_TRUE(s.WaitFor(kDraggingStatus)) << s.Text();
  for (int i = 0; i < 20; ++i) s.Burst("S-Left");
  for (int i = 0; i < 8; ++i) s.Burst("S-Up");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return StartsWith(r[2], "┌") && Cells(r[2], 59, 1) == "┐" && StartsWith(r[15], "└") && Has(r[24], "F2 Save");
  })) << s.Text();
  // The title bar (row 2, 1-based) pressed and moved 5 right and 3 down.
  s.Type("\033[<0;20;2M");
  s.Type("\033[<32;25;5M");
  s.Type("\033[<0;25;5m");
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return BareDesktop(Cells(r[1], 0)) && StartsWith(Cells(r[5], 5), "┌") && Cells(r[5], 64, 1) == "┐" &&
           StartsWith(Cells(r[18], 5), "└") && BareDesktop(Cells(r[19], 0));
  })) << s.Text();
  // The bottom-right corner (column 65, row 19, 1-based) pulled 10 right and
  // 3 down.
  s.Type("\033[<0;65;19M");
  s.Type("\033[<32;75;22M");
  s.Type("\033[<0;75;22m");
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return StartsWith(Cells(r[5], 5), "┌") && Cells(r[5], 74, 1) == "┐" && StartsWith(Cells(r[21], 5), "└") &&
           BareDesktop(Cells(r[22], 0));
  })) << s.Text();
}

TEST(WindowScreen, TheScreenFollowsTheTerminalsSize) {
  Screen s("win-size");
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  // The clock's nine columns at the right end of the menu bar: the time
  // and a blank.
  const auto clockAtRight = [](const std::string& top, std::size_t width) {
    return std::regex_search(top, std::regex("\\d\\d:\\d\\d:\\d\\d$")) && Width(top) == width - 1;
  };
  s.Resize(100, 40);
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return clockAtRight(r[0], 100) && StartsWith(r[39], kResultsStatus) && Has(r[1], "Москва /");
  })) << s.Text();
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return clockAtRight(r[0], 80) && StartsWith(r[24], kResultsStatus) && BottomFrameAbove(r, 24);
  })) << s.Text();
  // Smaller than 80 x 25: a notice and no broken screen, until it is larger;
  // then everything is back, the window as it was.
  s.Resize(70, 20);
  EXPECT_TRUE(s.WaitFor("не меньше 80 × 25")) << s.Text();
  s.Keys({"F9"});  // waits, does nothing
  s.Resize(80, 24);
  EXPECT_TRUE(s.WaitFor("(сейчас 80 × 24)")) << s.Text();
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return clockAtRight(r[0], 80) && StartsWith(r[24], kResultsStatus) && BottomFrameAbove(r, 24) &&
           Width(r[2]) == 80 && StartsWith(r[2], "┌");
  })) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "Укажите интервал расчета")) << s.Text();

  // During a run: the progress window stays, the status line and the clock
  // follow the terminal.
  s.Keys({"M-o"});
  ASSERT_TRUE(s.WaitFor("Observing place")) << s.Text();
  s.Keys({"s"});
  ASSERT_TRUE(s.WaitFor("Точность расчета")) << s.Text();
  s.Keys({"Tab", "Down", "Down", "Down", "Tab", "Down", "Down", "Enter", "F9"});
  TypePeriod(s, "2030", "1", "1", "2089", "12", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  // The progress window's lines not yet filled are blank, none cut to "..".
  ASSERT_TRUE(s.WaitFor("Предельный блеск")) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "..")) << s.Text();
  ASSERT_TRUE(s.WaitFor("Обработано  звезд")) << s.Text();
  EXPECT_FALSE(Has(s.Text(), "..")) << s.Text();
  s.Resize(100, 30);
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return clockAtRight(r[0], 100) && StartsWith(r[29], " Esc Cancel  F1 Help") && Has(s.Text(), "Обработано  звезд");
  })) << s.Text();
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return clockAtRight(r[0], 80) && StartsWith(r[24], " Esc Cancel  F1 Help");
  })) << s.Text();
}

// The table of RunFor's January 1985 for a place, as tarvin-predict writes
// it.
std::vector<std::string> PredictedTable(Screen& s, const std::string& place) {
  const fs::path expected = s.Folder() / ("expected-" + std::to_string(std::hash<std::string>()(place)) + ".res");
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const int status =
      std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) + " --place " +
                   Quote(place) + " --from 1985-01-01 --to 1985-01-31 --mag 7 --method normal --output " +
                   Quote(expected.string()) + " 2>/dev/null")
                      .c_str());
  return status == 0 ? FileLines(expected) : std::vector<std::string>();
}

// The widest line of a table, in characters.
std::size_t Widest(const std::vector<std::string>& table) {
  std::size_t widest = 0;
  for (const std::string& line : table) widest = std::max(widest, Width(line));
  return widest;
}

TEST(WindowScreen, AWideTerminalShowsWholeLines) {
  Screen s("win-wide", "", 0, {}, Start{"LANG=C.UTF-8 LC_ALL=C.UTF-8", 100, 30});
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  const std::vector<std::string> table = PredictedTable(s, "Москва");
  ASSERT_GT(table.size(), 10u);
  // Each line whole in the window, star names included, inside its frame.
  const std::vector<std::string> rows = s.Rows();
  for (std::size_t i = 0; i < 20 && i < table.size(); ++i) {
    const std::string line = table[i].substr(0, table[i].find_last_not_of(' ') + 1);
    EXPECT_EQ(Cells(rows[3 + i], 1, Width(line)), line) << i << "\n" << s.Text();
  }
  EXPECT_TRUE(BottomFrameAbove(rows, 29)) << s.Text();
}

// On a terminal of 120 columns a new results window is as wide as its lines
// with its frame (the vertical scroll bar on the right one), not as the
// desktop: the lines show whole and the desktop beside it. Cascade keeps
// each window as wide as its lines; tile and zoom use the whole desktop.
TEST(WindowScreen, OnAWideTerminalAWindowIsAsWideAsItsLines) {
  Screen s("win-lines", "", 0, {}, Start{"LANG=C.UTF-8 LC_ALL=C.UTF-8", 120, 40});
  StartAndClose(s);
  RunFor(s, "Мос", "Москва");
  const std::vector<std::string> moscow = PredictedTable(s, "Москва"), greenwich = PredictedTable(s, "Greenvitch");
  ASSERT_GT(moscow.size(), 30u);
  ASSERT_GT(greenwich.size(), 10u);
  const std::size_t first = Widest(moscow) + 2, second = Widest(greenwich) + 2;
  ASSERT_LT(first, 119u);
  ASSERT_LT(second, 118u);
  // The columns [left, left + width) of a row: a frame's row from its corner
  // to its corner, the desktop's pattern after it.
  const auto frameRow = [](const std::string& row, std::size_t left, std::size_t width, const char* corners) {
    const std::string l(corners, 3), r(corners + 3, 3);
    return Cells(row, left, 1) == l && Cells(row, left + width - 1, 1) == r && BareDesktop(Cells(row, left + width));
  };
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return frameRow(r[2], 0, first, "┌┐") && frameRow(r[38], 0, first, "└┘") && BareDesktop(Cells(r[1], first));
  })) << s.Text();
  {
    const std::vector<std::string> rows = s.Rows();
    for (std::size_t i = 0; i < 35 && i < moscow.size(); ++i) {
      const std::string line = moscow[i].substr(0, moscow[i].find_last_not_of(' ') + 1);
      EXPECT_EQ(Cells(rows[3 + i], 1, Width(line)), line) << i << "\n" << s.Text();
    }
  }
  // A second run: cascaded one cell right and down, each as wide as its own
  // lines.
  RunFor(s, "Gre", "Greenvitch");
  const auto cascaded = [&](const std::vector<std::string>& r) {
    return Has(r[1], "Москва /") && BareDesktop(Cells(r[1], first)) && Has(r[2], "Greenvitch /") &&
           frameRow(r[3], 1, second, "┌┐") && frameRow(r[38], 1, second, "└┘") && StartsWith(r[38], "└└");
  };
  EXPECT_TRUE(s.WaitUntil(cascaded)) << s.Text();
  // Tile: side by side over the whole desktop; zoom: the whole desktop, and
  // back.
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"Up", "Up", "Enter"});
  const auto tiled = [&](const std::vector<std::string>& r) {
    return StartsWith(r[2], "┌") && Cells(r[2], 59, 1) == "┐" && Cells(r[2], 60, 1) == "┌" &&
           Cells(r[2], 119, 1) == "┐" && StartsWith(r[38], "└") && Cells(r[38], 119, 1) == "┘";
  };
  EXPECT_TRUE(s.WaitUntil(tiled)) << s.Text();
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Greenvitch /") && StartsWith(r[2], "┌─") && Width(r[2]) == 120 && Cells(r[2], 119, 1) == "┐";
  })) << s.Text();
  s.Keys({"F5"});
  EXPECT_TRUE(s.WaitUntil(tiled)) << s.Text();
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Cascade")) << s.Text();
  s.Keys({"Up", "Enter"});
  EXPECT_TRUE(s.WaitUntil(cascaded)) << s.Text();
  // A terminal of 80 columns: the front window moves and narrows to lie
  // inside the desktop; back at 120 both are where they were, as wide as
  // their lines.
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return Has(r[1], "Greenvitch /") && StartsWith(r[2], "┌") && Cells(r[2], 79, 1) == "┐" && Width(r[2]) == 80 &&
           StartsWith(r[23], "└") && Has(r[24], "F2 Save");
  })) << s.Text();
  s.Resize(120, 40);
  EXPECT_TRUE(s.WaitUntil(cascaded)) << s.Text();
}

// Where a dialog stands: its columns from its left frame to its right one,
// its rows from its title bar (the row above its top frame) to its bottom
// frame; found by a text inside it. Left is -1 when nothing holds the text.
struct Extent {
  int Left = -1, Right = -1, Top = -1, Bottom = -1;
  bool operator==(const Extent&) const = default;
};

Extent DialogAround(const std::vector<std::string>& rows, const std::string& text) {
  Extent e;
  for (std::size_t y = 0; y < rows.size() && e.Left < 0; ++y) {
    const std::size_t at = rows[y].find(text);
    if (at == std::string::npos) continue;
    const auto x = static_cast<int>(Width(rows[y].substr(0, at)));
    int left = x, right = x;
    while (left >= 0 && Cells(rows[y], static_cast<std::size_t>(left), 1) != "│") --left;
    while (right < static_cast<int>(Width(rows[y])) && Cells(rows[y], static_cast<std::size_t>(right), 1) != "│")
      ++right;
    if (left < 0 || right >= static_cast<int>(Width(rows[y]))) return e;
    auto top = static_cast<int>(y), bottom = static_cast<int>(y);
    while (top > 0 && Cells(rows[static_cast<std::size_t>(top)], static_cast<std::size_t>(left), 1) != "┌") --top;
    while (bottom + 1 < static_cast<int>(rows.size()) &&
           Cells(rows[static_cast<std::size_t>(bottom)], static_cast<std::size_t>(left), 1) != "└")
      ++bottom;
    e = Extent{left, right, top - 1, bottom};
  }
  return e;
}

// As many columns left and right of the dialog, as many rows between the
// menu bar and its title bar as between its bottom frame and the status
// line (one more on a side where the difference is odd).
bool CentredOn(const Extent& e, int width, int height) {
  if (e.Left < 0) return false;
  const int left = e.Left, right = width - 1 - e.Right, above = e.Top - 1, below = height - 2 - e.Bottom;
  return std::abs(left - right) <= 1 && std::abs(above - below) <= 1;
}

// On a terminal larger than 80 x 25 the dialogs and message boxes stand
// where they stand at 80 x 25, moved by half of the desktop's further
// columns and rows: in its middle as they are in the middle at 80 x 25. They
// follow the middle while the terminal's size changes.
TEST(WindowScreen, DialogsAndBoxesAreCentredOnALargeTerminal) {
  // Results file name with a wildcard: Alt-F3 on a window asks to save it.
  Screen s("win-centred", "tarvin.dat\r\n2\r\n1\r\n*.res\r\n1\r\n0\r\n", 0, {},
           Start{"LANG=C.UTF-8 LC_ALL=C.UTF-8", 120, 40});
  // The dialog that holds text, at 120 x 40, then at 80 x 25 and back.
  const auto centred = [&s](const std::string& text) {
    Extent wide;
    ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
      wide = DialogAround(r, text);
      return wide.Left >= 0;
    })) << text
        << "\n"
        << s.Text();
    EXPECT_LE(std::abs(wide.Left - (119 - wide.Right)), 1) << text << "\n" << s.Text();
    // Half of the 40 more columns and of the 15 more rows.
    const Extent classic{wide.Left - 20, wide.Right - 20, wide.Top - 7, wide.Bottom - 7};
    s.Resize(80, 25);
    EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) { return DialogAround(r, text) == classic; }))
        << text << "\n"
        << s.Text();
    s.Resize(120, 40);
    EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) { return DialogAround(r, text) == wide; }))
        << text << "\n"
        << s.Text();
  };
  // The stars dialog at the start: in the very middle.
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  EXPECT_TRUE(s.WaitUntil([](const std::vector<std::string>& r) {
    return CentredOn(DialogAround(r, "Файл с данными"), 120, 40);
  })) << s.Text();
  centred("Файл с данными");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  // The new place dialog.
  s.Keys({"M-o"});
  ASSERT_TRUE(s.WaitFor("New observing place")) << s.Text();
  s.Keys({"n"});
  ASSERT_TRUE(s.WaitFor("Установите место наблюдений")) << s.Text();
  centred("Название города");
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  // A message box over a results window.
  RunFor(s, "Мос", "Москва");
  s.Keys({"M-F3"});
  ASSERT_TRUE(s.WaitFor("not Sawed!  Save it ?")) << s.Text();
  centred("not Sawed!");
  s.Keys({"n"});
  EXPECT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
}

// The same screen without a locale and under LANG=C on this UTF-8 terminal:
// frames of lines and the Russian texts.
TEST(WindowScreen, NoLocaleAndTheCLocaleDrawTheSameScreen) {
  int n = 0;
  for (const char* environment : {"", "LANG=C", "LC_ALL=POSIX"}) {
    Screen s("win-locale-" + std::to_string(++n), "", 0, {}, Start{environment, 80, 25});
    ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << environment << "\n" << s.Text();
    EXPECT_TRUE(s.WaitFor("┌──────")) << environment << "\n" << s.Text();
    EXPECT_TRUE(s.WaitFor("Файл с данными")) << environment << "\n" << s.Text();
    EXPECT_FALSE(Has(s.Text(), "lqqq")) << environment << "\n" << s.Text();
    s.Keys({"Enter", "M-x"});
    EXPECT_TRUE(s.Ended()) << environment << "\n" << s.Text();
  }
}

// A terminal of another character set (its locale says KOI8-R): one line
// that says so, and the program ends.
TEST(WindowScreen, ATerminalThatCannotShowTheTextsIsToldInOneLine) {
  if (RunCapture("locale -a").find("ru_RU.koi8r") == std::string::npos) GTEST_SKIP() << "no ru_RU.KOI8-R locale";
  Screen s("win-koi8", "", 0, {}, Start{"LC_ALL=ru_RU.KOI8-R", 80, 25});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> rows = s.Rows();
  EXPECT_EQ(rows[0], "tarvin: needs a UTF-8 terminal; this one shows KOI8-R") << s.Text();
  EXPECT_EQ(rows[1], "PROGRAM-ENDED") << s.Text();
}

TEST(WindowScreen, F1InAPulledDownMenuOpensTheEntrysTopic) {
  Screen s("win-menu-help");
  StartAndClose(s);
  // Options, down to Stars: its topic.
  s.Keys({"M-o", "Down", "Down", "F1"});
  EXPECT_TRUE(s.WaitFor("Файл каталога звезд, предельный блеск")) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Alt-F1 Previous Help")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  // Windows, with no window open and so no entry to choose: the menu's own
  // topic.
  s.Keys({"M-w", "F1"});
  EXPECT_TRUE(s.WaitFor("│ Меню Windows")) << s.Text();
}

// The dialogs as drawn: the buttons' shadows inside the frames, the degree
// and minute marks over their digits, a Tab into a filled input line that
// selects it.
TEST(WindowScreen, DialogsAsDrawn) {
  Screen s("win-dialogs");
  StartAndClose(s);
  // The new place dialog: its frame whole beside and below its buttons.
  s.Keys({"M-o"});
  ASSERT_TRUE(s.WaitFor("New observing place")) << s.Text();
  s.Keys({"n"});
  ASSERT_TRUE(s.WaitFor("Установите место наблюдений")) << s.Text();
  std::vector<std::string> rows = s.Rows();
  // The Ok button's row: its text and its shadow's end.
  int okRow = -1;
  for (int y = 1; y < 20 && okRow < 0; ++y)
    if (Has(rows[static_cast<std::size_t>(y)], "Ok ") && Has(rows[static_cast<std::size_t>(y)], "▄")) okRow = y;
  ASSERT_GT(okRow, 0) << s.Text();
  // The right frame's column, from the frame's top-right corner.
  std::size_t right = 0;
  for (const std::string& r : rows)
    if (!right && Has(r, "┌") && Has(r, "┐")) right = Width(r.substr(0, r.find("┐")));
  ASSERT_GT(right, 40u) << s.Text();
  for (int y = okRow; y <= okRow + 3; ++y)
    EXPECT_EQ(Cells(rows[static_cast<std::size_t>(y)], right, 1), "│") << y << "\n" << s.Text();
  EXPECT_TRUE(StartsWith(Cells(rows[static_cast<std::size_t>(okRow) + 4], right - 30), std::string("──"))) << s.Text();
  // A Tab into a filled input line selects its text, drawn highlighted, and
  // typing then replaces it; the first key ends the highlight.
  const std::string name = "Название города", longitude = "/западная-со знаком \"-\"/",
                    latitude = "/южная   -со знаком \"-\"/";
  s.Type("Тестова");
  EXPECT_EQ(FieldShows(s, name, "Тестова"), "plain") << s.Text();
  s.Keys({"Tab"});
  EXPECT_TRUE(FieldBecomes(s, longitude, "00.00", "selected")) << FieldShows(s, longitude, "00.00") << "\n" << s.Text();
  EXPECT_EQ(FieldShows(s, name, "Тестова"), "plain") << s.Text();
  EXPECT_EQ(FieldShows(s, latitude, "00.00"), "plain") << s.Text();
  s.Type("12.5");
  EXPECT_TRUE(FieldBecomes(s, longitude, "12.5", "plain")) << FieldShows(s, longitude, "12.5") << "\n" << s.Text();
  // A key that moves the cursor ends the selection and its highlight, and
  // keeps the text.
  s.Keys({"Tab"});
  EXPECT_TRUE(FieldBecomes(s, latitude, "00.00", "selected")) << FieldShows(s, latitude, "00.00") << "\n" << s.Text();
  EXPECT_EQ(FieldShows(s, longitude, "12.5"), "plain") << s.Text();
  s.Keys({"Left"});
  EXPECT_TRUE(FieldBecomes(s, latitude, "00.00", "plain")) << FieldShows(s, latitude, "00.00") << "\n" << s.Text();
  s.Keys({"End"});
  Field(s, "45.3");
  // Shift-Tab back to the name: selected, and replaced by what is typed.
  s.Keys({"BTab", "BTab"});
  EXPECT_TRUE(FieldBecomes(s, name, "Тестова", "selected")) << FieldShows(s, name, "Тестова") << "\n" << s.Text();
  s.Type("Проба");
  EXPECT_TRUE(FieldBecomes(s, name, "Проба", "plain")) << FieldShows(s, name, "Проба") << "\n" << s.Text();
  const std::string text = s.Text();
  EXPECT_TRUE(Has(text, "Название города    Проба ")) << text;
  EXPECT_TRUE(Has(text, "/западная-со знаком \"-\"/   12.5 ")) << text;
  EXPECT_TRUE(Has(text, "/южная   -со знаком \"-\"/   45.3 ")) << text;
  EXPECT_FALSE(Has(text, "00.00")) << text;
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();

  // The place dialog: "o" over the degrees' last digit, "," over the
  // minutes' last digit.
  s.Keys({"M-o"});
  ASSERT_TRUE(s.WaitFor("Observing place")) << s.Text();
  s.Keys({"o"});
  ASSERT_TRUE(s.WaitFor("Благовещенск")) << s.Text();
  rows = s.Rows();
  std::string marks, greenwich, blag;
  for (const std::string& r : rows) {
    if (Has(r, "o  ,E    o  ,N")) marks = r;
    if (Has(r, "Greenvitch")) greenwich = r;
    if (Has(r, "Благовещенск")) blag = r;
  }
  ASSERT_FALSE(marks.empty()) << s.Text();
  const std::size_t o = Width(marks.substr(0, marks.find("o  ,E")));
  EXPECT_EQ(Cells(greenwich, o, 1), "0") << s.Text();  // 0 00
  EXPECT_EQ(Cells(blag, o, 1), "7") << s.Text();       // 127 33
  EXPECT_EQ(Cells(blag, o + 3, 1), "3") << s.Text();   // the minutes' 3
  EXPECT_EQ(Cells(blag, o + 9, 1), "0") << s.Text();   // 50 16: the latitude's 0
  EXPECT_EQ(Cells(blag, o + 12, 1), "6") << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
}

// Change Dir: "../" first, then the folders; Enter or Chdir on a folder goes
// into it and shows it at once; the program works on in the folder chosen
// (its places file is written there).
TEST(WindowScreen, ChangeDirGoesIntoAFolder) {
  Screen s("win-chdir");
  fs::create_directories(s.Folder() / "sub1" / "deeper");
  fs::create_directories(s.Folder() / "sub2");
  StartAndClose(s);
  s.Keys({"M-f"});
  ASSERT_TRUE(s.WaitFor("Change Dir")) << s.Text();
  s.Keys({"c"});
  ASSERT_TRUE(s.WaitFor("Directory tree")) << s.Text();
  const auto entries = [](const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& r : rows) {
      const std::size_t bar = r.find("│ ", r.find("│") + 1);
      if (bar == std::string::npos || !Has(r, "/ ")) continue;
      std::string e = r.substr(bar + std::string("│ ").size());
      e = e.substr(0, e.find(' '));
      if (!e.empty() && e.back() == '/') out.push_back(e);
    }
    return out;
  };
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return entries(r) == std::vector<std::string>{"../", "sub1/", "sub2/"};
  })) << s.Text();
  // The Help button's shadow above the bottom frame.
  for (std::size_t y = 0; y + 1 < 25; ++y) {
    const std::string row = s.Row(static_cast<int>(y));
    if (Has(row, "Help ") && Has(row, "▄")) {
      EXPECT_TRUE(Has(s.Row(static_cast<int>(y) + 1), "▀")) << s.Text();
      EXPECT_TRUE(Has(s.Row(static_cast<int>(y) + 2), "└─────")) << s.Text();
      EXPECT_FALSE(Has(s.Row(static_cast<int>(y) + 2), "▀")) << s.Text();
    }
  }
  s.Keys({"Down", "Enter"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    // The name line shows the end of the new folder's path.
    return Has(Joined(r), "win-chdir/sub1 ") && entries(r) == std::vector<std::string>{"../", "deeper/"};
  })) << s.Text();
  // Chdir on "deeper/" (Tab to OK, Tab to Chdir).
  s.Keys({"Down", "Tab", "Tab", "Enter"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    return Has(Joined(r), "win-chdir/sub1/deeper ") && entries(r) == std::vector<std::string>{"../"};
  })) << s.Text();
  // OK, and Alt-X: the places file goes into the folder chosen.
  s.Keys({"BTab", "Enter"});
  ASSERT_TRUE(s.WaitFor(kDesktopStatus)) << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_TRUE(fs::exists(s.Folder() / "sub1" / "deeper" / "tarvin.plc"));
  EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.plc"));
}

}  // namespace

namespace {

// The window's text of a row: columns 2 to 79, inside the frame and left of
// the scroll bar, without the blanks at its end.
std::string Inside(const std::string& row) {
  std::string t = Cells(row, 1, 78);
  return t.erase(t.find_last_not_of(' ') + 1);
}

std::string Trimmed(std::string t) { return t.erase(t.find_last_not_of(' ') + 1); }

// Whether a row of the window shows the table's line: the whole line, or a
// line cut at the window's right edge with the cut mark.
bool Shows(const std::string& row, const std::string& line) {
  std::string shown = Inside(row);
  const std::string mark = "…";
  if (shown.size() >= mark.size() && shown.compare(shown.size() - mark.size(), mark.size(), mark) == 0) {
    shown.erase(shown.size() - mark.size());
    return line.size() > shown.size() && line.compare(0, shown.size(), shown) == 0;
  }
  return shown == Trimmed(line);
}

// The input line that has the focus as its dialog opens is selected, and
// what is typed replaces its text: the start year of the period, the
// estimate in the ET - UT question (69 typed over it is 69, the run's times
// those of 69 s). The table's last line, the six blanks, scrolls into view.
TEST(WindowScreen, TheFieldFocusedAsItsDialogOpensIsReplacedByWhatIsTyped) {
  Screen s("win-first-field");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  EXPECT_TRUE(FieldBecomes(s, "Год", kTodayYear, "selected")) << FieldShows(s, "Год", kTodayYear) << "\n" << s.Text();
  s.Type("2027");
  EXPECT_TRUE(FieldBecomes(s, "Год", "2027", "plain")) << FieldShows(s, "Год", "2027") << "\n" << s.Text();
  EXPECT_TRUE(Has(s.Text(), "Год   2027   Месяц    1 ")) << s.Text();
  // Tab selects each field after it: each typed over.
  for (const char* typed : {"1", "1", "2027", "1", "31"}) {
    s.Keys({"Tab"});
    s.Type(typed);
  }
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  std::string estimate;
  const std::vector<std::string> asked = s.Rows();
  for (std::size_t y = 0; y + 1 < asked.size() && estimate.empty(); ++y)
    if (Has(asked[y], "Year :")) {
      const std::string& next = asked[y + 1];
      std::istringstream in(next.substr(next.find("│") + std::string("│").size()));
      in >> estimate;
    }
  ASSERT_FALSE(estimate.empty()) << s.Text();
  // The estimate is written 5 wide: the blank before 72.5 is its text's too.
  const std::string text = std::string(5 - std::min<std::size_t>(5, estimate.size()), ' ') + estimate;
  EXPECT_TRUE(FieldBecomes(s, "", text, "selected")) << FieldShows(s, "", text) << "\n" << s.Text();
  s.Type("69");
  EXPECT_TRUE(FieldBecomes(s, "", "69", "plain")) << FieldShows(s, "", "69") << "\n" << s.Text();
  EXPECT_FALSE(Has(s.Text(), estimate)) << s.Text();
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor(kResultsStatus)) << s.Text();

  const fs::path expected = s.Folder() / "expected.res";
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2027-01-01 --to 2027-01-31 --mag 7 --method normal --delta-t 69" +
                         " --output " + Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  ASSERT_GT(table.size(), 30u);
  ASSERT_EQ(Trimmed(table.back()), "");
  // The window's first rows are the table's (the times those of 69 s).
  ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < 12; ++i)
      if (!Shows(rows[3 + i], table[i])) return false;
    return true;
  })) << s.Text();
  // End: the last rows of the window are the table's last, the six blanks
  // at the bottom, the last event above them.
  s.Keys({"End"});
  EXPECT_TRUE(s.WaitUntil([&](const std::vector<std::string>& rows) {
    std::size_t bottom = 0;
    for (std::size_t y = 3; y < rows.size(); ++y)
      if (StartsWith(rows[y], "└")) bottom = y;
    if (bottom < 5) return false;
    const std::size_t shown = bottom - 3;  // rows 3 to bottom - 1
    for (std::size_t k = 0; k < shown; ++k)
      if (!Shows(rows[3 + k], table[table.size() - shown + k])) return false;
    return true;
  })) << s.Text();
  EXPECT_TRUE(Has(s.Text(), Trimmed(table[table.size() - 2]))) << s.Text();
}

}  // namespace
