// The application object in its three layers: TBaseApp (program name and
// folder, the settings and their file, window arrangement, exit steps),
// THelpApp (F1 and the help window), TPredictorApp (menus, status line,
// clock, places and the run). Each dialog is a class of its own
// (period_dialog.h, place_dialogs.h, option_dialogs.h, help_window.h) and
// the results windows have their registry (results_windows.h); the layers
// build the screen, dispatch the commands, keep the settings and the state
// of the run, and call the dialogs through their entry points.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "astro/timescale.h"
#include "common/places.h"
#include "platform/heapbudget.h"
#include "platform/ui.h"
#include "windowed/app_tables.h"
#include "windowed/results_windows.h"
#include "windowed/settings.h"

namespace app {

using astro::Real;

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
  // The six settings of the settings file, as one value.
  TSettings Settings;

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
  virtual void ResultsFileNameDialog();
  virtual void WriteModeDialog();

  static void OutOfMemory();
  // An error box naming the file and why it could not be written.
  static void ReportWriteFailure(const std::filesystem::path& file, const std::string& reason);

  std::filesystem::path CfgPath() const;

  platform::ui::Shell Screen;
};

class THelpApp : public TBaseApp {
 public:
  using TBaseApp::TBaseApp;

  // True while a help window is open: F1 then opens no second one.
  bool HelpInUse = false;

 protected:
  // cmHelp with the focused view's context, guarded by HelpInUse.
  void OnHelpCommand(HelpCtx ctx) override;
  virtual void ShowHelp(HelpCtx ctx);
};

class ScreenRunObserver;

class TPredictorApp : public THelpApp {
 public:
  explicit TPredictorApp(const char* argv0);

  // The state of the next run, as the period and place dialogs set it.
  Real Longitude = 0, Latitude = 0;  // degrees, longitude positive west
  Real StartT = 0, EndT = 0;         // Julian centuries from J2000.0
  Real DeltaT = 0;                   // ET - UT, seconds
  bool OwnDeltaT = false;            // the reference method: each contact its own measured ET - UT
  std::string PlaceName;
  bool PeriodOk = false;
  bool PlaceOk = false;
  PlaceList Places;

  void PeriodDialog();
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
  void SaveAllResults() override;
  void ShowHelp(HelpCtx ctx) override;
  virtual void RunCalculation();

 private:
  void LoadPlacesFile();
  void SavePlacesFile();
  void Tick();

  ResultWindows results_;
  ScreenRunObserver* run_ = nullptr;  // while a run is on the screen
  std::filesystem::path placesFile_;  // the file the places came from, if any
  bool placesUnread_ = false;         // placesFile_ is there but could not be read: it is kept as it is
  std::array<std::uint16_t, 6> lastShown_{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::uint8_t redrawGap_ = 1;
};

}  // namespace app
