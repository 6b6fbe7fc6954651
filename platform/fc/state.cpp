#include "platform/fc/state.h"

#include <algorithm>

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

// Has to be called while a widget is being destroyed. The tables are keyed by address, and a later
// widget at the same address would otherwise inherit the help context, place or zoom of the old
// one; a stale Dragged would be used by the next key.
void ForgetWidget(const fc::FWidget* w) {
  if (ScreenState* s = Screen()) {
    s->HelpOf.erase(w);
    s->Unzoomed.erase(w);
    s->Placed.erase(w);
    s->WidthOfLines.erase(w);
    if (s->Dragged == w) s->Dragged = nullptr;
  }
}

// Tildes come in pairs around the hot letter, while the toolkit wants a single & before it:
// "~F~ile" becomes "&File", the closing tilde being dropped.
fc::FString HotText(const std::string& text) {
  std::string out;
  bool open = false;
  for (char c : text) {
    if (c == '~') {
      if (!open) out += '&';
      open = !open;
    } else if (c == '\x01') out += "\u263A";  // the PC character set's smiley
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
    case F::F7: return Key::F7;
    case F::F8: return Key::F8;
    case F::F9: return Key::F9;
    case F::F10: return Key::F10;
    case F::F13: return Key::ShiftF1;  // terminfo numbers shifted keys from F13
    case F::F18: return Key::ShiftF6;
    case F::F25: return Key::CtrlF1;  // and control keys from F25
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
  // A menu on the screen none of whose entries can be chosen now (the
  // toolkit does not make it the active window): the entry that opened it,
  // as the classic menus fell back to their owner's.
  if (auto* menu = dynamic_cast<fc::FMenu*>(fc::FWidget::getOpenMenu());
      menu && menu->isShown() && !menu->getSelectedItem())
    if (fc::FMenuItem* item = menu->getItem()) return item;
  if (s.Bar->isWindowActive()) return s.Bar->getSelectedItem();
  return nullptr;
}

}  // namespace

void RepairFocus() {
  ScreenState* s = Screen();
  if (!s || !s->Bar || !s->Modal.empty()) return;
  // No menu on the screen and the bar not in use: no entry of the bar is
  // the one in use. A menu with no entry to choose, closed, can leave its
  // bar entry marked, and the marked entry's hot key opens nothing.
  auto* open = dynamic_cast<fc::FMenu*>(fc::FWidget::getOpenMenu());
  if (!(open && open->isShown()) && !s->Bar->isWindowActive())
    for (fc::FMenuItem* item : s->Bar->getItemList())
      if (item->isSelected()) {
        item->unsetSelected();
        s->Bar->unselectItem();
        s->Bar->redraw();
      }
  fc::FWidget* focus = fc::FWidget::getFocusWidget();
  const bool onMenu =
      dynamic_cast<fc::FMenuItem*>(focus) || dynamic_cast<fc::FMenu*>(focus) || dynamic_cast<fc::FMenuBar*>(focus);
  if (!onMenu || fc::FWidget::getOpenMenu() || s->Bar->hasSelectedItem()) return;
  s->Desk->setFocus();
}

HelpCtx CurrentHelpContext() {
  ScreenState* s = Screen();
  if (!s) return hcNoContext;
  // The order matters: dragging hides everything else, then a selected menu entry decides alone,
  // even when it has no context, and only then is the focus asked.
  if (s->Dragged) return hcDragging;
  if (fc::FMenuItem* item = SelectedMenuItem(*s)) {
    auto it = s->HelpOf.find(item);
    return it == s->HelpOf.end() ? hcNoContext : it->second;
  }
  // The focused view and its owners: the first that has a context gives it.
  for (const fc::FWidget* w = fc::FWidget::getFocusWidget(); w; w = w->getParentWidget()) {
    if (dynamic_cast<const fc::FMenuItem*>(w)) break;  // a closed menu's entry
    auto it = s->HelpOf.find(w);
    // An entry of hcNoContext counts as none, so the search goes on to the owner. The desktop is
    // the last widget asked.
    if (it != s->HelpOf.end() && it->second != hcNoContext) return it->second;
    if (w == s->Desk) break;
  }
  return hcNoContext;
}

