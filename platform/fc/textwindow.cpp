// The text windows over the desktop: a FINAL CUT text view on the window's
// frame with its scroll bars, the window's number in its title bar.
#include <final/final.h>

#include <algorithm>

#include "platform/fc/state.h"
#include "platform/ui_shell.h"

namespace platform::ui {

using namespace toolkit;

namespace {

class TextArea;

// The marks of the lines cut at the text's left or right edge (see
// ShownPart), drawn over the toolkit's text after it: a widget of its own
// inside the text view, which the toolkit draws after the view each time it
// draws the window. It takes no keys and no clicks.
class CutMarks : public fc::FWidget {
 public:
  explicit CutMarks(TextArea* area);
  void draw() override;

 private:
  TextArea* area_;
};

// The text of a results window, with the toolkit's scrolling by keys,
// mouse and scroll bars; the status line's keys go on to the commands.
class TextArea : public fc::FTextView {
 public:
  explicit TextArea(fc::FWidget* parent) : fc::FTextView(parent) {
    // A scroll bar moved with the mouse scrolls the text without drawing
    // the window: the marks follow it.
    for (fc::FScrollbar* bar : Bars()) bar->addCallback("change-value", [this] { Marks->redraw(); });
    Marks = new CutMarks(this);
  }
  std::function<void(int line, bool clicked)> OnChoose;
  CutMarks* Marks = nullptr;

  // The first line in view: the vertical scroll bar holds the offset.
  int TopLine() const { return Offset(true); }
  // The first column in view, from the horizontal scroll bar.
  int LeftColumn() const { return Offset(false); }

  void onKeyPress(fc::FKeyEvent* ev) override {
    if (TakeDragKey(ev)) return;
    if (OnChoose && (ev->key() == fc::FKey::Return || ev->key() == fc::FKey::Enter)) {
      ev->accept();
      OnChoose(TopLine(), false);
      return;
    }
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
    // A click on the text (not on the frame or the scroll bars): the view
    // lies on the window's frame, so its text starts in its second row and
    // column.
    const int x = ev->getX(), y = ev->getY();
    if (OnChoose && ev->getButton() == fc::MouseButton::Left && y >= 2 && y < static_cast<int>(getHeight()) && x >= 2 &&
        x < static_cast<int>(getWidth()))
      OnChoose(TopLine() + y - 2, true);
  }
  // The view lies on its window's frame and wipes it when it scrolls: the
  // window draws the frame again.
  void Frame() {
    if (auto* w = getParentWidget()) w->redraw();
  }
  // The toolkit sets its scroll bars only for a view on the screen: once
  // the window is shown, once more.
  void Refit() { adjustSize(); }

 protected:
  void adjustSize() override {
    fc::FTextView::adjustSize();
    if (Marks) Marks->setGeometry(fc::FPoint{1, 1}, getSize());
  }

 private:
  std::vector<fc::FScrollbar*> Bars() const {
    std::vector<fc::FScrollbar*> bars;
    for (fc::FObject* child : getChildren())
      if (auto* bar = dynamic_cast<fc::FScrollbar*>(child)) bars.push_back(bar);
    return bars;
  }
  int Offset(bool vertical) const {
    for (const fc::FScrollbar* bar : Bars())
      if (vertical ? bar->getWidth() == 1 && bar->getHeight() > 1 : bar->getHeight() == 1 && bar->getWidth() > 1)
        return bar->getValue();
    return 0;
  }
};

CutMarks::CutMarks(TextArea* area) : fc::FWidget(area), area_(area) {
  ignorePadding();
  unsetFocusable();
  // A widget that is not enabled is passed over by the mouse: the clicks
  // reach the text below.
  setDisable();
}

void CutMarks::draw() {
  // The text lies inside the view's frame, from its second row and column.
  const int width = static_cast<int>(area_->getWidth()) - 2, height = static_cast<int>(area_->getHeight()) - 2;
  if (width < 1 || height < 1) return;
  const auto& lines = area_->getLines();
  const int top = area_->TopLine(), left = area_->LeftColumn();
  setColor(area_->getForegroundColor(), area_->getBackgroundColor());
  for (int y = 0; y < height && top + y < static_cast<int>(lines.size()); ++y) {
    const std::string shown = ShownPart(lines[static_cast<std::size_t>(top + y)].toString(),
                                        static_cast<std::size_t>(left), static_cast<std::size_t>(width));
    if (shown.rfind(kCutMark, 0) == 0) print() << fc::FPoint{2, 2 + y} << fc::FString(kCutMark);
    if (shown.size() >= std::string_view(kCutMark).size() &&
        shown.compare(shown.size() - std::string_view(kCutMark).size(), std::string::npos, kCutMark) == 0)
      print() << fc::FPoint{1 + width, 2 + y} << fc::FString(kCutMark);
  }
}

class TextWindowWidget : public fc::FDialog {
 public:
  TextWindowWidget(fc::FWidget* parent, const std::string& title, int number)
      : fc::FDialog(parent), title_(title), number_(number) {}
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
    FitTitle();
    if (Area) Layout();
  }

