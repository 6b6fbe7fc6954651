#include "windowed/settings.h"

#include <gtest/gtest.h>

#include "moon/lunarfit.h"
#include "platform/files.h"
#include "windowed/app_tables.h"
#include "windowed/diagnostic_log.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace app;

namespace {

TEST(Settings, ReadByTheFileRules) {
  struct Case {
    const char* label;
    std::string bytes;
    bool error;
    TSettings want;
  };
  // Missing lines and bad lines are treated differently. After "only.dat" alone the other values
  // are zero or empty and there is no error, while one unusable number throws away even a good
  // star file name. 70000 and 256 must be reported, not wrapped: cut to 8 bits, 256 would be 0 and
  // pass as the sound off. Blanks before a number and anything after a blank behind it are
  // ignored, so "1 x" reads as 1.
  const Case cases[] = {
      {"all six", "stars.dat\r\n3\r\n2\r\nout.res\r\n2\r\n0\r\n", false, {"stars.dat", 3, 2, "out.res", 2, false}},
      {"LF only", "a.dat\n0\n0\nb.res\n0\n1\n", false, {"a.dat", 0, 0, "b.res", 0, true}},
      // The empty second line: the magnitude comes from line 3, the accuracy
      // from the results file line, which is not a number.
      {"empty second line",
       "a.dat\r\n\r\n2\r\nout.res\r\n1\r\n1\r\n",
       true,
       {"tarvin.dat", 2, 1, "tarvin.res", 1, false}},
      {"one line", "only.dat\r\n", false, {"only.dat", 0, 0, "", 0, false}},
      {"empty file", "", false, {"", 0, 0, "", 0, false}},
      {"directory dropped",
       "a.dat\r\n1\r\n1\r\n/home/u/obs/res.txt\r\n1\r\n1\r\n",
       false,
       {"a.dat", 1, 1, "res.txt", 1, true}},
      {"DOS directory dropped",
       "a.dat\r\n1\r\n1\r\nC:\\TARVIN\\TARVIN.RES\r\n1\r\n1\r\n",
       false,
       {"a.dat", 1, 1, "TARVIN.RES", 1, true}},
      {"out of range", "a.dat\r\n70000\r\n1\r\nr\r\n1\r\n1\r\n", true, {"tarvin.dat", 2, 1, "tarvin.res", 1, false}},
      {"sound above 255", "a.dat\r\n1\r\n1\r\nr\r\n1\r\n256\r\n", true, {"tarvin.dat", 2, 1, "tarvin.res", 1, false}},
      {"numbers with blanks after", "a.dat\r\n  3   \r\n1 x\r\nr\r\n1\r\n1\r\n", false, {"a.dat", 3, 1, "r", 1, true}},
  };
  // The label goes into each message because all the cases fail on the same source lines. EXPECT,
  // not ASSERT, lets the remaining cases run after a failure.
  for (const Case& c : cases) {
    const SettingsReadResult r = ParseSettings(c.bytes);
    EXPECT_EQ(r.ReadError, c.error) << c.label;
    EXPECT_EQ(r.Values.StarFileName, c.want.StarFileName) << c.label;
    EXPECT_EQ(r.Values.MagIndex, c.want.MagIndex) << c.label;
    EXPECT_EQ(r.Values.AccuracyIndex, c.want.AccuracyIndex) << c.label;
    EXPECT_EQ(r.Values.ResultsFileName, c.want.ResultsFileName) << c.label;
    EXPECT_EQ(r.Values.ResultsWriteMode, c.want.ResultsWriteMode) << c.label;
    EXPECT_EQ(r.Values.SoundOn, c.want.SoundOn) << c.label;
  }
}

// Each number has the range of its meaning where a value outside it would
// make a wrong run or save; there the file is a read error: the error box,
// then the defaults with the sound off.
TEST(Settings, ValuesOutsideTheirMeaningAreReadErrors) {
  struct Case {
    const char* label;
    const char* numbers[4];  // magnitude, method, write mode, sound
    bool error;
  };
  const Case cases[] = {
      {"the highest of each (the reference method)", {"3", "3", "2", "1"}, false},
      {"the lowest of each", {"0", "0", "0", "0"}, false},
      {"magnitude 4 (9 mag)", {"4", "1", "1", "1"}, true},
      {"magnitude 7 (12 mag)", {"7", "1", "1", "1"}, true},
      {"method 4", {"2", "4", "1", "1"}, true},
      {"method 5", {"2", "5", "1", "1"}, true},
      {"write mode 3", {"2", "1", "3", "1"}, true},
      // The sound is on for any value but 0 (see below).
      {"sound 2", {"2", "1", "1", "2"}, false},
      {"sound 7", {"2", "1", "1", "7"}, false},
      {"negative method", {"2", "-1", "1", "1"}, true},
  };
  for (const Case& c : cases) {
    const std::string bytes = std::string("mine.dat\r\n") + c.numbers[0] + "\r\n" + c.numbers[1] + "\r\nmine.res\r\n" +
                              c.numbers[2] + "\r\n" + c.numbers[3] + "\r\n";
    const SettingsReadResult r = ParseSettings(bytes);
    EXPECT_EQ(r.ReadError, c.error) << c.label;
    if (c.error) {
      EXPECT_EQ(r.Values.StarFileName, "tarvin.dat") << c.label;
      EXPECT_EQ(r.Values.MagIndex, 2) << c.label;
      EXPECT_EQ(r.Values.AccuracyIndex, 1) << c.label;
      EXPECT_EQ(r.Values.ResultsFileName, "tarvin.res") << c.label;
      EXPECT_EQ(r.Values.ResultsWriteMode, 1) << c.label;
      EXPECT_FALSE(r.Values.SoundOn) << c.label;
    } else {
      EXPECT_EQ(r.Values.StarFileName, "mine.dat") << c.label;
      EXPECT_EQ(r.Values.AccuracyIndex, std::stoi(c.numbers[1])) << c.label;
    }
  }
  // The method's range follows the number of methods.
  EXPECT_EQ(kMaxAccuracyIndex + 1, static_cast<unsigned>(predict::kMethodCount));
}

// The planets' seventh line: absent in older files, written only when on,
// and what is not 1 there changes nothing of the six.
TEST(Settings, ThePlanetsSeventhLine) {
  const std::string six = "tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n1\r\n";
  struct Case {
    std::string bytes;
    bool planets;
  };
  for (const Case& c : std::vector<Case>{{six, false},
                                         {six + "1\r\n", true},
                                         {six + "0\r\n", false},
                                         {six + "\r\n\r\n1\r\n", true},
                                         {six + "2\r\n", false},
                                         {six + "yes\r\n", false}}) {
    const SettingsReadResult r = ParseSettings(c.bytes);
    EXPECT_FALSE(r.ReadError) << c.bytes;
    EXPECT_EQ(r.Values.Planets, c.planets) << c.bytes;
    EXPECT_EQ(r.Values.AccuracyIndex, 3) << c.bytes;
    EXPECT_TRUE(r.Values.SoundOn) << c.bytes;
  }
  TSettings s = ParseSettings(six).Values;
  EXPECT_EQ(FormatSettings(s), six);
  s.Planets = true;
  EXPECT_EQ(FormatSettings(s), six + "1\r\n");
  EXPECT_TRUE(ParseSettings(FormatSettings(s)).Values.Planets);
  // A sixth value of 7 is the sound on, and the seventh line is read after it.
  const SettingsReadResult seven = ParseSettings("tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\n7\r\n1\r\n");
  EXPECT_FALSE(seven.ReadError);
  EXPECT_TRUE(seven.Values.SoundOn);
  EXPECT_TRUE(seven.Values.Planets);
  // A sixth value that is no number is still a read error, the planets off.
  const SettingsReadResult word = ParseSettings("tarvin.dat\r\n2\r\n3\r\ntarvin.res\r\n1\r\non\r\n1\r\n");
  EXPECT_TRUE(word.ReadError);
  EXPECT_FALSE(word.Values.Planets);
}

// The sixth line is read as a byte: any value there but 0 switches the sound
// on, and the next save writes 1; a value no byte holds, or a word that is
// no number, is a read error (the defaults, the sound off).
TEST(Settings, AnySoundValueButZeroSwitchesTheSoundOn) {
  struct Case {
    const char* sixth;
    bool error, on;
  };
  const Case cases[] = {{"0", false, false}, {"1", false, true},   {"2", false, true},   {"7", false, true},
                        {"+7", false, true}, {"255", false, true}, {"256", true, false}, {"-1", true, false},
                        {"7x", true, false}, {"", false, false}};
  for (const Case& c : cases) {
    const std::string bytes = std::string("mine.dat\r\n3\r\n0\r\nmine.res\r\n2\r\n") + c.sixth + "\r\n";
    const SettingsReadResult r = ParseSettings(bytes);
    EXPECT_EQ(r.ReadError, c.error) << c.sixth;
    EXPECT_EQ(r.Values.SoundOn, c.on) << c.sixth;
    if (c.error) continue;
    // The other five as they were read, and the save writes 1 or 0.
    EXPECT_EQ(r.Values.StarFileName, "mine.dat") << c.sixth;
    EXPECT_EQ(r.Values.MagIndex, 3) << c.sixth;
    EXPECT_EQ(r.Values.ResultsWriteMode, 2) << c.sixth;
    EXPECT_EQ(FormatSettings(r.Values),
              std::string("mine.dat\r\n3\r\n0\r\nmine.res\r\n2\r\n") + (c.on ? "1" : "0") + "\r\n")
        << c.sixth;
  }
}

TEST(Settings, TextsCutToTheirLengthAndWrittenBack) {
  // The two names must stay longer than the limits, or their sizes could not equal the constants.
  // They are plain ASCII, so bytes and characters count the same.
  const std::string longName(200, 'n');
  const SettingsReadResult r = ParseSettings(longName + "\r\n1\r\n1\r\n" + std::string(100, 'r') + "\r\n1\r\n1\r\n");
  EXPECT_EQ(r.Values.StarFileName.size(), kStarFileNameLength);
  EXPECT_EQ(r.Values.ResultsFileName.size(), kResultsFileNameLength);
  EXPECT_EQ(FormatSettings(TSettings{}), "tarvin.dat\r\n2\r\n1\r\ntarvin.res\r\n1\r\n1\r\n");
  // The sound on is written as 1; a Cyrillic name goes out in code page 866.
  TSettings s = r.Values;
  s.StarFileName = "звёзды.dat";
  // Six letters and the point make exactly seven bytes in code page 866; in UTF-8 the letters
  // alone take twelve.
  EXPECT_EQ(FormatSettings(s).substr(0, 7), "\xA7\xA2\xF1\xA7\xA4\xEB.");
  EXPECT_EQ(FormatSettings(s).substr(FormatSettings(s).size() - 3), "1\r\n");
  // The way back must also decode code page 866, since the name is compared with the UTF-8 literal
  // it started as.
  const SettingsReadResult back = ParseSettings(FormatSettings(s));
  EXPECT_FALSE(back.ReadError);
  EXPECT_EQ(back.Values.StarFileName, "звёзды.dat");
}

// The fit's diagnostics go to the program's log, one line each, appended.
TEST(DiagnosticLog, FitLinesGoToTheLogBesideTheProgram) {
  const std::filesystem::path dir = std::filesystem::path(TARVIN_BINARY_DIR) / "scratch" / "diagnostic-log";
  // The log is appended to, so lines left by an earlier run would break the exact comparison of
  // its text below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path log = LogPathOf(dir / "tarvin");
  EXPECT_EQ(log, dir / "tarvin.log");
  // The sink holds its own copy of the path and opens nothing until a line arrives.
  moon::SetDiagnosticSink([log](std::string_view line) { AppendToLog(log, line); });
  moon::TChebPoly ra, dec, dist;
  moon::FitMoonPolys(0, 0.0003L, 20, ra, dec, dist);  // beyond the highest degree
  moon::FitMoonPolys(0, 0.0003L, -1, ra, dec, dist);
  // Clearing the sink keeps later tests in this program from writing to this log.
  moon::SetDiagnosticSink({});
  const std::string text = platform::ReadWholeFile(log).value_or("");
  EXPECT_EQ(text, "N is not in T_FIT_LBR\nN is not in T_FIT_LBR\n");
  // A log that cannot be written loses the line and nothing else.
  AppendToLog(dir / "no-such-folder" / "tarvin.log", "lost");
  // AppendToLog neither throws here nor creates the folder it lacks.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST(AppTables, StatusDefinitionsAndHintsByContext) {
  const auto defs = StatusDefinitions();
  // A wrong count has to stop the test, since the checks below index into the table.
  ASSERT_EQ(defs.size(), 8u);
  struct Case {
    HelpCtx ctx;
    int def;  // index of the definition shown, -1 for none
  };
  // Definitions are not in order of context: 3 and 21 give definition 4, while 22 to 42 give
  // definition 3. The cases with -1 are gaps that no definition covers.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{21, 4}, Case{22, 3}, Case{31, 3},
                        Case{36, 3}, Case{37, 3}, Case{42, 3}, Case{43, -1}, Case{98, -1}, Case{99, 5}, Case{100, 6},
                        Case{101, -1}, Case{59, -1}, Case{hcDetails, 7}, Case{61, -1}}) {
    // The result points into defs, which is what makes the subtraction below yield an index.
    const platform::ui::StatusDef* d = FindStatusDef(defs, c.ctx);
    EXPECT_EQ(d ? static_cast<int>(d - defs.data()) : -1, c.def) << c.ctx;
  }
  // The click-only F1 of the desktop, the invisible Ctrl-F5 of the results windows.
  EXPECT_EQ(defs[0].Items[1].Text, "~F1~ Help");
  EXPECT_EQ(defs[0].Items[1].KeyCode, platform::ui::Key::None);
  EXPECT_EQ(defs[2].Items[4].Text, "");
  EXPECT_EQ(defs[2].Items[4].KeyCode, platform::ui::Key::CtrlF5);

  EXPECT_EQ(Hint(17), "Расположить окна \"Черепицей\"");
  EXPECT_EQ(Hint(6), " Информация о программе");
  EXPECT_EQ(Hint(33), Hint(32));
  EXPECT_EQ(Hint(39), "Выберите метод расчета");
  EXPECT_EQ(Hint(100), "Press Esc to cancel calculations");
  EXPECT_EQ(Hint(hcDetails), " Обстоятельства явления");
  // The details window: Esc closes it, the arrows step (a click issues their commands).
  EXPECT_EQ(defs[7].Items[0].KeyCode, platform::ui::Key::Esc);
  EXPECT_EQ(defs[7].Items[0].Cmd, platform::ui::cmClose);
  EXPECT_EQ(defs[7].Items[2].Cmd, cmPrevEvent);
  EXPECT_EQ(defs[7].Items[3].Cmd, cmNextEvent);
  // A context may have a status definition and still no hint, as 0, 1, 2, 22 and 99 do.
  for (const int none : {0, 1, 2, 5, 22, 40, 99}) EXPECT_EQ(Hint(static_cast<HelpCtx>(none)), "") << none;
  EXPECT_EQ(TimeText(9, 5, 0), "09:05:00");
  EXPECT_EQ(TimeText(23, 59, 59), "23:59:59");
  // Both sound texts have to keep the same length; changing one alone fails here.
  EXPECT_EQ(std::string(kSoundOff).size(), 21u);
  EXPECT_EQ(std::string(kSoundOn).size(), 21u);
}

