#include "platform/fc/controls.h"

#include <string>

#include "platform/fc/dialog.h"

namespace platform::ui::toolkit {

// ---------------------------------------------------------------- list

void ListControl::onKeyPress(fc::FKeyEvent* ev) {
  if (ev->key() == fc::FKey::Return || ev->key() == fc::FKey::Enter) {
    ev->accept();
    if (OnActivate) OnActivate();
    return;
  }
  fc::FListBox::onKeyPress(ev);
}

void ListControl::onMouseDoubleClick(fc::FMouseEvent* ev) {
  fc::FListBox::onMouseDoubleClick(ev);
  if (OnActivate) OnActivate();
}

// ---------------------------------------------------------------- input line

void InputControl::onFocusIn(fc::FFocusEvent* ev) {
  fc::FLineEdit::onFocusIn(ev);
  const fc::FocusTypes how = ev->getFocusType();
  // The cursor after the text (the toolkit counts its positions from 1).
  if (how == fc::FocusTypes::NextWidget || how == fc::FocusTypes::PreviousWidget) SelectAll();
  else selected_ = false;
}

void InputControl::SelectAll() {
  selected_ = true;
  setCursorPosition(getText().getLength() + 1);
  if (isShown()) redraw();
}

void InputControl::onFocusOut(fc::FFocusEvent* ev) {
  const bool was = selected_;
  selected_ = false;
  fc::FLineEdit::onFocusOut(ev);
  if (was && isShown()) redraw();
}

void InputControl::Unselect() {
  selected_ = false;
  if (isShown()) redraw();
}

void InputControl::onKeyPress(fc::FKeyEvent* ev) {
  if (!selected_) {
    fc::FLineEdit::onKeyPress(ev);
    return;
  }
  const auto code = static_cast<std::uint32_t>(ev->key());
  const bool typed = code >= 0x20 && code < 0x110000 && code != 0x7F;
  const bool erases = ev->key() == fc::FKey::Backspace || ev->key() == fc::FKey::Del_char;
  if (typed || erases) clear();
  if (erases) {
    ev->accept();
    Unselect();
    return;
  }
  selected_ = false;
  fc::FLineEdit::onKeyPress(ev);
  // Whatever the key did (Tab and the arrows up and down go on to the
  // dialog), the highlight goes with the selection.
  if (isShown()) redraw();
}

void InputControl::onMouseDown(fc::FMouseEvent* ev) {
  selected_ = false;  // a click puts the cursor where it is
  fc::FLineEdit::onMouseDown(ev);
}

void InputControl::onShow(fc::FShowEvent* ev) {
  fc::FLineEdit::onShow(ev);
  if (selected_) redraw();
}

void InputControl::redraw() {
  fc::FLineEdit::redraw();
  if (!selected_ || !isShown() || getWidth() < 3) return;
  // The text as the toolkit shows it from the blank at the field's left, the
  // cursor after it in the last column: whole when it fits the cells between
  // them, else only its last characters.
  const std::size_t room = getWidth() - 2;
  fc::FString shown = getText();
  if (fc::getColumnWidth(shown) > room) {
    std::size_t from = 0;
    while (from < shown.getLength() && fc::getColumnWidth(shown.mid(from + 1, shown.getLength())) > room) ++from;
    shown = shown.mid(from + 1, shown.getLength());
  }
  if (shown.isEmpty()) return;
  // The classic input line's selected text: white on green.
  setColor(fc::FColor::White, fc::FColor::Green);
  print() << fc::FPoint{2, 1} << shown;
}

// ---------------------------------------------------------------- radio cluster

void RadioGroup::Mark(int index, bool focus) {
  if (index < 0 || index >= static_cast<int>(Buttons.size())) return;
  for (std::size_t i = 0; i < Buttons.size(); ++i) Buttons[i]->setChecked(static_cast<int>(i) == index);
  // Tab reaches the cluster once: only its marked button takes the focus.
  for (std::size_t i = 0; i < Buttons.size(); ++i) Buttons[i]->setFocusable(static_cast<int>(i) == index);
  if (focus) Buttons[static_cast<std::size_t>(index)]->setFocus();
  for (auto* rb : Buttons) rb->redraw();
}

int RadioGroup::Value(int keep) const {
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]->isChecked()) return static_cast<int>(i);
  return keep;
}

void RadioGroup::SetValue(int value) {
  const bool inRange = value >= 0 && value < static_cast<int>(Buttons.size());
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    Buttons[i]->setChecked(static_cast<int>(i) == value);
    // With none marked, the first button is where Tab enters the cluster.
    Buttons[i]->setFocusable(inRange ? static_cast<int>(i) == value : i == 0);
  }
}

fc::FWidget* RadioGroup::FocusTarget() const {
  if (Buttons.empty()) return nullptr;
  fc::FWidget* target = Buttons.front();
  for (auto* rb : Buttons)
    if (rb->isChecked()) target = rb;
  return target;
}

void RadioControl::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey k = ev->key();
  if (k == fc::FKey::Up || k == fc::FKey::Left || k == fc::FKey::Down || k == fc::FKey::Right) {
    ev->accept();
    const int step = (k == fc::FKey::Up || k == fc::FKey::Left) ? -1 : 1;
    group_.Mark(index_ + step, true);
    return;
  }
  if (k == fc::FKey::Space) {
    ev->accept();
    group_.Mark(index_, false);
    return;
  }
  // Enter belongs to the dialog (its default button); Tab and the rest
  // to the widget's usual handling.
  if (k == fc::FKey::Return || k == fc::FKey::Enter) return;
  fc::FRadioButton::onKeyPress(ev);
}

void RadioControl::onMouseUp(fc::FMouseEvent* ev) {
  if (ev->getButton() != fc::MouseButton::Left) return;
  setFocus();
  group_.Mark(index_, false);
}

// ---------------------------------------------------------------- check box

void CheckControl::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey k = ev->key();
  if (k == fc::FKey::Return || k == fc::FKey::Enter) return;
  fc::FCheckBox::onKeyPress(ev);
}

// ---------------------------------------------------------------- view

void ViewWidget::draw() {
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

void ViewWidget::onKeyPress(fc::FKeyEvent* ev) {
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

void ViewWidget::PassToDialog(fc::FKeyEvent* ev) {
  const fc::FKey k = ev->key();
  if (k == fc::FKey::Tab || k == fc::FKey::Back_tab) return;  // the toolkit moves the focus
  if (auto* d = dynamic_cast<DialogWindow*>(getParentWidget())) {
    d->onKeyPress(ev);
    ev->accept();
  }
}

void ViewWidget::onMouseDown(fc::FMouseEvent* ev) {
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

void ViewWidget::onMouseDoubleClick(fc::FMouseEvent* ev) {
  if (ev->getButton() != fc::MouseButton::Left) return;
  view_.Click(ev->getX() - 1, ev->getY() - 1, true);
  redraw();
}

}  // namespace platform::ui::toolkit
