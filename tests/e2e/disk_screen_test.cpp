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

TEST(DiskScreen, FullDisk) {
  Screen s("disk-full", "", 1u << 20);
  if (!s.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  RunMonth(s);
  const std::string settings = ReadFile(s.Folder() / "tarvin.cfg");  // written by the run
  ASSERT_FALSE(settings.empty());
  // Leave a little more than the 1,024 bytes at which saving stops.
  const std::uintmax_t free = fs::space(s.Folder()).available;
  std::ofstream(s.Folder() / "filler", std::ios::binary) << std::string(free - 1024 - 3 * 80, 'x');
  s.Keys({"F2"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(s.Text().find("Не удалось записать файл"), std::string::npos) << s.Text();
  const std::vector<std::string> saved = FileLines(s.Folder() / "tarvin.res");
  EXPECT_LE(saved.size(), 3u);  // what fitted
  s.Keys({"M-x"});
  ASSERT_TRUE(s.WaitFor("Не удалось записать файл")) << s.Text();
  EXPECT_NE(s.Text().find("tarvin.plc"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find(std::strerror(ENOSPC)), std::string::npos) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitFor("tarvin.cfg")) << s.Text();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Ended()) << s.Text();
  EXPECT_EQ(ReadFile(s.Folder() / "tarvin.cfg"), settings);
  EXPECT_FALSE(fs::exists(s.Folder() / "tarvin.plc"));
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
