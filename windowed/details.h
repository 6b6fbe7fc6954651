// What the details window of a results window shows for one event: its
// circumstances in Russian beside a picture of the Moon's disc drawn with
// characters (the lit part by the phase and the bright limb's side, north
// up, east to the left as in the sky, the disappearance and reappearance
// points of the star on the limb at their position angles).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "predict/events.h"

namespace app {

// The picture: a disc 2 * kDiscRadiusRows + 1 rows high and, for the cells'
// aspect, twice as many columns wide, with the marks around it.
inline constexpr int kDiscRadiusRows = 5;
inline constexpr int kDiscRadiusColumns = 2 * kDiscRadiusRows;
inline constexpr int kPictureRows = 2 * kDiscRadiusRows + 5;
inline constexpr int kPictureColumns = 2 * kDiscRadiusColumns + 9;
inline constexpr const char* kLitCell = "█";
inline constexpr const char* kDarkCell = "░";
// The marks outside the limb: the star's disappearance and reappearance.
inline constexpr char kDisappearanceMark = 'D';
inline constexpr char kReappearanceMark = 'R';

// Where the mark of a position angle goes in the picture (row, column).
void MarkCell(predict::Real positionAngle, int& row, int& column);

// A planet's disc on the picture: the body's centre on the limb at the
// event's position angle (where it stands at the centre's contact), its
// radius in the Moon's at their apparent sizes; the cells whose centres
// lie on the disc, and the cell of its centre when none does (a disc under
// a cell, which every body is beside a Moon of kDiscRadiusRows rows).
// Empty for a star.
inline constexpr const char* kBodyDiscCell = "●";
std::vector<std::pair<int, int>> BodyDiscCells(const predict::TEventRec& event);

// The picture's rows for one event (its lines are kPictureColumns characters).
std::vector<std::string> MoonDiscPicture(const predict::TEventRec& event);

// The circumstances of events[index] as the window's text lines.
std::vector<std::string> DetailsText(const std::vector<predict::TEventRec>& events, std::size_t index);

// The window's whole content: the text with the picture at its right.
std::vector<std::string> DetailsLines(const std::vector<predict::TEventRec>& events, std::size_t index);

// The content when the results window holds no event.
std::vector<std::string> NoEventLines();

// The event of a line of a results table: its index among the events, or
// none for the title, header and closing lines.
bool EventOfLine(std::size_t line, std::size_t eventCount, std::size_t& index);

// The event chosen in a results table: a click on an event line gives that
// event, Enter the first event line in view (the last event when only the
// closing line is in view); none when the table has no event or the click
// was not on an event line.
std::optional<std::size_t> ChosenEvent(int line, bool clicked, std::size_t eventCount);

// Width and height of the details window (with its title bar and frame).
inline constexpr int kDetailsWidth = 78;
inline constexpr int kDetailsHeight = 22;  // a title bar, the frame, 19 rows of text

}  // namespace app
