// The results windows' registry: each window's lines (counted against the
// free memory), their saved state and the window itself; the save of the
// active window (F2), of every window at exit, and the question when a
// window with unsaved lines is closed. The results file and the write mode
// come from the application's settings, as they stand when a save happens.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/results.h"
#include "app/settings.h"
#include "platform/heapbudget.h"
#include "platform/ui.h"

namespace app {

class ResultWindows {
 public:
  using FailureReport = std::function<void(const std::filesystem::path& file, const std::string& reason)>;
  ResultWindows(TSettings& settings, platform::HeapBudget& memory, FailureReport reportFailure);

  // A new window of the lines, numbered after the ones before it.
  void Open(const std::string& title, std::vector<std::string> lines);
  // cmSaveResults: the active window saves its lines.
  void SaveActive();
  // Every window saves what it holds unsaved.
  void SaveAll();
  // Windows the user has closed leave with their lines.
  void Sweep();

 private:
  struct Window {
    Window(std::vector<std::string> lines, platform::HeapBudget* budget) : Viewer(std::move(lines), budget) {}
    TResultViewer Viewer;
    std::string Title;
    std::unique_ptr<platform::ui::TextWindow> Shown;
    bool Gone = false;
  };
  void Save(Window& w);

  TSettings& settings_;
  platform::HeapBudget& memory_;
  FailureReport reportFailure_;
  std::vector<std::unique_ptr<Window>> windows_;
  int nextNumber_ = 1;
};

}  // namespace app
