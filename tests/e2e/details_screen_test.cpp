// The details window of a results window: Enter and a click open it, its
// circumstances are those of the command line's CSV row of the same event,
// the picture's marks stand on the right sides of the disc, Up and Down step
// through the table, Esc goes back, and it works on tiled windows.
#include "e2e/screen.h"
#include "support/utf8_chars.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace e2e;

// The rows of tarvin-predict's CSV for the same run, field by field.
std::vector<std::vector<std::string>> CsvRows(const Screen& s, const std::string& from, const std::string& to) {
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const std::string out = RunCapture(Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                                     " --place Москва --from " + from + " --to " + to +
                                     " --delta-t 69 --method normal --format csv 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_EQ(line.find('"'), std::string::npos) << line;  // no quoted field in this run
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// CSV columns used here.
enum Column {
  kStar = 5,
  kEvent = 7,
  kTime = 8,
  kPa = 9,
  kMoonAlt = 13,
  kMoonAz = 14,
  kSunAlt = 15,
  kElongation = 16,
  kLit = 17,
  kLimb = 18,
  kCusp = 19,
  kCuspSide = 20,
  kDepth = 23
};

void ExpectCircumstances(Screen& s, const std::vector<std::string>& row) {
  std::string time = row[kTime];  // 2027-01-02T02:17:24.2Z
  time[10] = ' ';
  time.pop_back();
  const std::string lit = (row[kLit][0] != '-' ? "+" : "") + row[kLit] + " %";
  const std::pair<const char*, std::string> shown[] = {
      {"Звезда", row[kStar]},
      {"Явление", row[kEvent] == "D" ? "покр" : "откр"},
      {"Время UT", time},
      {"Позиц. угол", row[kPa] + "°"},
      {"Луна: высота", row[kMoonAlt] + "°"},
      {"Луна: азимут", row[kMoonAz] + "°"},
      {"Солнце: высота", row[kSunAlt] + "°"},
      {"Элонгация", row[kElongation] + "°"},
      {"Фаза", lit},
      {"Край",
       std::string(row[kLimb] == "bright" ? "светлый" : "темный") + ", CA " + row[kCusp] + "° " + row[kCuspSide]},
      {"Глубина", row[kDepth] + " % радиуса"},
  };
  for (const auto& [label, value] : shown)
    EXPECT_NE(s.RowWith(label).find(value), std::string::npos) << label << " " << value << "\n" << s.Text();
}

// The picture's D and R stand on the side of the disc their position
// angles give: north up, east left.
void ExpectMarks(Screen& s, double paD, double paR) {
  std::vector<std::u32string> rows;
  for (const std::string& r : s.Rows()) rows.push_back(Utf8Chars(r));
  int north = -1, south = -1, column = -1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // The picture's north and south marks stand alone in the window's right half.
    const std::size_t n = rows[static_cast<std::size_t>(r)].find(U" С ", 45);
    const std::size_t so = rows[static_cast<std::size_t>(r)].find(U" Ю ", 45);
    if (n != std::u32string::npos && north < 0) {
      north = r;
      column = static_cast<int>(n) + 1;
    }
    if (so != std::u32string::npos) south = r;
  }
  ASSERT_GE(north, 0) << s.Text();
  ASSERT_GT(south, north) << s.Text();
  const int centre = (north + south) / 2;
  for (const auto& [mark, pa] : {std::pair{U'D', paD}, std::pair{U'R', paR}}) {
    int row = -1, col = -1;
    for (int r = north; r <= south; ++r)
      for (int c = column - 14; c <= column + 14; ++c)
        if (c >= 0 && c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()) &&
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == mark)
          row = r, col = c;
    ASSERT_GE(row, 0) << static_cast<char>(mark) << "\n" << s.Text();
    const double east = std::sin(pa * M_PI / 180), up = std::cos(pa * M_PI / 180);
    if (std::fabs(east) > 0.3) {
      EXPECT_EQ(col<column, east> 0) << static_cast<char>(mark) << " PA " << pa;
    }
    if (std::fabs(up) > 0.3) {
      EXPECT_EQ(row<centre, up> 0) << static_cast<char>(mark) << " PA " << pa;
    }
  }
}

