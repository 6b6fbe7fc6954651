/*
 * Runs the calculation on a second thread while the calling thread draws its state and opens its
 * boxes. The engine's callbacks write phase_ and the latest figures under mutex_; Run waits for a
 * phase or a task and opens the window of that phase, which polls the same fields until the phase
 * changes. Questions and messages go through the single task_ slot: the engine stores a function
 * there and sleeps until the screen thread has run it. Cancelling and holding are plain flags that
 * the engine looks at after a star, in StarDone.
 */
#include "windowed/run_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "astro/textformat.h"
#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/ui.h"
#include "windowed/app_tables.h"

namespace app {

using namespace platform::ui;
using predict::Real;

namespace {

constexpr int kRedrawMs = 40;  // about 25 redraws a second
// Equals the width of the progress window's text rows, which run from column 3 to 47.
constexpr int kBarWidth = 44;

MessageKind BoxKind(predict::MessageKind k) {
  switch (k) {
    case predict::MessageKind::Error: return MessageKind::Error;
    case predict::MessageKind::Warning: return MessageKind::Warning;
    default: return MessageKind::Information;
  }
}

std::vector<std::string> CentredLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(Centred(l));
  return out;
}

// Free bytes in a field of 6, as the 32-bit counter of the classic screen
// held them.
std::string BytesText(std::size_t bytes) {
  // Capped before the cast, so 3000000000 free bytes show as 2147483647 and not as a negative
  // number.
  return astro::IntToText(static_cast<std::int32_t>(std::min<std::size_t>(bytes, 2147483647)), 6);
}

// A line of blanks as wide as the window's lines: a longer text would be
// shown cut, with the toolkit's "..".
std::string Blanks() { return std::string(kBarWidth, ' '); }

std::string Rule() {
  std::string r;
  // The sign takes several bytes in UTF-8, so it is appended as a string, once for each column.
  for (int i = 0; i < kBarWidth; ++i) r += "─";
  return r;
}

std::string Bar(Real fraction) {
  // A fraction of 0.51 gives 22.44, rounded to 22 full cells and 22 shaded ones. The clamp keeps
  // the bar at its width if the fraction strays outside 0..1.
  const int n = std::clamp(static_cast<int>(std::lround(static_cast<double>(fraction * kBarWidth))), 0, kBarWidth);
  std::string s;
  for (int i = 0; i < kBarWidth; ++i) s += i < n ? "█" : "▒";
  return s;
}

}  // namespace

// ------------------------------------------------------------ engine thread

void ScreenRunObserver::SetPhase(Phase p) {
  {
    // The mutex is not recursive, so callers must have released it before they come here; hence
    // the inner blocks in LoadingStarted and ProgressStarted.
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = p;
  }
  changed_.notify_all();
}

// For the engine thread only: the screen thread would wait here for itself. There is one slot and
// the caller sleeps until its task has run, so tasks cannot overlap, and a task may safely capture
// the caller's locals by reference.
void ScreenRunObserver::OnScreen(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(mutex_);
  task_ = std::move(task);
  taskDone_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return taskDone_; });
}

void ScreenRunObserver::LoadingStarted(const std::string& starFileName) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    starFileName_ = starFileName;
    // Clears the counts of an earlier loading, so that they do not appear before the first new
    // report.
    for (std::string& l : loadingLines_) l.clear();
  }
  SetPhase(Phase::Loading);
}

void ScreenRunObserver::LoadingProgress(std::int32_t linesRead, Real magLimit, std::int32_t stored,
                                        std::size_t freeBytes) {
  std::string a = "        Считано  звезд : " + astro::IntToText(linesRead, 6);
  std::string b = "        Звезд до " + astro::RealToText(magLimit, 1, 0) + " mag : " + astro::IntToText(stored, 6);
  std::string c = "      Available memory : " + BytesText(freeBytes);
  // The texts are built before the lock is taken, to hold it briefly. No wake-up is needed, as the
  // loading window looks at the lines on each redraw.
  std::lock_guard<std::mutex> lock(mutex_);
  loadingLines_[0] = std::move(a);
  loadingLines_[1] = std::move(b);
  loadingLines_[2] = std::move(c);
}

void ScreenRunObserver::LoadingFinished() {
  // The last counts stay on the screen for two seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::PauseMilliseconds(2000)));
  SetPhase(Phase::None);
}

void ScreenRunObserver::PassNotice(bool soundOn) {
  SetPhase(Phase::Notice);
  // The deadline is set before the tone, so the 50 ms of sound fall inside the pause instead of
  // lengthening it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::PauseMilliseconds(3000));
  Tone(soundOn ? 1000 : 0, 50);
  Tone(0, 0);
  std::this_thread::sleep_until(until);
  SetPhase(Phase::None);
}