void EnableCommand(Command cmd, bool enable) {
  ScreenState* s = Screen();
  if (!s) return;
  const bool was = !s->Disabled.count(cmd);
  if (was == enable) return;
  if (enable) s->Disabled.erase(cmd);
  else s->Disabled.insert(cmd);
  for (auto& [item, c] : s->ItemCommand)
    if (c == cmd) {
      if (enable) item->setEnable();
      else item->setDisable();
      // An open menu shows the change at once.
      if (auto* menu = dynamic_cast<fc::FWidget*>(item->getParent()); menu && menu->isShown()) menu->redraw();
    }
  if (s->Bar) s->Bar->redraw();
  if (s->Status) s->Status->redraw();
}

void UpdateWindowCommands() {
  ScreenState* s = Screen();
  if (!s) return;
  bool resize, zoom, close, next;
  if (!s->Modal.empty()) {
    const DialogWindow* top = s->Modal.back();
    resize = close = true;
    zoom = top->isResizeable();
    next = false;
  } else {
    // Every window of the desktop is a dialog of the toolkit that can be
    // moved, zoomed and closed.
    resize = zoom = close = next = !DesktopWindows().empty();
  }
  EnableCommand(cmResize, resize);
  EnableCommand(cmZoom, zoom);
  EnableCommand(cmClose, close);
  EnableCommand(cmNext, next);
  EnableCommand(cmPrev, next);
}

