// The windowed interface on FINAL CUT. Commands and help contexts are the
// program's own: every widget the layer creates is registered with its help
// context, the status line looks up the context of what has the focus (or of
// the menu entry that is selected), and keys are turned into commands here,
// status-line keys first, then the menu's key codes, as the classic framework
// did in its event fetch.
#include "platform/ui.h"

#include <final/final.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fnmatch.h>
#include <map>
#include <set>
#include <unordered_map>

namespace platform::ui {

namespace fc = finalcut;

namespace {

// ---------------------------------------------------------------- texts

// "~X~" to FINAL CUT's "&X".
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

std::size_t Columns(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// ---------------------------------------------------------------- keys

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

// ---------------------------------------------------------------- registry

std::unordered_map<const fc::FWidget*, HelpCtx>& HelpOf() {
  static std::unordered_map<const fc::FWidget*, HelpCtx> map;
  return map;
}

void SetHelp(const fc::FWidget* w, HelpCtx h) { HelpOf()[w] = h; }

void ForgetWidget(const fc::FWidget* w) { HelpOf().erase(w); }

class DialogWindow;
std::vector<DialogWindow*>& ModalStack() {
  static std::vector<DialogWindow*> stack;
  return stack;
}

void IssueCommand(Command cmd);
bool HandleKey(Key k);

// ---------------------------------------------------------------- controls

// A list box whose Enter and double click press the dialog's default button.
class ListControl : public fc::FListBox {
 public:
  using fc::FListBox::FListBox;
  std::function<void()> OnActivate;
  void onKeyPress(fc::FKeyEvent* ev) override {
    if (ev->key() == fc::FKey::Return || ev->key() == fc::FKey::Enter) {
      ev->accept();
      if (OnActivate) OnActivate();
      return;
    }
    fc::FListBox::onKeyPress(ev);
  }
  void onMouseDoubleClick(fc::FMouseEvent* ev) override {
    fc::FListBox::onMouseDoubleClick(ev);
    if (OnActivate) OnActivate();
  }
};

// A radio button of a cluster that the dialog keeps exclusive.
class RadioControl : public fc::FRadioButton {
 public:
  using fc::FRadioButton::FRadioButton;
  Dialog* Owner = nullptr;
  int ControlId = -1;
  int Index = 0;

  void onKeyPress(fc::FKeyEvent* ev) override {
    const fc::FKey k = ev->key();
    if (k == fc::FKey::Up || k == fc::FKey::Left || k == fc::FKey::Down || k == fc::FKey::Right) {
      ev->accept();
      const int step = (k == fc::FKey::Up || k == fc::FKey::Left) ? -1 : 1;
      if (Owner) Owner->MarkRadio(ControlId, Index + step, true);
      return;
    }
    if (k == fc::FKey::Space) {
      ev->accept();
      if (Owner) Owner->MarkRadio(ControlId, Index, false);
      return;
    }
    // Enter belongs to the dialog (its default button); Tab and the rest
    // to the widget's usual handling.
    if (k == fc::FKey::Return || k == fc::FKey::Enter) return;
    fc::FRadioButton::onKeyPress(ev);
  }
  void onMouseUp(fc::FMouseEvent* ev) override {
    if (ev->getButton() != fc::MouseButton::Left) return;
    setFocus();
    if (Owner) Owner->MarkRadio(ControlId, Index, false);
  }
  void onMouseDown(fc::FMouseEvent*) override {}
};

// Draws a View's lines and hands it keys and clicks.
class ViewControl : public fc::FWidget {
 public:
  ViewControl(View& view, fc::FWidget* parent) : fc::FWidget(parent), view_(view) { setFocusable(); }

  void draw() override {
    const auto& theme = getColorTheme();
    const int width = static_cast<int>(getWidth()), height = static_cast<int>(getHeight());
    const std::vector<std::string> lines = view_.Lines(width, height);
    const std::vector<Highlight> marks = view_.Highlights();
    for (int y = 0; y < height; ++y) {
      std::wstring line;
      if (y < static_cast<int>(lines.size())) line = fc::FString(lines[y]).toWString();
      line.resize(static_cast<std::size_t>(width), L' ');
      for (int x = 0; x < width; ++x) {
        int mark = 0;
        for (const Highlight& h : marks)
          if (h.Line == y && x >= h.Column && x < h.Column + h.Length) mark = h.Strong ? 2 : 1;
        if (mark == 2) setColor(theme->inputfield_active_focus_fg, theme->inputfield_active_focus_bg);
        else if (mark == 1) setColor(theme->dialog_emphasis_fg, theme->dialog_bg);
        else setColor(theme->dialog_fg, theme->dialog_bg);
        print() << fc::FPoint{x + 1, y + 1} << fc::FString(std::size_t{1}, line[static_cast<std::size_t>(x)]);
      }
    }
  }

  void onKeyPress(fc::FKeyEvent* ev) override {
    using F = fc::FKey;
    ViewKey k = ViewKey::None;
    char32_t ch = 0;
    switch (ev->key()) {
      case F::Up: k = ViewKey::Up; break;
      case F::Down: k = ViewKey::Down; break;
      case F::Left: k = ViewKey::Left; break;
      case F::Right: k = ViewKey::Right; break;
      case F::Page_up: k = ViewKey::PgUp; break;
      case F::Page_down: k = ViewKey::PgDn; break;
      case F::Ctrl_page_up: k = ViewKey::CtrlPgUp; break;
      case F::Ctrl_page_down: k = ViewKey::CtrlPgDn; break;
      case F::Home: k = ViewKey::Home; break;
      case F::End: k = ViewKey::End; break;
      case F::Tab: k = ViewKey::Tab; break;
      case F::Back_tab: k = ViewKey::ShiftTab; break;
      case F::Return:
      case F::Enter: k = ViewKey::Enter; break;
      default: {
        const auto code = static_cast<std::uint32_t>(ev->key());
        if (code >= 0x20 && code < 0x110000 && code != 0x7F) {
          k = ViewKey::Char;
          ch = static_cast<char32_t>(code);
        }
      }
    }
    if (k != ViewKey::None && view_.Key(k, ch)) {
      ev->accept();
      redraw();
      return;
    }
    redraw();
    PassToDialog(ev);
  }
  // The keys the view has no use for belong to its dialog (Tab, Enter, Esc
  // and the status line's keys).
  void PassToDialog(fc::FKeyEvent* ev);

  void onMouseDown(fc::FMouseEvent* ev) override {
    if (ev->getButton() != fc::MouseButton::Left) return;
    // The first click on a view that is not focused only focuses it.
    if (!hasFocus()) {
      setFocus();
      if (auto* w = getParentWidget()) w->redraw();
      return;
    }
    view_.Click(ev->getX() - 1, ev->getY() - 1, false);
    redraw();
  }

  void onMouseDoubleClick(fc::FMouseEvent* ev) override {
    if (ev->getButton() != fc::MouseButton::Left) return;
    view_.Click(ev->getX() - 1, ev->getY() - 1, true);
    redraw();
  }

 private:
  View& view_;
};

class DialogWindow : public fc::FDialog {
 public:
  explicit DialogWindow(fc::FWidget* parent) : fc::FDialog(parent) {}
  ~DialogWindow() override { ForgetWidget(this); }

  Command Result = cmCancel;
  Command DefaultCommand = 0;
  bool Running = false;
  std::function<bool(Command)> CommandHandler;
  std::function<bool()> Step;
  std::chrono::milliseconds StepInterval{0};
  std::chrono::steady_clock::time_point LastStep{};
  bool InStep = false;

  // Called from the event loop between events, never from inside one, so
  // that the step may open boxes of its own.
  void Poll() {
    if (!Step || InStep || !Running) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - LastStep < StepInterval) return;
    LastStep = now;
    InStep = true;
    const bool go = Step();
    InStep = false;
    if (!go) End(cmOK);
  }

  void End(Command cmd) {
    Result = cmd;
    if (Running) done(cmd == cmCancel ? ResultCode::Reject : ResultCode::Accept);
  }

  void onKeyPress(fc::FKeyEvent* ev) override {
    const fc::FKey k = ev->key();
    if ((k == fc::FKey::Return || k == fc::FKey::Enter) && DefaultCommand != 0) {
      ev->accept();
      End(DefaultCommand);
      return;
    }
    if (k == fc::FKey::Escape || k == fc::FKey::Escape_mintty) {
      // Esc is cmCancel: it ends the dialog unless the dialog takes it.
      ev->accept();
      IssueCommand(cmCancel);
      return;
    }
    // The status line's keys (F1 and the like) before the dialog's own.
    const Key ours = FromFKey(k);
    if (ours != Key::None && HandleKey(ours)) {
      ev->accept();
      return;
    }
    fc::FDialog::onKeyPress(ev);
  }

  void onClose(fc::FCloseEvent* ev) override {
    Result = cmCancel;
    fc::FDialog::onClose(ev);
  }
};

fc::FWidget* Desktop();

void ViewControl::PassToDialog(fc::FKeyEvent* ev) {
  const fc::FKey k = ev->key();
  if (k == fc::FKey::Tab || k == fc::FKey::Back_tab) return;  // the toolkit moves the focus
  if (auto* d = dynamic_cast<DialogWindow*>(getParentWidget())) {
    d->onKeyPress(ev);
    ev->accept();
  }
}

}  // namespace

// ---------------------------------------------------------------- dialog

struct Dialog::Impl {
  struct Control {
    enum class Type { Input, Label, Static, Button, Radio, List, View } ControlType;
    fc::FWidget* Widget = nullptr;
    std::vector<fc::FToggleButton*> Radios;
    std::function<void(int)> OnListChange;
    std::function<void()> OnPress;
  };
  DialogWindow* Window = nullptr;
  std::vector<Control> Controls;
  int FirstFocusable = -1;
  int FocusAtStart = -1;
  static fc::FPoint Pos(const Rect& r) { return fc::FPoint{r.ax, r.ay}; }
  static fc::FSize Size(const Rect& r) {
    return fc::FSize{static_cast<std::size_t>(std::max(1, r.bx - r.ax)), static_cast<std::size_t>(std::max(1, r.by - r.ay))};
  }
};

Dialog::Dialog(Rect bounds, const std::string& title, HelpCtx help) : impl_(std::make_unique<Impl>()) {
  impl_->Window = new DialogWindow(Desktop());
  DialogWindow* w = impl_->Window;
  w->setText(fc::FString(title));
  w->unsetResizeable();
  // The title sits on a line of its own above the frame: the dialog grows by
  // the rows the toolkit pads more than the classic frame, and its controls
  // keep their cells.
  const int height = bounds.by - bounds.ay + std::max(0, w->getTopPadding() - 1);
  w->setGeometry(fc::FPoint{bounds.ax + 1, bounds.ay + 2},
                 fc::FSize{static_cast<std::size_t>(bounds.bx - bounds.ax), static_cast<std::size_t>(height)});
  w->setModal();
  SetHelp(w, help);
}

Dialog::~Dialog() {
  for (const Impl::Control& c : impl_->Controls) {
    ForgetWidget(c.Widget);
    for (auto* r : c.Radios) ForgetWidget(r);
  }
  delete impl_->Window;
}

int Dialog::AddInputLine(Rect r, std::size_t maxLength, HelpCtx help) {
  auto* e = new fc::FLineEdit(impl_->Window);
  e->setGeometry(impl_->Pos(r), fc::FSize{Impl::Size(r).getWidth(), 1});
  e->setMaxLength(maxLength);
  e->unsetShadow();
  SetHelp(e, help);
  const int id = static_cast<int>(impl_->Controls.size());
  e->addCallback("activate", [this] {
    if (impl_->Window->DefaultCommand) impl_->Window->End(impl_->Window->DefaultCommand);
  });
  impl_->Controls.push_back({Impl::Control::Type::Input, e, {}, {}, {}});
  if (impl_->FirstFocusable < 0) impl_->FirstFocusable = id;
  return id;
}

int Dialog::AddLabel(Rect r, const std::string& text, int linkedControl) {
  auto* l = new fc::FLabel(HotText(text), impl_->Window);
  l->setGeometry(impl_->Pos(r), fc::FSize{Impl::Size(r).getWidth(), 1});
  if (linkedControl >= 0 && linkedControl < static_cast<int>(impl_->Controls.size()))
    l->setAccelWidget(impl_->Controls[linkedControl].Widget);
  impl_->Controls.push_back({Impl::Control::Type::Label, l, {}, {}, {}});
  return static_cast<int>(impl_->Controls.size()) - 1;
}

int Dialog::AddStaticText(Rect r, const std::string& text) {
  // One label per line, so that only the lines marked for it are centred.
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
    else line += c;
  }
  lines.push_back(line);
  fc::FWidget* first = nullptr;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < std::max(1, r.by - r.ay); ++i) {
    const bool centre = !lines[i].empty() && lines[i][0] == kCentre;
    auto* l = new fc::FLabel(fc::FString(centre ? lines[i].substr(1) : lines[i]), impl_->Window);
    l->setGeometry(fc::FPoint{r.ax, r.ay + static_cast<int>(i)}, fc::FSize{Impl::Size(r).getWidth(), 1});
    if (centre) l->setAlignment(fc::Align::Center);
    if (!first) first = l;
  }
  impl_->Controls.push_back({Impl::Control::Type::Static, first, {}, {}, {}});
  return static_cast<int>(impl_->Controls.size()) - 1;
}

