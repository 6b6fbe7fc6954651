#include "windowed/help_window.h"

namespace app {

using namespace platform::ui;

HelpWindow::HelpWindow(const platform::HelpFile& help, HelpCtx ctx)
    : history_(ctx),
      view_(help,
            [this](std::uint16_t ref) {
              history_.Push(ref);
              view_.Show(ref);
            }),
      dialog_(CentredOnDesktop(50, 18), "Help", hcHelpWindow) {
  view_.Show(ctx);
  dialog_.AddView({1, 1, 49, 17}, view_, hcHelpWindow);
  // Zoomed (F5), moved and resized (Ctrl-F5, the mouse), as its status
  // line offers.
  dialog_.SetResizeable();
  // F1 asks for help on the help window itself, its context: the
  // application opens a second help window over this one, unless this one
  // was opened by F1 (Contents and Help on Help open theirs directly).
  dialog_.BindKey(Key::F1, cmHelp);
  dialog_.OnCommand([this](Command c) {
    if (c == cmPrevHelpTopic) {
      view_.Show(history_.Back());
      dialog_.Redraw();
      return true;
    }
    if (c == cmClose) {
      dialog_.EndModal(cmCancel);
      return true;
    }
    return false;
  });
}

void HelpWindow::Run() { dialog_.Execute(); }

}  // namespace app
