// The message boxes and the file and change-directory dialogs, built from
// the layer's own dialogs and controls: no toolkit header here.
#include <fnmatch.h>
#include <algorithm>
#include <filesystem>

#include "base/utf8.h"
#include "platform/ui.h"

namespace platform::ui {

// ---------------------------------------------------------------- message box

Command MessageBox(MessageKind kind, const std::vector<std::string>& lines, MessageButtons buttons, HelpCtx help) {
  static const char* const titles[] = {"Error", "Warning", "Information", "Confirm"};
  // The classic box: 40 by 9 cells, centred on the desktop, the text in a
  // 35-column field, the buttons on the last inner row but one. A longer
  // line widens the box rather than being cut.
  std::size_t longest = 0;
  for (const std::string& l : lines)
    longest = std::max(longest, base::Utf8Length(l) - (!l.empty() && l[0] == kCentre ? 1 : 0));
  const int width = std::clamp(static_cast<int>(longest) + 6, 40, 78), height = 9;
  Dialog d(CentredOnDesktop(width, height), titles[static_cast<int>(kind)], help);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  d.AddStaticText({3, 2, width - 2, height - 3}, text);
  if (buttons == MessageButtons::Ok) {
    d.AddButton({width / 2 - 5, height - 3, width / 2 + 5, height - 1}, "O~K~", cmOK, true);
  } else {
    d.AddButton({width / 2 - 11, height - 3, width / 2 - 1, height - 1}, "~Y~es", cmYes, true);
    d.AddButton({width / 2 + 1, height - 3, width / 2 + 11, height - 1}, "~N~o", cmNo, false);
  }
  return d.Execute();
}

// ---------------------------------------------------------------- file dialogs

namespace {

// The entries of the current folder: the files that match wildcard, then
// the folders, then "../"; with foldersOnly, "../" first and the folders.
std::vector<std::string> FolderEntries(const std::string& wildcard, bool foldersOnly) {
  namespace fs = std::filesystem;
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (const auto& e :
       fs::directory_iterator(fs::current_path(ec), fs::directory_options::skip_permission_denied, ec)) {
    const std::string name = e.path().filename().string();
    std::error_code sec;
    if (e.is_directory(sec)) folders.push_back(name + "/");
    else if (!foldersOnly && fnmatch(wildcard.c_str(), name.c_str(), 0) == 0) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  if (foldersOnly) {
    folders.insert(folders.begin(), "../");
    return folders;
  }
  files.insert(files.end(), folders.begin(), folders.end());
  files.push_back("../");
  return files;
}

}  // namespace

namespace {

// The program's current folder given back when a dialog that goes from
// folder to folder ends.
class FolderKept {
 public:
  FolderKept() : start_(std::filesystem::current_path(ec_)) {}
  ~FolderKept() {
    if (!start_.empty()) std::filesystem::current_path(start_, ec_);
  }
  FolderKept(const FolderKept&) = delete;
  FolderKept& operator=(const FolderKept&) = delete;

