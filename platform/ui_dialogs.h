// Modal dialogs built from bounds in 80 x 25 cells, their controls reached
// through typed handles, views whose lines the program supplies, message
// boxes, and the file and change-directory dialogs. Nothing here names the
// toolkit.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_commands.h"

namespace platform::ui {

// The first character of a message line that centres it.
inline constexpr char kCentre = '\x03';

enum class MessageKind { Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, YesNo };

// A modal message box: title by kind, the lines (a line starting with
// kCentre is centred), OK or Yes and No, the help context help (without
// one, as a Dialog takes it). Returns cmOK, cmYes, cmNo or cmCancel.
Command MessageBox(MessageKind kind, const std::vector<std::string>& lines, MessageButtons buttons,
                   HelpCtx help = hcNoContext);

// A view whose lines the program supplies: the layer draws them in the
// dialog's colours with highlighted spans, hands it the keys and clicks,
// and redraws it after each.
enum class ViewKey {
  None,
  Up,
  Down,
  Left,
  Right,
  PgUp,
  PgDn,
  CtrlPgUp,
  CtrlPgDn,
  Home,
  End,
  Tab,
  ShiftTab,
  Enter,
  Char
};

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

// The toolkit side of one control, owned by its dialog.
struct ControlPart;

// A handle to a control of a dialog, valid while the dialog lives; like a
// pointer, a const handle still changes its control. Each kind of control
// has its own handle with only the calls that fit it; any of them can be
// focused or given a label. A default handle refers to nothing and is only
// there to be assigned.
class Control {
 public:
  Control() = default;

 protected:
  explicit Control(ControlPart* part) : part_(part) {}
  ControlPart* part_ = nullptr;
  friend class Dialog;
};

class InputLine : public Control {
 public:
  InputLine() = default;
  std::string Text() const;
  void SetText(const std::string& text) const;

 private:
  explicit InputLine(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class RadioCluster : public Control {
 public:
  RadioCluster() = default;
  // The marked button's index, or keep when none is marked.
  int Value(int keep) const;
  void SetValue(int value) const;  // a value out of range marks none

 private:
  explicit RadioCluster(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

// One check box ("[X] text"): Space or a click turns it over.
class CheckBox : public Control {
 public:
  CheckBox() = default;
  bool Checked() const;
  void SetChecked(bool on) const;

 private:
  explicit CheckBox(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class ListBox : public Control {
 public:
  ListBox() = default;
  // The focused line, or -1 when the list is empty.
  int Focused() const;
  void SetLines(const std::vector<std::string>& lines) const;
  // Called with the focused line's index whenever it changes.
  void OnFocus(std::function<void(int)> onChange) const;
  // Enter or a double click on a line: called with its index, in place of
  // pressing the dialog's default button.
  void OnChoose(std::function<void(int)> onChoose) const;

 private:
  explicit ListBox(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class StaticText : public Control {
 public:
  StaticText() = default;
  // A new text for a one-line static text.
  void SetText(const std::string& text) const;

 private:
  explicit StaticText(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class Button : public Control {
 public:
  Button() = default;
  // The command the button ends its dialog with; 0 when it ends nothing.
  Command Cmd() const;
  // Called when a button that ends nothing is pressed.
  void OnPress(std::function<void()> action) const;

 private:
  explicit Button(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class Label : public Control {
 public:
  Label() = default;

 private:
  explicit Label(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class ViewControl : public Control {
 public:
  ViewControl() = default;

 private:
  explicit ViewControl(ControlPart* part) : Control(part) {}
  friend class Dialog;
};

class Dialog {
 public:
  // With help hcNoContext the dialog takes the help context of the dialog
  // it opens over, or over none the shell's box context (Shell::SetBoxHelp).
  Dialog(Rect bounds, const std::string& title, HelpCtx help);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Controls, inserted in this order (the focus order).
  InputLine AddInputLine(Rect r, std::size_t maxLength, HelpCtx help = hcNoContext);
  Label AddLabel(Rect r, const std::string& text, const Control& linked);
  StaticText AddStaticText(Rect r, const std::string& text);  // kCentre at a line's start centres it
  Button AddButton(Rect r, const std::string& text, Command cmd, bool isDefault);
  RadioCluster AddRadioButtons(Rect r, const std::vector<std::string>& items, HelpCtx help = hcNoContext);
  CheckBox AddCheckBox(Rect r, const std::string& text, HelpCtx help = hcNoContext);
  // A list with its own vertical scroll bar at its right edge.
  ListBox AddListBox(Rect r, const std::vector<std::string>& lines, HelpCtx help = hcNoContext);
  ViewControl AddView(Rect r, View& view, HelpCtx help = hcNoContext);
  // Commands that reach the dialog while it runs (from its status line):
  // the handler returns true for those it takes.
  void OnCommand(std::function<bool(Command)> handler);
  // A key of the dialog's own beside those of its status line: while the
  // dialog runs, the key issues cmd as a status-line key would.
  void BindKey(Key key, Command cmd);
  // The dialog's test of what it holds, asked with the command that would
  // end it (any but cmCancel): false keeps it open with its controls as
  // they are. The test may show a message box saying why.
  void OnValid(std::function<bool(Command)> valid);
  // Frame without the close and zoom icons: only the buttons and keys end it.
  void SetNoFrameIcons();
  // A dialog the user may resize and zoom (F5, Ctrl-F5 and the mouse); its
  // views grow and shrink with it.
  void SetResizeable();
  // The control that has the focus when the dialog starts.
  void Focus(const Control& control);

  // Runs modally and returns the command that ended it (cmCancel for Esc).
  Command Execute();
  // Runs modally, calling step about every intervalMs from the event loop
  // until it returns false (the dialog then ends with cmOK) or a command
  // ends it. A step that opens a box of its own is not called again until
  // it has returned.
  Command RunWhile(int intervalMs, std::function<bool()> step);
  void EndModal(Command cmd);
  // Draws the dialog and its controls again.
  void Redraw();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A name or wildcard as typed, split after its last "/": the folder it
// names ("" when it names none, "/" for the root) and what follows.
struct FolderAndName {
  std::string Folder, Name;
};
inline FolderAndName SplitAtFolder(const std::string& typed) {
  const std::size_t slash = typed.rfind('/');
  if (slash == std::string::npos) return {"", typed};
  return {typed.substr(0, slash == 0 ? 1 : slash), typed.substr(slash + 1)};
}

// The file dialog: the files that match wildcard, a name line labelled
// label, OK and Help buttons. A folder in the wildcard, given or typed
// ("../old/*.res"), is the one listed; without one, the current folder.
// Folders are entered from the list or typed. The full path chosen, or
// nothing when cancelled; the program's current folder is the same
// afterwards.
std::optional<std::string> FileDialog(const std::string& wildcard, const std::string& title, const std::string& label,
                                      HelpCtx help);
// The change-directory dialog: the folders below and above the current one.
void ChangeDirDialog(HelpCtx help);

}  // namespace platform::ui
