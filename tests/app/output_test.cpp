// tarvin-predict's output and its outside input, as a careless script or a
// new user would give them: devices, FIFOs and symbolic links as --output,
// runs that fail midway, appends to files without a final line end and at
// the same time, outputs that cannot be written, endless input files and
// control characters in names. The devices are scratch device nodes made
// here (as root; else those cases skip); nothing of the machine's /dev is
// written or read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/printable.h"
#include "cli/sites.h"
#include "common/places.h"
#include "platform/files.h"
#include "support/sanitized.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string kRun = "--place Москва --from 2027-01-01 --to 2027-01-17 --delta-t 69 --method normal";

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::path(TARVIN_BINARY_DIR) / "scratch" / "output" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const fs::path& p) { return platform::ReadWholeFile(p).value_or("<none>"); }

struct Ran {
  int status = -1;
  std::string out, err;
};

// tarvin-predict with a shell command line; `prefix` goes before it (an
// environment, another user).
Ran Predict(const std::string& args, const std::string& prefix = "") {
  static int count = 0;
  const fs::path errors = fs::path(TARVIN_BINARY_DIR) / "scratch" / "output" /
                          ("stderr-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
  fs::create_directories(errors.parent_path());
  const std::string command =
      prefix + " " + std::string(TARVIN_BINARY_DIR) + "/tarvin-predict " + args + " 2>" + errors.string();
  Ran r;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = Slurp(errors);
  fs::remove(errors);
  return r;
}

// Reads all that a FIFO gets, on a thread of its own, until its writer
// closes it, or until Take when no writer comes (the FIFO has then been
// replaced by a file, say).
class FifoReader {
 public:
  explicit FifoReader(const fs::path& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] {
          char buffer[4096];
          while (fd_ >= 0) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 50);
            if (ready == 0) {
              if (stop_) break;
              continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) got_.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EAGAIN) break;  // the writer is gone
          }
        }) {}
  ~FifoReader() {
    if (thread_.joinable()) Take();
  }
  std::string Take() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return got_;
  }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::string got_;
  std::thread thread_;
};

// A device node of the kind of /dev/null (1, 3) or /dev/full (1, 7) made
// in a scratch folder; false when not root.
bool MakeDevice(const fs::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

TEST(PredictOutput, DevicesFifosAndLinksAreWrittenThroughNotReplaced) {
  const fs::path dir = Scratch("through");
  Predict(kRun + " --output " + (dir / "plain.res").string());
  const std::string plain = Slurp(dir / "plain.res");
  ASSERT_GT(plain.size(), 500u);

  // A FIFO in both modes: its reader gets the whole table, the FIFO stays a
  // FIFO, and the exit status is 0 (there is nothing to fsync).
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const char* mode : {" --overwrite", " --append"}) {
    FifoReader reader(fifo);
    const Ran r = Predict(kRun + " --output " + fifo.string() + mode);
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
    EXPECT_EQ(reader.Take(), plain) << mode;
    EXPECT_TRUE(fs::is_fifo(fifo)) << mode;
  }

  // A link: the file it points to is replaced, the link stays; a link that
  // points nowhere yet makes that file.
  const fs::path real = dir / "real.csv", link = dir / "link.csv", dangling = dir / "dangling.csv";
  std::ofstream(real) << "old\n";
  fs::create_symlink("real.csv", link);
  fs::create_symlink("later.csv", dangling);
  for (const fs::path& through : {link, dangling}) {
    const Ran r = Predict(kRun + " --format csv --overwrite --output " + through.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(through)) << through;
  }
  EXPECT_EQ(Slurp(real).rfind("place,lon_east", 0), 0u);
  EXPECT_EQ(Slurp(dir / "later.csv"), Slurp(real));

  // Devices: an ics "file" that is a null device stays a device; a full
  // device reports the full disk in both modes.
  const fs::path null = dir / "null", full = dir / "full";
  if (!MakeDevice(null, 3) || !MakeDevice(full, 7)) GTEST_SKIP() << "device nodes need root: those cases skip";
  const Ran ics = Predict(kRun + " --format ics --output " + null.string());
  EXPECT_EQ(ics.status, 0) << ics.err;
  EXPECT_TRUE(fs::is_character_file(null));
  for (const char* mode : {" --overwrite", " --append"}) {
    const Ran r = Predict(kRun + " --output " + full.string() + mode);
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << mode << ": " << r.err;
    EXPECT_TRUE(fs::is_character_file(full));
  }
  fs::remove(null);
  fs::remove(full);
}