TEST(AppTables, MenuBarEntries) {
  const auto bar = MenuBarEntries();
  ASSERT_EQ(bar.size(), 7u);
  EXPECT_EQ(bar[0].Text, "~\x01~");
  EXPECT_EQ(bar[0].Cmd, cmAbout);
  EXPECT_EQ(bar[2].KeyCode, platform::ui::Key::F9);
  EXPECT_EQ(bar[6].Text, "E~x~it");
  // Exit is a plain item on the bar itself, with no submenu to open.
  EXPECT_EQ(bar[6].EntryKind, platform::ui::MenuEntry::Kind::Item);
  const auto& options = bar[3].Items;
  ASSERT_EQ(options.size(), 6u);
  for (const auto& e : options) EXPECT_NE(e.EntryKind, platform::ui::MenuEntry::Kind::Separator);
  EXPECT_EQ(options[5].Text, "Sound          ON");
  EXPECT_EQ(options[5].KeyCode, platform::ui::Key::CtrlF4);
  EXPECT_EQ(bar[4].Items[3].Param, "ShIft-F6");
  EXPECT_EQ(bar[5].Items[2].Param, "Shift F1");
  EXPECT_EQ(bar[1].Items[3].EntryKind, platform::ui::MenuEntry::Kind::Separator);
}

}  // namespace
