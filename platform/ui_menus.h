// The menu bar's entries, the status line's definitions (chosen by
// help-context range) and the texts with "~" around a hot-key letter.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_commands.h"

namespace platform::ui {

struct StatusItem {
  std::string Text;  // "~Alt-X~ Exit"; empty for an invisible binding
  Key KeyCode;
  Command Cmd;
};

struct StatusDef {
  HelpCtx Min, Max;
  std::vector<StatusItem> Items;
};

struct MenuEntry {
  enum class Kind { Item, Submenu, Separator };
  Kind EntryKind = Kind::Item;
  std::string Text;   // with "~" around the hot-key letter
  std::string Param;  // the key shown at the right ("F2"), may be empty
  Key KeyCode = Key::None;
  Command Cmd = 0;
  HelpCtx Help = hcNoContext;
  std::vector<MenuEntry> Items;  // of a submenu
};

// The first definition whose range holds ctx, or none: the status line's
// keys and bindings for that context.
inline const StatusDef* FindStatusDef(const std::vector<StatusDef>& defs, HelpCtx ctx) {
  for (const StatusDef& d : defs)
    if (ctx >= d.Min && ctx <= d.Max) return &d;
  return nullptr;
}

// "~X~" marks a hot-key letter; the visible text drops the tildes.
inline std::string VisibleText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '~') out += c;
  return out;
}

}  // namespace platform::ui
