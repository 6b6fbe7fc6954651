#include "platform/fc/dialog.h"

#include <algorithm>

#include "platform/fc/state.h"

namespace platform::ui {

namespace toolkit {

DialogWindow::~DialogWindow() { ForgetWidget(this); }

void DialogWindow::Poll() {
  if (!Step || InStep || !Running) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - LastStep < StepInterval) return;
  LastStep = now;
  InStep = true;
  const bool go = Step();
  InStep = false;
  if (!go) End(cmOK);
}

void DialogWindow::End(Command cmd) {
  // The dialog's own test of what it holds may keep it open; it is not
  // asked again while it is answering (its message box is up).
  if (cmd != cmCancel && Valid && Running) {
    if (InValid) return;
    InValid = true;
    const bool ok = Valid(cmd);
    InValid = false;
    if (!ok) return;
  }
  Result = cmd;
  if (Running) {
    Ending = true;
    done(cmd == cmCancel ? ResultCode::Reject : ResultCode::Accept);
  }
}

void DialogWindow::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey k = ev->key();
  if (TakeDragKey(ev)) return;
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
  for (const auto& [key, cmd] : OwnKeys)
    if (ours != Key::None && key == ours) {
      ev->accept();
      IssueCommand(cmd);
      return;
    }
  fc::FDialog::onKeyPress(ev);
}

void DialogWindow::adjustSize() {
  fc::FDialog::adjustSize();
  const int width = static_cast<int>(getClientWidth()), height = static_cast<int>(getClientHeight());
  for (const Growing& g : Grow) {
    const int w = std::max(1, width - g.Widget->getX() + 1 - g.Right);
    const int h = std::max(1, height - g.Widget->getY() + 1 - g.Bottom);
    g.Widget->setSize(fc::FSize{static_cast<std::size_t>(w), static_cast<std::size_t>(h)});
  }
}

bool DialogWindow::zoomWindow() {
  ToggleZoom(this);
  return true;
}

void DialogWindow::onMouseUp(fc::FMouseEvent* ev) {
  fc::FDialog::onMouseUp(ev);
  PlacedByMouse(this, ev);
}

void DialogWindow::onClose(fc::FCloseEvent* ev) {
  Result = cmCancel;
  fc::FDialog::onClose(ev);
}

namespace {

fc::FPoint Pos(const Rect& r) { return fc::FPoint{r.ax, r.ay}; }
fc::FSize Size(const Rect& r) {
  return fc::FSize{static_cast<std::size_t>(std::max(1, r.bx - r.ax)),
                   static_cast<std::size_t>(std::max(1, r.by - r.ay))};
}

}  // namespace

}  // namespace toolkit

using namespace toolkit;

ControlPart& Dialog::Impl::Add(ControlPart::Type type, fc::FWidget* widget, bool focusable) {
  Controls.push_back(std::make_unique<ControlPart>());
  ControlPart& c = *Controls.back();
  c.ControlType = type;
  c.Widget = widget;
  if (focusable && !FirstFocusable) FirstFocusable = &c;
  return c;
}

Dialog::Dialog(Rect bounds, const std::string& title, HelpCtx help) : impl_(std::make_unique<Impl>()) {
  // Without a help context of its own a dialog takes that of the dialog it
  // opens over (a box there speaks for it), else the shell's box context:
  // F1 in it always has a topic to show.
  if (help == hcNoContext) {
    ScreenState* s = Screen();
    const HelpCtx under = s && !s->Modal.empty() ? CurrentHelpContext() : hcNoContext;
    help = under != hcNoContext ? under : s ? s->BoxHelp : hcNoContext;
  }
  impl_->Window = new DialogWindow(Desktop());
  DialogWindow* w = impl_->Window;
  w->setText(fc::FString(title));
  w->unsetResizeable();
  // The title sits on a line of its own above the frame: the dialog grows by
  // the rows the toolkit pads more than the classic frame, and its controls
  // keep their cells.
  const int height = bounds.by - bounds.ay + std::max(0, w->getTopPadding() - 1);
  // The bounds are cells of the classic desktop of 80 by 23 cells, which
  // stands in the middle of a larger desktop: a dialog centred there is
  // centred on any terminal.
  w->Classic = fc::FRect{fc::FPoint{bounds.ax + 1, bounds.ay + 2},
                         fc::FSize{static_cast<std::size_t>(bounds.bx - bounds.ax), static_cast<std::size_t>(height)}};
  w->Centred = fc::FRect{w->Classic.getPos() + ClassicDesktopShift(), w->Classic.getSize()};
  w->setGeometry(w->Centred.getPos(), w->Centred.getSize());
  w->setModal();
  SetHelp(w, help);
}

Dialog::~Dialog() {
  for (const auto& c : impl_->Controls) {
    ForgetWidget(c->Widget);
    for (auto* r : c->Radios.Buttons) ForgetWidget(r);
  }
  delete impl_->Window;
  if (impl_->FrontWindow && Screen() && Screen()->Modal.empty()) BringToFront(impl_->FrontWindow);
}

