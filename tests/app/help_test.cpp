#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "platform/files.h"
#include "platform/helpfile.h"
#include "platform/helpview.h"
#include "platform/textcodec.h"
#include "windowed/app_tables.h"
#include "windowed/help_history.h"

using namespace platform;

namespace {

std::string CompiledHelp() {
  return ReadWholeFile(std::filesystem::path(TARVIN_BINARY_DIR) / "tarvin.HLP").value_or("");
}

bool IsMissing(const HelpTopic& t) {
  return t.Paragraphs.size() == 1 && t.Paragraphs[0].Text == MissingHelpTopic().Paragraphs[0].Text;
}

std::string Utf8Text(const HelpTopic& t) {
  std::string s;
  for (const HelpParagraph& p : t.Paragraphs) s += Cp866ToUtf8(p.Text);
  return s;
}

TEST(HelpFile, EveryContextOfTheProgramHasATopic) {
  const HelpFile help(CompiledHelp());
  const std::uint16_t contexts[] = {0,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                    18, 19, 20, 21, 22, 29, 30, 31, 32, 35, 36, 37, 40, 99, 100};
  for (std::uint16_t c : contexts) EXPECT_FALSE(IsMissing(help.Topic(c))) << "context " << c;
  EXPECT_TRUE(IsMissing(help.Topic(5)));
  EXPECT_TRUE(IsMissing(help.Topic(98)));
  EXPECT_TRUE(IsMissing(help.Topic(65535)));
  // The contents lead to the topics, each reference to a topic that exists.
  const HelpTopic contents = help.Topic(0);
  EXPECT_GE(contents.Refs.size(), 15u);
  const std::string text = Utf8Text(contents);
  for (const HelpCrossRef& r : contents.Refs) EXPECT_FALSE(IsMissing(help.Topic(r.Ref))) << r.Ref;
  EXPECT_NE(Utf8Text(help.Topic(3)).find("Alt-F1"), std::string::npos);
  EXPECT_NE(Utf8Text(help.Topic(22)).find("Интервал расчета"), std::string::npos);
}

std::string SourceText(const std::filesystem::path& p) { return ReadWholeFile(p).value_or(""); }

void MenuContexts(const std::vector<ui::MenuEntry>& entries, std::set<std::uint16_t>& out) {
  for (const ui::MenuEntry& e : entries) {
    if (e.EntryKind != ui::MenuEntry::Kind::Separator) out.insert(e.Help);
    MenuContexts(e.Items, out);
  }
}

// Every help context that a menu entry, dialog, control or window of the
// program is given leads to a topic of the compiled help file: the menu
// entries from the menu table, the rest from the names the sources use.
TEST(HelpFile, EveryContextGivenInTheProgramHasATopic) {
  namespace fs = std::filesystem;
  const HelpFile help(CompiledHelp());
  std::set<std::uint16_t> menus;
  MenuContexts(app::MenuBarEntries(), menus);
  EXPECT_GE(menus.size(), 20u);
  for (std::uint16_t c : menus) EXPECT_FALSE(IsMissing(help.Topic(c))) << "menu context " << c;

  // The names of the contexts with their values, and each name used where
  // the program builds its menus, dialogs and windows.
  std::map<std::string, std::uint16_t> value;
  std::set<std::string> used;
  const std::regex definition(R"((hc[A-Za-z]+) = (\d+))");
  const std::regex use(R"(\b(hc[A-Z][A-Za-z]+)\b)");
  for (const char* folder : {"windowed", "platform"}) {
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(fs::path(TARVIN_SOURCE_DIR) / folder)) {
      const std::string ext = f.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = SourceText(f.path());
      for (std::sregex_iterator it(text.begin(), text.end(), definition), end; it != end; ++it)
        value[(*it)[1]] = static_cast<std::uint16_t>(std::stoi((*it)[2]));
      for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) used.insert((*it)[1]);
    }
  }
  ASSERT_GE(value.size(), 30u);
  EXPECT_GE(used.size(), 25u);
  for (const std::string& name : used) {
    ASSERT_TRUE(value.count(name)) << name << " has no value in the tables";
    EXPECT_FALSE(IsMissing(help.Topic(value[name]))) << name << " = " << value[name];
  }
}

