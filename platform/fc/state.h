// The FINAL CUT side of the windowed interface: the screen's shared state
// (one object, owned by the Shell and reached through the toolkit's
// application object), the help context of every widget the layer creates,
// the stack of running modal dialogs, and the dispatch of keys and commands:
// status-line keys first, then the menu's key codes, as the classic
// framework did in its event fetch.
#pragma once

#include <final/final.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui_shell.h"

namespace platform::ui {

namespace fc = finalcut;

namespace toolkit {

class DialogWindow;
class DesktopWidget;
class StatusWindow;
class ClockWindow;

// The toolkit's application, with the program's own work done between
// events: the first-start step, the idle pass and the steps of running
// dialogs. Done there, and not from a timer, they may open modal boxes and
// close windows without disturbing the toolkit's walk over its timers.
class ShellApplication : public fc::FApplication {
 public:
  ShellApplication(int& argc, char** argv, ScreenState& state) : fc::FApplication(argc, argv), State(state) {}
  ScreenState& State;
  std::function<void()> BetweenEvents;

 protected:
  void processExternalUserEvent() override {
    if (BetweenEvents) BetweenEvents();
  }
};

}  // namespace toolkit

struct ScreenState {
  ~ScreenState();

  // The toolkit reads options of its own from the command line: it is
  // given the program's name and nothing else.
  std::string ProgramName;
  char* Argv[2] = {nullptr, nullptr};
  int Argc = 1;
  std::unique_ptr<toolkit::ShellApplication> App;

  toolkit::DesktopWidget* Desk = nullptr;
  fc::FMenuBar* Bar = nullptr;
  toolkit::StatusWindow* Status = nullptr;
  toolkit::ClockWindow* Clock = nullptr;
  std::vector<StatusDef> Defs;
  Shell::Handlers H;
  std::set<Command> Disabled;
  struct Bound {
    Key KeyCode;
    Command Cmd;
    fc::FMenuItem* Item;
    std::string Text;
  };
  std::vector<Bound> MenuKeys;
  std::vector<fc::FWidget*> Created;  // menus and entries, in creation order
  std::map<fc::FMenuItem*, Command> ItemCommand;
  bool Started = false;
  std::chrono::steady_clock::time_point LastTick{};

  // The help context of each widget the layer made, for the status line.
  std::unordered_map<const fc::FWidget*, HelpCtx> HelpOf;
  // The modal dialogs running, the innermost last.
  std::vector<toolkit::DialogWindow*> Modal;
};

namespace toolkit {

// The state of the screen that is up, or none before the Shell is made and
// once it is being taken down.
ScreenState* Screen();
fc::FWidget* Desktop();

void SetHelp(const fc::FWidget* w, HelpCtx h);
void ForgetWidget(const fc::FWidget* w);

// "~X~" to FINAL CUT's "&X".
fc::FString HotText(const std::string& text);
// The program's key for a toolkit key, or Key::None.
Key FromFKey(fc::FKey k);
// A key through the status line's bindings and the menu's key codes; true
// when it issued a command.
bool HandleKey(Key k);
// The help context of the selected menu entry, or of the focused view and
// its owners.
HelpCtx CurrentHelpContext();
// A menu that closes leaves the keyboard focus on its entry; with no menu in
// use any more the focus goes back to the desktop.
void RepairFocus();

}  // namespace toolkit

}  // namespace platform::ui
