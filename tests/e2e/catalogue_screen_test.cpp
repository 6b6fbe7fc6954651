// The faint catalogue through the interactive program: typed into the stars
// dialog, it gives at 8 mag the table of the default catalogue.
#include "e2e/screen.h"

#include <algorithm>

namespace {

using namespace e2e;

std::string RightTrimmed(std::string t) { return t.erase(t.find_last_not_of(' ') + 1); }

// The text of a screen row inside the results window's frame: columns 2 to
// 79, left of the scroll bar.
std::string InsideFrame(const std::string& row) {
  std::string inside;
  std::size_t column = 0;
  for (char c : row) {
    if ((c & 0xC0) != 0x80) ++column;
    if (column >= 2 && column <= 79) inside += c;
  }
  return RightTrimmed(inside);
}

constexpr std::size_t kRows = 19;  // rows 3 to 21 of the zoomed results window

// The window's rows show the table from line `first` on; a line longer
// than the window shows its start and the mark of a cut line at the edge.
void ExpectRowsShowTable(Screen& s, const std::vector<std::string>& table, std::size_t first) {
  const std::vector<std::string> rows = s.Rows();
  const std::string mark = "…";
  for (std::size_t i = 0; i < kRows && first + i < table.size(); ++i) {
    std::string shown = InsideFrame(rows[3 + i]);
    const std::string line = RightTrimmed(table[first + i]);
    if (shown.size() >= mark.size() && shown.compare(shown.size() - mark.size(), mark.size(), mark) == 0) {
      shown.erase(shown.size() - mark.size());
      EXPECT_GT(line.size(), shown.size() + 1) << "line " << first + i << " is not cut: " << rows[3 + i];
    }
    EXPECT_EQ(line.substr(0, shown.size()), shown) << "line " << first + i << ": " << rows[3 + i];
    EXPECT_FALSE(shown.empty() && !line.empty()) << "line " << first + i;
  }
}

TEST(CatalogueScreen, FaintCatalogueChosenInTheStarsDialogGivesTheDefaultTable) {
  Screen s("catalogue-faint");
  fs::copy_file(fs::path(TARVIN_BINARY_DIR) / "zodiac105.dat", s.Folder() / "zodiac105.dat");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  // The file's name replaces "tarvin.dat"; 8 mag; the precise method.
  s.Burst("End BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
  s.Type("zodiac105.dat");
  ASSERT_TRUE(s.WaitFor("zodiac105.dat")) << s.Text();
  s.Keys({"Tab", "Down", "Down", "Down", "Tab", "Down", "Enter"});
  ASSERT_TRUE(s.WaitFor(" F9 Run  F10 Menu")) << s.Text();
  s.Keys({"F9"});
  // Four months: 322 events, within the 329 a window takes.
  TypePeriod(s, "2027", "1", "1", "2027", "4", "30");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  Field(s, "69");
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Считываем данные из файла  zodiac105.dat")) << s.Text();
  EXPECT_TRUE(s.WaitFor("Считано  звезд :  58154")) << s.Text();  // every line of the file
  EXPECT_TRUE(s.WaitFor("Звезд до 8 mag :   4427")) << s.Text();
  // Four months of the precise method: up to half a minute on a busy machine.
  bool done = false;
  for (int i = 0; i < 6 && !done; ++i) done = s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - точный");
  ASSERT_TRUE(done) << s.Text();
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  F2 Save")) << s.Text();
  // The settings the dialog took were used: the table of the default
  // catalogue at 8 mag in the precise method.
  const fs::path expected = s.Folder() / "expected.res";
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2027-01-01 --to 2027-04-30 --mag 8 --method precise --delta-t 69" +
                         " --output " + Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  ASSERT_GT(table.size(), 300u);
  ASSERT_LT(table.size(), 5u + 330u);
  ExpectRowsShowTable(s, table, 0);
  // The window holds every line of the table: saved (F2), they are the table.
  s.Keys({"F2"});
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.res"), table);
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg").substr(0, 18), "zodiac105.dat\r\n3\r\n");
}

}  // namespace
