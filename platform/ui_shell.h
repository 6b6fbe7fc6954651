// The application's screen (desktop, menu bar, status line with its hint,
// clock) and the text windows over its desktop. Nothing here names the
// toolkit.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "platform/ui_commands.h"
#include "platform/ui_menus.h"

namespace platform::ui {

// The mark a text window puts at an edge of its text where a line goes on
// beyond it.
inline constexpr const char* kCutMark = "…";

// What a text window shows of a line, from its character `offset` (0 the
// first) over `width` characters, filled with blanks: where characters
// other than blanks are hidden beyond the right edge, the last character
// shown is kCutMark, and where they are hidden beyond the left edge, the
// first one is. A cut line never shows as a whole shorter one ("SAO 1584…",
// never "SAO 15846" for "SAO 158468").
inline std::string ShownPart(std::string_view line, std::size_t offset, std::size_t width) {
  if (width == 0) return {};
  std::vector<std::string_view> chars;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = base::DecodeUtf8(line, i).Length;
    chars.push_back(line.substr(i, n));
    i += n;
  }
  auto blanksOnly = [&chars](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < chars.size(); ++k)
      if (chars[k] != " ") return false;
    return true;
  };
  const bool cutLeft = !blanksOnly(0, offset);
  const bool cutRight = !blanksOnly(offset + width, chars.size());
  std::string out;
  for (std::size_t k = offset; k < offset + width; ++k) {
    if ((k == offset && cutLeft) || (k + 1 == offset + width && cutRight)) out += kCutMark;
    else if (k < chars.size()) out += chars[k];
    else out += ' ';
  }
  return out;
}

// A window over the desktop showing lines of text with scroll bars, for as
// long as the owner keeps this handle or the user closes it. It takes part
// in tile and cascade and can be zoomed and closed. Lines cut at an edge of
// the window are marked there (ShownPart).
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

  // A command not enabled is greyed in the menus and on the status line and
  // is not issued. The window commands are kept by the shell itself, enabled
  // only where they can act.
  void EnableCommand(Command cmd, bool enable);
  // The help context of a dialog or box opened with none of its own over no
  // dialog (over one it takes that one's).
  void SetBoxHelp(HelpCtx help);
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
