// The FINAL CUT side of a modal dialog: its window (default button, Esc as
// cmCancel, the status line's keys, the steps of RunWhile) and the parts
// behind the typed control handles.
#pragma once

#include <final/final.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/fc/controls.h"
#include "platform/ui_dialogs.h"

namespace platform::ui {

namespace fc = finalcut;

namespace toolkit {

class DialogWindow : public fc::FDialog {
 public:
  explicit DialogWindow(fc::FWidget* parent) : fc::FDialog(parent) {}
  ~DialogWindow() override;

  // Its place on the classic desktop, and the place that gave on this one
  // the last time it was put there (see ClassicDesktopShift).
  fc::FRect Classic{}, Centred{};
  Command Result = cmCancel;
  Command DefaultCommand = 0;
  bool Running = false;
  // Its end is asked for: its event loop ends once the keys of the current
  // read have been handed out, and the toolkit throws away the events of
  // the keys after the one that ended it. Those keys are kept in HeldKeys
  // for what comes up after the dialog.
  bool Ending = false;
  bool HoldsKeys = false;  // the key that ended it is over
  std::function<bool(Command)> CommandHandler;
  std::vector<std::pair<Key, Command>> OwnKeys;  // see Dialog::BindKey
  std::function<bool(Command)> Valid;
  bool InValid = false;
  std::function<bool()> Step;
  std::chrono::milliseconds StepInterval{0};
  std::chrono::steady_clock::time_point LastStep{};
  bool InStep = false;

  // Called from the event loop between events, never from inside one, so
  // that the step may open boxes of its own.
  void Poll();
  void End(Command cmd);
  void onKeyPress(fc::FKeyEvent* ev) override;
  void onClose(fc::FCloseEvent* ev) override;
  // Zoomed over the desktop, not the terminal.
  bool zoomWindow() override;
  // The views that grow with a resizeable dialog, with the cells they keep
  // free at its right and bottom.
  struct Growing {
    fc::FWidget* Widget;
    int Right, Bottom;
  };
  std::vector<Growing> Grow;
  void adjustSize() override;
  // Moved or resized with the mouse: the screen is drawn anew after.
  void onMouseUp(fc::FMouseEvent* ev) override;
};

}  // namespace toolkit

struct ControlPart {
  enum class Type { Input, Label, Static, Button, Radio, Check, List, View } ControlType;
  fc::FWidget* Widget = nullptr;  // the first line of a static text
  // The widget again, by its type, for the calls of the control's handle.
  fc::FLineEdit* Input = nullptr;
  toolkit::ListControl* List = nullptr;
  toolkit::CheckControl* Check = nullptr;
  fc::FLabel* Text = nullptr;
  toolkit::RadioGroup Radios;  // of a radio cluster
  Command Cmd = 0;             // of a button
  std::function<void(int)> OnListChange;
  std::function<void()> OnPress;
};

struct Dialog::Impl {
  toolkit::DialogWindow* Window = nullptr;
  std::vector<std::unique_ptr<ControlPart>> Controls;
  ControlPart* FirstFocusable = nullptr;
  ControlPart* FocusAtStart = nullptr;
  // The front desktop window when the dialog ran, brought back to the front
  // once the dialog is gone.
  fc::FWindow* FrontWindow = nullptr;
  ControlPart& Add(ControlPart::Type type, fc::FWidget* widget, bool focusable);
};

}  // namespace platform::ui
