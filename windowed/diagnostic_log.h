// The log of the interactive program: the one-line diagnostics of the lunar
// fit and its evaluation go there and never onto the screen, where a line
// on the terminal would be written over the windows.
#pragma once

#include <filesystem>
#include <string_view>

namespace app {

// Appends `line` and a line end to the log file, created when missing. A log
// that cannot be written loses the line: the program goes on.
void AppendToLog(const std::filesystem::path& log, std::string_view line);

// The log of a program: its own file name with the extension ".log", beside
// it (so build/tarvin logs into build/tarvin.log).
std::filesystem::path LogPathOf(const std::filesystem::path& program);

}  // namespace app