int Dialog::AddButton(Rect r, const std::string& text, Command cmd, bool isDefault) {
  auto* b = new fc::FButton(HotText(text), impl_->Window);
  b->setGeometry(impl_->Pos(r), fc::FSize{Impl::Size(r).getWidth(), 1});
  const int id = static_cast<int>(impl_->Controls.size());
  b->addCallback("clicked", [this, cmd, id] {
    if (cmd != 0) impl_->Window->End(cmd);
    else if (impl_->Controls[id].OnPress) impl_->Controls[id].OnPress();
  });
  if (isDefault) impl_->Window->DefaultCommand = cmd;
  impl_->Controls.push_back({Impl::Control::Type::Button, b, {}, {}, {}});
  if (impl_->FirstFocusable < 0) impl_->FirstFocusable = id;
  return id;
}

int Dialog::AddRadioButtons(Rect r, const std::vector<std::string>& items, HelpCtx help) {
  // The buttons are the dialog's own children, one per line of the bounds;
  // the cluster keeps exactly one marked (or none, until the user picks one)
  // and the arrow keys move the mark.
  const int id = static_cast<int>(impl_->Controls.size());
  Impl::Control c{Impl::Control::Type::Radio, nullptr, {}, {}, {}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* rb = new RadioControl(HotText(items[i]), impl_->Window);
    rb->setGeometry(fc::FPoint{r.ax, r.ay + static_cast<int>(i)}, fc::FSize{Impl::Size(r).getWidth(), 1});
    SetHelp(rb, help);
    rb->Index = static_cast<int>(i);
    rb->setFocusable(i == 0);
    c.Radios.push_back(rb);
  }
  c.Widget = c.Radios.empty() ? nullptr : c.Radios.front();
  impl_->Controls.push_back(std::move(c));
  for (auto* rb : impl_->Controls[id].Radios) {
    auto* self = static_cast<RadioControl*>(rb);
    self->Owner = this;
    self->ControlId = id;
  }
  if (impl_->FirstFocusable < 0) impl_->FirstFocusable = id;
  return id;
}

