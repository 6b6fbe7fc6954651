// What the windowed interface makes of text without a screen: the part of a
// line a text window shows, with its marks where the line is cut, and a
// typed name or wildcard split into its folder and the rest.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "platform/ui.h"

namespace ui = platform::ui;

namespace {

// A line of the results table as the program makes it: the name starts at
// its 69th character, so that a window of 80 columns (78 of text) cuts it.
const std::string kLine = "  31. 7.1985    22 27 43    покр    112    10     1.7  -0.7   6.3   SAO 189801 A";

TEST(ShownPart, MarksTheEdgeWhereTextIsCut) {
  struct Case {
    const char* name;
    std::string line;
    std::size_t offset, width;
    std::string shown;
  };
  const Case cases[] = {
      // The whole line fits: shown as it is, filled with blanks.
      {"fits", "SAO 158468", 0, 12, "SAO 158468  "},
      {"exactly", "SAO 158468", 0, 10, "SAO 158468"},
      // Cut at the right: the last column is the mark, never the name
      // of another star.
      {"right", "SAO 158468", 0, 9, "SAO 1584…"},
      {"right before a component letter", "SAO 77322 B", 0, 10, "SAO 77322…"},
      // Only blanks beyond the edge: nothing is cut.
      {"blanks after", "SAO 76393   ", 0, 9, "SAO 76393"},
      // Scrolled to the right: a mark at the left where text is hidden.
      {"left", "SAO 158468", 2, 8, "… 158468"},
      {"blanks before", "   3. 1.1985", 3, 9, "3. 1.1985"},
      {"both", "SAO 158468", 1, 8, "…O 1584…"},
      {"one column", "SAO 158468", 3, 1, "…"},
      {"scrolled past its end", "SAO", 5, 3, "…  "},
      {"nothing to show", "SAO", 0, 0, ""},
      // Characters, not bytes: Cyrillic letters count one each.
      {"cyrillic", "покр откр", 0, 6, "покр …"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::ShownPart(c.line, c.offset, c.width), c.shown) << c.name;
}

TEST(ShownPart, ATableLineInAWindowOf80Columns) {
  const auto ending = [](std::size_t offset, std::size_t width) {
    const std::string shown = ui::ShownPart(kLine, offset, width);
    EXPECT_EQ(base::Utf8Length(shown), width);
    return shown.substr(shown.rfind("SAO"));
  };
  // Over the whole width the name would read "SAO 189801", another star's.
  EXPECT_EQ(ending(0, 78), "SAO 18980…");
  EXPECT_EQ(ending(0, 77), "SAO 1898…");  // the one in front of two cascaded
  EXPECT_EQ(ending(1, 78), "SAO 189801…");
  // Scrolled as far as it goes, the line shows whole, its start cut off.
  const std::string end = ui::ShownPart(kLine, base::Utf8Length(kLine) - 78, 78);
  EXPECT_EQ(end.substr(end.rfind("SAO")), "SAO 189801 A");
  EXPECT_EQ(end.find("…"), std::string::npos);  // two blanks hidden at the left
}

TEST(SplitAtFolder, FolderAndName) {
  struct Case {
    const char* typed;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"*.res", "", "*.res"},
      {"/some/folder/*.dat", "/some/folder", "*.dat"},
      {"../old/*.res", "../old", "*.res"},
      {"/*.res", "/", "*.res"},
      {"sub/", "sub", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const ui::FolderAndName split = ui::SplitAtFolder(c.typed);
    EXPECT_EQ(split.Folder, c.folder) << c.typed;
    EXPECT_EQ(split.Name, c.name) << c.typed;
  }
}

}  // namespace
