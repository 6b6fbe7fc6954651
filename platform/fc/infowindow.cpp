// A window of fixed text in the middle of the desktop: a FINAL CUT dialog
// window (not modal) drawing its lines itself, Up and Down handed to its
// owner, the status line's keys to the commands.
#include <final/final.h>

#include "platform/fc/state.h"
#include "platform/ui_shell.h"

namespace platform::ui {

using namespace toolkit;

namespace {

class InfoWidget : public fc::FDialog {
 public:
  using fc::FDialog::FDialog;
  // The widget and its Impl point at each other and either may go first, when the user closes the
  // window or when the InfoWindow is destroyed. Whichever side goes clears the other's pointer
  // before it is used again, and Owner is null once the InfoWindow no longer wants to hear from
  // the widget.
  ~InfoWidget() override;
  InfoWindow::Impl* Owner = nullptr;
  std::vector<fc::FString> Lines;

  void draw() override {
    fc::FDialog::draw();
    const auto& theme = getColorTheme();
    setColor(theme->dialog_fg, theme->dialog_bg);
    const int width = static_cast<int>(getWidth()) - 2;
    // Below the title bar and the frame's top row, inside its sides.
    const int height = static_cast<int>(getHeight()) - 3;
    for (int row = 0; row < height; ++row) {
      fc::FString text = row < static_cast<int>(Lines.size()) ? Lines[static_cast<std::size_t>(row)] : fc::FString();
      // Every cell of the interior, so that a shorter new line leaves
      // nothing of the old one.
      if (static_cast<int>(text.getLength()) > width) text = text.left(static_cast<std::size_t>(width));
      else text += fc::FString(static_cast<std::size_t>(width) - text.getLength(), L' ');
      // A window 40 wide and 10 high has 38 columns and 7 rows inside: row 0 lands on y 3 and row
      // 6 on y 9, just above the bottom frame at 10. Lines past the last row are not drawn.
      print() << fc::FPoint{2, row + 3} << text;
    }
  }

  void onKeyPress(fc::FKeyEvent* ev) override;
};

}  // namespace

struct InfoWindow::Impl {
  InfoWidget* Widget = nullptr;
  InfoWindow::Handlers H;
};

namespace {

InfoWidget::~InfoWidget() {
  // The screen's tables are keyed by address, so the entries must go before another widget can be
  // created at the same one.
  ForgetWidget(this);
  if (Owner) {
    InfoWindow::Impl* owner = Owner;
    // Cleared before OnGone runs, so that a handler asking IsOpen or calling SetLines finds the
    // window already gone.
    owner->Widget = nullptr;
    if (owner->H.OnGone) owner->H.OnGone();
  }
}

void InfoWidget::onKeyPress(fc::FKeyEvent* ev) {
  const fc::FKey key = ev->key();
  if ((key == fc::FKey::Up || key == fc::FKey::Down) && Owner && Owner->H.OnStep) {
    ev->accept();
    Owner->H.OnStep(key == fc::FKey::Up ? -1 : +1);
    return;
  }
  const Key k = FromFKey(key);
  if (k != Key::None) {
    // Esc counts as taken even when no command answers to it, and no key known to FromFKey is
    // passed on to the toolkit's own dialog handling.
    if (HandleKey(k) || k == Key::Esc) ev->accept();
    return;
  }
  fc::FDialog::onKeyPress(ev);
}

std::vector<fc::FString> ToLines(const std::vector<std::string>& lines) {
  std::vector<fc::FString> out;
  out.reserve(lines.size());
  for (const std::string& l : lines) out.emplace_back(l);
  return out;
}

}  // namespace

InfoWindow::InfoWindow(const std::string& title, int width, int height, const std::vector<std::string>& lines,
                       HelpCtx help, Handlers handlers)
    : impl_(new Impl) {
  impl_->H = std::move(handlers);
  auto* w = new InfoWidget(Desktop());
  w->Owner = impl_;
  w->Lines = ToLines(lines);
  w->setText(fc::FString(title));
  w->setResizeable();
  SetHelp(w, help);
  impl_->Widget = w;
  const fc::FWidget* desk = Desktop();
  // The two rows taken off are those of the menu bar and the status line. On an 80 by 25 desktop a
  // 40 by 11 window gets x = 1 + 40 / 2 = 21 and y = 2 + 12 / 2 = 8.
  const int dw = static_cast<int>(desk->getWidth()), dh = static_cast<int>(desk->getHeight()) - 2;
  width = std::min(width, dw);
  height = std::min(height, dh);
  w->setGeometry(fc::FPoint{1 + (dw - width) / 2, 2 + (dh - height) / 2},
                 fc::FSize{static_cast<std::size_t>(width), static_cast<std::size_t>(height)});
  w->show();
  w->setFocus();
  w->redraw();
}

InfoWindow::~InfoWindow() {
  if (impl_->Widget) {
    InfoWidget* w = impl_->Widget;
    // Cutting the link first keeps the widget's destructor from calling OnGone and from touching
    // impl_. A null Widget above means that the window was closed earlier and has nothing left to
    // delete.
    w->Owner = nullptr;
    impl_->Widget = nullptr;
    delete w;
    if (Desktop()) Desktop()->redraw();
  }
  delete impl_;
}

void InfoWindow::SetLines(const std::vector<std::string>& lines) {
  if (!impl_->Widget) return;
  impl_->Widget->Lines = ToLines(lines);
  impl_->Widget->redraw();
}

bool InfoWindow::IsOpen() const { return impl_->Widget != nullptr && impl_->Widget->isShown(); }

bool InfoWindow::IsActive() const {
  return impl_->Widget != nullptr && fc::FWindow::getActiveWindow() == impl_->Widget;
}

void InfoWindow::Activate() {
  if (!impl_->Widget) return;
  fc::FWindow::setActiveWindow(impl_->Widget);
  impl_->Widget->raiseWindow();
  impl_->Widget->setFocus();
  impl_->Widget->redraw();
}

}  // namespace platform::ui