 private:
  std::error_code ec_;
  std::filesystem::path start_;
};

}  // namespace

std::optional<std::string> FileDialog(const std::string& wildcard, const std::string& title, const std::string& label,
                                      HelpCtx help) {
  namespace fs = std::filesystem;
  const FolderKept kept;
  std::error_code ec;
  // The wildcard's own folder is listed when it has one that exists; the
  // name line then holds the rest. Else the current folder, and the name
  // line the wildcard as it stands (OK on it says what is wrong).
  std::string typed = wildcard;
  FolderAndName start = SplitAtFolder(wildcard);
  std::string pattern = start.Name.empty() ? "*" : start.Name;
  if (!start.Folder.empty() && fs::is_directory(start.Folder, ec)) {
    fs::current_path(start.Folder, ec);
    typed = pattern;
  }
  // A new dialog for each folder or pattern listed.
  for (;;) {
    // The entries outlive the dialog, whose list callback reads them.
    const std::vector<std::string> entries = FolderEntries(pattern, false);
    Dialog d({15, 1, 64, 20}, title, help);
    const InputLine name = d.AddInputLine({3, 3, 31, 4}, 79, help);
    d.AddLabel({2, 2, 31, 3}, label, name);
    const ListBox list = d.AddListBox({3, 6, 31, 16}, entries, help);
    d.AddLabel({2, 5, 31, 6}, "~F~iles", list);
    d.AddButton({35, 3, 46, 5}, "~O~K", cmOK, true);
    d.AddButton({35, 6, 46, 8}, "Cancel", cmCancel, false);
    d.AddButton({35, 9, 46, 11}, "Help", 0, false).OnPress([] { IssueCommand(cmHelp); });
    name.SetText(typed);
    d.Focus(name);
    list.OnFocus([&](int i) {
      if (i >= 0 && i < static_cast<int>(entries.size()) && entries[i].back() != '/') name.SetText(entries[i]);
    });
    if (d.Execute() == cmCancel) return std::nullopt;
    typed = name.Text();
    const int focused = list.Focused();
    // Enter on a folder, or a folder typed, goes into it and lists it.
    fs::path target = typed.empty() && focused >= 0 ? fs::path(entries[focused]) : fs::path(typed);
    if (fs::is_directory(target, ec)) {
      fs::current_path(target, ec);
      typed = pattern;
      continue;
    }
    // A wildcard typed: its folder, when it names one, is listed with it.
    if (typed.find_first_of("*?") != std::string::npos) {
      const FolderAndName wild = SplitAtFolder(typed);
      if (!wild.Folder.empty()) {
        if (!fs::is_directory(wild.Folder, ec)) {
          MessageBox(MessageKind::Error, {std::string(1, kCentre) + "Invalid directory"}, MessageButtons::Ok);
          continue;
        }
        fs::current_path(wild.Folder, ec);
      }
      pattern = wild.Name.empty() ? "*" : wild.Name;
      typed = pattern;
      continue;
    }
    if (typed.empty()) continue;
    return fs::absolute(fs::path(typed), ec).lexically_normal().string();
  }
}

void ChangeDirDialog(HelpCtx help) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  // 18 rows, so that the Help button's shadow stays inside the frame.
  Dialog d({16, 2, 64, 20}, "Change Directory", help);
  const InputLine name = d.AddInputLine({3, 3, 42, 4}, 255, help);
  d.AddLabel({2, 2, 17, 3}, "Directory ~n~ame", name);
  std::vector<std::string> entries = FolderEntries("", true);
  const ListBox list = d.AddListBox({3, 6, 32, 15}, entries, help);
  d.AddLabel({2, 5, 17, 6}, "Directory ~t~ree", list);
  d.AddButton({35, 6, 45, 8}, "O~K~", cmOK, true);
  const Button chdir = d.AddButton({35, 9, 45, 11}, "~C~hdir", 0, false);
  const Button revert = d.AddButton({35, 12, 45, 14}, "~R~evert", 0, false);
  const Button helpButton = d.AddButton({35, 15, 45, 17}, "Help", 0, false);
  // The new folder's name and entries at once.
  auto show = [&] {
    name.SetText(fs::current_path(ec).string());
    entries = FolderEntries("", true);
    list.SetLines(entries);
  };
  // Enter on a folder of the list, or Chdir, goes into it.
  auto enter = [&](int i) {
    if (i >= 0 && i < static_cast<int>(entries.size())) fs::current_path(entries[static_cast<std::size_t>(i)], ec);
    show();
  };
  list.OnChoose(enter);
  chdir.OnPress([&] { enter(list.Focused()); });
  revert.OnPress([&] {
    fs::current_path(start, ec);
    show();
  });
  helpButton.OnPress([] { IssueCommand(cmHelp); });
  name.SetText(start.string());
  d.Focus(list);
  if (d.Execute() == cmCancel) {
    fs::current_path(start, ec);
    return;
  }
  const std::string typed = name.Text();
  if (!typed.empty() && fs::is_directory(typed, ec)) fs::current_path(typed, ec);
  else {
    MessageBox(MessageKind::Error, {std::string(1, kCentre) + "Invalid directory"}, MessageButtons::Ok);
    fs::current_path(start, ec);
  }
}

}  // namespace platform::ui
