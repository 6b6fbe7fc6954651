#include "windowed/place_dialogs.h"

#include "windowed/refusal_box.h"

namespace app {

using namespace platform::ui;

PlaceDialog::PlaceDialog(const PlaceList& places)
    : places_(places), dialog_({17, 2, 63, 20}, "Выберите место наблюдений", hcSelectPlace) {
  dialog_.AddButton({7, 15, 17, 17}, "~O~k", cmOK, true);
  dialog_.AddButton({27, 15, 37, 17}, "~C~ancel", cmCancel, false);
  // One column right of the list's frame: the degree and minute marks stand
  // over the last digits of the degrees and minutes, as over the classic
  // frameless list.
  dialog_.AddStaticText({3, 1, 44, 2}, "  Город                Долгота  Широта");
  dialog_.AddStaticText({3, 2, 44, 3}, "                         o  ,E    o  ,N");
  list_ = dialog_.AddListBox({2, 3, 42, 14}, places_.Lines(), hcSelectPlace);
  dialog_.Focus(list_);
  // A line that does not read as a place, or an empty list, is said at once.
  dialog_.OnValid([this](Command) { return AcceptedOrShown(PlaceChoiceRefusal(places_.Lines(), list_.Focused())); });
}

std::optional<Place> PlaceDialog::Run() {
  const Command end = dialog_.Execute();
  const int focused = list_.Focused();
  if (end != cmOK || focused < 0) return std::nullopt;  // Cancel, or Ok on an empty list
  Place place;
  if (!DecodePlaceLine(places_.Lines()[static_cast<std::size_t>(focused)], place.Name, place.Longitude,
                       place.Latitude)) {
    return std::nullopt;
  }
  return place;
}

NewPlaceDialog::NewPlaceDialog() : dialog_({21, 2, 59, 17}, "Установите место наблюдений", hcNewPlace) {
  name_ = dialog_.AddInputLine({19, 2, 36, 3}, 128);
  dialog_.AddLabel({1, 2, 17, 3}, "Название города", name_);
  longitude_ = dialog_.AddInputLine({27, 5, 36, 6}, 128);
  dialog_.AddLabel({1, 4, 35, 5}, "Географическая долгота места", longitude_);
  dialog_.AddLabel({1, 5, 27, 6}, "/западная-со знаком \"-\"/", longitude_);
  latitude_ = dialog_.AddInputLine({27, 8, 36, 9}, 128);
  dialog_.AddLabel({1, 7, 35, 8}, "Географическая широта места", latitude_);
  dialog_.AddLabel({1, 8, 27, 9}, "/южная   -со знаком \"-\"/", latitude_);
  fraction_ = dialog_.AddRadioButtons({2, 11, 20, 13}, {"минуты дуги", "доли градуса"});
  dialog_.AddLabel({1, 10, 24, 11}, "Цифры дробной части:", fraction_);
  dialog_.AddButton({25, 10, 37, 12}, "Ok", cmOK, true);
  dialog_.AddButton({25, 12, 37, 14}, "Cancel", cmCancel, false);
  name_.SetText("");
  longitude_.SetText("00.00");
  latitude_.SetText("00.00");
  fraction_.SetValue(0);
  dialog_.Focus(name_);
  // Coordinates that are refused are said, and stay as typed to be mended.
  dialog_.OnValid([this](Command) {
    return AcceptedOrShown(NewPlaceRefusal(longitude_.Text(), latitude_.Text(), fraction_.Value(0)));
  });
}

std::optional<std::string> NewPlaceDialog::Run() {
  if (dialog_.Execute() == cmCancel) return std::nullopt;
  return ComposePlaceLine(name_.Text(), longitude_.Text(), latitude_.Text(), fraction_.Value(0));
}

}  // namespace app