// A copy of the Swiss Ephemeris files of 1800 to 2399, cut short so that
// the reference method fails once it reads them.
fs::path DamagedEphemeris(const fs::path& dir) {
  const fs::path ephe = dir / "ephe";
  fs::create_directories(ephe);
  for (const char* name : {"semo_18.se1", "sepl_18.se1", "seas_18.se1"}) {
    const std::string bytes = Slurp(fs::path(TARVIN_SWE_EPHE_DIR) / name);
    std::ofstream(ephe / name, std::ios::binary) << bytes.substr(0, 20000);
  }
  return ephe;
}

TEST(PredictOutput, ARunThatFailsWritesNothing) {
  const fs::path dir = Scratch("failed-run");
  if (!fs::exists(fs::path(TARVIN_SWE_EPHE_DIR) / "semo_18.se1")) GTEST_SKIP() << "no Swiss Ephemeris files";
  const std::string env = "TARVIN_EPHE_PATH=" + DamagedEphemeris(dir).string();
  const std::string run = "--place Москва --from 2027-01-01 --to 2027-03-31 --method reference";
  const fs::path file = dir / "kept";
  struct Case {
    const char* args;
    const char* old;
  };
  for (const Case c : {Case{" --overwrite", "an old table\r\n"}, Case{"", "an old table\r\n"},
                       Case{" --format ics", "BEGIN:VCALENDAR\r\n"}, Case{" --format csv", "place,lon_east\r\n"}}) {
    std::ofstream(file, std::ios::binary) << c.old;
    const Ran r = Predict(run + " --output " + file.string() + c.args, env);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(Slurp(file), c.old) << c.args;
    EXPECT_NE(r.err.find("the calculation failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Ни одной звезды"), std::string::npos) << r.err;
  }
  // Standard output gets no partial document either.
  for (const char* format : {"table", "csv", "ics"}) {
    const Ran r = Predict(run + " --format " + format, env);
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.out, "") << format;
  }
}

