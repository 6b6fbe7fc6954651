/*
 * Holds a shared event table and the index of the event on display. Show sets the index, then
 * refills the open window or builds a new one; Step moves the index within the table, and both get
 * their text from Content.
 */
#include "windowed/details_window.h"

#include "windowed/app_tables.h"
#include "windowed/details.h"

namespace app {

DetailsWindow::DetailsWindow(int resultsNumber, std::shared_ptr<const std::vector<predict::TEventRec>> events)
    : number_(resultsNumber), events_(std::move(events)) {}

std::vector<std::string> DetailsWindow::Content() const {
  if (!index_ || !events_ || *index_ >= events_->size()) return NoEventLines();
  return DetailsLines(*events_, *index_);
}

void DetailsWindow::Show(std::optional<std::size_t> index) {
  index_ = index;
  if (window_ && window_->IsOpen()) {
    window_->SetLines(Content());
    window_->Activate();
    return;
  }
  platform::ui::InfoWindow::Handlers h;
  // The handler keeps this, so the object must not move while the window lives.
  h.OnStep = [this](int step) { Step(step); };
  window_ =
      std::make_unique<platform::ui::InfoWindow>("Обстоятельства явления / окно " + std::to_string(number_),
                                                 kDetailsWidth, kDetailsHeight, Content(), hcDetails, std::move(h));
}

void DetailsWindow::Step(int delta) {
  if (!index_ || !events_ || !window_) return;
  // Signed, so that stepping back from event 0 gives -1 and is refused instead of wrapping round.
  const auto next = static_cast<long long>(*index_) + delta;
  if (next < 0 || next >= static_cast<long long>(events_->size())) return;
  index_ = static_cast<std::size_t>(next);
  window_->SetLines(Content());
}

}  // namespace app