InputLine Dialog::AddInputLine(Rect r, std::size_t maxLength, HelpCtx help) {
  auto* e = new InputControl(impl_->Window);
  e->setGeometry(Pos(r), fc::FSize{Size(r).getWidth(), 1});
  e->setMaxLength(maxLength);
  e->unsetShadow();
  SetHelp(e, help);
  e->addCallback("activate", [this] {
    if (impl_->Window->DefaultCommand) impl_->Window->End(impl_->Window->DefaultCommand);
  });
  ControlPart& c = impl_->Add(ControlPart::Type::Input, e, true);
  c.Input = e;
  return InputLine(&c);
}

Label Dialog::AddLabel(Rect r, const std::string& text, const Control& linked) {
  auto* l = new fc::FLabel(HotText(text), impl_->Window);
  l->setGeometry(Pos(r), fc::FSize{Size(r).getWidth(), 1});
  if (linked.part_ && linked.part_->Widget) l->setAccelWidget(linked.part_->Widget);
  return Label(&impl_->Add(ControlPart::Type::Label, l, false));
}

StaticText Dialog::AddStaticText(Rect r, const std::string& text) {
  // One label per line, so that only the lines marked for it are centred.
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else line += c;
  }
  lines.push_back(line);
  fc::FLabel* first = nullptr;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < std::max(1, r.by - r.ay); ++i) {
    const bool centre = !lines[i].empty() && lines[i][0] == kCentre;
    auto* l = new fc::FLabel(fc::FString(centre ? lines[i].substr(1) : lines[i]), impl_->Window);
    l->setGeometry(fc::FPoint{r.ax, r.ay + static_cast<int>(i)}, fc::FSize{Size(r).getWidth(), 1});
    if (centre) l->setAlignment(fc::Align::Center);
    if (!first) first = l;
  }
  ControlPart& c = impl_->Add(ControlPart::Type::Static, first, false);
  c.Text = first;
  return StaticText(&c);
}

Button Dialog::AddButton(Rect r, const std::string& text, Command cmd, bool isDefault) {
  auto* b = new fc::FButton(HotText(text), impl_->Window);
  // The bounds hold the button's shadow, one column at the right and the
  // row below, as the classic button's did: so it stays off the frame.
  b->setGeometry(Pos(r), fc::FSize{std::max<std::size_t>(1, Size(r).getWidth() - 1), 1});
  ControlPart& c = impl_->Add(ControlPart::Type::Button, b, true);
  c.Cmd = cmd;
  b->addCallback("clicked", [this, &c] {
    if (c.Cmd != 0) impl_->Window->End(c.Cmd);
    else if (c.OnPress) c.OnPress();
  });
  if (isDefault) impl_->Window->DefaultCommand = cmd;
  return Button(&c);
}

RadioCluster Dialog::AddRadioButtons(Rect r, const std::vector<std::string>& items, HelpCtx help) {
  // The buttons are the dialog's own children, one per line of the bounds.
  ControlPart& c = impl_->Add(ControlPart::Type::Radio, nullptr, true);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* rb = new RadioControl(HotText(items[i]), impl_->Window, c.Radios, static_cast<int>(i));
    rb->setGeometry(fc::FPoint{r.ax, r.ay + static_cast<int>(i)}, fc::FSize{Size(r).getWidth(), 1});
    SetHelp(rb, help);
    rb->setFocusable(i == 0);
    c.Radios.Buttons.push_back(rb);
  }
  c.Widget = c.Radios.Buttons.empty() ? nullptr : c.Radios.Buttons.front();
  return RadioCluster(&c);
}

CheckBox Dialog::AddCheckBox(Rect r, const std::string& text, HelpCtx help) {
  auto* b = new CheckControl(HotText(text), impl_->Window);
  b->setGeometry(Pos(r), fc::FSize{Size(r).getWidth(), 1});
  SetHelp(b, help);
  ControlPart& c = impl_->Add(ControlPart::Type::Check, b, true);
  c.Check = b;
  return CheckBox(&c);
}

ListBox Dialog::AddListBox(Rect r, const std::vector<std::string>& lines, HelpCtx help) {
  auto* l = new ListControl(impl_->Window);
  // The list draws its own frame and scroll bar: one column wider, for the
  // bar the classic dialog placed beside it.
  l->setGeometry(Pos(r), fc::FSize{Size(r).getWidth() + 1, Size(r).getHeight()});
  for (const std::string& s : lines) l->insert(fc::FString(s));
  SetHelp(l, help);
  ControlPart& c = impl_->Add(ControlPart::Type::List, l, true);
  c.List = l;
  l->OnActivate = [this] {
    if (impl_->Window->DefaultCommand) impl_->Window->End(impl_->Window->DefaultCommand);
  };
  l->addCallback("row-changed", [l, &c] {
    if (c.OnListChange && l->getCount() > 0) c.OnListChange(static_cast<int>(l->currentItem()) - 1);
  });
  return ListBox(&c);
}

