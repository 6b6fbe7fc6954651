// Values the program refuses, on the screen: each refusal says what is
// wrong and what is accepted, and nothing the user typed is lost.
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

}  // namespace
