#include "windowed/results.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/files.h"

namespace app {

namespace fs = std::filesystem;

std::uintmax_t FreeSpaceOf(const fs::path& file) {
  std::error_code ec;
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::current_path(ec);
  const fs::space_info info = fs::space(folder, ec);
  // Unknown: let the write itself tell.
  return ec ? UINTMAX_MAX : info.available;
}

std::string WriteResults(const fs::path& file, const std::vector<std::string>& lines, int mode,
                         const FreeSpaceProbe& freeSpace) {
  const std::string content = platform::EncodeCp866Lines(lines);
  // A table cut short would pass for the whole one: it goes in whole, with
  // more than kFreeSpaceStop bytes left over, or not at all.
  const std::uintmax_t available = freeSpace(file);
  if (available <= content.size() || available - content.size() <= kFreeSpaceStop) return std::strerror(ENOSPC);
  return mode == 2 ? platform::WriteFileReplacing(file, content) : platform::AppendToFile(file, content);
}

namespace {

std::size_t LinesBytes(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const std::string& l : lines) n += l.size() + sizeof(std::string);
  return n;
}

}  // namespace

TResultViewer::TResultViewer(std::vector<std::string> lines, platform::HeapBudget* budget)
    : lines_(std::move(lines)), charge_(budget, LinesBytes(lines_)), valid_(!budget || !budget->LowMemory()) {}

std::vector<std::string> TResultViewer::TakeLines() {
  charge_.Reset();
  return std::move(lines_);
}

void TResultViewer::SaveResults(const SaveRequest& request) {
  if (saved_ || request.WriteMode == 0) return;
  std::string& name = *request.FileName;
  if (name.find_first_of("*?") != std::string::npos) {
    const std::string chosen = request.AskName ? request.AskName(name) : std::string();
    // Cancelled: there is no file to write under a wildcard.
    if (chosen.empty()) return;
    name = chosen;
  }
  const std::string reason = WriteResults(name, lines_, request.WriteMode, request.FreeSpace);
  if (!reason.empty()) {
    if (request.ReportFailure) request.ReportFailure(name, reason);
    return;
  }
  saved_ = true;
}

}  // namespace app