bool HandleKey(Key k) {
  ScreenState* s = Screen();
  if (!s) return false;
  UpdateWindowCommands();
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

// The menu bar and the status line take two rows: an 80 by 25 terminal gives an area of 80 by 23,
// which is also the answer without a state. At least one cell remains, which keeps the bounds of
// the clamps in KeepInDesktop in order.
fc::FRect DesktopArea() {
  ScreenState* s = Screen();
  const int width = s ? static_cast<int>(s->App->getDesktopWidth()) : 80;
  const int height = s ? static_cast<int>(s->App->getDesktopHeight()) : 25;
  return fc::FRect{fc::FPoint{1, 1}, fc::FSize{static_cast<std::size_t>(std::max(1, width)),
                                               static_cast<std::size_t>(std::max(1, height - 2))}};
}

// Half of the room beyond the classic size, rounded down: 21 spare columns shift by 10. kMinRows
// loses two rows because the area has lost them too. A smaller terminal shifts nothing.
fc::FPoint ClassicDesktopShift() {
  const fc::FRect area = DesktopArea();
  return fc::FPoint{std::max(0, (static_cast<int>(area.getWidth()) - kMinColumns) / 2),
                    std::max(0, (static_cast<int>(area.getHeight()) - (kMinRows - 2)) / 2)};
}

void RepaintScreen() {
  ScreenState* s = Screen();
  if (!s || !s->App) return;
  // The toolkit's root draws its windows only; the desktop below them is a
  // widget of ours.
  s->App->redraw();
  if (s->Desk) s->Desk->redraw();
}

// The shown, resizeable, non-modal windows, from back to front, so that back() is the front one.
// The modal ones need their own test because they may be resizeable as well.
std::vector<fc::FWindow*> DesktopWindows() {
  std::vector<fc::FWindow*> out;
  ScreenState* s = Screen();
  if (!s || !s->Desk) return out;
  for (fc::FObject* child : s->Desk->getChildren()) {
    auto* w = dynamic_cast<fc::FWindow*>(child);
    if (w && w != s->Status && w != s->Clock && w != s->Bar && w->isShown() && w->isResizeable() &&
        std::find(s->Modal.begin(), s->Modal.end(), w) == s->Modal.end())
      out.push_back(w);
  }
  std::stable_sort(out.begin(), out.end(), [](fc::FWindow* a, fc::FWindow* b) {
    return fc::FWindow::getWindowLayer(a) < fc::FWindow::getWindowLayer(b);
  });
  return out;
}

// The rectangle is recorded as asked for, before it is fitted, so that a window squeezed by a
// small terminal gets its size back when the terminal grows.
void Place(fc::FWindow* w, const fc::FRect& r) {
  if (ScreenState* s = Screen()) s->Placed[w] = r;
  KeepInDesktop(w);
}

void KeepInDesktop(fc::FWindow* w) {
  ScreenState* s = Screen();
  fc::FRect want = w->getGeometry();
  if (s) {
    auto it = s->Placed.find(w);
    if (it != s->Placed.end()) want = it->second;
  }
  const fc::FRect area = DesktopArea();
  // The size is cut first, which leaves the clamps below a valid range. On an area 80 wide, a
  // window 20 wide wanted at x 70 goes to 80 - 20 + 1 = 61, and one 100 wide becomes 80 wide at x
  // 1.
  const int width = std::min(static_cast<int>(want.getWidth()), static_cast<int>(area.getWidth()));
  const int height = std::min(static_cast<int>(want.getHeight()), static_cast<int>(area.getHeight()));
  const int x = std::clamp(want.getX1(), area.getX1(), area.getX2() - width + 1);
  const int y = std::clamp(want.getY1(), area.getY1(), area.getY2() - height + 1);
  if (x != w->getX() || y != w->getY() || width != static_cast<int>(w->getWidth()) ||
      height != static_cast<int>(w->getHeight()))
    w->setGeometry(fc::FPoint{x, y}, fc::FSize{static_cast<std::size_t>(width), static_cast<std::size_t>(height)});
}

void FitScreen() {
  ScreenState* s = Screen();
  if (!s || !s->App || !s->Desk || !s->Status) return;
  const auto width = s->App->getDesktopWidth(), height = s->App->getDesktopHeight();
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Placed without the toolkit's adjusting, which is what called here.
  s->Desk->setGeometry(fc::FPoint{1, 1}, fc::FSize{width, height}, false);
  s->Status->setGeometry(fc::FPoint{1, h}, fc::FSize{width, 1}, false);
  // Nine columns from w - 8 end exactly at the right edge: 72 to 80 on a terminal of 80.
  if (s->Clock) s->Clock->setGeometry(fc::FPoint{w - 8, 1}, fc::FSize{9, 1}, false);
  for (fc::FWindow* win : DesktopWindows()) {
    auto it = s->Unzoomed.find(win);
    // A zoomed window follows the whole area, while its entry in Unzoomed stays as it was for the
    // way back.
    if (it != s->Unzoomed.end()) {
      const fc::FRect area = DesktopArea();
      win->setGeometry(area.getPos(), area.getSize(), false);
    } else KeepInDesktop(win);
  }
  for (DialogWindow* d : s->Modal) {
    // A dialog where it was put follows the middle of the desktop; one moved
    // since stays where it was moved to.
    auto placed = s->Placed.find(d);
    // The recorded place is compared, not the present geometry: a dialog squeezed by a small
    // terminal would otherwise seem to have been moved and would never be centred again.
    const fc::FRect at = placed != s->Placed.end() ? placed->second : d->getGeometry();
    if (at == d->Centred) {
      d->Centred = fc::FRect{d->Classic.getPos() + ClassicDesktopShift(), d->Classic.getSize()};
      s->Placed[d] = d->Centred;
    } else s->Placed.emplace(d, at);
    KeepInDesktop(d);
  }
  if (s->TooSmall) {
    const bool small = w < kMinColumns || h < kMinRows;
    s->TooSmall->setGeometry(fc::FPoint{1, 1}, fc::FSize{width, height}, false);
    if (small && !s->TooSmall->isShown()) {
      s->TooSmall->show();
      fc::FWindow::raiseWindow(s->TooSmall);
      fc::FWidget::setMoveSizeWidget(s->TooSmall);  // the keys go to the notice
    } else if (!small && s->TooSmall->isShown()) {
      s->TooSmall->hide();
      // The keys return to the window that was being dragged when the notice came up, or to the
      // focus when Dragged is null.
      fc::FWidget::setMoveSizeWidget(s->Dragged);
    }
  }
  // Only marked here and painted between events, so that several changes of size in a row cost one
  // repaint.
  s->RepaintPending = true;
}

namespace {

// The smallest window the keys make, as the classic desktop kept it.
constexpr int kMinWindowWidth = 16, kMinWindowHeight = 6;

void EndDragging() {
  ScreenState* s = Screen();
  // Cleared before the refresh, which asks for the help context and would still get hcDragging.
  s->Dragged = nullptr;
  fc::FWidget::setMoveSizeWidget(nullptr);
  if (s->Status) s->Status->Refresh();
}

}  // namespace

bool StartDragging(fc::FWindow* w) {
  ScreenState* s = Screen();
  if (!s || !w || s->Dragged) return false;
  s->Dragged = w;
  auto placed = s->Placed.find(w);
  // What Esc goes back to: the recorded place where there is one, since the present geometry may
  // have been cut to fit.
  s->DragStart = placed != s->Placed.end() ? placed->second : w->getGeometry();
  // The toolkit hands the keys to the window being moved, whatever has the
  // focus inside it.
  fc::FWidget::setMoveSizeWidget(w);
  if (s->Status) s->Status->Refresh();
  return true;
}

// An entry in Unzoomed is itself the sign that the window is zoomed, and holds the geometry to
// return to.
void ToggleZoom(fc::FWindow* w) {
  ScreenState* s = Screen();
  if (!s || !w) return;
  auto it = s->Unzoomed.find(w);
  if (it != s->Unzoomed.end()) {
    // Copied, because erasing the entry ends the life of what the iterator points to.
    const fc::FRect back = it->second;
    s->Unzoomed.erase(it);
    Place(w, back);
  } else {
    s->Unzoomed[w] = w->getGeometry();
    const fc::FRect area = DesktopArea();
    // Set directly and not through Place, so that the full area is not recorded as the place the
    // window wants.
    w->setGeometry(area.getPos(), area.getSize());
  }
  RepaintScreen();
}

namespace {

void Activate(fc::FWindow* w) {
  if (auto* d = dynamic_cast<fc::FDialog*>(w)) d->activateDialog();
  else w->activateWindow();
  if (fc::FWidget* focus = w->getWindowFocusWidget()) focus->setFocus();
}

}  // namespace

void NextWindow(bool previous) {
  const std::vector<fc::FWindow*> windows = DesktopWindows();
  if (windows.empty()) return;
  // With A, B, C from back to front, next raises A and gives B, C, A, while previous lowers C and
  // gives C, A, B; each undoes the other. A single window is merely activated again.
  if (windows.size() > 1) {
    if (previous) fc::FWindow::lowerWindow(windows.back());
    else fc::FWindow::raiseWindow(windows.front());
  }
  // Read again because the order has just changed.
  const std::vector<fc::FWindow*> now = DesktopWindows();
  Activate(now.back());
  RepaintScreen();
}

void BringToFront(fc::FWindow* w) {
  const std::vector<fc::FWindow*> windows = DesktopWindows();
  // w is only compared with the list until it is found there, so a null pointer or a window not on
  // the desktop is ignored.
  if (windows.empty() || std::find(windows.begin(), windows.end(), w) == windows.end()) return;
  if (windows.back() == w && fc::FWindow::getActiveWindow() == w) return;
  fc::FWindow::raiseWindow(w);
  Activate(w);
  RepaintScreen();
}

bool TakeDragKey(fc::FKeyEvent* ev) {
  if (!DragKey(ev->key())) return false;
  ev->accept();
  return true;
}

void PlacedByMouse(fc::FWindow* w, const fc::FMouseEvent* ev) {
  if (ev->getButton() != fc::MouseButton::Left) return;
  // Makes the place the mouse gave the recorded one; otherwise the next KeepInDesktop would pull
  // the window back to where it was before.
  Place(w, w->getGeometry());
  RepaintScreen();
}

// While a window is dragged every key counts as taken, including those that do nothing, so none
// reaches the widgets inside it. The arrows move by one cell, with Shift they size by one cell.
bool DragKey(fc::FKey key) {
  ScreenState* s = Screen();
  if (!s || !s->Dragged) return false;
  fc::FWindow* w = s->Dragged;
  using F = fc::FKey;
  int dx = 0, dy = 0, dw = 0, dh = 0;
  switch (key) {
    case F::Left: dx = -1; break;
    case F::Right: dx = 1; break;
    case F::Up: dy = -1; break;
    case F::Down: dy = 1; break;
    case F::Shift_left: dw = -1; break;
    case F::Shift_right: dw = 1; break;
    case F::Shift_up: dh = -1; break;
    case F::Shift_down: dh = 1; break;
    case F::Return:
    case F::Enter: EndDragging(); return true;
    case F::Escape:
    case F::Escape_mintty:
      Place(w, s->DragStart);
      EndDragging();
      RepaintScreen();
      return true;
    case F::F1: IssueCommand(cmHelp); return true;
    default: return true;  // nothing else while the window is dragged
  }
  const fc::FRect area = DesktopArea();
  int width = static_cast<int>(w->getWidth()), height = static_cast<int>(w->getHeight());
  if (w->isResizeable()) {
    // The left edge stays put while sizing, so a window at x 61 on an area 80 wide can grow to 80
    // - 61 + 1 = 20 columns. The lower limit is the smaller of the minimum and the present width:
    // a window only 10 wide does not jump to 16 at the first key.
    width = std::clamp(width + dw, std::min(kMinWindowWidth, width), area.getX2() - w->getX() + 1);
    height = std::clamp(height + dh, std::min(kMinWindowHeight, height), area.getY2() - w->getY() + 1);
  }
  // Uses the new width. The inner max keeps the upper bound from falling below the lower one,
  // which std::clamp requires.
  const int x = std::clamp(w->getX() + dx, area.getX1(), std::max(area.getX1(), area.getX2() - width + 1));
  const int y = std::clamp(w->getY() + dy, area.getY1(), std::max(area.getY1(), area.getY2() - height + 1));
  Place(w, fc::FRect{fc::FPoint{x, y}, fc::FSize{static_cast<std::size_t>(width), static_cast<std::size_t>(height)}});
  RepaintScreen();
  return true;
}

}  // namespace toolkit