// Waits until the title bar of results window `number` is on the screen.
bool WaitForResults(Screen& s, int number) {
  const std::string n = " " + std::to_string(number) + " ";
  for (int i = 0; i < 100; ++i) {
    for (const std::string& row : s.Rows())
      if (row.find("Покрытия звезд Луной / Москва /") != std::string::npos && row.find("Метод") == std::string::npos &&
          row.find(n, row.find("Москва /") + 10) != std::string::npos)
        return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void RunMoscow(Screen& s, const std::string& d1, const std::string& d2, int number) {
  s.Keys({"F9"});
  TypePeriod(s, "2027", "1", d1, "2027", "1", d2);
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  Field(s, "69");
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(WaitForResults(s, number)) << s.Text();
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu")) << s.Text();
}

// The partner's position angle: the other contact of the same star.
double PairAngle(const std::vector<std::vector<std::string>>& rows, std::size_t i) {
  for (std::size_t j = 0; j < rows.size(); ++j)
    if (j != i && rows[j][kStar] == rows[i][kStar] && rows[j][kEvent] != rows[i][kEvent])
      return std::stod(rows[j][kPa]);
  return -1;
}

TEST(DetailsScreen, EnterStepsClickAndEsc) {
  Screen s("details");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  RunMoscow(s, "1", "31", 1);
  const auto rows = CsvRows(s, "2027-01-01", "2027-01-31");
  ASSERT_GT(rows.size(), 10u);
  const std::string of = " из " + std::to_string(rows.size());

  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1" + of)) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Esc Close  F1 Help  ↑ Previous  ↓ Next")) << s.Text();
  EXPECT_NE(s.Text().find("Обстоятельства явления / окно 1"), std::string::npos) << s.Text();
  ExpectCircumstances(s, rows[0]);
  ExpectMarks(s, std::stod(rows[0][kPa]), PairAngle(rows, 0));

  s.Keys({"Down"});
  ASSERT_TRUE(s.WaitFor("Событие 2" + of)) << s.Text();
  ExpectCircumstances(s, rows[1]);
  ExpectMarks(s, PairAngle(rows, 1), std::stod(rows[1][kPa]));
  s.Keys({"Down", "Down"});
  ASSERT_TRUE(s.WaitFor("Событие 4" + of)) << s.Text();
  s.Keys({"Up"});
  ASSERT_TRUE(s.WaitFor("Событие 3" + of)) << s.Text();
  ExpectCircumstances(s, rows[2]);
  // The status line's arrows, clicked, step as well.
  const std::u32string status = Utf8Chars(s.Row(24));
  const std::size_t next = status.find(U"↓ Next");
  ASSERT_NE(next, std::u32string::npos) << s.Row(24);
  const std::string at = std::to_string(next + 2) + ";25";
  s.Type("\033[<0;" + at + "M\033[<0;" + at + "m");
  ASSERT_TRUE(s.WaitFor("Событие 4" + of)) << s.Text();
  s.Keys({"Up"});
  ASSERT_TRUE(s.WaitFor("Событие 3" + of)) << s.Text();

  // F1 gives the window's own help topic.
  s.Keys({"F1"});
  EXPECT_TRUE(s.WaitFor("Окно показывает для одного явления таблицы:")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(" Esc Close  F1 Help  ↑ Previous  ↓ Next")) << s.Text();

  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu")) << s.Text();
  EXPECT_EQ(s.Text().find("Обстоятельства явления"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("Покрытия звезд Луной / Москва /  Метод расчета"), std::string::npos) << s.Text();

  // A click on the sixth event line (the table's header takes four rows
  // from the window's fourth screen row on, below the menu bar, the
  // window's title bar and its frame).
  const int screenRow = 3 + 4 + 5 + 1;  // 1-based: menu bar, title, frame, four header lines, five events
  s.Type("\033[<0;20;" + std::to_string(screenRow) + "M\033[<0;20;" + std::to_string(screenRow) + "m");
  ASSERT_TRUE(s.WaitFor("Событие 6" + of)) << s.Text();
  ExpectCircumstances(s, rows[5]);
}

TEST(DetailsScreen, EachTiledWindowShowsItsOwnTable) {
  Screen s("details-tile");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  RunMoscow(s, "1", "31", 1);
  RunMoscow(s, "15", "20", 2);
  const auto month = CsvRows(s, "2027-01-01", "2027-01-31");
  const auto days = CsvRows(s, "2027-01-15", "2027-01-20");
  ASSERT_NE(month.size(), days.size());
  s.Keys({"M-w"});
  ASSERT_TRUE(s.WaitFor("Tile")) << s.Text();
  s.Keys({"t"});
  // The active window is the second run's.
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из " + std::to_string(days.size()))) << s.Text();
  EXPECT_NE(s.Text().find("Обстоятельства явления / окно 2"), std::string::npos) << s.Text();
  ExpectCircumstances(s, days[0]);
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu")) << s.Text();
  // Window 2 closed (its lines unsaved: the question, No), window 1 is the
  // active one: its own table.
  s.Keys({"M-F3"});
  ASSERT_TRUE(s.WaitFor("not Sawed!")) << s.Text();
  s.Keys({"n"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save  F5 Zoom  F9 Run  F10 Menu")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из " + std::to_string(month.size()))) << s.Text();
  EXPECT_NE(s.Text().find("Обстоятельства явления / окно 1"), std::string::npos) << s.Text();
  ExpectCircumstances(s, month[0]);
}

}  // namespace

