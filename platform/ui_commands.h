// Commands, help contexts, the keys the program binds and the bounds that
// dialogs and controls are placed by. Nothing here names the toolkit.
#pragma once

#include <cstdint>

namespace platform::ui {

using Command = std::uint16_t;
using HelpCtx = std::uint16_t;

// The framework's own commands, with their classic values.
inline constexpr Command cmQuit = 1, cmMenu = 3, cmClose = 4, cmZoom = 5, cmResize = 6, cmNext = 7, cmPrev = 8,
                         cmHelp = 9, cmOK = 10, cmCancel = 11, cmYes = 12, cmNo = 13, cmTile = 25, cmCascade = 26;
inline constexpr HelpCtx hcNoContext = 0, hcDragging = 1;

// The keys the program binds. None is "no key code" (a status key that only a
// mouse click issues, or a menu entry without a key).
enum class Key {
  None,
  AltX,
  AltSpace,
  AltF1,
  AltF3,
  F1,
  F2,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  ShiftF1,
  ShiftF6,
  CtrlF1,
  CtrlF4,
  CtrlF5,
  Esc
};

// Bounds as the dialogs give them: (ax,ay) the top-left cell, (bx,by) one past
// the bottom-right, dialogs in cells of the classic desktop of 80 by 23 cells
// (it starts below the menu bar; on a larger terminal it stands in the middle
// of the desktop), controls in cells of their dialog with the frame at 0.
struct Rect {
  int ax, ay, bx, by;
};

// The bounds of a box of width by height cells centred on the desktop of
// 80 by 23 cells.
inline Rect CentredOnDesktop(int width, int height) {
  const int ax = (80 - width) / 2, ay = (23 - height) / 2;
  return {ax, ay, ax + width, ay + height};
}

// Issues a command as a status-line key or a menu entry would: to the
// running modal dialog first, then to the shell's handler.
void IssueCommand(Command cmd);

}  // namespace platform::ui