ViewControl Dialog::AddView(Rect r, View& view, HelpCtx help) {
  auto* v = new ViewWidget(view, impl_->Window);
  v->setGeometry(Pos(r), Size(r));
  SetHelp(v, help);
  return ViewControl(&impl_->Add(ControlPart::Type::View, v, true));
}

void Dialog::OnCommand(std::function<bool(Command)> handler) { impl_->Window->CommandHandler = std::move(handler); }

void Dialog::BindKey(Key key, Command cmd) { impl_->Window->OwnKeys.push_back({key, cmd}); }

void Dialog::OnValid(std::function<bool(Command)> valid) { impl_->Window->Valid = std::move(valid); }

void Dialog::SetNoFrameIcons() { impl_->Window->unsetTitlebarButtonVisibility(); }

void Dialog::SetResizeable() {
  DialogWindow* w = impl_->Window;
  w->setResizeable();
  const int width = static_cast<int>(w->getClientWidth()), height = static_cast<int>(w->getClientHeight());
  for (const auto& c : impl_->Controls)
    if (c->ControlType == ControlPart::Type::View && c->Widget) {
      fc::FWidget* v = c->Widget;
      w->Grow.push_back({v, width - (v->getX() + static_cast<int>(v->getWidth()) - 1),
                         height - (v->getY() + static_cast<int>(v->getHeight()) - 1)});
    }
}

void Dialog::Focus(const Control& control) { impl_->FocusAtStart = control.part_; }

Command Dialog::Execute() {
  DialogWindow* w = impl_->Window;
  ControlPart* focus = impl_->FocusAtStart ? impl_->FocusAtStart : impl_->FirstFocusable;
  if (focus) {
    fc::FWidget* target = focus->ControlType == ControlPart::Type::Radio ? focus->Radios.FocusTarget() : focus->Widget;
    if (target) target->setFocus();
    // The input line that has the focus as the dialog opens is selected,
    // so that what is typed first replaces its text.
    if (auto* line = dynamic_cast<InputControl*>(target)) line->SelectAll();
  }
  ScreenState& s = *Screen();
  if (s.Modal.empty()) {
    const std::vector<fc::FWindow*> windows = DesktopWindows();
    impl_->FrontWindow = windows.empty() ? nullptr : windows.back();
  }
  w->Result = cmCancel;
  w->Running = true;
  s.Modal.push_back(w);
  // exec shows the modal dialog and runs the event loop until done().
  w->exec();
  s.Modal.pop_back();
  w->Running = false;
  w->Ending = w->HoldsKeys = false;
  // Hiding a modal dialog ends the event loop it runs in: once its own loop
  // is over it stops being modal, so that its disposal leaves the loop of
  // the caller running.
  w->unsetModal();
  return w->Result;
}

Command Dialog::RunWhile(int intervalMs, std::function<bool()> step) {
  DialogWindow* w = impl_->Window;
  w->Step = std::move(step);
  w->StepInterval = std::chrono::milliseconds(intervalMs);
  const Command c = Execute();
  w->Step = nullptr;
  return c;
}

void Dialog::EndModal(Command cmd) { impl_->Window->End(cmd); }

void Dialog::Redraw() { impl_->Window->redraw(); }

// ---------------------------------------------------------------- handles

std::string InputLine::Text() const { return part_->Input->getText().toString(); }

void InputLine::SetText(const std::string& text) const {
  part_->Input->setText(fc::FString(text));
  if (part_->Input->isShown()) part_->Input->redraw();
}

int RadioCluster::Value(int keep) const { return part_->Radios.Value(keep); }

void RadioCluster::SetValue(int value) const { part_->Radios.SetValue(value); }

bool CheckBox::Checked() const { return part_->Check->isChecked(); }

void CheckBox::SetChecked(bool on) const {
  part_->Check->setChecked(on);
  if (part_->Check->isShown()) part_->Check->redraw();
}

int ListBox::Focused() const {
  auto* l = part_->List;
  if (l->getCount() == 0) return -1;
  return static_cast<int>(l->currentItem()) - 1;
}

void ListBox::SetLines(const std::vector<std::string>& lines) const {
  auto* l = part_->List;
  l->clear();
  for (const std::string& s : lines) l->insert(fc::FString(s));
  if (!lines.empty()) l->setCurrentItem(1);
  l->redraw();
}

void ListBox::OnFocus(std::function<void(int)> onChange) const { part_->OnListChange = std::move(onChange); }

void ListBox::OnChoose(std::function<void(int)> onChoose) const {
  auto* l = part_->List;
  l->OnActivate = [l, onChoose = std::move(onChoose)] {
    if (l->getCount() > 0) onChoose(static_cast<int>(l->currentItem()) - 1);
  };
}

void StaticText::SetText(const std::string& text) const {
  auto* l = part_->Text;
  const fc::FString t(text);
  if (l->getText() == t) return;
  l->setText(t);
  l->redraw();
}

Command Button::Cmd() const { return part_->Cmd; }

void Button::OnPress(std::function<void()> action) const { part_->OnPress = std::move(action); }

}  // namespace platform::ui
