// The interactive program driven in tmux at 80 x 25 cells, in a scratch
// folder that holds its own copy of the program, catalogue and help file,
// so that its settings, places and results files are the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/textcodec.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string RunCapture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::string ReadFile(const fs::path& p) { return platform::ReadWholeFile(p).value_or(""); }

inline std::vector<std::string> FileLines(const fs::path& p) {
  const std::string text = platform::Cp866ToUtf8(ReadFile(p));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The day the screen tests take for today, whatever the machine's clock
// says: the period dialog's default years and the calendars follow it.
inline constexpr const char* kToday = "2026-03-15";
inline constexpr const char* kTodayYear = "2026";

// How the program is started: its environment (the locale), the day it
// takes for today and the size of the terminal. The program's own pauses
// (the loading counts, the pass notice, the silent tones) are shortened.
struct Start {
  std::string Environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
  int Width = 80, Height = 25;
  std::string Today = kToday;
};

class Screen {
 public:
  // On a small file system of its own (tmpfs, mounted when the test runs
  // as root) with smallDiskBytes free beside the program's files when that
  // is not 0: Mounted() tells whether it is.
  // extraFiles: (name, bytes) of files put into the folder before the start.
  explicit Screen(const std::string& name, const std::string& settings = "", std::size_t smallDiskBytes = 0,
                  const std::vector<std::pair<std::string, std::string>>& extraFiles = {},
                  const Start& start = Start()) {
    height_ = start.Height;
    folder_ = fs::path(TARVIN_BINARY_DIR) / "e2e" / name;
    // Its own tmux server: tests of another build may run at the same time.
    socket_ = "tarvin-e2e-" + name + "-" + std::to_string(getpid());
    umount2(folder_.c_str(), MNT_DETACH);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (smallDiskBytes && geteuid() == 0) {
      // Room for the program's own files, and smallDiskBytes more.
      const std::uintmax_t files = fs::file_size(TARVIN_EXE) +
                                   fs::file_size(fs::path(TARVIN_BINARY_DIR) / "tarvin.dat") +
                                   fs::file_size(fs::path(TARVIN_BINARY_DIR) / "tarvin.HLP") + 64 * 1024;
      const std::string size = "size=" + std::to_string(files + smallDiskBytes);
      mounted_ = mount("tarvin-e2e", folder_.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    if (smallDiskBytes && !mounted_) return;
    fs::copy_file(TARVIN_EXE, folder_ / "tarvin");
    fs::permissions(folder_ / "tarvin", fs::perms::owner_all);
    fs::copy_file(fs::path(TARVIN_BINARY_DIR) / "tarvin.dat", folder_ / "tarvin.dat");
    fs::copy_file(fs::path(TARVIN_BINARY_DIR) / "tarvin.HLP", folder_ / "tarvin.HLP");
    // The map library the program opens beside itself for F7 (a link: it
    // takes no room of a small disk).
    fs::create_symlink(fs::path(TARVIN_BINARY_DIR) / "libtarvin-maps.so", folder_ / "libtarvin-maps.so");
    if (!settings.empty()) std::ofstream(folder_ / "tarvin.cfg", std::ios::binary) << settings;
    for (const auto& [file, bytes] : extraFiles) std::ofstream(folder_ / file, std::ios::binary) << bytes;
    Tmux("kill-server 2>/dev/null");
    // env -i: only the locale asked for, no LANG of the machine's own; a
    // clock shifted by libfaketime (see .ci/run) is handed on.
    std::string program = "env -i PATH=\"$PATH\" HOME=\"$HOME\" TERM=\"$TERM\" TARVIN_SHORT_PAUSES=1";
    if (!start.Today.empty()) program += " TARVIN_TODAY=" + Quote(start.Today);
    for (const char* variable : {"LD_PRELOAD", "FAKETIME", "FAKETIME_DONT_FAKE_MONOTONIC", "DONT_FAKE_MONOTONIC"})
      if (const char* value = std::getenv(variable)) program += std::string(" ") + variable + "=" + Quote(value);
    program += " " + start.Environment + " ./tarvin; echo PROGRAM-ENDED; sleep 600";
    Tmux("-f /dev/null new-session -d -x " + std::to_string(start.Width) + " -y " + std::to_string(start.Height) +
         " -c " + Quote(folder_.string()) + " " + Quote(program));
  }
  ~Screen() {
    Tmux("kill-server 2>/dev/null");
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

  const fs::path& Folder() const { return folder_; }

  std::string Text() { return Tmux("capture-pane -p"); }
  // The screen with its colours, as the terminal's escape sequences give
  // them (see StyledRows).
  std::string StyledText() { return Tmux("capture-pane -p -e"); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(static_cast<std::size_t>(height_));
    return rows;
  }
  std::string Row(int i) { return Rows()[static_cast<std::size_t>(i)]; }
  // The first row that holds `text`, or "" when none does.
  std::string RowWith(const std::string& text) {
    for (const std::string& row : Rows())
      if (row.find(text) != std::string::npos) return row;
    return "";
  }

  // Waits until the screen shows text; false after ten seconds.
  bool WaitFor(const std::string& text) {
    return Poll(10s, [&] { return Text().find(text) != std::string::npos; });
  }
  // Waits until the screen shows none of text, after it has shown `sign`:
  // the positive sign that the program has reached the state in which the
  // text must be gone (a check of absence alone passes before the program
  // gets there).
  bool WaitForGone(const std::string& text, const std::string& sign) {
    return Poll(10s, [&] {
      const std::string shown = Text();
      return shown.find(sign) != std::string::npos && shown.find(text) == std::string::npos;
    });
  }
  // One key at a time, each sent when the screen has answered the one
  // before (see Settle).
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      const std::string before = Look();
      Tmux("send-keys " + std::string(k));
      Settle(before, std::string_view(k) == "Escape");
    }
  }
  // Keys sent at once, then the screen's answer: for keys that are no Esc.
  void Burst(const std::string& keys) {
    const std::string before = Look();
    Tmux("send-keys " + keys);
    Settle(before, false);
  }
  // Each key a send of its own, one right after the other, then the
  // screen's answer: keys a few milliseconds apart, as a fast typist or
  // auto-repeat gives them.
  void Rapid(std::initializer_list<const char*> keys) {
    const std::string before = Look();
    for (const char* k : keys) Tmux("send-keys " + std::string(k));
    Settle(before, false);
  }
  void Type(const std::string& literal) {
    const std::string before = Look();
    Tmux("send-keys -l " + Quote(literal));
    Settle(before, false);
  }
  bool Ended() { return WaitFor("PROGRAM-ENDED"); }

  // Waits until the rows on the screen satisfy ready; false after fifteen
  // seconds.
  template <typename Ready>
  bool WaitUntil(Ready ready) {
    return Poll(15s, [&] { return ready(Rows()); });
  }
  // Waits until the screen has stopped changing (what it shows, its colours
  // and the cursor alike, for a tenth of a second); false when it still
  // changes after five seconds.
  bool WaitStill() {
    std::string last = Look();
    auto still = std::chrono::steady_clock::now();
    return Poll(5s, [&] {
      std::string now = Look();
      if (now != last) {
        last = std::move(now);
        still = std::chrono::steady_clock::now();
      }
      return std::chrono::steady_clock::now() - still >= 100ms;
    });
  }
  // The terminal gets a new size, as when its window is resized.
  void Resize(int width, int height) {
    height_ = height;
    Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
  }

 private:
  std::string Tmux(const std::string& args) { return RunCapture("tmux -L " + socket_ + " " + args); }

  template <typename Done>
  static bool Poll(std::chrono::milliseconds limit, Done done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
  }
  // What a person sees: the cells with their colours and the cursor, the
  // clock of the menu bar's first row left out (it ticks on its own).
  std::string Look() {
    std::string look = Tmux("capture-pane -p -e \\; display-message -p '#{cursor_x},#{cursor_y}'");
    static const std::regex clock("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    const std::size_t firstRow = look.find('\n');
    return std::regex_replace(look.substr(0, firstRow), clock, "") +
           (firstRow == std::string::npos ? "" : look.substr(firstRow));
  }
  // After keys were sent: waits until the screen has answered them (it
  // changes, at most half a second: a key may change nothing) and then holds
  // still for 50 ms (at most two seconds: a run's progress never does). A
  // lone Esc is told from the start of a key sequence only by the tenth of a
  // second that follows it, so nothing is sent sooner after one.
  void Settle(const std::string& before, bool escape) {
    const auto sent = std::chrono::steady_clock::now();
    std::string last = before;
    Poll(500ms, [&] { return (last = Look()) != before; });
    auto still = std::chrono::steady_clock::now();
    const auto until = sent + 2s;
    while (std::chrono::steady_clock::now() - still < 50ms && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
      std::string now = Look();
      if (now != last) {
        last = std::move(now);
        still = std::chrono::steady_clock::now();
      }
    }
    if (escape) std::this_thread::sleep_until(sent + 200ms);
  }

  fs::path folder_;
  std::string socket_;
  bool mounted_ = false;
  int height_ = 25;
};

// A cell of the screen: its character and the colours and attributes it is
// drawn in.
struct Cell {
  std::string Text, Style;
};

// The rows of StyledText() as cells: the escape sequences that set colours
// and attributes (SGR) read in, the state carried from row to row.
inline std::vector<std::vector<Cell>> StyledRows(const std::string& styled) {
  std::vector<std::vector<Cell>> rows(1);
  std::string fg = "39", bg = "49", attributes;
  for (std::size_t i = 0; i < styled.size();) {
    const unsigned char c = static_cast<unsigned char>(styled[i]);
    if (c == '\033' && i + 1 < styled.size() && styled[i + 1] == '[') {
      const std::size_t end = styled.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
      if (end == std::string::npos) break;
      if (styled[end] == 'm') {
        std::vector<std::string> params;
        std::stringstream in(styled.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? "0" : p);
        if (params.empty()) params.push_back("0");
        for (std::size_t k = 0; k < params.size(); ++k) {
          const int n = std::stoi(params[k]);
          if (n == 0) fg = "39", bg = "49", attributes.clear();
          else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97) || n == 39) fg = params[k];
          else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107) || n == 49) bg = params[k];
          else if ((n == 38 || n == 48) && k + 1 < params.size()) {
            // 38;5;n or 38;2;r;g;b (and 48 for the background).
            const std::size_t count = params[k + 1] == "5" ? 2 : 4;
            std::string colour;
            for (std::size_t j = k + 1; j <= k + count && j < params.size(); ++j) colour += params[j] + ":";
            (n == 38 ? fg : bg) = colour;
            k += count;
          } else attributes += params[k] + ",";
        }
      }
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    std::size_t length = 1;
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    rows.back().push_back({styled.substr(i, length), fg + "/" + bg + "/" + attributes});
    i += length;
  }
  return rows;
}

// Replaces the text of the focused input line: End, and more backspaces
// than any field of the program holds characters.
inline void Field(Screen& s, const std::string& text) {
  s.Burst("End BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
  s.Type(text);
}

// F9 and a period typed into the period dialog, from its first field.
inline void TypePeriod(Screen& s, const std::string& y1, const std::string& m1, const std::string& d1,
                       const std::string& y2, const std::string& m2, const std::string& d2) {
  ASSERT_TRUE(s.WaitFor("Укажите интервал расчета")) << s.Text();
  Field(s, y1);
  s.Keys({"Tab"});
  Field(s, m1);
  s.Keys({"Tab"});
  Field(s, d1);
  s.Keys({"Tab"});
  Field(s, y2);
  s.Keys({"Tab"});
  Field(s, m2);
  s.Keys({"Tab"});
  Field(s, d2);
  s.Keys({"Enter"});
}

inline void ChoosePlace(Screen& s, const std::string& name) {
  ASSERT_TRUE(s.WaitFor("Выберите место наблюдений")) << s.Text();
  s.Type(name);  // the list finds the place by its first letters
  s.Keys({"Enter"});
}

}  // namespace e2e
