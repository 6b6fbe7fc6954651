// The place dialogs: choosing the observing place from the places list
// ("Выберите место наблюдений"), and typing a new one into it ("Установите
// место наблюдений"). The place lines themselves are app/places.h.
#pragma once

#include <optional>
#include <string>

#include "common/places.h"
#include "platform/ui.h"
#include "windowed/app_tables.h"

namespace app {

// An observing place read from its line.
struct Place {
  std::string Name;    // 21 characters, trailing blanks kept
  Real Longitude = 0;  // degrees, positive west
  Real Latitude = 0;   // degrees, positive north
};

class PlaceDialog {
 public:
  explicit PlaceDialog(const PlaceList& places);
  // The place of the focused line; nothing when cancelled, when the list is
  // empty, or when the line's coordinates do not read as numbers.
  std::optional<Place> Run();

 private:
  const PlaceList& places_;
  platform::ui::Dialog dialog_;
  platform::ui::ListBox list_;
};

class NewPlaceDialog {
 public:
  NewPlaceDialog();
  // The place line of what was typed; nothing when cancelled or when a
  // coordinate is no number or out of range.
  std::optional<std::string> Run();

 private:
  platform::ui::Dialog dialog_;
  platform::ui::InputLine name_, longitude_, latitude_;
  platform::ui::RadioCluster fraction_;
};

}  // namespace app
