// The FINAL CUT widgets of the application's screen: the desktop, the status
// line (its keys for the current help context, then the hint) and the clock
// over the right end of the menu bar.
#pragma once

#include <final/final.h>

#include <string>
#include <vector>

#include "platform/ui_commands.h"

namespace platform::ui::toolkit {

namespace fc = finalcut;

class DesktopWidget : public fc::FWidget {
 public:
  explicit DesktopWidget(fc::FWidget* parent) : fc::FWidget(parent) {}
  void draw() override;
  void onKeyPress(fc::FKeyEvent* ev) override;
};

// A pulled-down menu in which F1 opens the help topic of the highlighted
// entry, as it does on the menu bar and in the dialogs.
class MenuWidget : public fc::FMenu {
 public:
  using fc::FMenu::FMenu;
  void onKeyPress(fc::FKeyEvent* ev) override;
};

class StatusWindow : public fc::FWindow {
 public:
  explicit StatusWindow(fc::FWidget* parent) : fc::FWindow(parent) {
    setAlwaysOnTop();
    unsetFocusable();
  }
  void draw() override;
  // Draws the line again when the context or the hint has changed.
  void Refresh();
  // The shell's pass between events: the first start, the idle pass and
  // the line.
  void Tick();
  void onMouseUp(fc::FMouseEvent* ev) override;
  // The terminal has a new size: the screen follows it.
  void adjustSize() override;

 private:
  HelpCtx shown_ = 0xFFFF;
  std::string shownHint_;
  struct Span {
    int from, to;
    Command cmd;
  };
  std::vector<Span> spans_;
};

// Over the whole terminal while it is smaller than the screen the program
// is drawn for: says so, and takes the keys until the terminal is larger.
class TooSmallWindow : public fc::FWindow {
 public:
  explicit TooSmallWindow(fc::FWidget* parent) : fc::FWindow(parent) {
    setAlwaysOnTop();
    unsetFocusable();
  }
  void draw() override;
  void onKeyPress(fc::FKeyEvent* ev) override { ev->accept(); }
};

class ClockWindow : public fc::FWindow {
 public:
  explicit ClockWindow(fc::FWidget* parent) : fc::FWindow(parent) {
    setAlwaysOnTop();
    unsetFocusable();
  }
  std::string Text;
  void draw() override;
};

}  // namespace platform::ui::toolkit
