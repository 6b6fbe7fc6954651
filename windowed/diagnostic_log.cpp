/*
 * Opens the log anew for each line, in binary mode so that the line end stays a single '\n' on
 * Windows too.
 */
#include "windowed/diagnostic_log.h"

#include <fstream>

namespace app {

void AppendToLog(const std::filesystem::path& log, std::string_view line) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << line << '\n';
}

std::filesystem::path LogPathOf(const std::filesystem::path& program) {
  std::filesystem::path log = program;
  log.replace_extension(".log");
  return log;
}

}  // namespace app
