// The windowed text interface the application is written against, in four
// parts: commands, help contexts and keys (ui_commands.h); the menu bar and
// the status line chosen by help-context range (ui_menus.h); modal dialogs
// with typed controls, message boxes and the file and change-directory
// dialogs (ui_dialogs.h); the shell and its text windows (ui_shell.h). The
// terminal toolkit underneath stays inside platform/fc/; nothing in these
// headers names it.
#pragma once

#include "platform/ui_commands.h"
#include "platform/ui_dialogs.h"
#include "platform/ui_menus.h"
#include "platform/ui_shell.h"