void Dialog::MarkRadio(int control, int index, bool focus) {
  Impl::Control& c = impl_->Controls.at(control);
  if (index < 0 || index >= static_cast<int>(c.Radios.size())) return;
  for (std::size_t i = 0; i < c.Radios.size(); ++i) c.Radios[i]->setChecked(static_cast<int>(i) == index);
  // Tab reaches the cluster once: only its marked button takes the focus.
  for (std::size_t i = 0; i < c.Radios.size(); ++i) c.Radios[i]->setFocusable(static_cast<int>(i) == index);
  if (focus) c.Radios[index]->setFocus();
  for (auto* rb : c.Radios) rb->redraw();
}

int Dialog::AddListBox(Rect r, const std::vector<std::string>& lines, HelpCtx help) {
  auto* l = new ListControl(impl_->Window);
  // The list draws its own frame and scroll bar: one column wider, for the
  // bar the classic dialog placed beside it.
  l->setGeometry(impl_->Pos(r), fc::FSize{Impl::Size(r).getWidth() + 1, Impl::Size(r).getHeight()});
  for (const std::string& s : lines) l->insert(fc::FString(s));
  SetHelp(l, help);
  const int id = static_cast<int>(impl_->Controls.size());
  l->OnActivate = [this] {
    if (impl_->Window->DefaultCommand) impl_->Window->End(impl_->Window->DefaultCommand);
  };
  l->addCallback("row-changed", [this, id] {
    auto* list = static_cast<ListControl*>(impl_->Controls[id].Widget);
    if (impl_->Controls[id].OnListChange && list->getCount() > 0)
      impl_->Controls[id].OnListChange(static_cast<int>(list->currentItem()) - 1);
  });
  impl_->Controls.push_back({Impl::Control::Type::List, l, {}, {}, {}});
  if (impl_->FirstFocusable < 0) impl_->FirstFocusable = id;
  return id;
}

int Dialog::AddView(Rect r, View& view, HelpCtx help) {
  auto* v = new ViewControl(view, impl_->Window);
  v->setGeometry(impl_->Pos(r), Impl::Size(r));
  SetHelp(v, help);
  impl_->Controls.push_back({Impl::Control::Type::View, v, {}, {}, {}});
  const int id = static_cast<int>(impl_->Controls.size()) - 1;
  if (impl_->FirstFocusable < 0) impl_->FirstFocusable = id;
  return id;
}

void Dialog::OnCommand(std::function<bool(Command)> handler) { impl_->Window->CommandHandler = std::move(handler); }

void Dialog::SetNoFrameIcons() { impl_->Window->unsetTitlebarButtonVisibility(); }

void Dialog::Focus(int control) { impl_->FocusAtStart = control; }

Command Dialog::Execute() {
  DialogWindow* w = impl_->Window;
  const int focus = impl_->FocusAtStart >= 0 ? impl_->FocusAtStart : impl_->FirstFocusable;
  if (focus >= 0) {
    Impl::Control& c = impl_->Controls[focus];
    fc::FWidget* target = c.Widget;
    if (c.ControlType == Impl::Control::Type::Radio && !c.Radios.empty()) {
      target = c.Radios.front();
      for (auto* rb : c.Radios)
        if (rb->isChecked()) target = rb;
    }
    target->setFocus();
  }
  w->Result = cmCancel;
  w->Running = true;
  ModalStack().push_back(w);
  // exec shows the modal dialog and runs the event loop until done().
  w->exec();
  ModalStack().pop_back();
  w->Running = false;
  // Hiding a modal dialog ends the event loop it runs in: once its own loop
  // is over it stops being modal, so that its disposal leaves the loop of
  // the caller running.
  w->unsetModal();
  return w->Result;
}