namespace {

// A key of the details window that draws its event into a file beside the
// results file: the box names the file, the file is an SVG whose title
// begins with `title`, and the box goes with Enter, back to the event.
void ExpectDrawingWritten(Screen& s, const std::string& key, const std::string& box, const std::string& file,
                          const std::string& title, const std::string& eventLine) {
  s.Keys({key.c_str()});
  ASSERT_TRUE(s.WaitFor(box)) << s.Text();
  EXPECT_TRUE(s.WaitFor(file)) << s.Text();
  std::ifstream in(s.Folder() / file);
  ASSERT_TRUE(in.is_open()) << (s.Folder() / file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("<?xml", 0), 0u);
  EXPECT_NE(text.str().find("<title>" + title), std::string::npos) << text.str().substr(0, 400);
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitUntil([&](const std::vector<std::string>& r) {
    for (const std::string& row : r)
      if (row.find(box) != std::string::npos) return false;
    return true;
  })) << s.Text();
  EXPECT_TRUE(s.WaitFor(eventLine)) << s.Text();
}

// The file of a csv row's event as the details window names its drawings.
std::string DrawingFile(const std::vector<std::string>& row, const std::string& suffix) {
  std::string file;
  for (const char c : row[kStar]) file += (c == ' ' ? '_' : c);
  return file + "-" + row[kTime].substr(0, 10) + suffix;
}

}  // namespace

// F7 in the details window writes the world map of its event beside the
// results file and a box names the file; the map is an SVG titled with the
// event's star and date.
TEST(DetailsScreen, F7WritesTheEventsMapBesideTheResults) {
  Screen s("details-map");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  RunMoscow(s, "1", "31", 1);
  const auto rows = CsvRows(s, "2027-01-01", "2027-01-31");
  ASSERT_GT(rows.size(), 2u);

  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из ")) << s.Text();
  ASSERT_TRUE(s.WaitFor("F5 Zoom  F7 Map")) << s.Text();
  s.Keys({"Down"});
  ASSERT_TRUE(s.WaitFor("Событие 2 из ")) << s.Text();
  ExpectDrawingWritten(s, "F7", "Карта явления записана в файл", DrawingFile(rows[1], ".svg"), rows[1][kStar] + " (",
                       "Событие 2 из ");
}

// F8 in the details window writes the picture of the Moon at its event's
// occultation beside the results file (the map's name with "-moon") and a
// box names the file; the SVG's title names the star.
TEST(DetailsScreen, F8WritesTheMoonViewBesideTheResults) {
  Screen s("details-moon");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter"});
  RunMoscow(s, "1", "31", 1);
  const auto rows = CsvRows(s, "2027-01-01", "2027-01-31");
  ASSERT_GT(rows.size(), 2u);

  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из ")) << s.Text();
  ASSERT_TRUE(s.WaitFor("F7 Map  F8 Moon")) << s.Text();
  ExpectDrawingWritten(s, "F8", "Вид Луны записан в файл", DrawingFile(rows[0], "-moon.svg"),
                       "Покрытие " + rows[0][kStar] + " (", "Событие 1 из ");
}