// The files of a folder, sorted, dot files too: what a run left there.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The runs over the Earth's surface keep the table's rule: their files are
// checked before the search, and a run that fails writes nothing anywhere
// (standard output, --output, a map) and leaves no file behind; the maps of
// a run that succeeds are put in place whole, with no temporary file left.
TEST(PredictOutput, AGrazeOrMapRunThatFailsWritesNothingAndLeavesNoFile) {
  const fs::path dir = Scratch("surface-failed");
  const fs::path kept = dir / "kept.txt";
  const std::string old = "an old table\r\n";
  // Four limits cross the region that day; one band of 51 Psc A.
  const std::string grazes = "--grazes --place Москва --radius 500 --from 2027-01-18 --to 2027-01-18 --mag 8";
  const std::string band = "--from 2027-01-14 --to 2027-01-14 --star '51 Psc A'";
  const std::string world = "--place Москва " + band;
  const std::string d = dir.string() + "/";
  fs::create_directories(dir / "m-3.png");  // the third of four numbered maps
  fs::create_directories(dir / "w.svg");
  const fs::path full = dir / "full";
  const bool haveFull = MakeDevice(full, 7);
  struct Case {
    std::string args;
    std::string message;
  };
  std::vector<Case> cases = {
      {grazes + " --output " + kept.string() + " --map " + d + "nodir/m.png",
       "the folder " + d + "nodir does not exist"},
      {grazes + " --output " + kept.string() + " --map " + d + "m.png", "m-3.png is a folder"},
      {grazes + " --output " + kept.string() + " --map " + d + "g.svg --sites " + d + "missing.txt",
       "cannot read the sites file"},
      {grazes + " --output " + d + "nodir/limits.txt", "the folder " + d + "nodir does not exist"},
      {grazes + " --output " + kept.string() + " --catalogue " + d + "missing.dat", "cannot open the star catalogue"},
      {grazes + " --format kml --output " + d + "m-3.png", "is a folder"},
      {world + " --map " + d + "nodir/w.svg", "the folder " + d + "nodir does not exist"},
      {world + " --map " + d + "w.svg", "w.svg is a folder"},
      {band + " --map " + d + "x.svg --sites " + d + "missing.txt", "cannot read the sites file"},
      {world + " --map " + d + "x.svg --catalogue " + d + "missing.dat", "cannot open the star catalogue"},
  };
  // The limits cannot be written after the maps were made: no map is left.
  if (haveFull)
    cases.push_back({grazes + " --output " + full.string() + " --map " + d + "g.svg", std::strerror(ENOSPC)});
  std::ofstream(kept, std::ios::binary) << old;
  const std::vector<std::string> before = FilesIn(dir);
  for (const Case& c : cases) {
    const Ran r = Predict(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(Slurp(kept), old) << c.args;
    EXPECT_EQ(FilesIn(dir), before) << c.args;
    EXPECT_TRUE(fs::is_empty(dir / "m-3.png") && fs::is_empty(dir / "w.svg")) << c.args;
  }
  if (!haveFull) std::printf("a scratch /dev/full needs root: that case skips\n");
  fs::remove(full);

  // Done: the four maps and the limits, nothing else; the maps with the
  // mode of any new file.
  fs::remove(dir / "m-3.png");
  fs::remove(dir / "w.svg");
  const Ran done = Predict(grazes + " --output " + kept.string() + " --map " + d + "m.png", "umask 022;");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_GT(Slurp(kept).size(), old.size() + 1000);
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"kept.txt", "m-1.png", "m-2.png", "m-3.png", "m-4.png"}));
  for (const char* map : {"m-1.png", "m-4.png"}) {
    EXPECT_EQ(Slurp(dir / map).substr(1, 3), "PNG") << map;
    EXPECT_EQ(fs::status(dir / map).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << map;
  }
  const Ran one = Predict(world + " --map " + d + "w.svg");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("is in " + d + "w.svg"), std::string::npos) << one.err;
  EXPECT_EQ(FilesIn(dir).size(), 6u);
  EXPECT_NE(Slurp(dir / "w.svg").find("<svg"), std::string::npos);
}

TEST(PredictOutput, AppendsAddTheMissingLineEndAndTheCsvHeaderOnlyToAnEmptyFile) {
  const fs::path dir = Scratch("append");
  const std::string csv = Predict(kRun + " --format csv").out, json = Predict(kRun + " --format json").out;
  const std::string rows = csv.substr(csv.find("\r\n") + 2);
  struct Case {
    const char* format;
    std::string old, expected;
  };
  for (const Case& c : {Case{"csv", "old,1", "old,1\r\n" + rows}, Case{"csv", "old,1\r", "old,1\r\n" + rows},
                        Case{"csv", "old,1\r\n", "old,1\r\n" + rows}, Case{"csv", "", csv},
                        Case{"json", "{\"old\":1}", "{\"old\":1}\n" + json}}) {
    const fs::path file = dir / "out";
    std::ofstream(file, std::ios::binary) << c.old;
    const Ran r = Predict(kRun + " --format " + c.format + " --output " + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string got = Slurp(file);
    EXPECT_TRUE(got == c.expected) << c.format << " after '" << base::EscapeControls(c.old)
                                   << "': " << base::EscapeControls(got.substr(0, 80));
  }
}

// Whether a process waits for a flock on the file of inode `inode`.
bool WaitsForLock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") == std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    if (line.find(":" + std::to_string(inode) + " ") != std::string::npos) return true;
  }
  return false;
}

// An append waits for the lock of another writer and looks at the file only
// then: the lines that the other one wrote meanwhile are there, so it adds
// no csv header and joins no line.
TEST(PredictOutput, AnAppendHoldsTheFileLocked) {
  const fs::path dir = Scratch("lock");
  const fs::path file = dir / "shared.csv";
  const std::string csv = Predict(kRun + " --format csv").out;
  std::ofstream(file).close();
  const int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  Ran r;
  std::thread run([&] { r = Predict(kRun + " --format csv --output " + file.string()); });
  bool waited = false;
  for (int i = 0; i < 6000 && !(waited = WaitsForLock(st.st_ino)); ++i) ::usleep(10000);
  ASSERT_EQ(::write(fd, "mine,1", 6), 6);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  run.join();
  EXPECT_TRUE(waited) << "tarvin-predict never waited for the lock";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(file), "mine,1\r\n" + csv.substr(csv.find("\r\n") + 2));
}

