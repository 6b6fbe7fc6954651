// The reference method on the screen: its button in the stars dialog, the
// title of its results, the settings file's third line, and its ET - UT in
// the period dialog's question.
#include "e2e/screen.h"

namespace {

using namespace e2e;

TEST(ReferenceScreen, FourthButtonTitleAndSettingsLine) {
  Screen s("reference-run");
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  ASSERT_TRUE(s.WaitFor("( ) Эталонная")) << s.Text();
  // The accuracy cluster is the third control: from "Стандартная" down twice.
  s.Keys({"Tab", "Tab", "Down", "Down"});
  ASSERT_TRUE(s.WaitFor("(•) Эталонная")) << s.Text();
  EXPECT_NE(s.Text().find("( ) Стандартная"), std::string::npos) << s.Text();
  s.Keys({"Enter", "F9"});
  // 2023 has an observed ET - UT: no question.
  TypePeriod(s, "2023", "1", "1", "2023", "1", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета - эталонный")) << s.Text();
  // The run wrote the settings with the fourth method.
  const std::vector<std::string> settings = FileLines(s.Folder() / "tarvin.cfg");
  ASSERT_GE(settings.size(), 3u);
  EXPECT_EQ(settings[2], "3");
  // The window holds the table of tarvin-predict's reference method with the
  // same measured ET - UT.
  const fs::path expected = s.Folder() / "expected.res";
  const std::string predict = std::string(TARVIN_BINARY_DIR) + "/tarvin-predict";
  ASSERT_EQ(std::system((Quote(predict) + " --catalogue " + Quote((s.Folder() / "tarvin.dat").string()) +
                         " --place Москва --from 2023-01-01 --to 2023-01-31 --method reference --output " +
                         Quote(expected.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> table = FileLines(expected);
  ASSERT_GT(table.size(), 6u);
  const std::string firstEvent = table[4].substr(0, 60);
  EXPECT_TRUE(s.WaitFor(firstEvent)) << firstEvent << "\n" << s.Text();
  s.Keys({"M-x"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(FileLines(s.Folder() / "tarvin.cfg")[2], "3");
}

TEST(ReferenceScreen, ReadBackFromTheSettingsAndAskedPastTheObservedYears) {
  Screen s("reference-deltat", "tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n1\r\n");
  ASSERT_TRUE(s.WaitFor("(•) Эталонная")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "2027", "1", "1", "2027", "12", "31");
  ASSERT_TRUE(s.WaitFor("Уточните разность")) << s.Text();
  // The question says the value is the middle one and each contact takes
  // its own.
  EXPECT_NE(s.Text().find("ET-UT на середину 2027 г."), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("контакта своя на момент"), std::string::npos) << s.Text();
  // The proposal is the measured series' prediction, as tarvin-predict
  // takes it without --delta-t.
  const std::string said = RunCapture(Quote(std::string(TARVIN_BINARY_DIR) + "/tarvin-predict") + " --catalogue " +
                                      Quote((s.Folder() / "tarvin.dat").string()) +
                                      " --place Москва --from 2027-01-01 --to 2027-12-31 --mag 5 2>&1 >/dev/null");
  const std::size_t at = said.find("using the prediction ");
  ASSERT_NE(at, std::string::npos) << said;
  const std::string value = said.substr(at + 21, said.find(" s", at + 21) - at - 21);
  EXPECT_NE(s.Text().find(value), std::string::npos) << value << "\n" << s.Text();
  s.Keys({"Escape"});
}

}  // namespace