std::string Dialog::InputText(int control) const {
  const Impl::Control& c = impl_->Controls.at(control);
  return static_cast<fc::FLineEdit*>(c.Widget)->getText().toString();
}

void Dialog::SetInputText(int control, const std::string& text) {
  static_cast<fc::FLineEdit*>(impl_->Controls.at(control).Widget)->setText(fc::FString(text));
}

int Dialog::RadioValue(int control, int keep) const {
  const Impl::Control& c = impl_->Controls.at(control);
  for (std::size_t i = 0; i < c.Radios.size(); ++i)
    if (c.Radios[i]->isChecked()) return static_cast<int>(i);
  return keep;
}

void Dialog::SetRadioValue(int control, int value) {
  Impl::Control& c = impl_->Controls.at(control);
  const bool inRange = value >= 0 && value < static_cast<int>(c.Radios.size());
  for (std::size_t i = 0; i < c.Radios.size(); ++i) {
    c.Radios[i]->setChecked(static_cast<int>(i) == value);
    // With none marked, the first button is where Tab enters the cluster.
    c.Radios[i]->setFocusable(inRange ? static_cast<int>(i) == value : i == 0);
  }
}

int Dialog::ListFocused(int control) const {
  auto* l = static_cast<ListControl*>(impl_->Controls.at(control).Widget);
  if (l->getCount() == 0) return -1;
  return static_cast<int>(l->currentItem()) - 1;
}

void Dialog::SetListLines(int control, const std::vector<std::string>& lines) {
  auto* l = static_cast<ListControl*>(impl_->Controls.at(control).Widget);
  l->clear();
  for (const std::string& s : lines) l->insert(fc::FString(s));
  if (!lines.empty()) l->setCurrentItem(1);
  l->redraw();
}

void Dialog::OnListFocus(int control, std::function<void(int)> onChange) {
  impl_->Controls.at(control).OnListChange = std::move(onChange);
}

void Dialog::OnButton(int control, std::function<void()> action) { impl_->Controls.at(control).OnPress = std::move(action); }

void Dialog::EndModal(Command cmd) { impl_->Window->End(cmd); }

void Dialog::Redraw() { impl_->Window->redraw(); }

void Dialog::SetText(int control, const std::string& text) {
  auto* l = static_cast<fc::FLabel*>(impl_->Controls.at(control).Widget);
  const fc::FString t(text);
  if (l->getText() == t) return;
  l->setText(t);
  l->redraw();
}

Command Dialog::RunWhile(int intervalMs, std::function<bool()> step) {
  DialogWindow* w = impl_->Window;
  w->Step = std::move(step);
  w->StepInterval = std::chrono::milliseconds(intervalMs);
  const Command c = Execute();
  w->Step = nullptr;
  return c;
}

// ---------------------------------------------------------------- text window

namespace {

// The text of a results window, with the toolkit's scrolling by keys,
// mouse and scroll bars; the status line's keys go on to the commands.
class TextArea : public fc::FTextView {
 public:
  using fc::FTextView::FTextView;
  void onKeyPress(fc::FKeyEvent* ev) override {
    const Key k = FromFKey(ev->key());
    if (k != Key::None) {
      // Esc means nothing to a window; the status line takes its keys,
      // and the rest (F10 for the menu bar) go on.
      if (HandleKey(k) || k == Key::Esc) ev->accept();
      return;
    }
    fc::FTextView::onKeyPress(ev);
    Frame();
  }
  void onWheel(fc::FWheelEvent* ev) override {
    fc::FTextView::onWheel(ev);
    Frame();
  }
  void onMouseUp(fc::FMouseEvent* ev) override {
    fc::FTextView::onMouseUp(ev);
    Frame();
  }
  // The view lies on its window's frame and wipes it when it scrolls: the
  // window draws the frame again.
  void Frame() {
    if (auto* w = getParentWidget()) w->redraw();
  }
};

class TextWindowWidget : public fc::FDialog {
 public:
  TextWindowWidget(fc::FWidget* parent, int number) : fc::FDialog(parent), number_(number) {}
  ~TextWindowWidget() override;
  TextWindow::Impl* Owner = nullptr;
  TextArea* Area = nullptr;

  // The text fills the window below its title bar, its frame and scroll
  // bars on the window's frame.
  void Layout() {
    if (getWidth() < 3 || getHeight() < 3) return;
    Area->setGeometry(fc::FPoint{1, 2}, fc::FSize{getWidth(), getHeight() - 1});
  }

  void adjustSize() override {
    fc::FDialog::adjustSize();
    if (Area) Layout();
  }

  void draw() override {
    fc::FDialog::draw();
    DrawNumber();
  }
  // The toolkit draws the title bar anew on these, without draw().
  void onWindowActive(fc::FEvent* ev) override {
    fc::FDialog::onWindowActive(ev);
    DrawNumber();
  }
  void onWindowInactive(fc::FEvent* ev) override {
    fc::FDialog::onWindowInactive(ev);
    DrawNumber();
  }

  // The window's number at the right of its title bar, as the classic
  // frame showed it.
  void DrawNumber() {
    const std::string n = std::to_string(number_);
    const int x = static_cast<int>(getWidth()) - static_cast<int>(n.size()) - 4;
    if (x <= 1) return;
    const auto& theme = getColorTheme();
    if (isWindowActive()) setColor(theme->titlebar_active_fg, theme->titlebar_active_bg);
    else setColor(theme->titlebar_inactive_fg, theme->titlebar_inactive_bg);
    print() << fc::FPoint{x, 1} << fc::FString(n);
  }

  void onClose(fc::FCloseEvent* ev) override;

 private:
  int number_;
};

}  // namespace

struct TextWindow::Impl {
  TextWindowWidget* Widget = nullptr;
  TextWindow::Handlers H;
  bool Closing = false;
};