TEST(PredictOutput, AnOutputThatCannotBeWrittenIsToldBeforeTheRunAndByWhatIsAtFault) {
  const fs::path dir = Scratch("unwritable");
  // Before the run: with no ephemeris files the run would stop at once and
  // say so; the output's fault is told instead.
  const std::string noEphemeris = "TARVIN_EPHE_PATH=" + dir.string();
  const std::string reference = "--place Москва --from 2027-01-01 --to 2027-01-17 --method reference";
  struct Case {
    std::string output, args, fault;
  };
  const std::string longName(250, 'n'), tooLong(256, 'n');
  fs::create_directories(dir / "folder");
  for (const Case& c :
       {Case{(dir / "none" / "x.res").string(), "", "the folder " + (dir / "none").string() + " does not exist"},
        Case{(dir / "folder").string(), " --overwrite", (dir / "folder").string() + " is a folder"},
        Case{(dir / tooLong).string(), "", "the file name " + tooLong + " is too long"},
        Case{(dir / tooLong).string(), " --overwrite", "the file name " + tooLong + " is too long"}}) {
    const Ran r = Predict(reference + " --output " + c.output + c.args, noEphemeris);
    EXPECT_EQ(r.status, 1) << c.output;
    EXPECT_NE(r.err.find("cannot write " + c.output + ": " + c.fault), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.err.find("swe-basic-data"), std::string::npos) << r.err;
  }
  // A long name that the folder takes is replaced as it is appended to:
  // the temporary file beside it keeps to the folder's limit.
  for (const char* mode : {"", " --overwrite"}) {
    const Ran r = Predict(kRun + " --output " + (dir / longName).string() + mode);
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
  }
  EXPECT_GT(fs::file_size(dir / longName), 500u);

  // A file that may be written, in a folder that may not: appended to, but
  // not replaced, and the folder is named as the fault. Run as another user
  // than root, who may write anything.
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "open.res") << "old\r\n";
  fs::permissions(locked / "open.res", fs::perms::all);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string user = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const Ran replace = Predict(kRun + " --overwrite --output " + (locked / "open.res").string(), user);
  EXPECT_EQ(replace.status, 1);
  EXPECT_NE(replace.err.find("the folder " + locked.string() + " cannot be written"), std::string::npos) << replace.err;
  EXPECT_EQ(Slurp(locked / "open.res"), "old\r\n");
  const Ran append = Predict(kRun + " --output " + (locked / "open.res").string(), user);
  EXPECT_EQ(append.status, 0) << append.err;
  EXPECT_GT(fs::file_size(locked / "open.res"), 500u);
  fs::permissions(locked, fs::perms::owner_all);
}

// Feeds a FIFO with zeros until its reader goes away.
class EndlessWriter {
 public:
  explicit EndlessWriter(const fs::path& fifo)
      : fifo_(fifo), thread_([fifo] {
          std::signal(SIGPIPE, SIG_IGN);
          const int fd = ::open(fifo.c_str(), O_WRONLY);
          const std::string zeros(65536, '\0');
          while (fd >= 0 && ::write(fd, zeros.data(), zeros.size()) > 0) {}
          if (fd >= 0) ::close(fd);
        }) {}
  // A writer that no reader came to is let go by opening the FIFO for a
  // moment.
  ~EndlessWriter() {
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread_.join();
  }

 private:
  fs::path fifo_;
  std::thread thread_;
};

using support::kSanitized;

// Runs that read what never ends get 2 GB of data at most: a reader that
// lost its bound fails instead of filling the machine.
const std::string kBounded = kSanitized ? "" : "ulimit -d 2000000;";

