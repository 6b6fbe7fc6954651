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

 private:
  HelpCtx shown_ = 0xFFFF;
  std::string shownHint_;
  struct Span {
    int from, to;
    Command cmd;
  };
  std::vector<Span> spans_;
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
