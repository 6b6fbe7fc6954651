// The windowed text interface the application is written against: commands,
// help contexts, a menu bar, a status line chosen by help-context range with a
// hint, message boxes, modal dialogs built from bounds in 80 x 25 cells, and
// the file and change-directory dialogs. The terminal toolkit underneath stays
// inside platform/; nothing in this header names it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

using Command = std::uint16_t;
using HelpCtx = std::uint16_t;

// The framework's own commands, with their classic values.
inline constexpr Command cmQuit = 1, cmMenu = 3, cmClose = 4, cmZoom = 5, cmResize = 6, cmNext = 7, cmPrev = 8,
                         cmHelp = 9, cmOK = 10, cmCancel = 11, cmYes = 12, cmNo = 13, cmTile = 25, cmCascade = 26;
inline constexpr HelpCtx hcNoContext = 0, hcDragging = 1;

// The keys the program binds. None is "no key code" (a status key that only a
// mouse click issues, or a menu entry without a key).
enum class Key {
  None, AltX, AltSpace, AltF1, AltF3, F1, F2, F5, F6, F9, F10, ShiftF1, ShiftF6, CtrlF1, CtrlF4, CtrlF5, Esc
};

// Bounds as the dialogs give them: (ax,ay) the top-left cell, (bx,by) one past
// the bottom-right, dialogs in desktop cells (the desktop starts below the
// menu bar), controls in cells of their dialog with the frame at 0.
struct Rect {
  int ax, ay, bx, by;
};

struct StatusItem {
  std::string Text;  // "~Alt-X~ Exit"; empty for an invisible binding
  Key KeyCode;
  Command Cmd;
};

struct StatusDef {
  HelpCtx Min, Max;
  std::vector<StatusItem> Items;
};

struct MenuEntry {
  enum class Kind { Item, Submenu, Separator };
  Kind EntryKind = Kind::Item;
  std::string Text;   // with "~" around the hot-key letter
  std::string Param;  // the key shown at the right ("F2"), may be empty
  Key KeyCode = Key::None;
  Command Cmd = 0;
  HelpCtx Help = hcNoContext;
  std::vector<MenuEntry> Items;  // of a submenu
};

// The first definition whose range holds ctx, or none: the status line's
// keys and bindings for that context.
inline const StatusDef* FindStatusDef(const std::vector<StatusDef>& defs, HelpCtx ctx) {
  for (const StatusDef& d : defs)
    if (ctx >= d.Min && ctx <= d.Max) return &d;
  return nullptr;
}

// The first character of a message line that centres it.
inline constexpr char kCentre = '\x03';

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, YesNo };

// A modal message box: title by kind, the lines (a line starting with
// kCentre is centred), OK or Yes and No. Returns cmOK, cmYes, cmNo or cmCancel.
Command MessageBox(MessageKind kind, const std::vector<std::string>& lines, MessageButtons buttons);

// A view whose lines the program supplies: the layer draws them in the
// dialog's colours with highlighted spans, hands it the keys and clicks,
// and redraws it after each.
enum class ViewKey { None, Up, Down, Left, Right, PgUp, PgDn, CtrlPgUp, CtrlPgDn, Home, End, Tab, ShiftTab, Enter, Char };

struct Highlight {
  int Line, Column, Length;
  bool Strong;  // the input-line colour; otherwise the dialog's emphasis colour
};

class View {
 public:
  virtual ~View() = default;
  // The lines for a view of this size (shorter lines are filled with blanks).
  virtual std::vector<std::string> Lines(int width, int height) = 0;
  virtual std::vector<Highlight> Highlights() const { return {}; }
  // True when the key is used up; other keys go on to the dialog.
  virtual bool Key(ViewKey /*key*/, char32_t /*ch*/) { return false; }
  // A left-button press (or a double click) at (x, y) of the view, from 0.
  virtual void Click(int /*x*/, int /*y*/, bool /*twice*/) {}
};

class Dialog {
 public:
  Dialog(Rect bounds, const std::string& title, HelpCtx help);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Controls, inserted in this order (the focus order); each returns its id.
  int AddInputLine(Rect r, std::size_t maxLength, HelpCtx help = hcNoContext);
  int AddLabel(Rect r, const std::string& text, int linkedControl);
  int AddStaticText(Rect r, const std::string& text);  // kCentre at a line's start centres it
  int AddButton(Rect r, const std::string& text, Command cmd, bool isDefault);
  int AddRadioButtons(Rect r, const std::vector<std::string>& items, HelpCtx help = hcNoContext);
  // A list with its own vertical scroll bar at its right edge.
  int AddListBox(Rect r, const std::vector<std::string>& lines, HelpCtx help = hcNoContext);
  int AddView(Rect r, View& view, HelpCtx help = hcNoContext);
  // Commands that reach the dialog while it runs (from its status line):
  // the handler returns true for those it takes.
  void OnCommand(std::function<bool(Command)> handler);
  // Frame without the close and zoom icons: only the buttons and keys end it.
  void SetNoFrameIcons();
  void Focus(int control);

  // Runs modally and returns the command that ended it (cmCancel for Esc).
  Command Execute();

  std::string InputText(int control) const;
  void SetInputText(int control, const std::string& text);
  // The marked button's index, or keep when none is marked.
  int RadioValue(int control, int keep) const;
  void SetRadioValue(int control, int value);  // a value out of range marks none
  // The focused line of a list, or -1 when the list is empty.
  int ListFocused(int control) const;
  void SetListLines(int control, const std::vector<std::string>& lines);
  // Called with the control's text whenever the focused list line changes.
  void OnListFocus(int control, std::function<void(int)> onChange);
  // Called when a button that ends nothing is pressed (its command 0).
  void OnButton(int control, std::function<void()> action);
  void EndModal(Command cmd);
  // Draws the dialog and its controls again.
  void Redraw();
  // A new text for a one-line static text.
  void SetText(int control, const std::string& text);
  // Runs modally, calling step about every intervalMs from the event loop
  // until it returns false (the dialog then ends with cmOK) or a command
  // ends it. A step that opens a box of its own is not called again until
  // it has returned.
  Command RunWhile(int intervalMs, std::function<bool()> step);
  // Marks button index of a radio cluster (and focuses it).
  void MarkRadio(int control, int index, bool focus);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A window over the desktop showing lines of text with scroll bars, for as
// long as the owner keeps this handle or the user closes it. It takes part
// in tile and cascade and can be zoomed and closed.
class TextWindow {
 public:
  struct Handlers {
    std::function<void()> OnClose;  // before it closes; it closes whatever happens
    std::function<void()> OnGone;   // once it has closed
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

// The file dialog: the files of the current folder that match wildcard, a
// name line labelled label, OK and Help buttons. The full path chosen, or
// nothing when cancelled.
std::optional<std::string> FileDialog(const std::string& wildcard, const std::string& title,
                                      const std::string& label, HelpCtx help);
// The change-directory dialog: the folders below and above the current one.
void ChangeDirDialog(HelpCtx help);

// The application's screen: desktop, menu bar, status line, clock.
class Shell {
 public:
  struct Handlers {
    std::function<bool(Command)> OnCommand;       // true when handled
    std::function<std::string(HelpCtx)> Hint;     // hint for the status line
    std::function<void()> OnIdle;                 // the idle pass
    std::function<void()> OnStart;                // once, when the screen is up
    std::function<void(HelpCtx)> OnHelp;          // cmHelp with the current context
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// "~X~" marks a hot-key letter; the visible text drops the tildes.
std::string VisibleText(const std::string& text);

}  // namespace platform::ui
