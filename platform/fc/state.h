// The FINAL CUT side of the windowed interface: the screen's shared state
// (one object, owned by the Shell and reached through the toolkit's
// application object), the help context of every widget the layer creates,
// the stack of running modal dialogs, and the dispatch of keys and commands:
// status-line keys first, then the menu's key codes, as the classic
// framework did in its event fetch.
#pragma once

#include <final/final.h>

#include <chrono>
#include <deque>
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
class TooSmallWindow;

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
  toolkit::TooSmallWindow* TooSmall = nullptr;
  // A new terminal size was taken in: the screen is drawn anew between
  // events.
  bool RepaintPending = false;
  std::vector<StatusDef> Defs;
  Shell::Handlers H;
  std::set<Command> Disabled;
  // The help context of a dialog or box opened with none of its own over no
  // dialog (see Dialog).
  HelpCtx BoxHelp = hcNoContext;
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
  // Keys read together with a key that ended a dialog and coming after it,
  // in their order: handed out between events once that dialog has gone.
  std::deque<fc::FKey> HeldKeys;

  // The window being moved or resized from the keyboard (Ctrl-F5), and
  // where it was when that began.
  fc::FWindow* Dragged = nullptr;
  fc::FRect DragStart{};
  // The places of the zoomed windows before they were zoomed.
  std::map<const fc::FWidget*, fc::FRect> Unzoomed;
  // Where each window was put (by the program, the keys or the mouse): a
  // smaller terminal moves and shrinks it, a larger one gives that back.
  std::map<const fc::FWidget*, fc::FRect> Placed;
  // The width each text window needs to show its lines whole, frame and
  // scroll bar included: it opens no wider, and cascade makes it no wider.
  std::map<const fc::FWidget*, int> WidthOfLines;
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
// A command enabled or not: a menu entry of a command not enabled is
// greyed and cannot be chosen, a status key of one is greyed and does
// nothing, and neither its key nor IssueCommand issues it.
void EnableCommand(Command cmd, bool enable);
// The window commands enabled where they can act, as the classic framework
// had it: with a window on the desktop, Next and Previous, and Resize/move,
// Zoom and Close for the window in front; with none, none of them. While a
// modal dialog runs, Resize/move moves it, Zoom only one that may be
// resized, Close goes to it, and Next and Previous do nothing. Brought up to
// date before every key and command and between events, so that it is
// never behind what is on the screen.
void UpdateWindowCommands();
// A menu that closes leaves the keyboard focus on its entry; with no menu in
// use any more the focus goes back to the desktop.
void RepairFocus();

// The desktop between the menu bar and the status line, in the coordinates
// the windows are placed in.
fc::FRect DesktopArea();
// The dialogs' bounds are given in the cells of the classic desktop of 80 by
// 23 cells. On a larger terminal that desktop stands in the middle of this
// one: the shift from its cells to this desktop's.
fc::FPoint ClassicDesktopShift();
// Draws the whole screen anew, each window in its place and order: after
// every change of the layout, so that nothing of an old layout stays.
void RepaintScreen();
// The windows of the desktop that take part in tile and cascade, from the
// back-most to the front-most.
std::vector<fc::FWindow*> DesktopWindows();
// Puts a window at r, remembered as its place, kept inside the desktop.
void Place(fc::FWindow* w, const fc::FRect& r);
// Moves (and when need be shrinks) a window so that it lies inside the
// desktop, starting from its remembered place.
void KeepInDesktop(fc::FWindow* w);
// The smallest terminal the screen is drawn for.
inline constexpr int kMinColumns = 80, kMinRows = 25;
// The desktop, menu bar, clock and status line to the terminal's size, the
// windows inside the desktop; below the smallest size, the notice instead.
void FitScreen();

// Ctrl-F5: the arrow keys move the active window, Shift and the arrows
// resize it, Enter sets it, Esc puts it back; the status line shows the
// dragging context meanwhile. DragKey takes the keys while it lasts.
bool StartDragging(fc::FWindow* w);
// Zoom: the window over the whole desktop, or back where it was.
void ToggleZoom(fc::FWindow* w);
// Next brings the back-most window to the front, Previous puts the front
// one behind all others.
void NextWindow(bool previous);
// A desktop window that a closed dialog had in front: the toolkit makes
// another window active when a dialog goes (the first of its list after two
// dialogs in turn), so the window is put in front and made active again
// when it is still open and no longer in front.
void BringToFront(fc::FWindow* w);
bool DragKey(fc::FKey key);
// DragKey for a key event, accepted when taken.
bool TakeDragKey(fc::FKeyEvent* ev);
// A window let go after the mouse moved or resized it: its new place is
// kept and the screen drawn anew.
void PlacedByMouse(fc::FWindow* w, const fc::FMouseEvent* ev);

}  // namespace toolkit

}  // namespace platform::ui
