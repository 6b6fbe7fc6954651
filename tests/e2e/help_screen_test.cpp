// Help windows over help windows: F1 inside a help window asks for help on
// the help window itself. A window opened by Contents or Help on Help then
// gets a second one over it on that topic; one opened by F1 keeps to itself.
#include "e2e/screen.h"

namespace {

using namespace e2e;

const char* const kHelpStatus = " Alt-F1 Previous Help  Alt-F3 Close Help Window  F5 Zoom  Ctrl-F5 Resize/Move";
const char* const kDesktopStatus = " Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu";
// The first line of the help window's own topic, after the frame.
const char* const kHelpWindowTopic = "│ Окно справки";

bool Shows(Screen& s, const std::string& text) { return s.Text().find(text) != std::string::npos; }

TEST(HelpScreen, F1InsideAHelpWindow) {
  struct Case {
    const char* name;
    const char* opener;  // the key that opens the first help window
    const char* topic;   // the first line of the topic it shows, after the frame
    bool second;         // F1 inside it opens a second window over it
  };
  const Case cases[] = {
      {"help-contents", "C-F1", "│ Содержание", true},
      {"help-on-help", "S-F1", "│ Как пользоваться справкой", true},
      {"help-f1", "F1", "│ Содержание", false},  // the desktop's context is the contents
  };
  for (const Case& c : cases) {
    Screen s(c.name);
    ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << c.name;
    s.Keys({"Escape", c.opener});
    ASSERT_TRUE(s.WaitFor(c.topic)) << c.name << "\n" << s.Text();
    ASSERT_TRUE(s.WaitFor(kHelpStatus)) << c.name << "\n" << s.Text();
    s.Keys({"F1"});
    if (c.second) {
      // The second window stands where the first stood, and covers it.
      ASSERT_TRUE(s.WaitFor(kHelpWindowTopic)) << c.name << "\n" << s.Text();
      EXPECT_FALSE(Shows(s, c.topic)) << c.name << "\n" << s.Text();
      EXPECT_TRUE(Shows(s, "Смотрите Как пользоваться справкой.")) << c.name << "\n" << s.Text();
      // It was opened by F1: F1 in it opens no third.
      s.Keys({"F1"});
      s.Keys({"Escape"});
      // Closed, it shows the first one again, as it was.
      ASSERT_TRUE(s.WaitFor(c.topic)) << c.name << "\n" << s.Text();
      EXPECT_FALSE(Shows(s, kHelpWindowTopic)) << c.name << "\n" << s.Text();
      EXPECT_TRUE(Shows(s, kHelpStatus)) << c.name << "\n" << s.Text();
    } else {
      EXPECT_FALSE(Shows(s, kHelpWindowTopic)) << c.name << "\n" << s.Text();
      EXPECT_TRUE(Shows(s, c.topic)) << c.name << "\n" << s.Text();
    }
    // One Esc more closes the last help window: the desktop is bare.
    s.Keys({"Escape"});
    EXPECT_TRUE(s.WaitFor(kDesktopStatus)) << c.name << "\n" << s.Text();
    EXPECT_FALSE(Shows(s, c.topic)) << c.name << "\n" << s.Text();
  }
}

}  // namespace
