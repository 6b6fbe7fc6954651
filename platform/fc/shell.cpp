#include "platform/fc/shell.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "platform/fc/dialog.h"
#include "platform/fc/state.h"

namespace platform::ui {

namespace toolkit {

// ---------------------------------------------------------------- widgets

void DesktopWidget::draw() {
  setColor(fc::FColor::Blue, fc::FColor::LightGray);
  for (int y = 1; y <= static_cast<int>(getHeight()); ++y) {
    print() << fc::FPoint{1, y} << fc::FString(getWidth(), L'░');
  }
}

namespace {

// Esc, Left and Right in a pulled-down menu none of whose entries can be
// chosen now. The toolkit gives such a menu no focus and its keys come to
// the desktop: the menu closes, and Left and Right go on to the entry of
// the menu bar beside it as from a menu with an entry selected (its menu
// opened, a plain entry selected). False for other keys and menus.
bool KeyInMenuWithoutChoice(ScreenState& s, fc::FKey k) {
  auto* menu = dynamic_cast<fc::FMenu*>(fc::FWidget::getOpenMenu());
  if (!s.Bar || !menu || !menu->isShown() || menu->getSelectedItem()) return false;
  const bool escape = k == fc::FKey::Escape || k == fc::FKey::Escape_mintty;
  if (!escape && k != fc::FKey::Left && k != fc::FKey::Right) return false;
  const auto& items = s.Bar->getItemList();
  const auto own = std::find(items.begin(), items.end(), menu->getItem());
  menu->hide();
  s.Bar->unselectItem();
  for (fc::FMenuItem* item : items) item->unsetSelected();
  if (!escape && own != items.end()) {
    const std::size_t n = items.size(), i = static_cast<std::size_t>(own - items.begin());
    fc::FMenuItem* next = items[(k == fc::FKey::Right ? i + 1 : i + n - 1) % n];
    // The bar in use, as F10 puts it, then on the entry beside.
    fc::FAccelEvent accel(fc::Event::Accelerator, s.Bar);
    s.Bar->onAccel(&accel);
    s.Bar->unselectItem();
    next->setSelected();
    s.Bar->setSelectedItem(next);
    next->setFocus();
    if (next->hasMenu()) {
      fc::FKeyEvent down(fc::Event::KeyPress, fc::FKey::Down);
      s.Bar->onKeyPress(&down);
    }
  }
  s.Bar->redraw();
  RepaintScreen();
  return true;
}

}  // namespace

void DesktopWidget::onKeyPress(fc::FKeyEvent* ev) {
  if (TakeDragKey(ev)) return;
  if (ScreenState* s = Screen(); s && KeyInMenuWithoutChoice(*s, ev->key())) {
    ev->accept();
    return;
  }
  const Key k = FromFKey(ev->key());
  if (k != Key::None && HandleKey(k)) ev->accept();
}

void MenuWidget::onKeyPress(fc::FKeyEvent* ev) {
  if (ev->key() == fc::FKey::F1) {
    ev->accept();
    IssueCommand(cmHelp);
    return;
  }
  fc::FMenu::onKeyPress(ev);
}

void StatusWindow::draw() {
  const StatusDef* def = FindStatusDef(Screen()->Defs, shown_);
  setColor(fc::FColor::Black, fc::FColor::LightGray);
  print() << fc::FPoint{1, 1} << fc::FString(getWidth(), L' ');
  print() << fc::FPoint{1, 1};
  int x = 1;
  spans_.clear();
  // A key whose command is not enabled is drawn as a menu entry that is not.
  bool greyed = false;
  const fc::FColor greyedColour = getColorTheme()->menu_inactive_fg;
  auto put = [&](const std::string& s, bool high) {
    setColor(greyed ? greyedColour : high ? fc::FColor::Red : fc::FColor::Black, fc::FColor::LightGray);
    print(fc::FString(s));
    x += static_cast<int>(base::Utf8Length(s));
  };
  if (def) {
    for (const StatusItem& item : def->Items) {
      if (item.Text.empty()) continue;
      greyed = Screen()->Disabled.count(item.Cmd) > 0;
      const int from = x;
      put(" ", false);
      bool high = false;
      std::string run;
      for (char c : item.Text) {
        if (c == '~') {
          put(run, high);
          run.clear();
          high = !high;
        } else run += c;
      }
      put(run, high);
      put(" ", false);
      spans_.push_back({from, x, item.Cmd});
    }
  }
  greyed = false;
  if (!shownHint_.empty() && x < static_cast<int>(getWidth()) - 2) {
    put("│ ", false);
    const std::size_t room = getWidth() - static_cast<std::size_t>(x) + 1;
    put(std::string(base::Utf8Prefix(shownHint_, room)), false);
  }
}

void StatusWindow::Refresh() {
  ScreenState* s = Screen();
  const HelpCtx ctx = CurrentHelpContext();
  const std::string hint = s->H.Hint ? s->H.Hint(ctx) : std::string();
  if (ctx != shown_ || hint != shownHint_) {
    shown_ = ctx;
    shownHint_ = hint;
    redraw();
  }
}

void StatusWindow::Tick() {
  ScreenState* s = Screen();
  RepairFocus();
  if (!s->Started) {
    s->Started = true;
    if (s->H.OnStart) s->H.OnStart();
  }
  if (s->H.OnIdle) s->H.OnIdle();
  Refresh();
}

void StatusWindow::onMouseUp(fc::FMouseEvent* ev) {
  if (ev->getButton() != fc::MouseButton::Left) return;
  for (const Span& s : spans_)
    if (ev->getX() >= s.from && ev->getX() < s.to) {
      IssueCommand(s.cmd);
      return;
    }
}

void StatusWindow::adjustSize() {
  fc::FWindow::adjustSize();
  FitScreen();
}

void TooSmallWindow::draw() {
  setColor(fc::FColor::White, fc::FColor::Black);
  const int width = static_cast<int>(getWidth()), height = static_cast<int>(getHeight());
  for (int y = 1; y <= height; ++y) print() << fc::FPoint{1, y} << fc::FString(getWidth(), L' ');
  const std::string lines[] = {
      "Программе нужен экран",
      "не меньше " + std::to_string(kMinColumns) + " × " + std::to_string(kMinRows) + " знаков",
      "(сейчас " + std::to_string(width) + " × " + std::to_string(height) + ")"};
  for (int i = 0; i < 3; ++i) {
    const fc::FString line(lines[i]);
    const int x = std::max(1, (width - static_cast<int>(line.getLength())) / 2 + 1);
    print() << fc::FPoint{x, std::max(1, height / 2 - 1 + i)} << line;
  }
}

void ClockWindow::draw() {
  setColor(fc::FColor::Black, fc::FColor::LightGray);
  print() << fc::FPoint{1, 1} << fc::FString(getWidth(), L' ') << fc::FPoint{1, 1} << fc::FString(Text);
}

namespace {

// Entries of one submenu padded so that their shown keys end in one column.
std::vector<std::string> PaddedTexts(const std::vector<MenuEntry>& items) {
  std::size_t width = 0;
  for (const MenuEntry& e : items)
    if (e.EntryKind != MenuEntry::Kind::Separator)
      width = std::max(width,
                       base::Utf8Length(VisibleText(e.Text)) + (e.Param.empty() ? 0 : base::Utf8Length(e.Param) + 2));
  std::vector<std::string> out;
  for (const MenuEntry& e : items) {
    if (e.Param.empty()) out.push_back(e.Text);
    else
      out.push_back(e.Text +
                    std::string(width - base::Utf8Length(VisibleText(e.Text)) - base::Utf8Length(e.Param), ' ') +
                    e.Param);
  }
  return out;
}

// Tiled side by side in columns, or cascaded one cell apart as the classic
// desktop did, each window reaching the desktop's bottom row (and its right
// edge, unless the window's lines are narrower) and the front one last, over
// the desktop between the menu bar and the status line.
void ArrangeWindows(bool tile) {
  std::vector<fc::FWindow*> windows = DesktopWindows();
  if (windows.empty()) return;
  ScreenState* s = Screen();
  const fc::FRect area = DesktopArea();
  const int width = static_cast<int>(area.getWidth()), height = static_cast<int>(area.getHeight());
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    // Windows with no room left share the last step that leaves a usable
    // window.
    const int step = tile ? 0 : std::clamp(std::min({i, width - 20, height - 6}), 0, i);
    if (tile) {
      const int x0 = width * i / n, x1 = width * (i + 1) / n;
      Place(windows[static_cast<std::size_t>(i)],
            fc::FRect{fc::FPoint{area.getX1() + x0, area.getY1()},
                      fc::FSize{static_cast<std::size_t>(std::max(1, x1 - x0)), static_cast<std::size_t>(height)}});
    } else {
      fc::FWindow* w = windows[static_cast<std::size_t>(i)];
      const auto lines = s->WidthOfLines.find(w);
      const int wide = lines != s->WidthOfLines.end() ? std::min(width - step, lines->second) : width - step;
      Place(w, fc::FRect{fc::FPoint{area.getX1() + step, area.getY1() + step},
                         fc::FSize{static_cast<std::size_t>(wide), static_cast<std::size_t>(height - step)}});
    }
  }
  RepaintScreen();
}

// The program's texts are UTF-8 whatever the locale says. A locale without
// a character set of its own (C, POSIX, or none set at all, as in a
// container, a cron job or many ssh sessions) says nothing about the
// terminal, which today shows UTF-8: the toolkit is given a UTF-8 locale so
// that it draws the frames and the texts as under C.UTF-8. A locale of
// another character set (KOI8-R, ISO 8859-5) means a terminal that cannot
// show the texts: false, with that character set's name.
bool UseUtf8Locale(std::string& charset) {
  std::setlocale(LC_ALL, "");
  charset = nl_langinfo(CODESET);
  if (charset == "UTF-8") return true;
  if (charset != "ANSI_X3.4-1968" && charset != "ASCII" && charset != "US-ASCII") return false;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
    if (std::setlocale(LC_ALL, name) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
      // The toolkit takes its locale from the environment.
      setenv("LC_ALL", name, 1);
      return true;
    }
  }
  charset = "ASCII, and no UTF-8 locale installed";
  return false;
}

}  // namespace

}  // namespace toolkit