void IssueCommand(Command cmd) {
  ScreenState* s = toolkit::Screen();
  if (!s) return;
  toolkit::UpdateWindowCommands();
  if (s->Disabled.count(cmd)) return;
  if (cmd == cmHelp) {
    if (s->H.OnHelp) s->H.OnHelp(toolkit::CurrentHelpContext());
    return;
  }
  if (!s->Modal.empty()) {
    toolkit::DialogWindow* top = s->Modal.back();
    if (top->CommandHandler && top->CommandHandler(cmd)) return;
    // Ctrl-F5 moves the dialog on top (and resizes it when it may be
    // resized), F5 zooms a dialog that may be resized.
    if (cmd == cmResize) {
      toolkit::StartDragging(top);
      return;
    }
    if (cmd == cmZoom) {
      if (top->isResizeable()) toolkit::ToggleZoom(top);
      return;
    }
    // A modal dialog takes only the commands that end it.
    if (cmd == cmOK || cmd == cmCancel || cmd == cmYes || cmd == cmNo) top->End(cmd);
    return;
  }
  if (s->H.OnCommand && s->H.OnCommand(cmd)) return;
  auto* active = dynamic_cast<fc::FWindow*>(fc::FWindow::getActiveWindow());
  const bool ours = active && active != s->Status && active != s->Clock && active != s->Bar;
  switch (cmd) {
    case cmQuit: s->App->quit(); break;
    case cmZoom:
      if (ours && active->isResizeable()) toolkit::ToggleZoom(active);
      break;
    case cmResize:
      if (ours && dynamic_cast<fc::FDialog*>(active)) toolkit::StartDragging(active);
      break;
    case cmClose:
      if (ours && dynamic_cast<fc::FDialog*>(active)) {
        active->close();
        toolkit::RepaintScreen();
      }
      break;
    case cmNext: toolkit::NextWindow(false); break;
    case cmPrev: toolkit::NextWindow(true); break;
    default: break;
  }
}

}  // namespace platform::ui