namespace {

TextWindowWidget::~TextWindowWidget() {
  ForgetWidget(this);
  if (Area) ForgetWidget(Area);
  if (Owner) {
    TextWindow::Impl* owner = Owner;
    owner->Widget = nullptr;
    if (owner->H.OnGone) owner->H.OnGone();
  }
}

void TextWindowWidget::onClose(fc::FCloseEvent* ev) {
  if (Owner && !Owner->Closing) {
    Owner->Closing = true;
    if (Owner->H.OnClose) Owner->H.OnClose();
  }
  ev->accept();
}

}  // namespace

TextWindow::TextWindow(const std::string& title, int number, const std::vector<std::string>& lines, HelpCtx help,
                       Handlers handlers)
    : impl_(new Impl) {
  impl_->H = std::move(handlers);
  auto* w = new TextWindowWidget(Desktop(), number);
  w->Owner = impl_;
  w->setText(fc::FString(title));
  w->setResizeable();
  w->Area = new TextArea(w);
  w->Area->ignorePadding();
  // One text of all lines: the view trims a blank line given alone away,
  // but keeps it between others.
  std::string all;
  for (const std::string& l : lines) {
    all += l;
    all += '\n';
  }
  w->Area->append(fc::FString(all));
  SetHelp(w, help);
  SetHelp(w->Area, help);
  impl_->Widget = w;
  // Over the whole desktop between the menu bar and the status line.
  const fc::FWidget* desk = Desktop();
  w->setGeometry(fc::FPoint{1, 2}, fc::FSize{desk->getWidth(), desk->getHeight() - 2});
  w->Layout();
  w->show();
  w->Area->setFocus();
  w->redraw();
}

TextWindow::~TextWindow() {
  if (impl_->Widget) {
    TextWindowWidget* w = impl_->Widget;
    w->Owner = nullptr;
    impl_->Widget = nullptr;
    delete w;
    if (Desktop()) Desktop()->redraw();
  }
  delete impl_;
}

bool TextWindow::IsOpen() const { return impl_->Widget != nullptr && impl_->Widget->isShown(); }

bool TextWindow::IsActive() const {
  if (!impl_->Widget) return false;
  return fc::FWindow::getActiveWindow() == impl_->Widget;
}


// ---------------------------------------------------------------- message box

Command MessageBox(MessageKind kind, const std::vector<std::string>& lines, MessageButtons buttons) {
  static const char* const titles[] = {"Error", "Warning", "Information", "Confirm"};
  // The classic box: 40 by 9 cells, centred on the desktop, the text in a
  // 35-column field, the buttons on the last inner row but one. A longer
  // line widens the box rather than being cut.
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, Columns(l) - (!l.empty() && l[0] == kCentre ? 1 : 0));
  const int width = std::clamp(static_cast<int>(longest) + 6, 40, 78), height = 9;
  const int ax = (80 - width) / 2, ay = (23 - height) / 2;
  Dialog d({ax, ay, ax + width, ay + height}, titles[static_cast<int>(kind)], hcNoContext);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  d.AddStaticText({3, 2, width - 2, height - 3}, text);
  if (buttons == MessageButtons::Ok) {
    d.AddButton({width / 2 - 5, height - 3, width / 2 + 5, height - 1}, "O~K~", cmOK, true);
  }
  else {
    d.AddButton({width / 2 - 11, height - 3, width / 2 - 1, height - 1}, "~Y~es", cmYes, true);
    d.AddButton({width / 2 + 1, height - 3, width / 2 + 11, height - 1}, "~N~o", cmNo, false);
  }
  return d.Execute();
}

// ---------------------------------------------------------------- file dialogs

namespace {

std::vector<std::string> FolderEntries(const std::string& wildcard, bool foldersOnly) {
  namespace fs = std::filesystem;
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::current_path(ec), fs::directory_options::skip_permission_denied, ec)) {
    const std::string name = e.path().filename().string();
    std::error_code sec;
    if (e.is_directory(sec)) folders.push_back(name + "/");
    else if (!foldersOnly && fnmatch(wildcard.c_str(), name.c_str(), 0) == 0) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  files.insert(files.end(), folders.begin(), folders.end());
  files.push_back("../");
  return files;
}

}  // namespace

std::optional<std::string> FileDialog(const std::string& wildcard, const std::string& title, const std::string& label,
                                      HelpCtx help) {
  namespace fs = std::filesystem;
  std::string pattern = fs::path(wildcard).filename().string();
  if (pattern.empty()) pattern = "*";
  std::string typed = wildcard;
  // A new dialog for each folder or pattern listed.
  for (;;) {
    // The entries outlive the dialog, whose list callback reads them.
    const std::vector<std::string> entries = FolderEntries(pattern, false);
    Dialog d({15, 1, 64, 20}, title, help);
    const int name = d.AddInputLine({3, 3, 31, 4}, 79, help);
    d.AddLabel({2, 2, 31, 3}, label, name);
    const int list = d.AddListBox({3, 6, 31, 16}, entries, help);
    d.AddLabel({2, 5, 31, 6}, "~F~iles", list);
    d.AddButton({35, 3, 46, 5}, "~O~K", cmOK, true);
    d.AddButton({35, 6, 46, 8}, "Cancel", cmCancel, false);
    const int helpButton = d.AddButton({35, 9, 46, 11}, "Help", 0, false);
    d.OnButton(helpButton, [] { IssueCommand(cmHelp); });
    d.SetInputText(name, typed);
    d.Focus(name);
    d.OnListFocus(list, [&](int i) {
      if (i >= 0 && i < static_cast<int>(entries.size()) && entries[i].back() != '/') d.SetInputText(name, entries[i]);
    });
    if (d.Execute() == cmCancel) return std::nullopt;
    typed = d.InputText(name);
    const int focused = d.ListFocused(list);
    std::error_code ec;
    // Enter on a folder, or a folder typed, goes into it and lists it.
    fs::path target = typed.empty() && focused >= 0 ? fs::path(entries[focused]) : fs::path(typed);
    if (fs::is_directory(target, ec)) {
      fs::current_path(target, ec);
      typed = pattern;
      continue;
    }
    if (typed.find_first_of("*?") != std::string::npos) {
      pattern = fs::path(typed).filename().string();
      continue;
    }
    if (typed.empty()) continue;
    return fs::absolute(fs::path(typed), ec).lexically_normal().string();
  }
}