TEST(PredictInput, SitesAndPlacesFilesAreReadWithABound) {
  const fs::path dir = Scratch("bounded");
  const fs::path fifo = dir / "endless";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    EndlessWriter zeros(fifo);
    const Ran r = Predict("--sites " + fifo.string() + " --from 2027-01-01 --to 2027-01-17 --method normal", kBounded);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the sites file " + fifo.string() + ": it is larger than 4 MB"), std::string::npos)
        << r.err;
  }
  {
    // The places file of --place, and the one the interactive program reads.
    fs::remove(dir / "tarvin.plc");
    ASSERT_EQ(::mkfifo((dir / "tarvin.plc").c_str(), 0644), 0);
    EndlessWriter zeros(dir / "tarvin.plc");
    std::string problem;
    rlimit data{};
    ::getrlimit(RLIMIT_DATA, &data);
    const rlimit bounded{std::min<rlim_t>(data.rlim_cur, rlim_t{2} << 30), data.rlim_max};
    if (!kSanitized) ::setrlimit(RLIMIT_DATA, &bounded);
    const app::PlaceList places = app::LoadPlaces(dir, "TARVIN.PLC", problem);
    if (!kSanitized) ::setrlimit(RLIMIT_DATA, &data);
    EXPECT_NE(problem.find("larger than 4 MB"), std::string::npos) << problem;
    EXPECT_EQ(places.Lines().size(), app::BuiltInPlaceLines().size());
  }
  if (MakeDevice(dir / "zero", 5)) {
    const Ran r = Predict("--sites " + (dir / "zero").string() + " --from 2027-01-01 --to 2027-01-17", kBounded);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("larger than 4 MB"), std::string::npos) << r.err;
    fs::remove(dir / "zero");
  } else {
    std::printf("a scratch /dev/zero needs root: that case skips\n");
  }
  // A line of a sites file over the bound is refused with its number.
  const app::SitesList sites =
      app::ParseSites("Тула, 37.6, 54.2\n" + std::string(app::kSiteLineLimit + 1, 'x') + "\nОрёл, 36.1, 52.97\n");
  ASSERT_EQ(sites.Sites.size(), 2u);
  ASSERT_EQ(sites.Refused.size(), 1u);
  EXPECT_EQ(sites.Refused[0].LineNumber, 2);
  EXPECT_EQ(sites.Refused[0].Reason, "the line is longer than 4096 bytes");
}

// The table, the grazes and the world map read a sites file by the one
// bounded reader: an endless FIFO, a device and a file of 4 MB and a byte
// are refused alike (exit 1, nothing written), and 4 MB is taken.
TEST(PredictInput, EveryKindOfRunReadsItsSitesFileWithinOneBound) {
  const fs::path dir = Scratch("bounded-every-run");
  const std::string period = " --from 2027-01-18 --to 2027-01-18 --mag 8";
  const std::string runs[] = {"--method normal",
                              "--grazes --place Москва --radius 300 --map " + (dir / "g.svg").string(),
                              "--star 'SAO 76472' --map " + (dir / "w.svg").string()};
  const fs::path fifo = dir / "endless", large = dir / "large.txt", limit = dir / "limit.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  {
    // Comment lines up to the bound and one byte more; the same with a place.
    const std::string place = "Тула, 37.6, 54.2\n";
    std::string comments;
    while (comments.size() + 64 <= app::kSitesFileLimit - place.size()) comments += std::string(63, '#') + "\n";
    comments += std::string(app::kSitesFileLimit - place.size() - comments.size(), '#');
    std::ofstream(large, std::ios::binary) << place << comments << '#';
    std::ofstream(limit, std::ios::binary) << place << comments;
    ASSERT_EQ(fs::file_size(large), app::kSitesFileLimit + 1);
  }
  const bool haveZero = MakeDevice(dir / "zero", 5);
  for (const std::string& run : runs) {
    std::vector<fs::path> refused = {fifo, large};
    if (haveZero) refused.push_back(dir / "zero");
    for (const fs::path& sites : refused) {
      std::optional<EndlessWriter> zeros;
      if (sites == fifo) zeros.emplace(fifo);
      const Ran r = Predict("--sites " + sites.string() + period + " " + run, kBounded);
      EXPECT_EQ(r.status, 1) << run << " " << sites;
      EXPECT_NE(r.err.find("cannot read the sites file " + sites.string() + ": it is larger than 4 MB"),
                std::string::npos)
          << run << "\n"
          << r.err;
      EXPECT_EQ(r.out, "") << run;
      EXPECT_FALSE(fs::exists(dir / "g.svg") || fs::exists(dir / "g-1.svg") || fs::exists(dir / "w.svg")) << run;
    }
    const Ran taken = Predict("--sites " + limit.string() + period + " " + run);
    EXPECT_EQ(taken.status, 0) << run << "\n" << taken.err;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".svg") fs::remove(entry.path());
    }
  }
  if (!haveZero) std::printf("a scratch /dev/zero needs root: those cases skip\n");
  fs::remove(dir / "zero");
}

