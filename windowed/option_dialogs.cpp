/*
 * Builds the small modal dialogs for the program's options. The two settings dialogs work on their
 * own copy of the settings: the constructor fills the controls from it, and Run writes the
 * controls back into it after the dialog closes and returns the whole copy. The caller's settings
 * therefore change only if the caller stores the result.
 */
#include "windowed/option_dialogs.h"

#include <string>
#include <vector>

#include "astro/textformat.h"
#include "predict/method.h"

namespace app {

using namespace platform::ui;

StarsDialog::StarsDialog(const TSettings& settings)
    : settings_(settings), dialog_({20, 4, 60, 17}, "Звезды для расчета", hcStars) {
  file_ = dialog_.AddInputLine({19, 2, 35, 3}, kStarFileNameLength);
  dialog_.AddLabel({1, 2, 17, 3}, "Файл с данными", file_);
  magnitude_ = dialog_.AddRadioButtons({2, 5, 15, 9}, {"до 5 m", "до 6 m", "до 7 m", "до 8 m"});
  dialog_.AddLabel({2, 4, 15, 5}, "Блеск", magnitude_);
  std::vector<std::string> methods;
  // One button for each entry of kMethods, in its order, so that the button's number serves as
  // AccuracyIndex. Reordering the table would change what a stored index selects.
  for (const predict::MethodTraits& m : predict::kMethods) methods.push_back(m.Button);
  accuracy_ = dialog_.AddRadioButtons({20, 5, 37, 9}, methods, hcMethod);
  dialog_.AddLabel({20, 4, 38, 5}, "Точность расчета", accuracy_);
  // Under the methods: the planets too, which the reference method alone lists.
  planets_ = dialog_.AddCheckBox({20, 9, 37, 10}, "и планеты", hcMethod);
  dialog_.AddButton({5, 10, 15, 12}, "Ok", cmOK, true);
  dialog_.AddButton({25, 10, 35, 12}, "Cancel", cmCancel, false);
  file_.SetText(settings_.StarFileName);
  magnitude_.SetValue(settings_.MagIndex);
  accuracy_.SetValue(settings_.AccuracyIndex);
  planets_.SetChecked(settings_.Planets);
  dialog_.Focus(file_);
}

// Fields this dialog does not show come back as they were given. On Cancel the controls are not
// read at all.
std::optional<TSettings> StarsDialog::Run() {
  if (dialog_.Execute() == cmCancel) return std::nullopt;
  settings_.StarFileName = file_.Text();
  settings_.MagIndex = static_cast<std::uint16_t>(magnitude_.Value(settings_.MagIndex));
  settings_.AccuracyIndex = static_cast<std::uint16_t>(accuracy_.Value(settings_.AccuracyIndex));
  settings_.Planets = planets_.Checked();
  return settings_;
}

WriteModeDialog::WriteModeDialog(const TSettings& settings)
    : settings_(settings), dialog_({18, 6, 61, 15}, "Выберите режим записи результатов", hcWriteMode) {
  dialog_.SetNoFrameIcons();
  dialog_.AddButton({8, 6, 18, 8}, "Ok", cmOK, true);
  dialog_.AddButton({26, 6, 36, 8}, "Cancel", cmCancel, false);
  // The labels are padded with blanks to one length, 14 characters.
  mode_ = dialog_.AddRadioButtons({11, 2, 32, 5}, {"Не сохранять  ", "Дописывать    ", "Перезаписывать"}, hcWriteMode);
  mode_.SetValue(settings_.ResultsWriteMode);
  dialog_.Focus(mode_);
}

std::optional<TSettings> WriteModeDialog::Run() {
  if (dialog_.Execute() == cmCancel) return std::nullopt;
  settings_.ResultsWriteMode = static_cast<std::uint16_t>(mode_.Value(settings_.ResultsWriteMode));
  return settings_;
}

std::optional<std::string> AskResultsFileName(const std::string& wildcard) {
  const std::optional<std::string> chosen = FileDialog(wildcard, "Save Results As ...", "~N~ame", hcResultsFileName);
  if (!chosen) return std::nullopt;
  // Cut by characters rather than bytes, so that a Cyrillic letter in the name is not split in
  // two.
  return std::string(astro::Utf8Prefix(*chosen, kResultsFileNameLength));
}

AboutBox::AboutBox() : dialog_({18, 5, 60, 18}, "About", hcAbout) {
  dialog_.AddButton({16, 10, 26, 12}, "Ok", cmOK, true);
  dialog_.AddStaticText({1, 1, 40, 4},
                        Centred("TARVIN") + "\n" + Centred("предвычисление покрытий") + "\n" + Centred("1993"));
  dialog_.AddStaticText({1, 6, 40, 9},
                        Centred("Программа расчета") + "\n" + Centred("покрытий звезд") + "\n" + Centred("Луной"));
}

// There is nothing to choose, so the closing command is dropped.
void AboutBox::Run() { dialog_.Execute(); }

}  // namespace app
