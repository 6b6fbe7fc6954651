// The lines of one results window and their saving into the results file by
// the write mode: 0 keeps them unsaved, 1 appends, 2 replaces the file's
// content. Once saved, later requests write nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/heapbudget.h"

namespace app {

// A table is written only when the file system holding the results file
// keeps more than this many bytes free after it.
inline constexpr std::uintmax_t kFreeSpaceStop = 1024;

// The free bytes of the file system that holds `file`.
using FreeSpaceProbe = std::function<std::uintmax_t(const std::filesystem::path& file)>;
std::uintmax_t FreeSpaceOf(const std::filesystem::path& file);

// The lines (UTF-8) written as code page 866 with CR LF, all of them:
// appended for mode 1, replacing the file for mode 2. Returns an empty text,
// or why the file could not be written (no room for the whole table is
// "No space left on device"); the file then holds what it held before.
std::string WriteResults(const std::filesystem::path& file, const std::vector<std::string>& lines, int mode,
                         const FreeSpaceProbe& freeSpace = FreeSpaceOf);

class TResultViewer {
 public:
  TResultViewer(std::vector<std::string> lines, platform::HeapBudget* budget);

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Saved() const { return saved_; }
  // False when taking the lines left the budget below its safety reserve:
  // the window is then refused (the framework's valid-view test), and
  // TakeLines gives the lines back, so that they can still go to the file.
  bool Valid() const { return valid_; }
  std::vector<std::string> TakeLines();

  struct SaveRequest {
    std::string* FileName;  // the results file name; a wildcard asks first
    int WriteMode;
    // The "Save Results As ..." question: the name chosen, or empty.
    std::function<std::string(const std::string& wildcard)> AskName;
    std::function<void(const std::filesystem::path& file, const std::string& reason)> ReportFailure;
    FreeSpaceProbe FreeSpace = FreeSpaceOf;
  };
  // Writes the lines unless saved already or the mode is 0. A cancelled name
  // question, or a file that cannot be written, leaves them unsaved.
  void SaveResults(const SaveRequest& request);

 private:
  std::vector<std::string> lines_;
  platform::BudgetCharge charge_;
  bool valid_ = true;
  bool saved_ = false;
};

}  // namespace app
