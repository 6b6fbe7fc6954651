// What the dialogs say when they refuse a typed value or a chosen line: the
// lines of the message box, naming the field and what it accepts. An empty
// list means that nothing is refused. The dialog that asks stays open with
// what was typed.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace app {

using Refusal = std::vector<std::string>;

// The longitude and latitude texts of the new place dialog; fractionMode 0
// reads the digits after the point as minutes of arc, 1 as decimal degrees.
Refusal NewPlaceRefusal(const std::string& longitudeText, const std::string& latitudeText, int fractionMode);

// The six date texts of the period dialog (start year, month, day, end
// year, month, day): the first that is not a whole number of 0..65535.
Refusal PeriodTextsRefusal(const std::array<std::string, 6>& texts);

// The answer to the question for ET - UT: a number of magnitude below 1000.
Refusal DeltaTRefusal(const std::string& text);

// Ok in the places list: the focused line (-1 when the list is empty) must
// read as a place.
Refusal PlaceChoiceRefusal(const std::vector<std::string>& lines, int focused);

}  // namespace app