// A catalogue whose first line never ends (a file of 3 GB of zeros, made
// sparse: more than the data limit of the run) is refused by every kind of
// run before it reads on: exit 1, nothing written.
TEST(PredictInput, EveryKindOfRunRefusesACatalogueWhoseFirstLineNeverEnds) {
  const fs::path dir = Scratch("endless-header");
  const fs::path zeros = dir / "zeros.dat";
  std::ofstream(zeros, std::ios::binary).close();
  fs::resize_file(zeros, std::uintmax_t{3} << 30);
  const std::string period = " --from 2027-01-18 --to 2027-01-18 --mag 8 --catalogue " + zeros.string();
  for (const std::string& run : {std::string("--place Москва"), std::string("--place Москва --star 'SAO 76472'"),
                                 "--grazes --place Москва --radius 300 --map " + (dir / "g.svg").string(),
                                 "--place Москва --star 'SAO 76472' --map " + (dir / "w.svg").string()}) {
    const Ran r = Predict(run + period, kBounded);
    EXPECT_EQ(r.status, 1) << run << "\n" << r.err;
    EXPECT_NE(r.err.find("the star catalogue " + zeros.string() + " has no epoch and equinox in its first line"),
              std::string::npos)
        << run << "\n"
        << r.err;
    EXPECT_EQ(r.out, "") << run;
  }
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"zeros.dat"});
  fs::remove(zeros);
}

TEST(PrintableText, ControlCharactersAreFoundAndEscaped) {
  struct Case {
    std::string text, escaped;
  };
  for (const Case& c : {Case{"alf Tau", "alf Tau"}, Case{"Москва", "Москва"}, Case{"a\x1B[2Jb", "a\\x1B[2Jb"},
                        Case{std::string("a\0b", 3), "a\\x00b"}, Case{"x\ny\tz\x7F", "x\\x0Ay\\x09z\\x7F"},
                        Case{"c1 \xC2\x9B"
                             "31m",
                             "c1 \\u009B31m"},
                        Case{"lone \x9B", "lone \\x9B"}, Case{"\xE2\x84\x96 5", "\xE2\x84\x96 5"}}) {
    EXPECT_EQ(base::EscapeControls(c.text), c.escaped);
    EXPECT_EQ(base::HasControlCharacter(c.text), c.text != c.escaped) << c.escaped;
  }
}

