/*
 * Wires the screen shell to the application and carries each command to its dialog, to the results
 * windows or to a run. A command goes to the virtual HandleCommand, where the base layer's cases
 * are tried before those of the layer above. Dialogs hand back an optional value that is copied
 * into the settings or the run's state only when there is one, so a cancel leaves the earlier
 * values standing. A run asks for period and place, packs that state into one input and passes the
 * outcome to the results windows. Start and Done frame the session: settings are loaded first, and
 * everything is saved before the screen quits.
 */
#include "windowed/predictor_app.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/helpfile.h"
#include "predict/run_method.h"
#include "windowed/help_window.h"
#include "windowed/option_dialogs.h"
#include "windowed/period_dialog.h"
#include "windowed/place_dialogs.h"
#include "windowed/run_screen.h"

namespace app {

namespace fs = std::filesystem;
using namespace platform::ui;

// ---------------------------------------------------------------- TBaseApp

TBaseApp::TBaseApp(const char* argv0) : Screen(argv0) {
  // Name and folder from the program file's own path, as the system reports
  // it for the running executable; the current folder when there is none.
  const fs::path own = platform::OwnProgramPath(argv0 && *argv0 ? fs::path(argv0).filename().string() : "tarvin");
  // The stem names the settings, help and places files: a program at /opt/sky/tarvin.bin gives
  // "tarvin", hence tarvin.cfg, tarvin.HLP and tarvin.PLC. A renamed program therefore looks for
  // other files.
  ProgName = own.stem().string();
  fs::path dir = own.parent_path();
  std::error_code ec;
  // With an error code, current_path gives an empty path on failure instead of throwing; ProgDir
  // then ends up as "/".
  if (dir.empty()) dir = fs::current_path(ec);
  ProgDir = dir.string();
  if (ProgDir.empty() || ProgDir.back() != '/') ProgDir += '/';

  Screen.SetMenuBar(MenuBarEntries());
  Screen.SetStatusLine(StatusDefinitions());
  Screen.SetBoxHelp(hcMessages);
  Shell::Handlers h;
  // A dialog or window that cannot be built for want of memory is refused
  // with the out-of-memory box, and the command does nothing more.
  h.OnCommand = [this](Command cmd) {
    try {
      return HandleCommand(cmd);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
      return true;
    }
  };
  // The handlers below keep a pointer to this object. That holds because Screen is a member of it
  // and the class can't be copied.
  h.Hint = [](HelpCtx ctx) { return Hint(ctx); };
  h.OnIdle = [this] { Idle(); };
  // Start can't be called from this constructor: the derived layers don't exist yet, so the call
  // would not reach their overrides, and ReadSettings has no body in this class.
  h.OnStart = [this] { Start(); };
  h.OnHelp = [this](HelpCtx ctx) { OnHelpCommand(ctx); };
  Screen.SetHandlers(std::move(h));
}

int TBaseApp::Run() { return Screen.Run(); }

void TBaseApp::Start() { LoadConfig(); }

fs::path TBaseApp::CfgPath() const {
  // An existing file of another case is the same file.
  const std::string name = ProgName + ".cfg";
  // Loading and saving both come through here, so a file found as TARVIN.CFG is also the one
  // written back, with no second tarvin.cfg beside it.
  if (auto found = platform::FindFileNoCase(ProgDir, name)) return *found;
  return fs::path(ProgDir) / name;
}

void TBaseApp::LoadConfig() {
  SettingsReadResult read;
  const std::optional<std::string> bytes = platform::ReadWholeFile(CfgPath());
  // Set before ReadSettings, which looks at it to tell a damaged file from an absent one.
  // ReadSettings is called in both cases, with default values when there is no file.
  CfgOpened = bytes.has_value();
  if (CfgOpened) read = ParseSettings(*bytes);
  ReadSettings(read);
}

void TBaseApp::SaveConfig() {
  const fs::path path = CfgPath();
  // An empty reason means the file was written. Any other text goes into the error box.
  const std::string reason = platform::WriteFileReplacing(path, FormatSettings(WriteSettings()));
  if (!reason.empty()) ReportWriteFailure(path, reason);
}

void TBaseApp::OutOfMemory() {
  MessageBox(MessageKind::Error, {Centred("Для этой операции"), Centred("не хватает памяти.")}, MessageButtons::Ok,
             hcNoMemory);
}

void TBaseApp::ReportWriteFailure(const fs::path& file, const std::string& reason) {
  MessageBox(MessageKind::Error,
             {Centred("Не удалось записать файл"), Centred(file.filename().string()), Centred(reason)},
             MessageButtons::Ok, hcNotWritten);
}

// True means the command was handled. The layer above stops at true and tries its own cases only
// on false.
bool TBaseApp::HandleCommand(Command cmd) {
  switch (cmd) {
    case cmResultsFileName: ResultsFileNameDialog(); return true;
    case cmWriteMode: WriteModeDialog(); return true;
    case cmChangeDirDialog: ChangeDirDialog(); return true;
    case cmTile: TileWindows(); return true;
    case cmCascade: CascadeWindows(); return true;
    case cmQuit:
      // Done comes before Quit because its steps may still open boxes: the question about the
      // results and any write failure.
      Done();
      Screen.Quit();
      return true;
    default: return false;
  }
}

void TBaseApp::Idle() {
  const bool tileable = Screen.HasTileableWindow();
  Screen.EnableCommand(cmTile, tileable);
  Screen.EnableCommand(cmCascade, tileable);
}

void TBaseApp::Done() {
  // The settings go to disk before the question below, so a Yes sets the mode to 1 for the saving
  // that follows while the file keeps 0.
  SaveConfig();
  if (Settings.ResultsWriteMode == 0) {
    const Command answer =
        MessageBox(MessageKind::Warning, {Centred("Может Вы сохраните Ваши"), Centred("результаты ?")},
                   MessageButtons::YesNo, hcSaveAtExit);
    if (answer == cmYes) Settings.ResultsWriteMode = 1;
  }
  SaveAllResults();
}

void TBaseApp::CascadeWindows() { Screen.CascadeWindows(); }
void TBaseApp::TileWindows() { Screen.TileWindows(); }
void TBaseApp::ChangeDirDialog() { platform::ui::ChangeDirDialog(hcChangeDir); }

void TBaseApp::ResultsFileNameDialog() {
  if (const std::optional<std::string> chosen = AskResultsFileName(Settings.ResultsFileName))
    Settings.ResultsFileName = *chosen;
}

void TBaseApp::WriteModeDialog() {
  // The app:: prefix is needed: inside the class the plain name means this method, not the dialog
  // class.
  if (const std::optional<TSettings> chosen = app::WriteModeDialog(Settings).Run()) Settings = *chosen;
}

// ---------------------------------------------------------------- THelpApp

void TBaseApp::OnHelpCommand(HelpCtx) {}

void THelpApp::OnHelpCommand(HelpCtx ctx) {
  if (HelpInUse) return;
  HelpInUse = true;
  ShowHelp(ctx);
  HelpInUse = false;
}

void THelpApp::ShowHelp(HelpCtx ctx) {
  // This path serves only the error box, which names the file expected. The reading below uses the
  // name found without regard to case.
  const fs::path file = fs::path(ProgDir) / (ProgName + ".HLP");
  const auto found = platform::FindFileNoCase(ProgDir, ProgName + ".HLP");
  const std::optional<std::string> bytes = found ? platform::ReadWholeFile(*found) : std::nullopt;
  if (!bytes) {
    MessageBox(MessageKind::Error, {Centred("Нет файла Help"), Centred(file.string())}, MessageButtons::Ok);
    return;
  }
  // The file is read anew for every help window; a file that is no help
  // file has no topics.
  const platform::HelpFile help(*bytes);
  HelpWindow(help, ctx).Run();
}

// ---------------------------------------------------------------- TPredictorApp

TPredictorApp::TPredictorApp(const char* argv0)
    : THelpApp(argv0), results_(Settings, Memory, [](const fs::path& file, const std::string& reason) {
        // Settings belongs to the base class and Memory is declared before results_, so both are
        // already built when they are passed here. Moving Memory below results_ would break that.
        ReportWriteFailure(file, reason);
      }) {}

void TPredictorApp::Start() {
  // The base step must come first: it loads the settings that StarsDialog opens with at the end.
  THelpApp::Start();
  Longitude = Latitude = StartT = EndT = 0;
  PlaceName.clear();
  PeriodOk = PlaceOk = false;
  LoadPlacesFile();
  StarsDialog();
}

void TPredictorApp::ReadSettings(const SettingsReadResult& read) {
  Tick();
  // Without a file the values read are the defaults.
  if (CfgOpened && read.ReadError)
    MessageBox(MessageKind::Error, {Centred("Error in file " + ProgName + ".CFG")}, MessageButtons::Ok);
  Settings = read.Values;
  // Twice: the entry shows the state read and the sound ends as it was.
  ToggleSound();
  ToggleSound();
}

TSettings TPredictorApp::WriteSettings() const { return Settings; }

bool TPredictorApp::HandleCommand(Command cmd) {
  if (THelpApp::HandleCommand(cmd)) return true;
  switch (cmd) {
    case cmAbout: AboutBox(); return true;
    case cmRun: RunCalculation(); return true;
    case cmStarsOptions: StarsDialog(); return true;
    case cmSelectPlace: PlaceDialog(); return true;
    case cmNewPlace: NewPlaceDialog(); return true;
    case cmToggleSound: ToggleSound(); return true;
    case cmHelpContents: ShowHelp(0); return true;
    case cmHelpOnHelp: ShowHelp(hcHelpOnHelp); return true;
    case cmSaveResults: results_.SaveActive(); return true;
    case cmPrevEvent: results_.StepDetails(-1); return true;
    case cmNextEvent: results_.StepDetails(+1); return true;
    case cmMapEvent: results_.MapDetails(); return true;
    case cmMoonViewEvent: results_.MoonViewDetails(); return true;
    default: return false;
  }
}

void TPredictorApp::Idle() {
  THelpApp::Idle();
  Tick();
  results_.Sweep();
}

void TPredictorApp::Tick() {
  const std::tm local = platform::LocalNow();
  const auto second = static_cast<std::uint16_t>(local.tm_sec);
  // The seconds shown start as 65535, so the first call has a gap of at least 65475 and draws at
  // once. Later a gap of 0 within the same second draws nothing, and the step from 59 to 0 counts
  // as 59 through the absolute value.
  const int gap = std::abs(static_cast<int>(second) - static_cast<int>(lastShown_[5]));
  if (gap < redrawGap_) return;
  lastShown_[3] = static_cast<std::uint16_t>(local.tm_hour);
  lastShown_[4] = static_cast<std::uint16_t>(local.tm_min);
  lastShown_[5] = second;
  Screen.SetClockText(TimeText(lastShown_[3], lastShown_[4], lastShown_[5]));
}

void TPredictorApp::Done() {
  // The places are written first; the base step then saves the settings, asks about the results
  // and saves them.
  SavePlacesFile();
  THelpApp::Done();
}

void TPredictorApp::SaveAllResults() { results_.SaveAll(); }

void TPredictorApp::RunCalculation() {
  SaveConfig();
  // Each dialog sets its Ok flag anew, so a cancel ends the command here and values left from an
  // earlier run are never used.
  PeriodDialog();
  if (!PeriodOk) return;
  PlaceDialog();
  if (!PlaceOk) return;
  // The name comes from its line with trailing blanks kept. It is trimmed once here, so the run
  // and the window title use the same text.
  PlaceName = predict::TrimPlaceName(PlaceName);

  predict::RunInput in;
  // The exact name is tried first, then one differing in case; if neither exists the exact path is
  // passed on. An absolute StarFileName replaces ProgDir altogether, as path joining does.
  fs::path catalogue = fs::path(ProgDir) / Settings.StarFileName;
  std::error_code ec;
  if (!fs::exists(catalogue, ec))
    if (auto found = platform::FindFileNoCase(ProgDir, Settings.StarFileName)) catalogue = *found;
  in.CataloguePath = catalogue.string();
  in.StarFileName = Settings.StarFileName;
  in.PlaceName = PlaceName;
  in.LongitudeEast = -Longitude;  // the places list keeps its longitudes west positive
  in.Latitude = Latitude;
  in.StartT = StartT;
  in.EndT = EndT;
  in.DeltaT = DeltaT;
  // Both the period dialog's answer and the method must allow it. The map data below take this
  // combined value, not the member.
  in.OwnDeltaT = OwnDeltaT && predict::RunMethodOf(Settings.AccuracyIndex).DeltaTOfEachContact();
  in.MagIndex = Settings.MagIndex;
  in.AccuracyIndex = Settings.AccuracyIndex;
  in.SoundOn = Settings.SoundOn;
  // The user's setting is left alone; only this run's input drops the planets when the method
  // doesn't list them.
  in.Planets = Settings.Planets && predict::RunMethodOf(Settings.AccuracyIndex).ListsPlanets();

  // When the observer asks for a file name and the user cancels, the dialog leaves the setting
  // unchanged and the earlier name is returned.
  ScreenRunObserver screen({[this] {
    ResultsFileNameDialog();
    return Settings.ResultsFileName;
  }});
  // Set only while Run is working, so that ShowHelp can hold the run. It must be cleared before
  // the local observer goes out of scope.
  run_ = &screen;
  predict::RunOutcome outcome = screen.Run(in, Memory);
  run_ = nullptr;
  if (outcome.OccultedCount > 0 && outcome.Mode == predict::OutputMode::Window) {
    if (!outcome.Lines.Lines().empty()) {
      // Refused for want of memory: the box says so, and the table may still go to the file.
      const std::string title = "Покрытия звезд Луной / " + PlaceName + " /";
      // The sign of the longitude is turned as for the run input: a place at 30 degrees east is
      // kept as -30 and goes in as 30.
      EventMapRun map{in.CataloguePath,
                      in.DeltaT,
                      in.OwnDeltaT,
                      PlaceName,
                      static_cast<double>(-Longitude),
                      static_cast<double>(Latitude)};
      // Open returns something only when it refuses, and that is what is offered to the file. The
      // lines and events are moved out of the outcome here, so it must not be read for them
      // afterwards.
      if (const auto refused =
              results_.Open(title, outcome.Lines.TakeLines(), std::move(outcome.Events), std::move(map))) {
        OutOfMemory();
        results_.OfferToFile(*refused);
      }
    }
    CascadeWindows();
  }
}

void TPredictorApp::ShowHelp(HelpCtx ctx) {
  // The run waits while help is on the screen.
  ScreenRunObserver* run = run_;
  // Null outside a run, when help simply opens. The copy makes sure the release goes to the same
  // observer that was held.
  if (run) run->Hold(true);
  THelpApp::ShowHelp(ctx);
  if (run) run->Hold(false);
}

// ---------------------------------------------------------------- dialogs

void TPredictorApp::PeriodDialog() {
  const std::optional<PeriodChoice> chosen =
      app::PeriodDialog(app::PeriodDialog::ForMethod{Settings.AccuracyIndex}).Run();
  PeriodOk = chosen.has_value();
  if (!chosen) return;
  StartT = chosen->Range.StartT;
  EndT = chosen->Range.EndT;
  DeltaT = chosen->DeltaT;
  OwnDeltaT = chosen->OwnDeltaT;
}

void TPredictorApp::PlaceDialog() {
  const std::optional<Place> chosen = app::PlaceDialog(Places).Run();
  PlaceOk = chosen.has_value();
  if (!chosen) return;
  PlaceName = chosen->Name;
  Longitude = chosen->Longitude;
  Latitude = chosen->Latitude;
}

void TPredictorApp::NewPlaceDialog() {
  PlaceOk = false;
  // The new place only joins the list; it isn't chosen for a run, which asks for its place each
  // time. The list reaches the disk at exit.
  if (const std::optional<std::string> line = app::NewPlaceDialog().Run()) Places.Insert(*line);
}

void TPredictorApp::StarsDialog() {
  if (const std::optional<TSettings> chosen = app::StarsDialog(Settings).Run()) Settings = *chosen;
}

void TPredictorApp::AboutBox() { app::AboutBox().Run(); }

void TPredictorApp::ToggleSound() {
  // With no text under this key nothing changes, not even the setting.
  if (Screen.MenuEntryText(Key::CtrlF4).empty()) return;
  // The old value picks the text for the new state: with sound on, the entry becomes kSoundOff and
  // the setting false; a second call gives kSoundOn and true.
  Screen.SetMenuEntryText(Key::CtrlF4, Settings.SoundOn ? kSoundOff : kSoundOn);
  Settings.SoundOn = !Settings.SoundOn;
}

// ---------------------------------------------------------------- places

void TPredictorApp::LoadPlacesFile() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  const auto found = platform::FindFileNoCase(here, ProgName + ".PLC");
  // The path is remembered because the current folder can be changed during the session. A
  // directory of that name counts as no file.
  placesFile_ = found && !fs::is_directory(*found, ec) ? *found : fs::path();
  std::string problem;
  Places = LoadPlaces(here, ProgName + ".PLC", problem);
  // A places file that is there but cannot be read (too large, no file to
  // read, no permission) is the user's all the same: the built-in list
  // stands in for it, and it is not written over at the end.
  placesUnread_ = !problem.empty() && found.has_value();
  if (placesUnread_) {
    // Only the text after the last ": " is shown, since the box names the file itself: "a.PLC: no
    // permission" is cut at 5 + 2 = 7, leaving "no permission". Without that mark the whole text
    // is shown.
    const std::string reason = problem.substr(problem.rfind(": ") == std::string::npos ? 0 : problem.rfind(": ") + 2);
    MessageBox(MessageKind::Error,
               {Centred("Не удалось прочитать файл"), Centred(found->filename().string()), Centred(reason),
                Centred("Список мест не будет в него записан")},
               MessageButtons::Ok);
  }
}

void TPredictorApp::SavePlacesFile() {
  if (placesUnread_) return;
  std::error_code ec;
  // When no file was found at the start, a new one is made in the folder that is current at exit.
  const fs::path path = placesFile_.empty() ? fs::current_path(ec) / (ProgName + ".plc") : placesFile_;
  const std::string reason = platform::WriteFileReplacing(path, platform::EncodeCp866Lines(Places.Lines()));
  if (!reason.empty()) ReportWriteFailure(path, reason);
}

}  // namespace app