  void draw() override {
    FitTitle();
    fc::FDialog::draw();
    DrawNumber();
  }
  // F5, the zoom button and a double click on the title bar: over the
  // desktop between the menu bar and the status line, not the terminal.
  bool zoomWindow() override {
    ToggleZoom(this);
    return true;
  }
  // While it is dragged from the keyboard the window gets the keys.
  void onKeyPress(fc::FKeyEvent* ev) override {
    if (TakeDragKey(ev)) return;
    fc::FDialog::onKeyPress(ev);
  }
  // A window dragged or resized with the mouse: the screen around it is
  // drawn anew when the button is let go.
  void onMouseUp(fc::FMouseEvent* ev) override {
    fc::FDialog::onMouseUp(ev);
    PlacedByMouse(this, ev);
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

  // The title as the title bar can show it beside the number. The toolkit
  // centres it between the menu button and the zoom button (three cells
  // each) and cuts it with ".." only where it would reach the zoom button,
  // so on a narrow (tiled) window the number would cover its last letters.
  // A title that does not fit centred is shown from the left instead, cut
  // with ".." where needed so that it ends a blank before the number (the
  // blanks after it fill the bar, which keeps the toolkit from centring).
  void FitTitle() {
    const fc::FString full(title_);
    const int length = static_cast<int>(fc::getColumnWidth(full));
    const int area = static_cast<int>(getWidth()) - 6;
    const int room = area - static_cast<int>(std::to_string(number_).size()) - 3;
    fc::FString shown = full;
    if (3 + (area > length ? (area - length) / 2 : 0) + length > room + 3) {
      if (length > room)
        shown = room > 2 ? full.left(fc::getLengthFromColumnWidth(full, static_cast<std::size_t>(room - 2))) + ".."
                         : fc::FString();
      const int shownLength = static_cast<int>(fc::getColumnWidth(shown));
      if (area > shownLength) shown += fc::FString(static_cast<std::size_t>(area - shownLength), L' ');
    }
    if (getText() != shown) setText(shown);
  }

  void onClose(fc::FCloseEvent* ev) override;

 private:
  std::string title_;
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
  auto* w = new TextWindowWidget(Desktop(), title, number);
  w->Owner = impl_;
  w->FitTitle();
  w->setResizeable();
  w->Area = new TextArea(w);
  w->Area->ignorePadding();
  // One text of all lines: the view trims a blank line given alone away,
  // but keeps it between others.
  std::string all;
  std::size_t widest = 0;
  for (const std::string& l : lines) {
    all += l;
    all += '\n';
    widest = std::max(widest, fc::getColumnWidth(fc::FString(l)));
  }
  w->Area->append(fc::FString(all));
  // The view also trims the blank lines at the end of the text (the six
  // blanks that end every table): they are put back, so that the window
  // scrolls as far as the file it saves. An empty text given alone makes
  // two empty lines, the one too many is taken off again.
  while (w->Area->getRows() < lines.size()) w->Area->append(fc::FString());
  if (w->Area->getRows() > lines.size() && !lines.empty())
    w->Area->deleteRange(static_cast<int>(lines.size()), static_cast<int>(w->Area->getRows()) - 1);
  w->Area->OnChoose = impl_->H.OnChoose;
  SetHelp(w, help);
  SetHelp(w->Area, help);
  impl_->Widget = w;
  // Between the menu bar and the status line, as wide as its lines with the
  // frame on either side (the vertical scroll bar stands on the right one),
  // as far as the desktop reaches: on a wide terminal the lines show whole.
  // Never narrower than the smallest window the keys make.
  const int width = std::max(static_cast<int>(widest) + 2, 16);
  if (ScreenState* s = Screen()) s->WidthOfLines[w] = width;
  const fc::FRect area = DesktopArea();
  Place(w, fc::FRect{area.getPos(),
                     fc::FSize{std::min(area.getWidth(), static_cast<std::size_t>(width)), area.getHeight()}});
  w->Layout();
  w->show();
  w->Area->Refit();
  w->Area->setFocus();
  RepaintScreen();
}

TextWindow::~TextWindow() {
  if (impl_->Widget) {
    TextWindowWidget* w = impl_->Widget;
    w->Owner = nullptr;
    impl_->Widget = nullptr;
    delete w;
    RepaintScreen();
  }
  delete impl_;
}

bool TextWindow::IsOpen() const { return impl_->Widget != nullptr && impl_->Widget->isShown(); }

bool TextWindow::IsActive() const {
  if (!impl_->Widget) return false;
  return fc::FWindow::getActiveWindow() == impl_->Widget;
}

}  // namespace platform::ui