TEST(PredictInput, ControlCharactersInNamesNeverReachTheTerminalOrTheTable) {
  const fs::path dir = Scratch("controls");
  const std::string period = " --from 2027-01-01 --to 2027-01-17 --delta-t 69 --method normal";
  const auto raw = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\n' && c != '\r') || u == 0x7F;
    });
  };
  // --name: refused, and the refusal shows it escaped.
  const Ran name = Predict("--lon 37.6 --lat 55.75 --name \"$(printf 'Bad\\033]0;owned\\007')\"" + period);
  EXPECT_EQ(name.status, 2);
  EXPECT_EQ(name.out, "");
  EXPECT_FALSE(raw(name.err)) << base::EscapeControls(name.err);
  EXPECT_NE(name.err.find("--name may not hold control characters"), std::string::npos) << name.err;
  EXPECT_EQ(Predict("--lon 37.6 --lat 55.75 --name \"$(printf 'two\\nlines')\"" + period).status, 2);

  // A places file (of --place, and of the interactive program): such a
  // character shows as '?', and the line keeps its columns.
  std::ofstream(dir / "tarvin.plc", std::ios::binary) << "Evil\x1B]0;x\x07"
                                                         "Town         37 34    55 45\r\n\x1A";
  const app::PlaceList places = app::ParsePlaces(Slurp(dir / "tarvin.plc"));
  ASSERT_EQ(places.Lines().size(), 1u);
  EXPECT_EQ(places.Lines()[0], "Evil?]0;x?Town         37 34    55 45");
  const Ran place = Predict("--place 'Evil?]0;x?Town'" + period, "cd " + dir.string() + " &&");
  EXPECT_EQ(place.status, 0) << place.err;
  EXPECT_FALSE(raw(place.out + place.err)) << base::EscapeControls(place.out);
  EXPECT_NE(place.out.find("Evil?]0;x?Town"), std::string::npos);

  // A sites file: the lines of such names are refused, the others computed.
  std::ofstream(dir / "sites.txt", std::ios::binary)
      << "Москва, 37.57, 55.75\n\x1B[31mRed\x1B[0m, 30.5, 50.4\nNul\0Name, 30.5, 50.4\n"s;
  const Ran sites = Predict("--sites " + (dir / "sites.txt").string() + period);
  EXPECT_EQ(sites.status, 1);
  EXPECT_FALSE(raw(sites.out + sites.err)) << base::EscapeControls(sites.err);
  EXPECT_NE(sites.err.find("sites.txt:2: the name holds control characters"), std::string::npos) << sites.err;
  EXPECT_NE(sites.err.find("sites.txt:3: the name holds control characters"), std::string::npos) << sites.err;
  EXPECT_NE(sites.out.find("Москва"), std::string::npos);

  // A catalogue: a star whose name holds an ESC is refused; a NUL in a line
  // is shown in the warning, which goes on after it; the exit status says
  // that lines were left out.
  const std::string bright = Slurp(fs::path(TARVIN_SOURCE_DIR) / "data" / "tarvin.dat");
  std::ofstream(dir / "stars.dat", std::ios::binary)
      << bright.substr(0, bright.find("\r\n") + 2)
      << " 4 35 55.239   0.4389  16 30 33.49 -18.900  0.87 al\x1B[2Jf Tau\r\n"
      << " 4 35 55.239   0.4389  16 30 33.49 -18.900  0\0.87 after the NUL\r\n"s
      << bright.substr(bright.find("\r\n") + 2);
  const Ran stars = Predict(kRun + " --catalogue " + (dir / "stars.dat").string());
  EXPECT_EQ(stars.status, 1);
  EXPECT_FALSE(raw(stars.out + stars.err)) << base::EscapeControls(stars.err);
  EXPECT_NE(stars.err.find("\\x1B[2J"), std::string::npos) << stars.err;
  EXPECT_NE(stars.err.find("2 line(s) of the star catalogue"), std::string::npos) << stars.err;
}

TEST(PredictInput, NULInALineIsShownInTheWarning) {
  const fs::path dir = Scratch("nul");
  const std::string bright = Slurp(fs::path(TARVIN_SOURCE_DIR) / "data" / "tarvin.dat");
  std::ofstream(dir / "stars.dat", std::ios::binary)
      << bright.substr(0, bright.find("\r\n") + 2) << "x\0yz 1 2 3\r\n"s << bright.substr(bright.find("\r\n") + 2);
  const Ran r = Predict(kRun + " --catalogue " + (dir / "stars.dat").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("x\\x00yz"), std::string::npos) << base::EscapeControls(r.err);
}

TEST(PredictHelp, TheExitStatusRuleIsWrittenDown) {
  const Ran help = Predict("--help");
  ASSERT_EQ(help.status, 0);
  const std::string readme = Slurp(fs::path(TARVIN_SOURCE_DIR) / "README.md");
  for (const char* rule : {"Exit status", "  0  the run was done", "  1  the run failed", "  2  a usage error"})
    EXPECT_NE(help.out.find(rule), std::string::npos) << rule;
  for (const char* rule : {"exit status", "0 when", "1 when", "2 for"})
    EXPECT_NE(readme.find(rule), std::string::npos) << rule;
}

}  // namespace