void ChangeDirDialog(HelpCtx help) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  Dialog d({16, 2, 64, 19}, "Change Directory", help);
  const int name = d.AddInputLine({3, 3, 42, 4}, 255, help);
  d.AddLabel({2, 2, 17, 3}, "Directory ~n~ame", name);
  std::vector<std::string> entries = FolderEntries("", true);
  const int list = d.AddListBox({3, 6, 32, 15}, entries, help);
  d.AddLabel({2, 5, 17, 6}, "Directory ~t~ree", list);
  d.AddButton({35, 6, 45, 8}, "O~K~", cmOK, true);
  const int chdir = d.AddButton({35, 9, 45, 11}, "~C~hdir", 0, false);
  const int revert = d.AddButton({35, 12, 45, 14}, "~R~evert", 0, false);
  const int helpButton = d.AddButton({35, 15, 45, 17}, "Help", 0, false);
  auto show = [&] {
    d.SetInputText(name, fs::current_path(ec).string());
    entries = FolderEntries("", true);
    d.SetListLines(list, entries);
  };
  d.OnButton(chdir, [&] {
    const int i = d.ListFocused(list);
    if (i >= 0) fs::current_path(entries[i], ec);
    show();
  });
  d.OnButton(revert, [&] {
    fs::current_path(start, ec);
    show();
  });
  d.OnButton(helpButton, [] { IssueCommand(cmHelp); });
  d.SetInputText(name, start.string());
  d.Focus(list);
  if (d.Execute() == cmCancel) {
    fs::current_path(start, ec);
    return;
  }
  const std::string typed = d.InputText(name);
  if (!typed.empty() && fs::is_directory(typed, ec)) fs::current_path(typed, ec);
  else {
    MessageBox(MessageKind::Error, {std::string(1, kCentre) + "Invalid directory"}, MessageButtons::Ok);
    fs::current_path(start, ec);
  }
}

// ---------------------------------------------------------------- shell

namespace {

class DesktopWidget;
class StatusWindow;
class ClockWindow;

// The toolkit's application, with the program's own work done between
// events: the first-start step, the idle pass and the steps of running
// dialogs. Done there, and not from a timer, they may open modal boxes and
// close windows without disturbing the toolkit's walk over its timers.
class ShellApplication : public fc::FApplication {
 public:
  using fc::FApplication::FApplication;
  std::function<void()> BetweenEvents;

 protected:
  void processExternalUserEvent() override {
    if (BetweenEvents) BetweenEvents();
  }
};

}  // namespace

struct Shell::Impl {
  std::unique_ptr<ShellApplication> App;
  DesktopWidget* Desk = nullptr;
  fc::FMenuBar* Bar = nullptr;
  StatusWindow* Status = nullptr;
  ClockWindow* Clock = nullptr;
  std::vector<StatusDef> Defs;
  Handlers H;
  std::set<Command> Disabled;
  struct Bound {
    Key KeyCode;
    Command Cmd;
    fc::FMenuItem* Item;
    std::string Text;
  };
  std::vector<Bound> MenuKeys;
  std::vector<fc::FWidget*> Created;  // menus and entries, in creation order
  std::map<fc::FMenuItem*, Command> ItemCommand;
  bool Started = false;
  std::chrono::steady_clock::time_point LastTick{};
};

namespace {

Shell* g_shell = nullptr;

Shell::Impl* ShellImpl();
void RepairFocus();

class DesktopWidget : public fc::FWidget {
 public:
  explicit DesktopWidget(fc::FWidget* parent) : fc::FWidget(parent) {}
  void draw() override {
    setColor(fc::FColor::Blue, fc::FColor::LightGray);
    for (int y = 1; y <= static_cast<int>(getHeight()); ++y) {
      print() << fc::FPoint{1, y} << fc::FString(getWidth(), L'░');
    }
  }
  void onKeyPress(fc::FKeyEvent* ev) override {
    const Key k = FromFKey(ev->key());
    if (k != Key::None && HandleKey(k)) ev->accept();
  }
};

class StatusWindow : public fc::FWindow {
 public:
  explicit StatusWindow(fc::FWidget* parent) : fc::FWindow(parent) {
    setAlwaysOnTop();
    unsetFocusable();
  }
  HelpCtx Shown = 0xFFFF;
  std::string ShownHint;
  struct Span {
    int from, to;
    Command cmd;
  };
  std::vector<Span> Spans;

  void draw() override {
    const HelpCtx ctx = Shown;
    const StatusDef* def = FindStatusDef(ShellImpl()->Defs, ctx);
    setColor(fc::FColor::Black, fc::FColor::LightGray);
    print() << fc::FPoint{1, 1} << fc::FString(getWidth(), L' ');
    print() << fc::FPoint{1, 1};
    int x = 1;
    Spans.clear();
    auto put = [&](const std::string& s, bool high) {
      setColor(high ? fc::FColor::Red : fc::FColor::Black, fc::FColor::LightGray);
      print(fc::FString(s));
      x += static_cast<int>(Columns(s));
    };
    if (def) {
      for (const StatusItem& item : def->Items) {
        if (item.Text.empty()) continue;
        const int from = x;
        put(" ", false);
        bool high = false;
        std::string run;
        for (char c : item.Text) {
          if (c == '~') {
            put(run, high);
            run.clear();
            high = !high;
          }
          else run += c;
        }
        put(run, high);
        put(" ", false);
        Spans.push_back({from, x, item.Cmd});
      }
    }
    if (!ShownHint.empty() && x < static_cast<int>(getWidth()) - 2) {
      put("│ ", false);
      std::string hint = ShownHint;
      const std::size_t room = getWidth() - static_cast<std::size_t>(x) + 1;
      std::size_t cols = 0, cut = 0;
      while (cut < hint.size() && cols < room) {
        ++cut;
        while (cut < hint.size() && (static_cast<unsigned char>(hint[cut]) & 0xC0) == 0x80) ++cut;
        ++cols;
      }
      put(hint.substr(0, cut), false);
    }
  }

