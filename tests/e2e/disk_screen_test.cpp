// The interactive program on a full disk and on a read-only file system:
// one box per file that cannot be written, naming it and the reason; the
// program goes on and ends normally; files written before stay whole.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "e2e/screen.h"

namespace {

using namespace e2e;

// A month for Moscow from the stars dialog to the results window.
void RunMonth(Screen& s) {
  ASSERT_TRUE(s.WaitFor("Звезды для расчета")) << s.Text();
  s.Keys({"Enter", "F9"});
  TypePeriod(s, "1985", "1", "1", "1985", "1", "31");
  ChoosePlace(s, "Мос");
  ASSERT_TRUE(s.WaitFor("Покрытия звезд Луной / Москва /  Метод расчета")) << s.Text();
}

// Leaves room for a few lines beyond the 1,024 bytes a save keeps free: not
// for the whole table.
void FillAllButAFewLines(Screen& s) {
  const std::uintmax_t free = fs::space(s.Folder()).available;
  std::ofstream(s.Folder() / "filler", std::ios::binary) << std::string(free - 1024 - 3 * 80, 'x');
}

// F2 and the save of every window at exit, on a disk without room for the
// table: each says so, and the results file keeps what it held.
TEST(DiskScreen, FullDisk) {
  Screen s("disk-full", "", 1u << 20);
  if (!s.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  RunMonth(s);
  const std::string settings = ReadFile(s.Folder() / "tarvin.cfg");  // written by the run
  ASSERT_FALSE(settings.empty());
  std::ofstream(s.Folder() / "tarvin.res", std::ios::binary) << "old results\r\n";
  FillAllButAFewLines(s);
  s.Keys({"F2"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.res"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(ENOSPC)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.res"), "old results\r\n");
  // The window is still unsaved: the exit saves it again, and says so again.
  s.Keys({"M-x"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.plc"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(ENOSPC)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("tarvin.cfg")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("tarvin.res")) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(ENOSPC)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), settings);
  EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.plc"));
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.res"), "old results\r\n");
}

// The save asked for when a window is closed, on the same full disk; in
// overwrite mode the old file stays as it was.
TEST(DiskScreen, FullDiskWhenAClosedWindowIsSaved) {
  Screen s("disk-full-close", "tarvin.dat\r\n2\r\n1\r\ntarvin.res\r\n2\r\n1\r\n", 1u << 20);
  if (!s.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  RunMonth(s);
  std::ofstream(s.Folder() / "tarvin.res", std::ios::binary) << "old results\r\n";
  FillAllButAFewLines(s);
  s.Keys({"M-F3"});
  ASSERT_TRUE(s.WaitFor("not Sawed!  Save it ?")) << s.Text();
  s.Keys({"y"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.res"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(ENOSPC)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor(" Alt-X Exit  F1 Help  Ctrl-F5 Move  F9 Run  F10 Menu")) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.res"), "old results\r\n");
  int temporary = 0;
  for (const auto& e : fs::directory_iterator(s.Folder())) temporary += e.path().filename().string()[0] == '.';
  EXPECT_EQ(temporary, 0);
}

TEST(DiskScreen, ReadOnlyFolder) {
  Screen s("disk-readonly", "", 1u << 20);
  if (!s.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  RunMonth(s);
  const std::string settings = ReadFile(s.Folder() / "tarvin.cfg");
  ASSERT_EQ(mount(nullptr, s.Folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  s.Keys({"F2"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.res"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(EROFS)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  // The window stays unsaved: the exit asks nothing in mode 1 but tries again.
  s.Keys({"M-x"});
  ASSERT_TRUE(s.WaitFor("tarvin.plc")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("tarvin.cfg")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("tarvin.res")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), settings);
  EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.res"));
}

}  // namespace