using namespace toolkit;

// ---------------------------------------------------------------- shell

namespace {

// FINAL CUT chooses the widget that gets the keys once for all the keys it
// reads in one go, and hands every one of them to it. Keys that come close
// together (a paste, a fast typist, auto-repeat) are read in one go: after
// a Tab that moved the focus, what was typed went on into the field it had
// left, and a further Tab moved from that field to the same next one again,
// so that the Tab was lost. After each key the keys go on to the widget
// chosen as the toolkit chooses it before a read: the window being moved or
// sized, else the one that has the focus now. The key's release still goes
// where its press went, as the toolkit sends it.
void HandKeysToTheFocus() {
  fc::FKeyboard::getInstance().setReleaseCommand(fc::FKeyboardCommand([] {
    if (fc::FWidget* pressed = fc::FApplication::getKeyboardWidget()) {
      fc::FKeyEvent up(fc::Event::KeyUp, fc::FKeyboard::getInstance().getKey());
      fc::FApplication::sendEvent(pressed, &up);
    }
    if (fc::FWidget* focus = fc::FWidget::getFocusWidget()) {
      fc::FWidget* moving = fc::FWidget::getMoveSizeWidget();
      fc::FApplication::setKeyboardWidget(moving ? moving : focus);
    }
    // The keys after one that ended a dialog come while the dialog's event
    // loop is ending, which sends no events: each is kept, in its turn, for
    // what comes up once the dialog has gone.
    ScreenState* s = Screen();
    for (DialogWindow* w : s->Modal)
      if (w->Ending) {
        if (w->HoldsKeys) s->HeldKeys.push_back(fc::FKeyboard::getInstance().getKey());
        w->HoldsKeys = true;
        break;
      }
  }));
}

// The first of the accelerators of widget that key is bound to, as the
// toolkit looks it up for a key nobody took.
bool SendAccelerator(const fc::FWidget& widget, fc::FKey key) {
  for (const auto& a : widget.getAcceleratorList())
    if (a.key == key) {
      fc::FAccelEvent ev(fc::Event::Accelerator, fc::FWidget::getFocusWidget());
      fc::FApplication::sendEvent(a.object, &ev);
      return ev.isAccepted();
    }
  return false;
}

// The keys held at a dialog's end, each in its turn, as the toolkit hands
// out a key it reads: to the widget being moved or sized, else the one with
// the focus, and the window's and then the application's accelerators (the
// menu bar's F10 and Alt-letters) for a key that widget does not take. A
// key that opens a dialog runs its event loop, which hands the keys after
// it to that dialog; a key that ends one leaves the rest for what comes up
// after it.
void HandOutHeldKeys(ScreenState& s) {
  auto ending = [&s] {
    return std::any_of(s.Modal.begin(), s.Modal.end(), [](const DialogWindow* w) { return w->Ending; });
  };
  while (!s.HeldKeys.empty() && !ending()) {
    const fc::FKey key = s.HeldKeys.front();
    s.HeldKeys.pop_front();
    fc::FWidget* moving = fc::FWidget::getMoveSizeWidget();
    fc::FWidget* focus = fc::FWidget::getFocusWidget();
    fc::FWidget* target = moving ? moving : focus ? focus : s.Desk;
    fc::FApplication::setKeyboardWidget(target);
    // Looked up before the key is handed out, which may close its window.
    const fc::FWidget* window = fc::FWindow::getWindowWidget(target);
    const fc::FWidget* root = target->getRootWidget();
    fc::FKeyEvent down(fc::Event::KeyDown, key);
    fc::FApplication::sendEvent(target, &down);
    fc::FKeyEvent press(fc::Event::KeyPress, key);
    fc::FApplication::sendEvent(target, &press);
    if (down.isAccepted() || press.isAccepted() || fc::FWidget::getOpenMenu()) continue;
    if (window && SendAccelerator(*window, key)) continue;
    if (root) SendAccelerator(*root, key);
  }
}

}  // namespace

