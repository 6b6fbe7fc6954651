/*
 * Runs the interactive program: it loads settings and places, asks for the star options,
 * calculates occultations of stars by the Moon and shows them in windows that can be saved.
 * Control comes in through the handlers that the base constructor gives to the screen shell; the
 * derived class offers a command to its base first and then tries its own. A run reads its input
 * from members filled by the dialogs, and PeriodOk and PlaceOk tell whether it may go on. The
 * results file name and write mode are globals shared by the settings, the dialogs and the saving
 * code. On quitting, places and settings are written first and unsaved results last.
 */
#include "app/predictor_app.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>

#include "app/calendar.h"
#include "app/help_history.h"
#include "app/period.h"
#include "app/run_screen.h"
#include "astro/textformat.h"
#include "platform/files.h"
#include "platform/helpfile.h"
#include "platform/helpview.h"

namespace app {

namespace fs = std::filesystem;
using namespace platform::ui;

std::string ResultsFileName = "tarvin.res";
// 0 does not save, 1 appends, 2 overwrites: the order of the buttons in WriteModeDialog, which
// stores the button's index here. Done and the closing of a result window test for 0, so the order
// must not change.
std::uint16_t ResultsWriteMode = 1;
bool HelpInUse = false;

namespace {

// "Save Results As ...": the full name chosen, cut to the length the
// settings keep, or nothing when cancelled.
std::optional<std::string> AskResultsFileName(const std::string& wildcard) {
  const std::optional<std::string> chosen = FileDialog(wildcard, "Save Results As ...", "~N~ame", hcResultsFileName);
  if (!chosen) return std::nullopt;
  return std::string(astro::Utf8Prefix(*chosen, kResultsFileNameLength));
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  // On Linux a directory can be opened for reading like a file and would then pass for an empty
  // one, so it is refused first. A file that is really empty gives an empty string, not nullopt.
  if (fs::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// ---------------------------------------------------------------- TBaseApp

TBaseApp::TBaseApp(const char* argv0) : Screen(argv0) {
  // Name and folder from the program file's own path, as the system reports
  // it for the running executable; the current folder when there is none.
  const fs::path own = platform::OwnProgramPath(argv0 && *argv0 ? fs::path(argv0).filename().string() : "tarvin");
  // The stem names the companion files: a program called "tarvin" uses tarvin.cfg, tarvin.HLP and
  // tarvin.PLC, so a renamed program looks for files of its new name.
  ProgName = own.stem().string();
  fs::path dir = own.parent_path();
  std::error_code ec;
  if (dir.empty()) dir = fs::current_path(ec);
  ProgDir = dir.string();
  // ProgDir ends in a slash whatever the path was: "/opt/tarvin" becomes "/opt/tarvin/", and "/"
  // stays as it is.
  if (ProgDir.empty() || ProgDir.back() != '/') ProgDir += '/';

  Screen.SetMenuBar(MenuBarEntries());
  Screen.SetStatusLine(StatusDefinitions());
  Shell::Handlers h;
  // A dialog or window that cannot be built for want of memory is refused
  // with the out-of-memory box, and the command does nothing more.
  h.OnCommand = [this](Command cmd) {
    try {
      return HandleCommand(cmd);
    }
    catch (const std::bad_alloc&) {
      OutOfMemory();
      return true;
    }
  };
  h.Hint = [](HelpCtx ctx) { return Hint(ctx); };
  h.OnIdle = [this] { Idle(); };
  // Start is reached through this handler and not called in the constructor, where a virtual call
  // would not yet get to the derived class and its dialogs.
  h.OnStart = [this] { Start(); };
  h.OnHelp = [this](HelpCtx ctx) { OnHelpCommand(ctx); };
  Screen.SetHandlers(std::move(h));
}

int TBaseApp::Run() { return Screen.Run(); }

void TBaseApp::Start() { LoadConfig(); }

fs::path TBaseApp::CfgPath() const {
  // An existing file of another case is the same file.
  const std::string name = ProgName + ".cfg";
  if (auto found = platform::FindFileNoCase(ProgDir, name)) return *found;
  return fs::path(ProgDir) / name;
}

// ReadSettings is called whether or not the file could be read; without one it gets a default-made
// result. CfgOpened must be set before the call, since ReadSettings uses it to decide whether a
// read error is worth a message.
void TBaseApp::LoadConfig() {
  SettingsReadResult read;
  const std::optional<std::string> bytes = ReadWholeFile(CfgPath());
  CfgOpened = bytes.has_value();
  if (CfgOpened) read = ParseSettings(*bytes);
  ReadSettings(read);
}

void TBaseApp::SaveConfig() {
  const fs::path path = CfgPath();
  const std::string reason = platform::WriteFileReplacing(path, FormatSettings(WriteSettings()));
  if (!reason.empty()) ReportWriteFailure(path, reason);
}

void TBaseApp::OutOfMemory() {
  MessageBox(MessageKind::Error, {Centred("Для этой операции"), Centred("не хватает памяти.")}, MessageButtons::Ok);
}

// Has no object of its own to work on: SaveResults calls it from a lambda that captures nothing,
// so it must stay static. The box names the file without its folder.
void TBaseApp::ReportWriteFailure(const fs::path& file, const std::string& reason) {
  MessageBox(MessageKind::Error, {Centred("Не удалось записать файл"), Centred(file.filename().string()), Centred(reason)},
             MessageButtons::Ok);
}

bool TBaseApp::HandleCommand(Command cmd) {
  switch (cmd) {
    case cmResultsFileName: ResultsFileNameDialog(); return true;
    case cmWriteMode: WriteModeDialog(); return true;
    case cmChangeDirDialog: ChangeDirDialog(); return true;
    case cmTile: TileWindows(); return true;
    case cmCascade: CascadeWindows(); return true;
    case cmQuit:
      // Done comes before Quit because it may still open message boxes and save windows, which
      // needs the screen running.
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
  // The settings are written before the question below, so answering Yes turns on appending for
  // this exit alone and the file keeps mode 0 for the next start.
  SaveConfig();
  if (ResultsWriteMode == 0) {
    const Command answer = MessageBox(MessageKind::Warning, {Centred("Может Вы сохраните Ваши"), Centred("результаты ?")},
                                      MessageButtons::YesNo);
    if (answer == cmYes) ResultsWriteMode = 1;
  }
  SaveAllResults();
}

void TBaseApp::CascadeWindows() { Screen.CascadeWindows(); }
void TBaseApp::TileWindows() { Screen.TileWindows(); }
void TBaseApp::ChangeDirDialog() { platform::ui::ChangeDirDialog(hcChangeDir); }

// ---------------------------------------------------------------- THelpApp

void TBaseApp::OnHelpCommand(HelpCtx) {}

// HelpInUse makes a help request that arrives while the help window is open do nothing, so windows
// do not pile up from the help key.
void THelpApp::OnHelpCommand(HelpCtx ctx) {
  if (HelpInUse) return;
  HelpInUse = true;
  ShowHelp(ctx);
  HelpInUse = false;
}

void THelpApp::ShowHelp(HelpCtx ctx) {
  // This path serves the error box, telling the user where the file is expected; the file read is
  // the one found without regard to case.
  const fs::path file = fs::path(ProgDir) / (ProgName + ".HLP");
  const auto found = platform::FindFileNoCase(ProgDir, ProgName + ".HLP");
  const std::optional<std::string> bytes = found ? ReadWholeFile(*found) : std::nullopt;
  if (!bytes) {
    MessageBox(MessageKind::Error, {Centred("Нет файла Help"), Centred(file.string())}, MessageButtons::Ok);
    return;
  }
  // The file is read anew for every help window; a file that is no help
  // file has no topics.
  const platform::HelpFile help(*bytes);
  TopicHistory history(ctx);
  // The link handler is an argument of the view's own constructor, so it reaches the view through
  // `shown`, which is set before the first topic is displayed. Following a link pushes the topic
  // on the history, and cmPrevHelpTopic takes it back from there.
  platform::HelpView* shown = nullptr;
  platform::HelpView view(help, [&](std::uint16_t ref) {
    history.Push(ref);
    shown->Show(ref);
  });
  shown = &view;
  view.Show(ctx);
  // 50 by 18 cells, centred on the desktop.
  const int ax = (80 - 50) / 2, ay = (23 - 18) / 2;
  Dialog d({ax, ay, ax + 50, ay + 18}, "Help", hcHelpWindow);
  d.AddView({1, 1, 49, 17}, view, hcHelpWindow);
  d.OnCommand([&](Command c) {
    if (c == cmPrevHelpTopic) {
      view.Show(history.Back());
      d.Redraw();
      return true;
    }
    if (c == cmClose) {
      d.EndModal(cmCancel);
      return true;
    }
    return false;
  });
  d.Execute();
}

// ---------------------------------------------------------------- TPredictorApp

TPredictorApp::TPredictorApp(const char* argv0) : THelpApp(argv0) {}

// The base Start loads the settings, and it must run first: StarsDialog fills its fields from
// them. The places are loaded before the user can reach a dialog that lists them.
void TPredictorApp::Start() {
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
  const TSettings& s = read.Values;
  if (CfgOpened && read.ReadError)
    MessageBox(MessageKind::Error, {Centred("Error in file " + ProgName + ".CFG")}, MessageButtons::Ok);
  StarFileName = s.StarFileName;
  MagIndex = s.MagIndex;
  AccuracyIndex = s.AccuracyIndex;
  ResultsFileName = s.ResultsFileName;
  ResultsWriteMode = s.ResultsWriteMode;
  SoundOn = s.SoundOn;
  // Twice: the entry shows the state read and SoundOn ends as it was.
  ToggleSound();
  ToggleSound();
}

// Counterpart of ReadSettings: a setting added to one has to be added to the other, or it is lost
// at the next save.
TSettings TPredictorApp::WriteSettings() const {
  TSettings s;
  s.StarFileName = StarFileName;
  s.MagIndex = MagIndex;
  s.AccuracyIndex = AccuracyIndex;
  s.ResultsFileName = ResultsFileName;
  s.ResultsWriteMode = ResultsWriteMode;
  s.SoundOn = SoundOn;
  return s;
}

bool TPredictorApp::HandleCommand(Command cmd) {
  // The base gets the command first, so a case here for a command that TBaseApp already handles
  // would not be reached.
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
    case cmSaveResults:
      // Closed windows may still be in results_ until the next Idle, so Gone is tested before the
      // window is asked whether it is active.
      for (auto& w : results_)
        if (!w->Gone && w->Window->IsActive()) SaveResults(*w);
      return true;
    default: return false;
  }
}

void TPredictorApp::Idle() {
  THelpApp::Idle();
  Tick();
  // Windows the user has closed leave with their lines.
  std::erase_if(results_, [](const std::unique_ptr<ResultWindow>& w) { return w->Gone || !w->Window->IsOpen(); });
}

// Called from Idle, so it returns early until the clock text is due. lastShown_ holds hour, minute
// and second at indexes 3 to 5.
void TPredictorApp::Tick() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto second = static_cast<std::uint16_t>(local.tm_sec);
  // Only seconds are compared, and by magnitude: going from 59 to 0 counts as a gap of 59, not
  // -59, so the turn of the minute does not hold the clock back.
  const int gap = std::abs(static_cast<int>(second) - static_cast<int>(lastShown_[5]));
  if (gap < redrawGap_) return;
  lastShown_[3] = static_cast<std::uint16_t>(local.tm_hour);
  lastShown_[4] = static_cast<std::uint16_t>(local.tm_min);
  lastShown_[5] = second;
  Screen.SetClockText(TimeText(lastShown_[3], lastShown_[4], lastShown_[5]));
}

void TPredictorApp::Done() {
  SavePlacesFile();
  THelpApp::Done();
}

// Saves the settings, then asks for the period and the place; cancelling either one ends the
// command before anything is calculated. The answers travel in members, which are copied into
// RunInput here.
void TPredictorApp::RunCalculation() {
  SaveConfig();
  PeriodDialog();
  if (!PeriodOk) return;
  PlaceDialog();
  if (!PlaceOk) return;
  PlaceName = predict::TrimPlaceName(PlaceName);

  predict::RunInput in;
  // The name as typed is tried first, then the same name in another case. If neither exists the
  // typed path is passed on unchanged. Joining with an absolute StarFileName yields that name
  // alone, without ProgDir.
  fs::path catalogue = fs::path(ProgDir) / StarFileName;
  std::error_code ec;
  if (!fs::exists(catalogue, ec))
    if (auto found = platform::FindFileNoCase(ProgDir, StarFileName)) catalogue = *found;
  in.CataloguePath = catalogue.string();
  in.StarFileName = StarFileName;
  in.PlaceName = PlaceName;
  in.Longitude = Longitude;
  in.Latitude = Latitude;
  in.StartT = StartT;
  in.EndT = EndT;
  in.DeltaT = DeltaT;
  in.MagIndex = MagIndex;
  in.AccuracyIndex = AccuracyIndex;
  in.SoundOn = SoundOn;

  ScreenRunObserver screen({[this] {
    ResultsFileNameDialog();
    return ResultsFileName;
  }});
  // Lets ShowHelp find the observer while the run lasts. The observer is a local of this method,
  // so run_ must not be used once the run is over.
  run_ = &screen;
  predict::RunOutcome outcome = screen.Run(in, Memory);
  run_ = nullptr;
  // Lines are put in a window only when the run ended in window mode with something found.
  // TakeLines empties the outcome, so nothing may read its lines afterwards.
  if (outcome.OccultedCount > 0 && outcome.Mode == predict::OutputMode::Window) {
    if (!outcome.Lines.Lines().empty())
      OpenResultWindow("Покрытия звезд Луной / " + PlaceName + " /", outcome.Lines.TakeLines());
    CascadeWindows();
  }
}

// Wraps the base version with a hold on a run in progress; with no run it just shows the help. The
// pointer is copied so that Hold(false) goes to the observer that was held.
void TPredictorApp::ShowHelp(HelpCtx ctx) {
  // The run waits while help is on the screen.
  ScreenRunObserver* run = run_;
  if (run) run->Hold(true);
  THelpApp::ShowHelp(ctx);
  if (run) run->Hold(false);
}

// ---------------------------------------------------------------- results

void TPredictorApp::OpenResultWindow(const std::string& title, std::vector<std::string> lines) {
  auto w = std::make_unique<ResultWindow>(std::move(lines), &Memory);
  // The handlers keep this raw pointer. It stays valid when results_ grows, because the vector
  // moves the unique_ptr and not the ResultWindow it owns.
  ResultWindow* self = w.get();
  w->Title = title;
  TextWindow::Handlers h;
  h.OnClose = [this, self] {
    // No question for lines already saved, nor in mode 0, where the user has chosen not to save.
    if (self->Viewer.Saved() || ResultsWriteMode == 0) return;
    const Command answer = MessageBox(
        MessageKind::Warning, {Centred("Data in the Window"), Centred(self->Title), Centred(" not Sawed!  Save it ?")},
        MessageButtons::YesNo);
    if (answer == cmYes) SaveResults(*self);
  };
  // Only marks the window. Erasing it here would destroy the handler that is running; Idle removes
  // it later.
  h.OnGone = [self] { self->Gone = true; };
  w->Window = std::make_unique<TextWindow>(title, nextWindowNumber_++, w->Viewer.Lines(), hcResults, std::move(h));
  results_.push_back(std::move(w));
}

void TPredictorApp::SaveResults(ResultWindow& w) {
  TResultViewer::SaveRequest r;
  r.FileName = &ResultsFileName;
  r.WriteMode = ResultsWriteMode;
  // The viewer is given a plain string, so a cancelled dialog is handed over as an empty name.
  r.AskName = [](const std::string& wildcard) { return AskResultsFileName(wildcard).value_or(std::string()); };
  r.ReportFailure = [](const fs::path& file, const std::string& reason) { ReportWriteFailure(file, reason); };
  w.Viewer.SaveResults(r);
}

void TPredictorApp::SaveAllResults() {
  for (auto& w : results_)
    if (!w->Gone && !w->Viewer.Saved()) SaveResults(*w);
}

// ---------------------------------------------------------------- period

namespace {

// The month calendar on the screen: its keys (also passed on to the dialog
// where the dialog has a use for them) and the clicks on the month arrows.
class DatePickerView : public View {
 public:
  explicit DatePickerView(std::int32_t day) : picker_(day) {}
  TDatePicker& Picker() { return picker_; }
  std::vector<std::string> Lines(int, int) override { return picker_.Lines(); }
  std::vector<Highlight> Highlights() const override {
    const TDatePicker::Cell c = picker_.SelectedCell();
    // A negative line means that no day cell is selected, and then nothing is highlighted;
    // otherwise the mark covers the two cells of the day number.
    if (c.Line < 0) return {};
    return {{c.Line, c.Column, 2, true}};
  }
  bool Key(ViewKey key, char32_t ch) override {
    switch (key) {
      case ViewKey::CtrlPgUp: picker_.Press(PickerKey::CtrlPgUp); return true;
      case ViewKey::PgUp: picker_.Press(PickerKey::PgUp); return true;
      case ViewKey::Down: picker_.Press(PickerKey::Down); return true;
      case ViewKey::Right: picker_.Press(PickerKey::Right); return true;
      case ViewKey::CtrlPgDn: picker_.Press(PickerKey::CtrlPgDn); return true;
      case ViewKey::PgDn: picker_.Press(PickerKey::PgDn); return true;
      case ViewKey::Up: picker_.Press(PickerKey::Up); return true;
      case ViewKey::Left: picker_.Press(PickerKey::Left); return true;
      case ViewKey::Char:
        if (ch == U'+') picker_.Press(PickerKey::Plus);
        else if (ch == U'-') picker_.Press(PickerKey::Minus);
        else return false;
        // True tells that the key was used here. Characters other than '+' and '-' return false
        // above, which leaves them to the dialog.
        return true;
      default: return false;  // Tab, Enter and the rest are the dialog's
    }
  }
  void Click(int x, int y, bool) override { picker_.Click(x, y); }

 private:
  TDatePicker picker_;
};

}  // namespace

// Offers two ways to give the period, typed dates or two calendars, and brings both to one
// TypedPeriod that is checked below. Cancelling, a year out of range, a refused ET - UT or a text
// that is no number leaves PeriodOk false.
void TPredictorApp::PeriodDialog() {
  // The typed dates start from the whole current year, the calendars from
  // its first and last day.
  const int year = CurrentYear();
  std::int32_t startDay = DayNumberOf(1, 1, year), endDay = DayNumberOf(31, 12, year);
  // Year, month, day of the start, then of the end: the order of the input lines below and the one
  // PeriodFromTexts expects.
  std::array<std::string, 6> texts = {astro::IntToText(year, 4), "1", "1", astro::IntToText(year, 4), "12", "31"};
  Dialog d({18, 4, 62, 15}, "Укажите интервал расчета", hcPeriod);
  d.AddStaticText({12, 2, 35, 3}, "Время начала расчета");
  InputLine lines[6];
  lines[0] = d.AddInputLine({6, 3, 12, 4}, 128);
  d.AddLabel({1, 3, 5, 4}, "Год", lines[0]);
  lines[1] = d.AddInputLine({22, 3, 27, 4}, 128);
  d.AddLabel({14, 3, 20, 4}, "Месяц", lines[1]);
  lines[2] = d.AddInputLine({36, 3, 42, 4}, 128);
  d.AddLabel({29, 3, 34, 4}, "День", lines[2]);
  d.AddStaticText({12, 5, 35, 6}, "Время конца расчета");
  lines[3] = d.AddInputLine({6, 6, 12, 7}, 128);
  d.AddLabel({1, 6, 5, 7}, "Год", lines[3]);
  lines[4] = d.AddInputLine({22, 6, 27, 7}, 128);
  d.AddLabel({14, 6, 20, 7}, "Месяц", lines[4]);
  lines[5] = d.AddInputLine({36, 6, 42, 7}, 128);
  d.AddLabel({29, 6, 34, 7}, "День", lines[5]);
  d.AddButton({2, 8, 12, 10}, "Ok", cmOK, true);
  d.AddButton({15, 8, 27, 10}, "~C~alendar", cmYes, false);
  d.AddButton({30, 8, 40, 10}, "Cancel", cmCancel, false);
  for (int i = 0; i < 6; ++i) lines[i].SetText(texts[static_cast<std::size_t>(i)]);
  d.Focus(lines[0]);
  Command c = d.Execute();
  if (c == cmOK)
    for (int i = 0; i < 6; ++i) texts[static_cast<std::size_t>(i)] = lines[i].Text();

  TypedPeriod typed;
  // The period is a day wider at each end: 1 January to 31 December 2027 gives 0 h UT of 31
  // December 2026 to 0 h UT of 1 January 2028.
  if (c == cmOK) typed = PeriodFromTexts(texts);
  if (c == cmYes) {
    // The calendars open on the first and last day of the current year; what was typed in the date
    // fields is not carried over. Their result replaces `c`, so cancelling them cancels the whole
    // dialog.
    c = CalendarsDialog(hcCalendars, startDay, endDay);
    if (c == cmOK) typed = PeriodFromDays(startDay, endDay);
  }
  if (c != cmOK) {
    PeriodOk = false;
    return;
  }
  StartT = typed.Range.StartT;
  EndT = typed.Range.EndT;
  switch (CheckPeriodYears(typed.StartYear, typed.EndYear)) {
    case YearCheck::OutOfRange:
      MessageBox(MessageKind::Error,
                 {Centred("Внимание ! Расчеты могут быть"), Centred("проведены на интервале 2000 ± 250 лет")},
                 MessageButtons::Ok);
      PeriodOk = false;
      return;
    case YearCheck::NotGuaranteed:
      MessageBox(MessageKind::Warning, {Centred("Внимание ! Точность расчетов"), Centred("НЕ ГАРАНТИРУЕТСЯ !")},
                 MessageButtons::Ok);
      break;
    case YearCheck::Ok: break;
  }
  bool known = false;
  std::int16_t middleYear = 0;
  DeltaT = PeriodDeltaT(typed.Range, known, middleYear);
  // Only when the estimate is not trusted is the user asked; the question starts from the value
  // just stored in DeltaT.
  if (!known && !AskDeltaT(middleYear)) {
    PeriodOk = false;
    return;
  }
  // A bad end month or end day leaves both years intact, so the range test lets it through and
  // this flag is what refuses the run. A text that fails earlier already makes the end year 0.
  PeriodOk = typed.Converted;
}

bool TPredictorApp::AskDeltaT(std::int16_t middleYear) {
  std::string text = astro::RealToText(DeltaT, 5, 1);
  // Asked again, with the text as typed, until it is a usable number.
  for (;;) {
    // The desktop less 18 columns at each side and 7 lines at top and bottom.
    Dialog d({18, 7, 62, 16}, "", hcPeriod);
    d.AddStaticText({3, 1, 28, 5}, Centred("Уточните разность") + "\n" + Centred("Эфемеридного и Всемирного") + "\n" +
                                       Centred("времени на " + astro::IntToText(middleYear, 5) + " год") + "\n" +
                                       Centred("(в секундах)"));
    d.AddStaticText({10, 5, 20, 6}, Centred("Year :"));
    d.AddButton({32, 2, 42, 4}, "Ok", cmOK, true);
    d.AddButton({32, 5, 42, 7}, "Cancel", cmCancel, false);
    const InputLine line = d.AddInputLine({10, 6, 20, 7}, 128);
    line.SetText(text);
    d.Focus(line);
    if (d.Execute() == cmCancel) return false;
    text = line.Text();
    // AcceptDeltaT takes magnitudes below 1000: -999.5 ends the loop, 1000 brings the dialog up
    // again. DeltaT changes only when a number is accepted.
    if (const std::optional<Real> v = AcceptDeltaT(text)) {
      DeltaT = *v;
      return true;
    }
  }
}

Command TPredictorApp::CalendarsDialog(HelpCtx help, std::int32_t& startDay, std::int32_t& endDay) {
  // 49 by 18 cells, centred on the 80 by 23 desktop.
  const int ax = (80 - 49) / 2, ay = (23 - 18) / 2;
  // The views outlive the dialog that draws them.
  DatePickerView first(TodayDayNumber()), second(TodayDayNumber());
  Dialog d({ax, ay, ax + 49, ay + 18}, "Calendars", help);
  const ViewControl a = d.AddView({3, 4, 3 + TDatePicker::kWidth, 4 + TDatePicker::kHeight}, first);
  d.AddLabel({2, 3, 22, 4}, "   Начала расчета", a);
  const ViewControl b = d.AddView({26, 4, 26 + TDatePicker::kWidth, 4 + TDatePicker::kHeight}, second);
  d.AddLabel({25, 3, 46, 4}, "   Конца расчета", b);
  d.AddStaticText({15, 2, 39, 3}, "    Введите время..");
  d.AddButton({9, 15, 19, 17}, "~O~k", cmOK, true);
  d.AddButton({31, 15, 41, 17}, "Cancel", cmCancel, false);
  first.Picker().SetDayNumber(startDay);
  second.Picker().SetDayNumber(endDay);
  d.Focus(a);
  const Command c = d.Execute();
  // The days are copied back even after Cancel, so the caller must look at the command returned
  // before using them.
  startDay = first.Picker().DayNumber;
  endDay = second.Picker().DayNumber;
  return c;
}

// ---------------------------------------------------------------- places

void TPredictorApp::LoadPlacesFile() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  const auto found = platform::FindFileNoCase(here, ProgName + ".PLC");
  // Remembers the file found at start, so that SavePlacesFile writes back to it even if the
  // current folder has changed since. A directory of that name is not taken, and an empty path
  // means there was no file.
  placesFile_ = found && !fs::is_directory(*found, ec) ? *found : fs::path();
  Places = LoadPlaces(here, ProgName + ".PLC");
}

void TPredictorApp::SavePlacesFile() {
  std::error_code ec;
  // Without a file from the start a new one is made in the folder that is current at the time of
  // saving.
  const fs::path path = placesFile_.empty() ? fs::current_path(ec) / (ProgName + ".plc") : placesFile_;
  const std::string reason = platform::WriteFileReplacing(path, platform::EncodeCp866Lines(Places.Lines()));
  if (!reason.empty()) ReportWriteFailure(path, reason);
}

void TPredictorApp::PlaceDialog() {
  Dialog d({17, 2, 63, 20}, "Выберите место наблюдений", hcSelectPlace);
  d.AddButton({7, 15, 17, 17}, "~O~k", cmOK, true);
  d.AddButton({27, 15, 37, 17}, "~C~ancel", cmCancel, false);
  d.AddStaticText({2, 1, 43, 2}, "  Город                Долгота  Широта");
  d.AddStaticText({2, 2, 43, 3}, "                         o  ,E    o  ,N");
  const ListBox list = d.AddListBox({2, 3, 42, 14}, Places.Lines(), hcSelectPlace);
  d.Focus(list);
  const Command end = d.Execute();
  PlaceOk = true;
  // An index into Places.Lines(), from which the list box was filled, so the places must not
  // change while the dialog is open. It is negative when the list has no entry to focus.
  const int focused = list.Focused();
  if (end == cmOK && focused >= 0) {
    std::string name;
    Real lon = 0, lat = 0;
    PlaceOk = DecodePlaceLine(Places.Lines()[focused], name, lon, lat);
    PlaceName = name;
    // Counted positive to the west, as RunInput expects. The members are overwritten even when the
    // line could not be decoded; PlaceOk is then false and stops RunCalculation.
    Longitude = lon;
    Latitude = lat;
  }
  else PlaceOk = false;  // Cancel, or Ok on an empty list
}

// Adds a line to the places list without selecting it: PlaceOk stays false, and a run asks for the
// place in PlaceDialog anyway. The list reaches the disk when the program ends.
void TPredictorApp::NewPlaceDialog() {
  PlaceOk = false;
  Dialog d({21, 2, 59, 17}, "Установите место наблюдений", hcNewPlace);
  const InputLine name = d.AddInputLine({19, 2, 36, 3}, 128);
  d.AddLabel({1, 2, 17, 3}, "Название города", name);
  const InputLine lon = d.AddInputLine({27, 5, 36, 6}, 128);
  d.AddLabel({1, 4, 35, 5}, "Географическая долгота места", lon);
  d.AddLabel({1, 5, 27, 6}, "/западная-со знаком \"-\"/", lon);
  const InputLine lat = d.AddInputLine({27, 8, 36, 9}, 128);
  d.AddLabel({1, 7, 35, 8}, "Географическая широта места", lat);
  d.AddLabel({1, 8, 27, 9}, "/южная   -со знаком \"-\"/", lat);
  // Tells how the digits after the point are meant: by the labels, 37.30 is 37 degrees 30 minutes
  // with the first button and 37.30 degrees with the second.
  const RadioCluster fraction = d.AddRadioButtons({2, 11, 20, 13}, {"минуты дуги", "доли градуса"});
  d.AddLabel({1, 10, 24, 11}, "Цифры дробной части:", fraction);
  d.AddButton({25, 10, 37, 12}, "Ok", cmOK, true);
  d.AddButton({25, 12, 37, 14}, "Cancel", cmCancel, false);
  name.SetText("");
  lon.SetText("00.00");
  lat.SetText("00.00");
  fraction.SetValue(0);
  d.Focus(name);
  if (d.Execute() != cmCancel) {
    const std::optional<std::string> line =
        ComposePlaceLine(name.Text(), lon.Text(), lat.Text(), fraction.Value(0));
    // When the texts give no usable line the list is left as it was.
    if (line) Places.Insert(*line);
  }
  PlaceOk = false;
}

// ---------------------------------------------------------------- options

void TPredictorApp::StarsDialog() {
  Dialog d({20, 4, 60, 17}, "Звезды для расчета", hcStars);
  const InputLine file = d.AddInputLine({19, 2, 35, 3}, kStarFileNameLength);
  d.AddLabel({1, 2, 17, 3}, "Файл с данными", file);
  const RadioCluster mag = d.AddRadioButtons({2, 5, 15, 9}, {"до 5 m", "до 6 m", "до 7 m", "до 8 m"});
  d.AddLabel({2, 4, 15, 5}, "Блеск", mag);
  const RadioCluster accuracy = d.AddRadioButtons({20, 5, 37, 8}, {"Низкая", "Стандартная", "Высокая"}, hcMethod);
  d.AddLabel({20, 4, 38, 5}, "Точность расчета", accuracy);
  d.AddButton({5, 10, 15, 12}, "Ok", cmOK, true);
  d.AddButton({25, 10, 35, 12}, "Cancel", cmCancel, false);
  file.SetText(StarFileName);
  mag.SetValue(MagIndex);
  accuracy.SetValue(AccuracyIndex);
  d.Focus(file);
  // Members are assigned only past this point, so Cancel keeps the earlier choice. The new values
  // reach the settings file at the next SaveConfig, at the start of a run or on quitting.
  if (d.Execute() == cmCancel) return;
  StarFileName = file.Text();
  MagIndex = static_cast<std::uint16_t>(mag.Value(MagIndex));
  AccuracyIndex = static_cast<std::uint16_t>(accuracy.Value(AccuracyIndex));
}

void TPredictorApp::WriteModeDialog() {
  Dialog d({18, 6, 61, 15}, "Выберите режим записи результатов", hcWriteMode);
  d.SetNoFrameIcons();
  d.AddButton({8, 6, 18, 8}, "Ok", cmOK, true);
  d.AddButton({26, 6, 36, 8}, "Cancel", cmCancel, false);
  const RadioCluster mode = d.AddRadioButtons({11, 2, 32, 5}, {"Не сохранять  ", "Дописывать    ", "Перезаписывать"}, hcWriteMode);
  mode.SetValue(ResultsWriteMode);
  d.Focus(mode);
  if (d.Execute() == cmCancel) return;
  ResultsWriteMode = static_cast<std::uint16_t>(mode.Value(ResultsWriteMode));
}

void TPredictorApp::ResultsFileNameDialog() {
  // A cancelled dialog leaves the name as it was; RunCalculation's callback then goes on with that
  // old name.
  if (const std::optional<std::string> chosen = AskResultsFileName(ResultsFileName)) ResultsFileName = *chosen;
}

void TPredictorApp::AboutBox() {
  Dialog d({18, 5, 60, 18}, "About", hcAbout);
  d.AddButton({16, 10, 26, 12}, "Ok", cmOK, true);
  d.AddStaticText({1, 1, 40, 4}, Centred("TARVIN") + "\n" + Centred("предвычисление покрытий") + "\n" + Centred("1993"));
  d.AddStaticText({1, 6, 40, 9}, Centred("Программа расчета") + "\n" + Centred("покрытий звезд") + "\n" + Centred("Луной"));
  d.Execute();
}

void TPredictorApp::ToggleSound() {
  // An empty text means that the menu has no such entry; the flag is then left alone, so that text
  // and flag change together or not at all.
  if (Screen.MenuEntryText(Key::CtrlF4).empty()) return;
  if (SoundOn) {
    Screen.SetMenuEntryText(Key::CtrlF4, kSoundOff);
    SoundOn = false;
  }
  else {
    Screen.SetMenuEntryText(Key::CtrlF4, kSoundOn);
    SoundOn = true;
  }
}

}  // namespace app