void ScreenRunObserver::RefusedLines(std::int32_t count, std::int32_t firstLineNumber, const std::string& firstReason) {
  Message(predict::MessageKind::Warning, {"Строк каталога не прочитано: " + std::to_string(count),
                                          "первая: строка " + std::to_string(firstLineNumber), firstReason});
}

void ScreenRunObserver::ProgressStarted(const predict::RunHeading& heading) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heading_ = heading;
    periodLine_ = Blanks();
    // Until StarDone sets this again, the window leaves its counter rows blank instead of showing
    // old figures.
    progressSeen_ = false;
  }
  SetPhase(Phase::Progress);
}

void ScreenRunObserver::ChunkStarted(const std::string& periodLine) {
  std::lock_guard<std::mutex> lock(mutex_);
  periodLine_ = periodLine;
}

bool ScreenRunObserver::StarDone(const predict::StarProgress& progress) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The bar follows every 10th star, the counters every star.
  const Real bar = progress.StarIndex % 10 == 0 || !progressSeen_ ? progress.DoneFraction : progress_.DoneFraction;
  // The previous report had to stay in progress_ until here, since its fraction may be kept. If
  // the first star reported has index 13, its fraction is used, 14 to 19 keep it and 20 replaces
  // it.
  progress_ = progress;
  progress_.DoneFraction = bar;
  progressSeen_ = true;
  // The wait gives up the mutex, so the progress window can go on reading while the engine is
  // held.
  changed_.wait(lock, [this] { return !hold_; });
  if (!cancelAsked_) return false;
  // Cleared before asking: after a No, only a new Esc brings the question back.
  cancelAsked_ = false;
  // AskYesNo takes the same mutex through OnScreen, so it must be free by then. Its Yes is
  // returned as true, the wish to stop.
  lock.unlock();
  return AskYesNo({"Вы хотите прервать расчет ?"});
}

void ScreenRunObserver::ProgressFinished() { SetPhase(Phase::None); }

void ScreenRunObserver::Message(predict::MessageKind kind, const std::vector<std::string>& lines) {
  OnScreen([&] { MessageBox(BoxKind(kind), CentredLines(lines), MessageButtons::Ok); });
}

bool ScreenRunObserver::AskYesNo(const std::vector<std::string>& lines) {
  bool yes = false;
  // The screen thread writes yes before it sets taskDone_ under the mutex, so the engine reads the
  // finished answer once it wakes.
  OnScreen([&] { yes = MessageBox(MessageKind::Warning, CentredLines(lines), MessageButtons::YesNo) == cmYes; });
  return yes;
}

void ScreenRunObserver::Tone(int hertz, int milliseconds) {
  // A frequency of 0 silences the speaker, which is how PassNotice ends its tone.
  if (hertz > 0) speaker_.Sound(hertz);
  else speaker_.NoSound();
  // With no tone to hear, the pause is the program's own and may be short.
  speaker_.Delay(hertz > 0 ? milliseconds : platform::PauseMilliseconds(milliseconds));
}

std::string ScreenRunObserver::ResultsFileName() {
  std::string name;
  OnScreen([&] {
    if (hooks_.ResultsFileName) name = hooks_.ResultsFileName();
  });
  return name;
}

// ------------------------------------------------------------ screen thread

void ScreenRunObserver::Hold(bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each hold must be followed by a release, or the engine stays in StarDone for good.
    hold_ = on;
  }
  changed_.notify_all();
}

bool ScreenRunObserver::RunPendingTask() {
  bool any = true;
  return RunPendingTaskOf(Phase::None, any);
}

bool ScreenRunObserver::RunPendingTaskOf(Phase phase, bool& stillIn) {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Phase::None: any task, whatever the phase.
    stillIn = phase == Phase::None || phase_ == phase;
    if (!stillIn || !task_) return false;
    // Taken out under the lock but run without it: a box can stay open for long, and Hold or a
    // cancel command needs the mutex meanwhile.
    task = std::move(task_);
    // A moved-from function need not be empty, and the loop in Run tests task_ to see whether work
    // is waiting.
    task_ = nullptr;
  }
  task();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taskDone_ = true;
  }
  changed_.notify_all();
  return true;
}

predict::RunOutcome ScreenRunObserver::Run(const predict::RunInput& input, platform::HeapBudget& budget) {
  predict::RunOutcome outcome;
  std::exception_ptr failure;
  std::thread engine([&] {
    // A failure of the engine (out of memory) is handed to the screen
    // thread, whose command handler reports it.
    try {
      outcome = predict::RunCalculation(input, *this, budget);
    } catch (...) {
      failure = std::current_exception();
    }
    // Set after success and failure alike; without it the loop below would never end.
    SetPhase(Phase::Finished);
  });
  for (;;) {
    Phase phase;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return task_ || phase_ != Phase::None; });
      // Just a snapshot. If the engine moves on before the window opens, the window's own check of
      // the phase closes it.
      phase = phase_;
    }
    // Tasks come before windows, so a question asked between two phases gets its box with no run
    // window behind it.
    if (RunPendingTask()) continue;
    if (phase == Phase::Finished) break;
    if (phase == Phase::Loading) ShowLoading();
    else if (phase == Phase::Notice) ShowNotice();
    else if (phase == Phase::Progress) ShowProgress();
  }
  // The engine thread writes outcome and failure without a lock; joining it first makes both safe
  // to read here.
  engine.join();
  if (failure) std::rethrow_exception(failure);
  return outcome;
}