Shell::Shell(const char* programPath) : state_(std::make_unique<ScreenState>()) {
  ScreenState* s = state_.get();
  s->ProgramName = programPath ? programPath : "tarvin";
  std::string charset;
  if (!UseUtf8Locale(charset)) {
    // One line, on a terminal that shows this much.
    const std::string name = s->ProgramName.substr(s->ProgramName.find_last_of('/') + 1);
    std::fprintf(stderr, "%s: needs a UTF-8 terminal; this one shows %s\n", name.c_str(), charset.c_str());
    std::exit(1);
  }
  s->Argv[0] = s->ProgramName.data();
  s->App = std::make_unique<ShellApplication>(s->Argc, s->Argv, *s);
  HandKeysToTheFocus();
  s->App->BetweenEvents = [s] {
    HandOutHeldKeys(*s);
    UpdateWindowCommands();
    const auto now = std::chrono::steady_clock::now();
    if (s->RepaintPending) {
      s->RepaintPending = false;
      RepaintScreen();
    }
    if (s->Status && now - s->LastTick >= std::chrono::milliseconds(50)) {
      s->LastTick = now;
      s->Status->Tick();  // the first one opens the start dialogs, which tick on
    }
    // A copy: a step may run a box, which pushes onto the stack.
    const std::vector<DialogWindow*> running = s->Modal;
    for (DialogWindow* w : running)
      if (std::find(s->Modal.begin(), s->Modal.end(), w) != s->Modal.end()) w->Poll();
  };
  s->Desk = new DesktopWidget(s->App.get());
  s->Desk->setGeometry(fc::FPoint{1, 1}, fc::FSize{s->App->getDesktopWidth(), s->App->getDesktopHeight()});
  fc::FWidget::setMainWidget(s->Desk);
  s->Status = new StatusWindow(s->Desk);
  s->Status->ignorePadding();
  s->Status->setGeometry(fc::FPoint{1, static_cast<int>(s->App->getDesktopHeight())},
                         fc::FSize{s->App->getDesktopWidth(), 1});
  s->TooSmall = new TooSmallWindow(s->Desk);
  s->TooSmall->ignorePadding();
  s->TooSmall->setGeometry(fc::FPoint{1, 1}, fc::FSize{s->App->getDesktopWidth(), s->App->getDesktopHeight()});
  s->TooSmall->hide();
}

