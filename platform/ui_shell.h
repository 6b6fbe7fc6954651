// The application's screen (desktop, menu bar, status line with its hint,
// clock) and the text windows over its desktop. Nothing here names the
// toolkit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_commands.h"
#include "platform/ui_menus.h"

namespace platform::ui {

// A window over the desktop showing lines of text with scroll bars, for as
// long as the owner keeps this handle or the user closes it. It takes part
// in tile and cascade and can be zoomed and closed.
class TextWindow {
 public:
  struct Handlers {
    std::function<void()> OnClose;  // before it closes; it closes whatever happens
    std::function<void()> OnGone;   // once it has closed
    // A line chosen: Enter gives the first line in view (clicked false), a
    // click the line clicked (indexes of the lines given).
    std::function<void(int line, bool clicked)> OnChoose;
  };
  TextWindow(const std::string& title, int number, const std::vector<std::string>& lines, HelpCtx help,
             Handlers handlers);
  ~TextWindow();  // closes the window if it is still open
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  bool IsOpen() const;
  bool IsActive() const;  // the window that has the focus

  struct Impl;

 private:
  Impl* impl_;  // owned by the screen; cleared when the window is gone
};

// A window of fixed size in the middle of the desktop showing lines of text
// that its owner may replace, for as long as the owner keeps this handle or
// the user closes it (Esc when the status line binds it to cmClose). Up and
// Down go to the owner. It takes part in tile and cascade.
class InfoWindow {
 public:
  struct Handlers {
    std::function<void(int step)> OnStep;  // -1 for Up, +1 for Down
    std::function<void()> OnGone;          // once it has closed
  };
  InfoWindow(const std::string& title, int width, int height, const std::vector<std::string>& lines, HelpCtx help,
             Handlers handlers);
  ~InfoWindow();  // closes the window if it is still open
  InfoWindow(const InfoWindow&) = delete;
  InfoWindow& operator=(const InfoWindow&) = delete;

  void SetLines(const std::vector<std::string>& lines);
  bool IsOpen() const;
  bool IsActive() const;
  void Activate();  // to the front, with the focus

  struct Impl;

 private:
  Impl* impl_;
};

// The screen's shared state, kept by the toolkit side.
struct ScreenState;

// The application's screen: desktop, menu bar, status line, clock. There is
// one at a time; dialogs, boxes and text windows open on it.
class Shell {
 public:
  struct Handlers {
    std::function<bool(Command)> OnCommand;    // true when handled
    std::function<std::string(HelpCtx)> Hint;  // hint for the status line
    std::function<void()> OnIdle;              // the idle pass
    std::function<void()> OnStart;             // once, when the screen is up
    std::function<void(HelpCtx)> OnHelp;       // cmHelp with the current context
  };
  explicit Shell(const char* programPath);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void SetMenuBar(const std::vector<MenuEntry>& entries);
  void SetStatusLine(const std::vector<StatusDef>& defs);
  void SetHandlers(Handlers h);

  // Runs the event loop until Quit.
  int Run();
  void Quit();

  void EnableCommand(Command cmd, bool enable);
  // The text of the menu entry bound to key; false when there is none.
  bool SetMenuEntryText(Key key, const std::string& text);
  std::string MenuEntryText(Key key) const;
  void SetClockText(const std::string& text);
  HelpCtx CurrentHelpContext() const;
  bool HasTileableWindow() const;
  void TileWindows();
  void CascadeWindows();

 private:
  std::unique_ptr<ScreenState> state_;
};

}  // namespace platform::ui
