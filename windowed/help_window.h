// The help window: one topic of the help file at a time in a 50 by 18 box
// centred on the desktop, the references followed with Enter or a double
// click, and the previous topic (Alt-F1) from the topic history.
#pragma once

#include "platform/helpfile.h"
#include "platform/helpview.h"
#include "platform/ui.h"
#include "windowed/app_tables.h"
#include "windowed/help_history.h"

namespace app {

class HelpWindow {
 public:
  // The help file outlives the window; ctx is the topic shown first.
  HelpWindow(const platform::HelpFile& help, HelpCtx ctx);
  // Runs until closed (Esc or the close command).
  void Run();

 private:
  TopicHistory history_;
  // The view outlives the dialog that draws it.
  platform::HelpView view_;
  platform::ui::Dialog dialog_;
};

}  // namespace app