TEST(HelpFile, DamagedFilesGiveTheMissingTopic) {
  const std::string good = CompiledHelp();
  ASSERT_GT(good.size(), 100u);
  // Cut short anywhere: the index, the last object, is lost with the end.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    const HelpFile cut(good.substr(0, n));
    for (const int c : {0, 22, 100}) {
      const HelpTopic t = cut.Topic(static_cast<std::uint16_t>(c));
      EXPECT_TRUE(IsMissing(t)) << n << " of " << good.size() << " ctx "
                                << c;  // the index is the last object: without it, nothing
    }
  }
  EXPECT_TRUE(IsMissing(HelpFile("").Topic(0)));
  EXPECT_TRUE(IsMissing(HelpFile("FBHF").Topic(0)));
  EXPECT_TRUE(IsMissing(HelpFile("not a help file at all, just text").Topic(0)));

  // The index position and the counts pointing past the end.
  std::string bad = good;
  bad[8] = '\xFF', bad[9] = '\xFF', bad[10] = '\xFF', bad[11] = '\x7F';
  EXPECT_TRUE(IsMissing(HelpFile(bad).Topic(0)));
  const auto indexPos =
      static_cast<std::size_t>(static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8 |
                               static_cast<unsigned char>(good[10]) << 16);
  bad = good;
  bad[indexPos + 2] = '\xFF';  // Used above Size
  EXPECT_TRUE(IsMissing(HelpFile(bad).Topic(0)));
  bad = good;
  bad[indexPos + 4] = '\xFF', bad[indexPos + 5] = '\x7F';  // Size past the end
  EXPECT_TRUE(IsMissing(HelpFile(bad).Topic(22)));
  // A topic whose paragraph count runs past the file.
  const HelpFile help(good);
  ASSERT_FALSE(IsMissing(help.Topic(0)));
  bad = good;
  bad[14] = '\xFF', bad[15] = '\x7F';  // topic 0 sits first, right after the header
  const HelpFile broken(bad);
  EXPECT_TRUE(IsMissing(broken.Topic(0)));
  EXPECT_FALSE(IsMissing(broken.Topic(22)));
}

TEST(HelpFile, ReadsTheOlderIndexLayout) {
  HelpTopic t;
  t.Paragraphs.push_back({false, "abc\r"});
  std::string v2 = WriteHelpFile({{2, t}});
  // Version 1.0: positions indexed by context, three of them.
  const std::size_t indexPos = v2.size() - (2 + 4 + 6);
  const std::string topicPos = v2.substr(v2.size() - 4);
  std::string v1 = v2.substr(0, indexPos);
  v1 += std::string("\x11\x27\x03\x00", 4);
  v1 += std::string("\x00\x00\x00\x00", 4) + std::string("\xFF\xFF\xFF\xFF", 4) + topicPos;
  const std::size_t size = v1.size() - 8;
  for (int i = 0; i < 4; ++i) v1[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  const HelpFile old(v1);
  EXPECT_EQ(old.Topic(2).Paragraphs.at(0).Text, "abc\r");
  EXPECT_TRUE(IsMissing(old.Topic(0)));
  EXPECT_TRUE(IsMissing(old.Topic(1)));
  EXPECT_TRUE(IsMissing(old.Topic(3)));
}

TEST(HelpView, WrapsParagraphsAndPlacesReferences) {
  HelpTopic t;
  t.Paragraphs.push_back({false, " Title\r"});
  t.Paragraphs.push_back({true, Utf8ToCp866("one two three four five six\r")});
  // "five" is character 7 + 19 = 26 of the whole text
  t.Refs.push_back({22, 27, 4});
  const HelpFile file(WriteHelpFile({{5, t}, {22, t}}));
  std::uint16_t followed = 0;
  HelpView v(file, [&](std::uint16_t c) { followed = c; });
  v.Show(5);
  const std::vector<std::string> lines = v.Lines(10, 5);

  // Reflowed lines keep a blank column at the left, as the title has.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], " Title");
  EXPECT_EQ(lines[1], " one two ");
  EXPECT_EQ(lines[2], " three ");
  EXPECT_EQ(lines[3], " four five");
  EXPECT_EQ(lines[4], " six");
  ASSERT_EQ(v.PlacedRefs().size(), 1u);
  EXPECT_EQ(v.PlacedRefs()[0].Line, 3);
  EXPECT_EQ(v.PlacedRefs()[0].Column, 6);
  ASSERT_EQ(v.Highlights().size(), 1u);
  EXPECT_TRUE(v.Highlights()[0].Strong);
  v.Click(7, 3, false);
  EXPECT_EQ(followed, 0);
  v.Click(7, 3, true);
  EXPECT_EQ(followed, 22);
  followed = 0;
  v.Key(ui::ViewKey::Enter, 0);
  EXPECT_EQ(followed, 22);
  // Wider, it reflows.
  EXPECT_EQ(v.Lines(40, 5)[1], " one two three four five six");
  EXPECT_EQ(v.PlacedRefs()[0].Column, 20);
}

TEST(TopicHistory, RemembersSevenEarlierTopics) {
  app::TopicHistory h(22);
  EXPECT_EQ(h.Back(), 0);  // nothing earlier: topic 0
  app::TopicHistory nine(22);
  for (std::uint16_t r = 1; r <= 9; ++r) nine.Push(static_cast<std::uint16_t>(100 + r));
  EXPECT_EQ(nine.Current(), 109);
  for (std::uint16_t expect = 108; expect >= 102; --expect) EXPECT_EQ(nine.Back(), expect);
  EXPECT_EQ(nine.Back(), 0);
  EXPECT_EQ(nine.Back(), 0);
}

}  // namespace
