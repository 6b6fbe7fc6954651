// The calculation run on the screen. The engine works on a thread of its
// own and reports to this observer; the screen thread shows the loading
// window, the notice and the progress window from the latest report about
// 25 times a second, and answers the engine's questions and messages with
// boxes while the engine waits. Esc in the progress window asks whether to
// stop; help opened during the run holds the engine until it is closed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/speaker.h"
#include "predict/engine.h"

namespace app {

using astro::Real;

class ScreenRunObserver : public predict::RunObserver {
 public:
  struct Hooks {
    // The results file for a table too large for the window; empty: none.
    std::function<std::string()> ResultsFileName;
  };
  explicit ScreenRunObserver(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Runs the engine and shows it until it has finished (screen thread).
  predict::RunOutcome Run(const predict::RunInput& input, platform::HeapBudget& budget);
  // Holds the engine after its current star while help is on the screen.
  void Hold(bool on);

  // Engine thread.
  void LoadingStarted(const std::string& starFileName) override;
  void LoadingProgress(std::int32_t linesRead, Real magLimit, std::int32_t stored, std::size_t freeBytes) override;
  void LoadingFinished() override;
  void PassNotice(bool soundOn) override;
  void RefusedLines(std::int32_t count, std::int32_t firstLineNumber, const std::string& firstReason) override;
  void ProgressStarted(const predict::RunHeading& heading) override;
  void ChunkStarted(const std::string& periodLine) override;
  bool StarDone(const predict::StarProgress& progress) override;
  void ProgressFinished() override;
  void Message(predict::MessageKind kind, const std::vector<std::string>& lines) override;
  bool AskYesNo(const std::vector<std::string>& lines) override;
  void Tone(int hertz, int milliseconds) override;
  std::string ResultsFileName() override;

 private:
  enum class Phase { None, Loading, Notice, Progress, Finished };
  void SetPhase(Phase p);
  // Runs `task` on the screen thread and waits for it.
  void OnScreen(std::function<void()> task);
  // Screen thread: a pending task, if any, run now. False when none.
  bool RunPendingTask();
  // The same from the window of `phase`, while the run is still in it: a
  // task the engine asks for after it has left the phase waits until that
  // window is gone, so that its box never opens over a window of the run
  // that the run has already closed. False when none was run, and
  // `stillIn` tells whether the phase goes on.
  bool RunPendingTaskOf(Phase phase, bool& stillIn);
  void ShowLoading();
  void ShowNotice();
  void ShowProgress();

  Hooks hooks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ = Phase::None;
  std::function<void()> task_;
  bool taskDone_ = false;
  bool cancelAsked_ = false;
  bool hold_ = false;

  // What the windows show, written by the engine under the mutex.
  std::string starFileName_;
  std::string loadingLines_[3];
  predict::RunHeading heading_;
  std::string periodLine_;
  predict::StarProgress progress_;
  bool progressSeen_ = false;

  platform::Speaker speaker_;  // the run's tones, on the engine thread
};

}  // namespace app
