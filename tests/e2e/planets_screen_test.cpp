// The planets on the screen: the stars dialog's «и планеты» under the
// methods, kept in the settings file's seventh line; with it on, a year's
// results hold Uranus behind the Moon over Moscow, its details the disc's
// four contacts; with it off, the classic table.
#include "e2e/screen.h"

namespace {

using namespace e2e;

// The reference method from the settings; the check box as `planets` leaves it.
void RunDecember2022(Screen& s, bool planets) {
  ASSERT_TRUE(s.WaitFor("(•) Эталонная")) << s.Text();
  ASSERT_TRUE(s.WaitFor(planets ? "[ ] и планеты" : "[×] и планеты")) << s.Text();
  // The check box comes after the file, the magnitudes and the methods.
  s.Keys({"Tab", "Tab", "Tab", "Space"});
  ASSERT_TRUE(s.WaitFor(planets ? "[×] и планеты" : "[ ] и планеты")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2022", "12", "1", "2022", "12", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - эталонный")) << s.Text();
}

std::vector<std::string> PredictTable(Screen& s, const std::string& extra) {
  const fs::path expected = s.Folder() / "expected.res";
  fs::remove(expected);
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  EXPECT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2022-12-01 --to 2022-12-31 --mag 7 " + extra + " --output " +
                         Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  return FileLines(expected);
}

TEST(PlanetsScreen, CheckBoxOnListsUranusAndOffTheClassicTable) {
  Screen s("planets-run", "tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n1\r\n");
  ASSERT_NO_FATAL_FAILURE(RunDecember2022(s, true));
  ASSERT_TRUE(s.WaitFor("   5.12.2022    16 57 3")) << s.Text();
  const std::vector<std::string> with = PredictTable(s, "--planets");
  std::string uranus;
  std::size_t number = 0;  // of Uranus' disappearance among the events
  for (std::size_t i = 4; i < with.size() && uranus.empty(); ++i)
    if (with[i].find("Уран") != std::string::npos) uranus = with[i], number = i - 3;
  ASSERT_FALSE(uranus.empty());
  EXPECT_TRUE(s.WaitFor(uranus)) << uranus << "\n" << s.Text();
  // Its details: the disc and its four contacts.
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из")) << s.Text();
  for (std::size_t k = 2; k <= number; ++k) {
    s.Keys({"Down"});
    ASSERT_TRUE(s.WaitFor("Событие " + std::to_string(k) + " из")) << s.Text();
  }
  ASSERT_TRUE(s.WaitFor("Уран  5.7 mag, диск 1.8")) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Контакты 1, 2     16:57:")) << s.Text();
  EXPECT_TRUE(s.WaitFor(" Контакты 3, 4     18:07:")) << s.Text();
  // The disc on the Moon's picture: one mark on the limb, beside its legend.
  EXPECT_TRUE(s.WaitFor("R - откр  ● диск")) << s.Text();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitFor(uranus)) << s.Text();
  // The settings keep the box in a seventh line.
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  const std::vector<std::string> settings = FileLines(s.Folder() / "tarvin.cfg");
  ASSERT_EQ(settings.size(), 7u);
  EXPECT_EQ(settings[6], "1");

  // The box read back from that line, turned off: the classic table.
  Screen off("planets-off", "tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n1\r\n1\r\n");
  ASSERT_NO_FATAL_FAILURE(RunDecember2022(off, false));
  const std::vector<std::string> without = PredictTable(off, "");
  ASSERT_GT(without.size(), 6u);
  EXPECT_TRUE(off.WaitFor(without[4].substr(0, 60))) << without[4] << "\n" << off.Text();
  EXPECT_EQ(off.Text().find("Уран"), std::string::npos) << off.Text();
  off.Keys({"M-x"});
  ASSERT_TRUE(off.Ended()) << off.Text();
  EXPECT_EQ(FileLines(off.Folder() / "tarvin.cfg").size(), 6u);
}

// F7 on Saturn's details (Moscow, 4 January 2025, the reference method with
// the planets on) writes the world map of the band of its centre, named by
// its Latin name, and the box says where in Russian.
TEST(PlanetsScreen, F7OnSaturnsDetailsWritesItsMap) {
  Screen s("planets-map", "tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n1\r\n1\r\n");
  ASSERT_TRUE(s.WaitFor("(•) Эталонная")) << s.Text();
  ASSERT_TRUE(s.WaitFor("[×] и планеты")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2025", "1", "4", "2025", "1", "4");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  Field(s, "69");
  s.Keys({"Enter"});
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - эталонный")) << s.Text();
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  const fs::path expected = s.Folder() / "expected.res";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2025-01-04 --to 2025-01-04 --mag 7 --delta-t 69 --planets --output " +
                         Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  std::size_t number = 0;  // of Saturn's disappearance among the events
  for (std::size_t i = 4; i < table.size() && number == 0; ++i)
    if (table[i].find("Сатурн") != std::string::npos) number = i - 3;
  ASSERT_GT(number, 0u);
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Событие 1 из")) << s.Text();
  for (std::size_t k = 2; k <= number; ++k) {
    s.Keys({"Down"});
    ASSERT_TRUE(s.WaitFor("Событие " + std::to_string(k) + " из")) << s.Text();
  }
  ASSERT_TRUE(s.WaitFor("Сатурн")) << s.Text();
  s.Keys({"F7"});
  ASSERT_TRUE(s.WaitFor("Карта явления записана в файл")) << s.Text();
  EXPECT_TRUE(s.WaitFor("Saturn-2025-01-04.svg")) << s.Text();
  const std::string map = ReadFile(s.Folder() / "Saturn-2025-01-04.svg");  // UTF-8, as SVG is
  EXPECT_EQ(map.rfind("<?xml", 0), 0u);
  EXPECT_NE(map.find("<title>Сатурн ("), std::string::npos) << map.substr(0, 400);
  s.Keys({"Enter"});
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
}

}  // namespace
