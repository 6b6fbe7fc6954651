// The results windows' registry: each window's lines (counted against the
// free memory), their saved state and the window itself; the save of the
// active window (F2), of every window at exit, and the question when a
// window with unsaved lines is closed. The results file and the write mode
// come from the application's settings, as they stand when a save happens.
// Each window keeps the events of its table for its details window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/event_map.h"
#include "platform/heapbudget.h"
#include "platform/ui.h"
#include "windowed/details_window.h"
#include "windowed/results.h"
#include "windowed/settings.h"

namespace app {

class ResultWindows {
 public:
  using FailureReport = std::function<void(const std::filesystem::path& file, const std::string& reason)>;
  ResultWindows(TSettings& settings, platform::HeapBudget& memory, FailureReport reportFailure);

  // A new window of the lines and the events they list, numbered after the
  // ones before it. A window whose lines would leave the free memory below
  // its safety reserve is refused (the framework's valid-view test): nothing
  // opens and the lines come back, for the results file.
  // `map` is what the map of one of its events needs of the run.
  std::optional<std::vector<std::string>> Open(const std::string& title, std::vector<std::string> lines,
                                               std::vector<predict::TEventRec> events = {},
                                               std::optional<EventMapRun> map = std::nullopt);
  // The table of a refused window offered to the results file, with the
  // question of a table too large for a window: Yes asks for the file name
  // and appends the table whole (or says why it could not).
  void OfferToFile(const std::vector<std::string>& lines);
  // cmSaveResults: the active window saves its lines.
  void SaveActive();
  // Every window saves what it holds unsaved.
  void SaveAll();
  // cmPrevEvent, cmNextEvent: the active details window steps.
  void StepDetails(int step);
  // cmMapEvent: the map of the active details window's event written beside
  // the results file, and a box that says where (or why not).
  void MapDetails();
  // cmMoonViewEvent: the picture of the Moon at the active details window's
  // occultation written beside the results file, and a box that says where
  // (or why not).
  void MoonViewDetails();
  // Windows the user has closed leave with their lines.
  void Sweep();

 private:
  struct Window {
    Window(std::vector<std::string> lines, platform::HeapBudget* budget) : Viewer(std::move(lines), budget) {}
    TResultViewer Viewer;
    std::string Title;
    std::unique_ptr<platform::ui::TextWindow> Shown;
    bool Gone = false;
    // The events of the table, with their circumstances, and the window
    // that shows one of them (it goes with the results window).
    std::shared_ptr<const std::vector<predict::TEventRec>> Events;
    std::unique_ptr<DetailsWindow> Details;
    std::optional<EventMapRun> Map;
  };
  void Save(Window& w);
  // A drawing of the active details window's event written beside the
  // results file, and a box that says where (or why not).
  struct DetailsDrawing {
    std::function<std::string(const std::string& resultsFile, const predict::TEventRec& event)> PathOf;
    std::function<std::string(const Window& w, const predict::TEventRec& event, const std::string& path)> Write;
    const char* Written;
    const char* NotWritten;
  };
  void DrawDetailsEvent(const DetailsDrawing& drawing);
  // Enter (the first line in view) or a click on a line of window w.
  void ShowDetails(Window& w, int number, int line, bool clicked);

  TSettings& settings_;
  platform::HeapBudget& memory_;
  FailureReport reportFailure_;
  std::vector<std::unique_ptr<Window>> windows_;
  int nextNumber_ = 1;
};

}  // namespace app
