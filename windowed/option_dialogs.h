// The option dialogs: the stars for the calculation ("Звезды для расчета":
// catalogue file, magnitude limit, method), the results' write mode, the
// results file name question, and the About box. Each takes the settings it
// shows and returns them as chosen.
#pragma once

#include <optional>
#include <string>

#include "platform/ui.h"
#include "windowed/app_tables.h"
#include "windowed/settings.h"

namespace app {

class StarsDialog {
 public:
  explicit StarsDialog(const TSettings& settings);
  // The settings with the star file, magnitude and method chosen; nothing
  // when cancelled.
  std::optional<TSettings> Run();

 private:
  TSettings settings_;
  platform::ui::Dialog dialog_;
  platform::ui::InputLine file_;
  platform::ui::RadioCluster magnitude_, accuracy_;
  platform::ui::CheckBox planets_;
};

class WriteModeDialog {
 public:
  explicit WriteModeDialog(const TSettings& settings);
  // The settings with the write mode chosen; nothing when cancelled.
  std::optional<TSettings> Run();

 private:
  TSettings settings_;
  platform::ui::Dialog dialog_;
  platform::ui::RadioCluster mode_;
};

// "Save Results As ...": the full name chosen, cut to the length the
// settings keep, or nothing when cancelled.
std::optional<std::string> AskResultsFileName(const std::string& wildcard);

class AboutBox {
 public:
  AboutBox();
  void Run();

 private:
  platform::ui::Dialog dialog_;
};

}  // namespace app
