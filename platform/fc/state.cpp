#include "platform/fc/state.h"

#include "platform/fc/dialog.h"
#include "platform/fc/shell.h"

namespace platform::ui {

ScreenState::~ScreenState() = default;

namespace toolkit {

ScreenState* Screen() {
  // While the application object is being destroyed it is no longer ours:
  // its widgets go without the state.
  auto* app = dynamic_cast<ShellApplication*>(fc::FApplication::getApplicationObject());
  return app ? &app->State : nullptr;
}

fc::FWidget* Desktop() {
  ScreenState* s = Screen();
  return s ? static_cast<fc::FWidget*>(s->Desk) : nullptr;
}

void SetHelp(const fc::FWidget* w, HelpCtx h) {
  if (ScreenState* s = Screen()) s->HelpOf[w] = h;
}

void ForgetWidget(const fc::FWidget* w) {
  if (ScreenState* s = Screen()) s->HelpOf.erase(w);
}

fc::FString HotText(const std::string& text) {
  std::string out;
  bool open = false;
  for (char c : text) {
    if (c == '~') {
      if (!open) out += '&';
      open = !open;
    }
    else if (c == '\x01') out += "\u263A";  // the PC character set's smiley
    else out += c;
  }
  return fc::FString(out);
}

Key FromFKey(fc::FKey k) {
  using F = fc::FKey;
  switch (k) {
    case F::Meta_x:
    case F::Meta_X: return Key::AltX;
    case F::Meta_space: return Key::AltSpace;
    case F::Meta_f1:
    case F::F49: return Key::AltF1;  // terminfo numbers Alt keys from F49
    case F::Meta_f3:
    case F::F51: return Key::AltF3;
    case F::F1: return Key::F1;
    case F::F2: return Key::F2;
    case F::F5: return Key::F5;
    case F::F6: return Key::F6;
    case F::F9: return Key::F9;
    case F::F10: return Key::F10;
    case F::F13: return Key::ShiftF1;  // terminfo numbers shifted keys from F13
    case F::F18: return Key::ShiftF6;
    case F::F25: return Key::CtrlF1;   // and control keys from F25
    case F::F28: return Key::CtrlF4;
    case F::F29: return Key::CtrlF5;
    case F::Escape:
    case F::Escape_mintty: return Key::Esc;
    default: return Key::None;
  }
}

namespace {

// The open menu, if one is on the screen (the toolkit keeps pointing at the
// last one for a while after it has closed).
fc::FMenu* OpenMenu() {
  auto* menu = dynamic_cast<fc::FMenu*>(fc::FWidget::getOpenMenu());
  return menu && menu->isShown() && fc::FWidget::getActiveWindow() == menu ? menu : nullptr;
}

// The menu entry of the tree that is selected while a menu is in use.
fc::FMenuItem* SelectedMenuItem(const ScreenState& s) {
  if (!s.Bar) return nullptr;
  if (fc::FMenu* menu = OpenMenu()) {
    if (fc::FMenuItem* item = menu->getSelectedItem()) return item;
  }
  if (s.Bar->isWindowActive()) return s.Bar->getSelectedItem();
  return nullptr;
}

}  // namespace

void RepairFocus() {
  ScreenState* s = Screen();
  if (!s || !s->Bar || !s->Modal.empty()) return;
  fc::FWidget* focus = fc::FWidget::getFocusWidget();
  const bool onMenu = dynamic_cast<fc::FMenuItem*>(focus) || dynamic_cast<fc::FMenu*>(focus) ||
                      dynamic_cast<fc::FMenuBar*>(focus);
  if (!onMenu || fc::FWidget::getOpenMenu() || s->Bar->hasSelectedItem()) return;
  s->Desk->setFocus();
}

HelpCtx CurrentHelpContext() {
  ScreenState* s = Screen();
  if (!s) return hcNoContext;
  if (fc::FMenuItem* item = SelectedMenuItem(*s)) {
    auto it = s->HelpOf.find(item);
    return it == s->HelpOf.end() ? hcNoContext : it->second;
  }
  // The focused view and its owners: the first that has a context gives it.
  for (const fc::FWidget* w = fc::FWidget::getFocusWidget(); w; w = w->getParentWidget()) {
    if (dynamic_cast<const fc::FMenuItem*>(w)) break;  // a closed menu's entry
    auto it = s->HelpOf.find(w);
    if (it != s->HelpOf.end() && it->second != hcNoContext) return it->second;
    if (w == s->Desk) break;
  }
  return hcNoContext;
}

bool HandleKey(Key k) {
  ScreenState* s = Screen();
  if (!s) return false;
  // An open menu handles its own keys (Esc closes it); only the keys of the
  // menus' status line reach the commands from there.
  if (fc::FWidget::getOpenMenu() && k != Key::F1 && k != Key::AltX) return false;
  const HelpCtx ctx = CurrentHelpContext();
  if (const StatusDef* d = FindStatusDef(s->Defs, ctx)) {
    for (const StatusItem& item : d->Items) {
      if (item.KeyCode != k || s->Disabled.count(item.Cmd)) continue;
      if (item.Cmd == cmMenu) return false;  // the menu bar opens itself on F10
      IssueCommand(item.Cmd);
      return true;
    }
  }
  if (!s->Modal.empty() || OpenMenu()) return false;
  for (const ScreenState::Bound& b : s->MenuKeys) {
    if (b.KeyCode != k) continue;
    if (s->Disabled.count(b.Cmd)) return true;
    IssueCommand(b.Cmd);
    return true;
  }
  return false;
}

}  // namespace toolkit

void IssueCommand(Command cmd) {
  ScreenState* s = toolkit::Screen();
  if (!s || s->Disabled.count(cmd)) return;
  if (cmd == cmHelp) {
    if (s->H.OnHelp) s->H.OnHelp(toolkit::CurrentHelpContext());
    return;
  }
  if (!s->Modal.empty()) {
    toolkit::DialogWindow* top = s->Modal.back();
    if (top->CommandHandler && top->CommandHandler(cmd)) return;
    // A modal dialog takes only the commands that end it.
    if (cmd == cmOK || cmd == cmCancel || cmd == cmYes || cmd == cmNo) top->End(cmd);
    return;
  }
  if (s->H.OnCommand && s->H.OnCommand(cmd)) return;
  auto* active = dynamic_cast<fc::FWindow*>(fc::FWindow::getActiveWindow());
  const bool ours = active && active != s->Status && active != s->Clock;
  switch (cmd) {
    case cmQuit: s->App->quit(); break;
    case cmZoom:
      if (ours && active->isResizeable()) active->zoomWindow();
      break;
    case cmClose:
      if (ours && dynamic_cast<fc::FDialog*>(active)) active->close();
      break;
    case cmNext:
      fc::FWindow::switchToPrevWindow(active);
      break;
    default: break;
  }
}

}  // namespace platform::ui