void ScreenRunObserver::ShowLoading() {
  Dialog d(CentredOnDesktop(45, 6), "Process", hcNoContext);
  d.SetNoFrameIcons();
  std::string file;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file = starFileName_;
  }
  d.AddStaticText({2, 1, 43, 2}, Centred("Считываем данные из файла  " + file));
  StaticText rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = d.AddStaticText({3, 2 + i, 43, 3 + i}, "");
  d.OnCommand([](Command) { return true; });  // the loading takes no command
  d.RunWhile(kRedrawMs, [&] {
    bool still;
    // Serves the engine's boxes from inside this window's loop, since Run's own loop stands still
    // while the window is open.
    RunPendingTaskOf(Phase::Loading, still);
    if (!still) return false;
    // Copied under the lock and drawn after it, so that drawing does not hold up the engine's next
    // report.
    std::string lines[3];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < 3; ++i) lines[i] = loadingLines_[i];
    }
    for (int i = 0; i < 3; ++i) rows[i].SetText(lines[i]);
    return true;
  });
}

void ScreenRunObserver::ShowNotice() {
  Dialog d(CentredOnDesktop(45, 7), "Information", hcNoContext);
  d.SetNoFrameIcons();
  d.AddStaticText({3, 2, 43, 5}, Centred("Внимание ! Недостаток памяти.") + "\n" + Centred("Расчет будет проведен") +
                                     "\n" + Centred("в насколько этапов."));
  d.OnCommand([](Command) { return true; });
  // The text is fixed, so the loop merely serves tasks and waits for PassNotice to leave the
  // phase.
  d.RunWhile(kRedrawMs, [&] {
    bool still;
    RunPendingTaskOf(Phase::Notice, still);
    return still;
  });
}

void ScreenRunObserver::ShowProgress() {
  predict::RunHeading h;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // One copy is enough: ProgressStarted stores the heading before it enters the phase.
    h = heading_;
  }
  Dialog d({15, 5, 65, 19}, "Покрытия звезд Луной", hcCalculation);
  d.SetNoFrameIcons();
  const std::string fixed[] = {"     Место наблюдений : " + h.PlaceName,
                               "               широта : " + astro::RealToText(h.Latitude, 6, 2),
                               "              долгота : " + astro::RealToText(h.LongitudeEast, 6, 2),
                               "        Метод расчета : " + h.MethodName,
                               "     Предельный блеск : " + astro::IntToText(h.MagLimit, 1) + " mag",
                               Rule()};
  for (int i = 0; i < 6; ++i) d.AddStaticText({3, 1 + i, 47, 2 + i}, fixed[i]);
  const StaticText period = d.AddStaticText({3, 7, 47, 8}, Blanks());
  const StaticText processed = d.AddStaticText({3, 8, 47, 9}, Blanks());
  const StaticText occulted = d.AddStaticText({3, 9, 47, 10}, Blanks());
  const StaticText bar = d.AddStaticText({3, 10, 47, 11}, Blanks());
  d.AddStaticText({3, 11, 47, 12}, Rule());
  const StaticText memory = d.AddStaticText({3, 12, 47, 13}, Blanks());
  // Esc (or a click on it in the status line) is cmCancel: the question
  // comes after the engine's current star.
  d.OnCommand([this](Command c) {
    if (c == cmCancel) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only a flag, so pressing Esc several times during one star leads to a single question.
      cancelAsked_ = true;
    }
    return true;
  });
  d.RunWhile(kRedrawMs, [&] {
    bool still;
    RunPendingTaskOf(Phase::Progress, still);
    if (!still) return false;
    std::string line;
    predict::StarProgress p;
    bool seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      line = periodLine_;
      p = progress_;
      seen = progressSeen_;
    }
    period.SetText(line);
    // Before the first star is reported, progress_ holds nothing that belongs to this phase.
    if (seen) {
      processed.SetText("         Обработано  звезд : " + astro::IntToText(p.StarCounter, 6));
      occulted.SetText("         Покрывается звезд : " + astro::IntToText(p.OccultedCount, 6));
      bar.SetText(Bar(p.DoneFraction));
      memory.SetText("          Available memory : " + BytesText(p.FreeBytes));
    }
    return still;
  });
}

}  // namespace app