Shell::~Shell() {
  ScreenState* s = state_.get();
  // Children go before their owners, in the reverse of their creation, so
  // that each leaves its owner's list before the owner is destroyed.
  for (auto it = s->Created.rbegin(); it != s->Created.rend(); ++it) delete *it;
  s->Created.clear();
  delete s->Clock;
  delete s->TooSmall;
  delete s->Bar;
  delete s->Status;
  delete s->Desk;
  s->App.reset();
}

void Shell::SetMenuBar(const std::vector<MenuEntry>& entries) {
  ScreenState* s = state_.get();
  s->Bar = new fc::FMenuBar(s->Desk);
  auto bindCommand = [s](fc::FMenuItem* item, const MenuEntry& e, const std::string& text) {
    SetHelp(item, e.Help);
    if (e.EntryKind == MenuEntry::Kind::Item) {
      s->ItemCommand[item] = e.Cmd;
      const Command cmd = e.Cmd;
      item->addCallback("clicked", [cmd] { IssueCommand(cmd); });
      if (e.KeyCode != Key::None) s->MenuKeys.push_back({e.KeyCode, e.Cmd, item, text});
    }
  };
  for (const MenuEntry& e : entries) {
    if (e.EntryKind == MenuEntry::Kind::Submenu) {
      auto* menu = new MenuWidget(HotText(e.Text), s->Bar);
      s->Created.push_back(menu);
      bindCommand(menu->getItem(), e, e.Text);
      const std::vector<std::string> texts = PaddedTexts(e.Items);
      for (std::size_t i = 0; i < e.Items.size(); ++i) {
        const MenuEntry& sub = e.Items[i];
        if (sub.EntryKind == MenuEntry::Kind::Separator) {
          auto* line = new fc::FMenuItem(menu);
          s->Created.push_back(line);
          line->setSeparator();
          continue;
        }
        auto* item = new fc::FMenuItem(HotText(texts[i]), menu);
        s->Created.push_back(item);
        bindCommand(item, sub, texts[i]);
      }
    } else {
      auto* item = new fc::FMenuItem(HotText(e.Text), s->Bar);
      s->Created.push_back(item);
      bindCommand(item, e, e.Text);
    }
  }
  // The clock over the rightmost 9 columns of the top line, in front of the bar.
  s->Clock = new ClockWindow(s->Desk);
  s->Clock->ignorePadding();
  s->Clock->setGeometry(fc::FPoint{static_cast<int>(s->App->getDesktopWidth()) - 8, 1}, fc::FSize{9, 1});
}

