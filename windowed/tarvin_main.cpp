// tarvin: the interactive occultation predictor. It takes no arguments; its
// files are found through the path of its own program file.
#include <filesystem>
#include <iostream>

#include "moon/lunarfit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "windowed/diagnostic_log.h"
#include "windowed/predictor_app.h"

int main(int, char** argv) {
  // A day that stands in for today must be one: refused before the screen
  // is taken, where the message can still be read.
  std::string todayError;
  platform::TodayOverride(todayError);
  if (!todayError.empty()) {
    std::cerr << "tarvin: " << todayError << "\n";
    return 2;
  }
  const std::string fallback =
      argv[0] && *argv[0] ? std::filesystem::path(argv[0]).filename().string() : std::string("tarvin");
  // The diagnostics of the fit go to the log, never over the windows.
  const std::filesystem::path log = app::LogPathOf(platform::OwnProgramPath(fallback));
  moon::SetDiagnosticSink([log](std::string_view line) { app::AppendToLog(log, line); });
  app::TPredictorApp application(argv[0]);
  application.Run();
  return 0;
}
