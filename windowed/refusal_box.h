// A refusal of app/refusals.h on the screen: the error box with its lines
// centred, over the dialog that stays open.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"
#include "windowed/app_tables.h"
#include "windowed/refusals.h"

namespace app {

// True when there is nothing to refuse; else the box, and false.
inline bool AcceptedOrShown(const Refusal& refusal) {
  if (refusal.empty()) return true;
  std::vector<std::string> lines;
  for (const std::string& line : refusal) lines.push_back(Centred(line));
  platform::ui::MessageBox(platform::ui::MessageKind::Error, lines, platform::ui::MessageButtons::Ok);
  return false;
}

}  // namespace app