  void Refresh() {
    Shell::Impl* s = ShellImpl();
    const HelpCtx ctx = g_shell->CurrentHelpContext();
    const std::string hint = s->H.Hint ? s->H.Hint(ctx) : std::string();
    if (ctx != Shown || hint != ShownHint) {
      Shown = ctx;
      ShownHint = hint;
      redraw();
    }
  }

  void Tick();

  void onMouseUp(fc::FMouseEvent* ev) override {
    if (ev->getButton() != fc::MouseButton::Left) return;
    for (const Span& s : Spans)
      if (ev->getX() >= s.from && ev->getX() < s.to) {
        IssueCommand(s.cmd);
        return;
      }
  }
};

class ClockWindow : public fc::FWindow {
 public:
  explicit ClockWindow(fc::FWidget* parent) : fc::FWindow(parent) {
    setAlwaysOnTop();
    unsetFocusable();
  }
  std::string Text;
  void draw() override {
    setColor(fc::FColor::Black, fc::FColor::LightGray);
    print() << fc::FPoint{1, 1} << fc::FString(getWidth(), L' ') << fc::FPoint{1, 1} << fc::FString(Text);
  }
};

void StatusWindow::Tick() {
  Shell::Impl* s = ShellImpl();
  RepairFocus();
  if (!s->Started) {
    s->Started = true;
    if (s->H.OnStart) s->H.OnStart();
  }
  if (s->H.OnIdle) s->H.OnIdle();
  Refresh();
}

Shell::Impl* g_impl = nullptr;

// A menu that closes leaves the keyboard focus on its entry; with no menu in
// use any more the focus goes back to the window on top, or the desktop.
void RepairFocus() {
  if (!g_impl || !g_impl->Bar || !ModalStack().empty()) return;
  fc::FWidget* focus = fc::FWidget::getFocusWidget();
  const bool onMenu = dynamic_cast<fc::FMenuItem*>(focus) || dynamic_cast<fc::FMenu*>(focus) ||
                      dynamic_cast<fc::FMenuBar*>(focus);
  if (!onMenu || fc::FWidget::getOpenMenu() || g_impl->Bar->hasSelectedItem()) return;
  g_impl->Desk->setFocus();
}

Shell::Impl* ShellImpl() { return g_impl; }

fc::FWidget* Desktop() { return g_impl ? static_cast<fc::FWidget*>(g_impl->Desk) : nullptr; }

// The open menu, if one is on the screen (the toolkit keeps pointing at the
// last one for a while after it has closed).
fc::FMenu* OpenMenu() {
  auto* menu = dynamic_cast<fc::FMenu*>(fc::FWidget::getOpenMenu());
  return menu && menu->isShown() && fc::FWidget::getActiveWindow() == menu ? menu : nullptr;
}

// The menu entry of the tree that is selected while a menu is in use.
fc::FMenuItem* SelectedMenuItem() {
  if (!g_impl || !g_impl->Bar) return nullptr;
  if (fc::FMenu* menu = OpenMenu()) {
    if (fc::FMenuItem* item = menu->getSelectedItem()) return item;
  }
  if (g_impl->Bar->isWindowActive()) return g_impl->Bar->getSelectedItem();
  return nullptr;
}

void IssueCommand(Command cmd) {
  Shell::Impl* s = g_impl;
  if (!s || s->Disabled.count(cmd)) return;
  if (cmd == cmHelp) {
    if (s->H.OnHelp) s->H.OnHelp(g_shell->CurrentHelpContext());
    return;
  }
  if (!ModalStack().empty()) {
    DialogWindow* top = ModalStack().back();
    if (top->CommandHandler && top->CommandHandler(cmd)) return;
    // A modal dialog takes only the commands that end it.
    if (cmd == cmOK || cmd == cmCancel || cmd == cmYes || cmd == cmNo) top->End(cmd);
    return;
  }
  if (s->H.OnCommand && s->H.OnCommand(cmd)) return;
  auto* active = dynamic_cast<fc::FWindow*>(fc::FWindow::getActiveWindow());
  switch (cmd) {
    case cmQuit: g_shell->Quit(); break;
    case cmZoom:
      if (active && active != s->Status && active != s->Clock && active->isResizeable()) active->zoomWindow();
      break;
    case cmClose:
      if (active && active != s->Status && active != s->Clock && dynamic_cast<fc::FDialog*>(active)) active->close();
      break;
    case cmNext:
      fc::FWindow::switchToPrevWindow(active);
      break;
    default: break;
  }
}

bool HandleKey(Key k) {
  Shell::Impl* s = g_impl;
  if (!s) return false;
  // An open menu handles its own keys (Esc closes it); only the keys of the
  // menus' status line reach the commands from there.
  if (fc::FWidget::getOpenMenu() && k != Key::F1 && k != Key::AltX) return false;
  const HelpCtx ctx = g_shell->CurrentHelpContext();
  if (const StatusDef* d = FindStatusDef(s->Defs, ctx)) {
    for (const StatusItem& item : d->Items) {
      if (item.KeyCode != k || s->Disabled.count(item.Cmd)) continue;
      if (item.Cmd == cmMenu) return false;  // the menu bar opens itself on F10
      IssueCommand(item.Cmd);
      return true;
    }
  }
  if (!ModalStack().empty() || OpenMenu()) return false;
  for (const Shell::Impl::Bound& b : s->MenuKeys) {
    if (b.KeyCode != k) continue;
    if (s->Disabled.count(b.Cmd)) return true;
    IssueCommand(b.Cmd);
    return true;
  }
  return false;
}

}  // namespace

std::string VisibleText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '~') out += c;
  return out;
}

