// The application object in its three layers: TBaseApp (program name and
// folder, settings file, window arrangement, exit steps), THelpApp (F1 and
// the help window), TPredictorApp (menus, status line, clock, places, option
// dialogs and the run).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_tables.h"
#include "app/places.h"
#include "app/results.h"
#include "app/settings.h"
#include "astro/timescale.h"
#include "platform/heapbudget.h"
#include "platform/ui.h"

namespace app {

using astro::Real;

// Program-wide values the results window reads.
extern std::string ResultsFileName;
extern std::uint16_t ResultsWriteMode;
extern bool HelpInUse;

class TBaseApp {
 public:
  explicit TBaseApp(const char* argv0);
  virtual ~TBaseApp() = default;
  TBaseApp(const TBaseApp&) = delete;
  TBaseApp& operator=(const TBaseApp&) = delete;

  int Run();

  std::string ProgName;
  std::string ProgDir;  // ends with '/'
  bool CfgOpened = false;

 protected:
  // The steps of construction that call the layers above run once the
  // screen is up, in the order of the layers.
  virtual void Start();
  virtual bool HandleCommand(Command cmd);
  virtual void Idle();
  // cmHelp from a key, the menu or the status line.
  virtual void OnHelpCommand(HelpCtx ctx);
  // The exit steps, outermost layer first, before the screen closes.
  virtual void Done();

  // cmSaveAllResults: every results window saves what it holds unsaved.
  virtual void SaveAllResults() {}
  virtual void CascadeWindows();
  virtual void TileWindows();
  virtual void ChangeDirDialog();
  virtual void ReadSettings(const SettingsReadResult& read) = 0;
  virtual TSettings WriteSettings() const = 0;
  void SaveConfig();
  void LoadConfig();
  virtual void ResultsFileNameDialog() = 0;
  virtual void WriteModeDialog() = 0;

  static void OutOfMemory();
  // An error box naming the file and why it could not be written.
  static void ReportWriteFailure(const std::filesystem::path& file, const std::string& reason);

  std::filesystem::path CfgPath() const;

  platform::ui::Shell Screen;
};

class THelpApp : public TBaseApp {
 public:
  using TBaseApp::TBaseApp;

 protected:
  // cmHelp with the focused view's context, guarded by HelpInUse.
  void OnHelpCommand(HelpCtx ctx) override;
  virtual void ShowHelp(HelpCtx ctx);
};

class ScreenRunObserver;

class TPredictorApp : public THelpApp {
 public:
  explicit TPredictorApp(const char* argv0);

  Real Longitude = 0, Latitude = 0;  // degrees, longitude positive west
  Real StartT = 0, EndT = 0;         // Julian centuries from J2000.0
  Real DeltaT = 0;                   // ET - UT, seconds
  std::string PlaceName;
  std::string StarFileName = "tarvin.dat";
  std::uint16_t MagIndex = 2;
  std::uint16_t AccuracyIndex = 1;
  bool PeriodOk = false;
  bool PlaceOk = false;
  bool SoundOn = true;
  PlaceList Places;

  void PeriodDialog();
  // The two calendars; the day numbers in and out, the closing command back.
  Command CalendarsDialog(HelpCtx help, std::int32_t& startDay, std::int32_t& endDay);
  void PlaceDialog();
  void NewPlaceDialog();
  void StarsDialog();
  void AboutBox();
  void ToggleSound();

  // The free memory the run's collections and the results windows count
  // against, with its safety reserve.
  platform::HeapBudget Memory;

 protected:
  void Start() override;
  bool HandleCommand(Command cmd) override;
  void Idle() override;
  void Done() override;
  void ReadSettings(const SettingsReadResult& read) override;
  TSettings WriteSettings() const override;
  void ResultsFileNameDialog() override;
  void WriteModeDialog() override;
  void SaveAllResults() override;
  void ShowHelp(HelpCtx ctx) override;
  virtual void RunCalculation();

 private:
  void LoadPlacesFile();
  void SavePlacesFile();
  void Tick();
  // The question for ET - UT; false when it was cancelled.
  bool AskDeltaT(std::int16_t middleYear);

  // One results window: its lines, their saved state and the window.
  struct ResultWindow {
    ResultWindow(std::vector<std::string> lines, platform::HeapBudget* budget) : Viewer(std::move(lines), budget) {}
    TResultViewer Viewer;
    std::string Title;
    std::unique_ptr<platform::ui::TextWindow> Window;
    bool Gone = false;
  };
  void OpenResultWindow(const std::string& title, std::vector<std::string> lines);
  void SaveResults(ResultWindow& w);

  std::vector<std::unique_ptr<ResultWindow>> results_;
  int nextWindowNumber_ = 1;
  ScreenRunObserver* run_ = nullptr;  // while a run is on the screen
  std::filesystem::path placesFile_;  // the file the places came from, if any
  std::array<std::uint16_t, 6> lastShown_{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::uint8_t redrawGap_ = 1;
};

}  // namespace app
