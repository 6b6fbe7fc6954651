// The dialogs' controls that FINAL CUT does not have as the classic
// framework had them: a list whose Enter and double click press the default
// button, a radio cluster that moves its mark with the arrow keys, and a
// widget that draws a View.
#pragma once

#include <final/final.h>

#include <functional>
#include <vector>

#include "platform/ui_dialogs.h"

namespace platform::ui::toolkit {

namespace fc = finalcut;

// A list box whose Enter and double click press the dialog's default button.
class ListControl : public fc::FListBox {
 public:
  using fc::FListBox::FListBox;
  std::function<void()> OnActivate;  // the default button, or what the dialog chose
  void onKeyPress(fc::FKeyEvent* ev) override;
  void onMouseDoubleClick(fc::FMouseEvent* ev) override;
};

// An input line that is selected when Tab or Shift-Tab brings the focus to
// it, or when it has the focus as its dialog opens: its text is drawn
// highlighted, and the first character typed then replaces the text (a key
// that moves the cursor keeps it). The first key, a click or the focus
// leaving ends the selection and its highlight, as in the classic input
// line.
class InputControl : public fc::FLineEdit {
 public:
  using fc::FLineEdit::FLineEdit;
  // Selects the whole text, the cursor after it.
  void SelectAll();
  void onFocusIn(fc::FFocusEvent* ev) override;
  void onFocusOut(fc::FFocusEvent* ev) override;
  void onKeyPress(fc::FKeyEvent* ev) override;
  void onMouseDown(fc::FMouseEvent* ev) override;
  // Shown with its dialog: the toolkit has drawn it without the highlight.
  void onShow(fc::FShowEvent* ev) override;
  // The toolkit's drawing, and the highlight of a selected text over it.
  void redraw() override;

 private:
  void Unselect();
  bool selected_ = false;
};

class RadioControl;

// The buttons of one radio cluster, children of the dialog one per line:
// exactly one marked (or none, until the user picks one), the arrow keys
// move the mark with the focus, and Tab reaches the cluster once, at its
// marked button. FINAL CUT's FButtonGroup is a scroll view that draws a
// frame with its title around its buttons, where the classic cluster has no
// frame and its label stands above it as a control of its own. Hence this
// hand-written cluster.
class RadioGroup {
 public:
  std::vector<RadioControl*> Buttons;
  // Marks button index (and focuses it); an index out of range does nothing.
  void Mark(int index, bool focus);
  int Value(int keep) const;
  void SetValue(int value);
  // Where the focus goes when the cluster is focused: its marked button.
  fc::FWidget* FocusTarget() const;
};

class RadioControl : public fc::FRadioButton {
 public:
  RadioControl(const fc::FString& caption, fc::FWidget* parent, RadioGroup& group, int index)
      : fc::FRadioButton(caption, parent), group_(group), index_(index) {}
  void onKeyPress(fc::FKeyEvent* ev) override;
  void onMouseUp(fc::FMouseEvent* ev) override;
  void onMouseDown(fc::FMouseEvent*) override {}

 private:
  RadioGroup& group_;
  int index_;
};

// A check box whose Enter belongs to the dialog (its default button), as
// the classic check box's did.
class CheckControl : public fc::FCheckBox {
 public:
  using fc::FCheckBox::FCheckBox;
  void onKeyPress(fc::FKeyEvent* ev) override;
};

// Draws a View's lines and hands it keys and clicks.
class ViewWidget : public fc::FWidget {
 public:
  ViewWidget(View& view, fc::FWidget* parent) : fc::FWidget(parent), view_(view) { setFocusable(); }
  void draw() override;
  void onKeyPress(fc::FKeyEvent* ev) override;
  void onMouseDown(fc::FMouseEvent* ev) override;
  void onMouseDoubleClick(fc::FMouseEvent* ev) override;

 private:
  // The keys the view has no use for belong to its dialog (Tab, Enter, Esc
  // and the status line's keys).
  void PassToDialog(fc::FKeyEvent* ev);
  View& view_;
};

}  // namespace platform::ui::toolkit
