// The details window of one results window: the circumstances of one event
// of its table and the picture of the Moon's disc; Up and Down step through
// the events of that table.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "predict/events.h"

namespace app {

class DetailsWindow {
 public:
  DetailsWindow(int resultsNumber, std::shared_ptr<const std::vector<predict::TEventRec>> events);

  // Opens the window, or brings it to the front, on events[index]; on the
  // text that there is no event when index is empty or the table has none.
  void Show(std::optional<std::size_t> index);
  // The previous (-1) or the next (+1) event, if there is one.
  void Step(int delta);
  bool IsOpen() const { return window_ && window_->IsOpen(); }
  bool IsActive() const { return window_ && window_->IsActive(); }
  // The event shown, if there is one.
  const predict::TEventRec* Event() const {
    return index_ && events_ && *index_ < events_->size() ? &(*events_)[*index_] : nullptr;
  }
  void Close() { window_.reset(); }

 private:
  std::vector<std::string> Content() const;

  int number_;
  std::shared_ptr<const std::vector<predict::TEventRec>> events_;
  std::optional<std::size_t> index_;
  std::unique_ptr<platform::ui::InfoWindow> window_;
};

}  // namespace app
