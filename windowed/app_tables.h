// The application's fixed tables: commands, help contexts, the menu bar,
// the status line definitions and the hints, the sound entry's texts, and the
// clock's time text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

namespace app {

using platform::ui::Command;
using platform::ui::HelpCtx;

inline constexpr Command cmPrevHelpTopic = 99, cmAbout = 100, cmRun = 101, cmSelectPlace = 102, cmStarsOptions = 103,
                         cmNewPlace = 104, cmToggleSound = 105, cmHelpContents = 106, cmHelpOnHelp = 107,
                         cmResultsFileName = 200, cmWriteMode = 201, cmChangeDirDialog = 202, cmSaveResults = 240,
                         cmSaveAllResults = 1001;
// The details window: the previous and the next event of its table.
inline constexpr Command cmPrevEvent = 250, cmNextEvent = 251;
// The details window's event drawn on a map beside the results file.
inline constexpr Command cmMapEvent = 252;
// The details window's event drawn as the Moon seen from the place, beside
// the results file.
inline constexpr Command cmMoonViewEvent = 253;

inline constexpr HelpCtx hcResults = 2, hcHelpOnHelp = 3, hcHelpContents = 4, hcAbout = 6, hcFileMenu = 7, hcRun = 8,
                         hcOptionsMenu = 9, hcWindowsMenu = 10, hcHelpItem = 11, hcSave = 12, hcResultsFileName = 13,
                         hcChangeDir = 14, hcResize = 15, hcZoom = 16, hcTile = 17, hcCascade = 18, hcNext = 19,
                         hcPrev = 20, hcClose = 21, hcPeriod = 22, hcSelectPlace = 29, hcNewPlace = 30, hcStars = 31,
                         hcWriteMode = 32, hcSound = 35, hcExit = 36, hcMethod = 37, hcCalendars = 40,
                         hcHelpWindow = 99, hcCalculation = 100;
// The details window of an event.
inline constexpr HelpCtx hcDetails = 60;
// The message boxes, in the dialogs' range so that the status line offers F1
// for them: the program's messages in general (a box opened over no dialog
// and given no context of its own), the question before a window with an
// unsaved table closes, the question at exit with write mode "do not save",
// the question of a table too large for a window, a file that could not be
// written, and too little memory for a dialog or window.
inline constexpr HelpCtx hcMessages = 23, hcCloseUnsaved = 24, hcSaveAtExit = 25, hcTableTooLarge = 26,
                         hcNotWritten = 27, hcNoMemory = 28;

std::vector<platform::ui::MenuEntry> MenuBarEntries();
std::vector<platform::ui::StatusDef> StatusDefinitions();
using platform::ui::FindStatusDef;
// The hint shown right of the status keys; empty for contexts without one.
std::string Hint(HelpCtx ctx);

inline constexpr const char* kSoundOff = "Sound             OFF";
inline constexpr const char* kSoundOn = "Sound              ON";
inline constexpr const char* kSoundAtStart = "Sound          ON";

// A line of a message box or static text shown centred.
inline std::string Centred(const std::string& s) { return std::string(1, platform::ui::kCentre) + s; }

// 09:05:00 for 9 h 5 min 0 s.
std::string TimeText(unsigned hour, unsigned minute, unsigned second);

}  // namespace app