Shell::Shell(const char* programPath) : impl_(std::make_unique<Impl>()) {
  g_shell = this;
  g_impl = impl_.get();
  // The toolkit reads options of its own from the command line: it is given
  // the program's name and nothing else.
  static char name[256];
  std::snprintf(name, sizeof name, "%s", programPath ? programPath : "tarvin");
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  impl_->App = std::make_unique<ShellApplication>(argc, argv);
  impl_->App->BetweenEvents = [this] {
    Impl* s = impl_.get();
    const auto now = std::chrono::steady_clock::now();
    if (s->Status && now - s->LastTick >= std::chrono::milliseconds(50)) {
      s->LastTick = now;
      s->Status->Tick();  // the first one opens the start dialogs, which tick on
    }
    // A copy: a step may run a box, which pushes onto the stack.
    const std::vector<DialogWindow*> running = ModalStack();
    for (DialogWindow* w : running)
      if (std::find(ModalStack().begin(), ModalStack().end(), w) != ModalStack().end()) w->Poll();
  };
  impl_->Desk = new DesktopWidget(impl_->App.get());
  impl_->Desk->setGeometry(fc::FPoint{1, 1}, fc::FSize{impl_->App->getDesktopWidth(), impl_->App->getDesktopHeight()});
  fc::FWidget::setMainWidget(impl_->Desk);
  impl_->Status = new StatusWindow(impl_->Desk);
  impl_->Status->ignorePadding();
  impl_->Status->setGeometry(fc::FPoint{1, static_cast<int>(impl_->App->getDesktopHeight())},
                             fc::FSize{impl_->App->getDesktopWidth(), 1});
}

Shell::~Shell() {
  // Children go before their owners, in the reverse of their creation, so
  // that each leaves its owner's list before the owner is destroyed.
  for (auto it = impl_->Created.rbegin(); it != impl_->Created.rend(); ++it) delete *it;
  impl_->Created.clear();
  delete impl_->Clock;
  delete impl_->Bar;
  delete impl_->Status;
  delete impl_->Desk;
  impl_->App.reset();
  g_impl = nullptr;
  g_shell = nullptr;
}

namespace {

// Entries of one submenu padded so that their shown keys end in one column.
std::vector<std::string> PaddedTexts(const std::vector<MenuEntry>& items) {
  std::size_t width = 0;
  for (const MenuEntry& e : items)
    if (e.EntryKind != MenuEntry::Kind::Separator)
      width = std::max(width, Columns(VisibleText(e.Text)) + (e.Param.empty() ? 0 : Columns(e.Param) + 2));
  std::vector<std::string> out;
  for (const MenuEntry& e : items) {
    if (e.Param.empty()) out.push_back(e.Text);
    else
      out.push_back(e.Text + std::string(width - Columns(VisibleText(e.Text)) - Columns(e.Param), ' ') + e.Param);
  }
  return out;
}

}  // namespace

void Shell::SetMenuBar(const std::vector<MenuEntry>& entries) {
  Impl* s = impl_.get();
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
      auto* menu = new fc::FMenu(HotText(e.Text), s->Bar);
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
    }
    else {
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

void Shell::SetStatusLine(const std::vector<StatusDef>& defs) { impl_->Defs = defs; }

void Shell::SetHandlers(Handlers h) { impl_->H = std::move(h); }

int Shell::Run() {
  impl_->Desk->show();
  return impl_->App->exec();
}

void Shell::Quit() {
  impl_->App->quit();
}

void Shell::EnableCommand(Command cmd, bool enable) {
  const bool was = !impl_->Disabled.count(cmd);
  if (was == enable) return;
  if (enable) impl_->Disabled.erase(cmd);
  else impl_->Disabled.insert(cmd);
  for (auto& [item, c] : impl_->ItemCommand)
    if (c == cmd) {
      if (enable) item->setEnable();
      else item->setDisable();
    }
  if (impl_->Bar) impl_->Bar->redraw();
}

bool Shell::SetMenuEntryText(Key key, const std::string& text) {
  for (Impl::Bound& b : impl_->MenuKeys)
    if (b.KeyCode == key) {
      b.Text = text;
      b.Item->setText(HotText(text));
      return true;
    }
  return false;
}

std::string Shell::MenuEntryText(Key key) const {
  for (const Impl::Bound& b : impl_->MenuKeys)
    if (b.KeyCode == key) return b.Text;
  return {};
}

void Shell::SetClockText(const std::string& text) {
  if (text == impl_->Clock->Text) return;
  impl_->Clock->Text = text;
  impl_->Clock->redraw();
}

HelpCtx Shell::CurrentHelpContext() const {
  if (fc::FMenuItem* item = SelectedMenuItem()) {
    auto it = HelpOf().find(item);
    return it == HelpOf().end() ? hcNoContext : it->second;
  }
  // The focused view and its owners: the first that has a context gives it.
  for (const fc::FWidget* w = fc::FWidget::getFocusWidget(); w; w = w->getParentWidget()) {
    if (dynamic_cast<const fc::FMenuItem*>(w)) break;  // a closed menu's entry
    auto it = HelpOf().find(w);
    if (it != HelpOf().end() && it->second != hcNoContext) return it->second;
    if (w == impl_->Desk) break;
  }
  return hcNoContext;
}

namespace {

std::vector<fc::FWindow*> TileableWindows() {
  std::vector<fc::FWindow*> out;
  for (fc::FObject* child : g_impl->Desk->getChildren()) {
    auto* w = dynamic_cast<fc::FWindow*>(child);
    if (w && w != g_impl->Status && w != g_impl->Clock && w != g_impl->Bar && w->isShown() && w->isResizeable())
      out.push_back(w);
  }
  return out;
}

}  // namespace

bool Shell::HasTileableWindow() const {
  for (fc::FWindow* w : TileableWindows())
    if (std::find(ModalStack().begin(), ModalStack().end(), w) == ModalStack().end()) return true;
  return false;
}

namespace {

// Tiled side by side in columns, or cascaded one cell apart, over the
// desktop between the menu bar and the status line.
void ArrangeWindows(bool tile) {
  std::vector<fc::FWindow*> windows = TileableWindows();
  if (windows.empty()) return;
  const int width = static_cast<int>(g_impl->App->getDesktopWidth());
  const int height = static_cast<int>(g_impl->App->getDesktopHeight()) - 2;
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    if (tile) {
      const int x0 = width * i / n, x1 = width * (i + 1) / n;
      windows[i]->setGeometry(fc::FPoint{x0 + 1, 2},
                              fc::FSize{static_cast<std::size_t>(x1 - x0), static_cast<std::size_t>(height)});
    }
    else {
      windows[i]->setGeometry(fc::FPoint{i + 1, i + 2},
                              fc::FSize{static_cast<std::size_t>(width - n + 1), static_cast<std::size_t>(height - n + 1)});
    }
  }
  g_impl->Desk->redraw();
}

}  // namespace

void Shell::TileWindows() { ArrangeWindows(true); }

void Shell::CascadeWindows() { ArrangeWindows(false); }

}  // namespace platform::ui