void Shell::SetStatusLine(const std::vector<StatusDef>& defs) { state_->Defs = defs; }

void Shell::SetHandlers(Handlers h) { state_->H = std::move(h); }

int Shell::Run() {
  state_->Desk->show();
  FitScreen();
  return state_->App->exec();
}

void Shell::Quit() { state_->App->quit(); }

void Shell::EnableCommand(Command cmd, bool enable) { toolkit::EnableCommand(cmd, enable); }

void Shell::SetBoxHelp(HelpCtx help) { state_->BoxHelp = help; }

bool Shell::SetMenuEntryText(Key key, const std::string& text) {
  for (ScreenState::Bound& b : state_->MenuKeys)
    if (b.KeyCode == key) {
      b.Text = text;
      b.Item->setText(HotText(text));
      return true;
    }
  return false;
}

std::string Shell::MenuEntryText(Key key) const {
  for (const ScreenState::Bound& b : state_->MenuKeys)
    if (b.KeyCode == key) return b.Text;
  return {};
}

void Shell::SetClockText(const std::string& text) {
  ClockWindow* clock = state_->Clock;
  if (text == clock->Text) return;
  clock->Text = text;
  clock->redraw();
}

HelpCtx Shell::CurrentHelpContext() const { return toolkit::CurrentHelpContext(); }

bool Shell::HasTileableWindow() const { return !DesktopWindows().empty(); }

void Shell::TileWindows() { ArrangeWindows(true); }

void Shell::CascadeWindows() { ArrangeWindows(false); }

}  // namespace platform::ui
