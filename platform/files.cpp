#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

#include "platform/textcodec.h"

namespace platform {

namespace fs = std::filesystem;

// Lowers ASCII and Russian letters in UTF-8 and copies other bytes as they are, so the length in
// bytes never changes.
std::string FoldCase(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
      const auto d = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
        out += static_cast<char>(0xD0);
        out += static_cast<char>(d + 0x20);
      } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
        // The lower-case half of the alphabet crosses into the next lead byte: Р is D0 A0 and
        // becomes D1 80.
        out += static_cast<char>(0xD1);
        out += static_cast<char>(d - 0x20);
      } else if (c == 0xD0 && d == 0x81) {  // Ё -> ё
        out += static_cast<char>(0xD1);
        out += static_cast<char>(0x91);
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(d);
      }
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  // Linux lets a directory be opened for reading, so without this test it could pass for an empty
  // file.
  if (fs::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<fs::path> FindFileNoCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = folder / name;
  if (fs::exists(exact, ec)) return exact;
  const std::string wanted = FoldCase(name);
  // An empty folder means the current one. An error while listing ends the search as not found.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (FoldCase(it->path().filename().string()) == wanted) return it->path();
  }
  return std::nullopt;
}

fs::path OwnProgramPath(const std::string& fallbackName) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return fs::current_path(ec) / fallbackName;
}

std::string EncodeCp866Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += Utf8ToCp866(line);
    out += "\r\n";
  }
  return out;
}

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Writes all of `content` to `fd`; 0 or errno.
int WriteBytes(int fd, std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes all of every part to `fd`, in order; 0 or errno.
int WriteAll(int fd, std::span<const std::string> parts) {
  for (const std::string& content : parts)
    if (const int error = WriteBytes(fd, content)) return error;
  return 0;
}

// What `path` names, for writing: the file to write, once the symbolic
// links on the way are followed (a link to a link too, and the links of
// /proc such as /dev/stdout), and whether it is a regular file (or none
// yet). A link that points nowhere gives the path it points to, where the
// file is then made. Nothing, with errno, for a loop of links.
struct WriteTarget {
  fs::path Path;
  bool Exists = false;
  bool Regular = false;
  bool Folder = false;
  mode_t Mode = 0;
};

std::optional<WriteTarget> FindTarget(const fs::path& path, int& error) {
  WriteTarget target;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    target.Exists = true;
    target.Regular = S_ISREG(st.st_mode);
    target.Folder = S_ISDIR(st.st_mode);
    target.Mode = st.st_mode;
    target.Path = path;
    // A device, a FIFO, a terminal or a pipe is opened by the path given,
    // which the system follows itself.
    if (!target.Regular) return target;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (real != nullptr) {
        target.Path = real;
        std::free(real);
      }
    }
    return target;
  }
  if (errno == ELOOP) {
    error = ELOOP;
    return std::nullopt;
  }
  // Not there: a new file, or where a dangling link points.
  fs::path at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      target.Path = at;
      return target;
    }
    std::error_code ec;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) break;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  error = ELOOP;
  return std::nullopt;
}

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// A free name for a temporary file beside `path`: hidden, and short enough
// for the folder whatever the length of the file's own name (a name of 255
// bytes is cut, at a character's start, before ".tmp" is added).
fs::path TemporaryName(const fs::path& path) {
  std::string name = path.filename().string();
  std::size_t keep = std::min<std::size_t>(name.size(), 200);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  name.resize(keep);
  std::random_device random;
  return FolderOf(path) / ("." + name + ".tmp" + std::to_string(random() % 1000000));
}

// Opens a new temporary file beside `path` (O_EXCL, a few names tried).
int OpenTemporary(const fs::path& path, fs::path& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = TemporaryName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST || attempt == 10) return fd;
  }
}

// Writes the parts to what `fd` is; flushed to the disk when it is a regular
// file (a FIFO, a terminal or a device has nothing to flush and refuses
// fsync). Closes `fd`. 0 or errno.
int WriteAndClose(int fd, std::span<const std::string> parts, bool regular) {
  int error = WriteAll(fd, parts);
  if (error == 0 && regular && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

std::string WriteFileReplacing(const fs::path& path, const std::string& content) {
  return WriteFileReplacing(path, std::span<const std::string>(&content, 1));
}

std::string AppendToFile(const fs::path& path, const std::string& content) {
  return AppendToFile(path, std::span<const std::string>(&content, 1));
}

std::string WriteFileReplacing(const fs::path& path, std::span<const std::string> parts) {
  int error = 0;
  const std::optional<WriteTarget> target = FindTarget(path, error);
  if (!target) return Reason(error);
  if (target->Folder) return Reason(EISDIR);
  if (target->Exists && !target->Regular) {
    // A device, a FIFO, a terminal: written where it is; a rename would put
    // a regular file in its place.
    const int fd = ::open(target->Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    error = WriteAndClose(fd, parts, false);
    return error == 0 ? std::string() : Reason(error);
  }
  fs::path temp;
  const int fd = OpenTemporary(target->Path, temp);
  if (fd < 0) return Reason(errno);
  error = WriteAndClose(fd, parts, true);
  if (error == 0) {
    // Keep the permissions of the file being replaced.
    if (target->Exists) ::chmod(temp.c_str(), target->Mode & 07777);
    if (::rename(temp.c_str(), target->Path.c_str()) != 0) error = errno;
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    return Reason(error);
  }
  return {};
}

namespace {

// The line end of the text to be appended (that of its first line), CR LF
// when it has none.
std::string_view LineEndOf(std::string_view head, std::span<const std::string> parts) {
  const auto of = [](std::string_view text) -> std::optional<std::string_view> {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) return std::nullopt;
    return lf > 0 && text[lf - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
  };
  if (const auto end = of(head)) return *end;
  for (const std::string& part : parts)
    if (const auto end = of(part)) return *end;
  return "\r\n";
}

// Appends what `body` writes to the descriptor it is given, as
// AppendToFile does; `sample`, the body's first part, gives the line end
// added to a last line without one.
std::string AppendWith(const fs::path& path, std::string_view headIfEmpty, std::span<const std::string> sample,
                       const std::function<int(int)>& body);

}  // namespace

std::string AppendToFile(const fs::path& path, std::span<const std::string> parts, std::string_view headIfEmpty) {
  return AppendWith(path, headIfEmpty, parts, [parts](int fd) { return WriteAll(fd, parts); });
}

namespace {

std::string AppendWith(const fs::path& path, std::string_view headIfEmpty, std::span<const std::string> parts,
                       const std::function<int(int)>& body) {
  // A regular file is opened for reading too, to see how it ends; a FIFO
  // or a device only for writing (a FIFO then waits for its reader, as a
  // writer should).
  struct stat before {};
  const bool special = ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode);
  int fd = special ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Reason(errno);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Another run appending at once waits here: the check of the file's end
  // and the writing are one step for both. The lock goes with the close.
  if (regular) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
  }
  const off_t oldSize = regular ? ::lseek(fd, 0, SEEK_END) : -1;
  std::vector<std::string> lead;
  if (regular && oldSize > 0) {
    char last[2] = {0, 0};
    const off_t from = oldSize >= 2 ? oldSize - 2 : 0;
    const ssize_t n = ::pread(fd, last, static_cast<std::size_t>(oldSize - from), from);
    // A file that may only be written cannot be read back: its end is then
    // taken as it is.
    if (n > 0 && last[n - 1] != '\n') {
      const std::string_view end = LineEndOf(headIfEmpty, parts);
      lead.emplace_back(last[n - 1] == '\r' ? end.substr(end.size() - 1) : end);
    }
  }
  if (!regular || oldSize == 0) lead.emplace_back(headIfEmpty);
  int error = WriteAll(fd, lead);
  if (error == 0) error = body(fd);
  if (error == 0 && regular && ::fsync(fd) != 0) error = errno;
  if (error != 0 && oldSize >= 0) {
    if (::ftruncate(fd, oldSize) != 0) { /* the reason reported is the write's */
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::string() : Reason(error);
}

// An unnamed file for reading and writing in `folder`, gone when it is
// closed: O_TMPFILE, or a named one removed at once where the file system
// has no unnamed files. -1 with errno.
int OpenUnnamed(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (folder / ".tarvin-spool-XXXXXX").string();
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// The whole of the spool `from` written to `to`; 0 or errno.
int CopyAll(int from, int to) {
  std::string buffer(1 << 20, '\0');
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    at += n;
    if (const int error = WriteBytes(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return error;
  }
}

// A free name beside `path` given to the unnamed file `fd`; 0 or errno.
int NameUnnamed(int fd, const fs::path& path, fs::path& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0;; ++attempt) {
    name = TemporaryName(path);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST || attempt == 10) {
      const int error = errno;
      name.clear();
      return error;
    }
  }
}

// The spool's first bytes, for the line end of what it holds.
std::string FirstBytes(int fd) {
  std::string sample(65536, '\0');
  const ssize_t n = ::pread(fd, sample.data(), sample.size(), 0);
  sample.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return sample;
}

}  // namespace

std::optional<SpooledText> SpooledText::ForFile(const fs::path& path, bool append, std::string headIfEmpty,
                                                std::string& reason) {
  SpooledText spool;
  spool.head_ = std::move(headIfEmpty);
  int error = 0;
  const std::optional<WriteTarget> target = FindTarget(path, error);
  if (!target) {
    reason = Reason(error);
    return std::nullopt;
  }
  if (target->Folder) {
    reason = Reason(EISDIR);
    return std::nullopt;
  }
  spool.target_ = append ? path : target->Path;
  spool.targetExists_ = target->Exists;
  spool.targetRegular_ = !target->Exists || target->Regular;
  spool.targetMode_ = target->Mode;
  if (!append && spool.targetRegular_) {
    spool.kind_ = Kind::Replace;
    // Unnamed beside the file, so that a run killed midway leaves nothing;
    // named only at the end (through /proc, which links an unnamed file
    // without privileges). A named temporary file where either is missing.
    if (::access("/proc/self/fd", X_OK) == 0) {
      spool.fd_ = ::open(FolderOf(target->Path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
      if (spool.fd_ >= 0) return spool;
    }
    spool.fd_ = OpenTemporary(target->Path, spool.temp_);
    if (spool.fd_ >= 0) return spool;
    reason = Reason(errno);
    spool.temp_.clear();
    return std::nullopt;
  }
  // Appended, or a device or a FIFO: an unnamed spool, beside the file
  // when it is one (the same disk), else where the system keeps them.
  spool.kind_ = append ? Kind::Append : Kind::Replace;
  std::error_code ec;
  const fs::path folder = spool.targetRegular_ ? FolderOf(target->Path) : fs::temp_directory_path(ec);
  spool.fd_ = OpenUnnamed(folder);
  if (spool.fd_ < 0) {
    reason = Reason(errno);
    return std::nullopt;
  }
  return spool;
}

std::optional<SpooledText> SpooledText::ForDescriptor(int fd, std::string& reason) {
  SpooledText spool;
  spool.kind_ = Kind::Descriptor;
  spool.out_ = fd;
  std::error_code ec;
  const fs::path folder = fs::temp_directory_path(ec);
  spool.fd_ = OpenUnnamed(ec ? fs::path("/tmp") : folder);
  if (spool.fd_ < 0) {
    reason = Reason(errno);
    return std::nullopt;
  }
  return spool;
}

SpooledText::SpooledText(SpooledText&& other) noexcept
    : kind_(other.kind_),
      fd_(std::exchange(other.fd_, -1)),
      temp_(std::exchange(other.temp_, {})),
      target_(std::move(other.target_)),
      targetRegular_(other.targetRegular_),
      targetExists_(other.targetExists_),
      targetMode_(other.targetMode_),
      out_(other.out_),
      head_(std::move(other.head_)),
      size_(other.size_) {}

SpooledText::~SpooledText() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::string SpooledText::Write(std::string_view text) {
  if (fd_ < 0) return Reason(EBADF);
  if (const int error = WriteBytes(fd_, text)) return Reason(error);
  size_ += text.size();
  return {};
}

std::string SpooledText::Commit() {
  if (fd_ < 0) return Reason(EBADF);
  int error = 0;
  switch (kind_) {
    case Kind::Replace:
      if (targetRegular_) {
        // The spool beside the file: flushed, named if it is unnamed, given
        // the old file's permissions and renamed over it.
        if (::fsync(fd_) != 0) error = errno;
        if (error == 0 && temp_.empty()) error = NameUnnamed(fd_, target_, temp_);
        if (::close(fd_) != 0 && error == 0) error = errno;
        fd_ = -1;
        if (error == 0 && targetExists_) ::chmod(temp_.c_str(), targetMode_ & 07777);
        if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
        if (error == 0) temp_.clear();
      } else {
        const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0) return Reason(errno);
        error = CopyAll(fd_, out);
        if (::close(out) != 0 && error == 0) error = errno;
      }
      break;
    case Kind::Append: {
      const std::string sample = FirstBytes(fd_);
      const int spool = fd_;
      return AppendWith(target_, head_, std::span<const std::string>(&sample, 1),
                        [spool](int out) { return CopyAll(spool, out); });
    }
    case Kind::Descriptor: error = CopyAll(fd_, out_); break;
  }
  return error == 0 ? std::string() : Reason(error);
}

std::string CheckWritable(const fs::path& path, bool replacing) {
  int error = 0;
  const std::optional<WriteTarget> found = FindTarget(path, error);
  if (!found) return Reason(error);
  const fs::path& target = found->Path;
  if (found->Folder) return target.string() + " is a folder";
  if (found->Exists && !found->Regular) {
    // A device or a FIFO: opened only when the results are written (a FIFO
    // opened and closed here would tell its reader that nothing comes).
    if (::access(target.c_str(), W_OK) != 0) return target.string() + " cannot be written (" + Reason(errno) + ")";
    return {};
  }
  const fs::path folder = FolderOf(target);
  const std::string link = target == path ? std::string() : " (where " + path.string() + " points)";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the folder " + folder.string() + link + " does not exist";
    return "the folder " + folder.string() + link + " cannot be reached (" + Reason(errno) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return folder.string() + link + " is not a folder";
  if (found->Exists && !replacing && ::access(target.c_str(), W_OK) != 0)
    return "the file " + target.string() + link + " cannot be written (" + Reason(errno) + ")";
  if (!found->Exists) {
    // The name itself: too long, or not to be made in that folder.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == ENAMETOOLONG) return "the file name " + target.filename().string() + " is too long";
      if (errno == EEXIST) return {};  // made meanwhile: it is written as found then
      return "the folder " + folder.string() + link + " cannot be written (" + Reason(errno) + ")";
    }
    ::close(fd);
    ::unlink(target.c_str());
  }
  if (replacing) {
    fs::path temp;
    const int fd = OpenTemporary(target, temp);
    if (fd < 0)
      return "the folder " + folder.string() + link + " cannot be written (" + Reason(errno) +
             "), and the file is replaced through a new file beside it";
    ::close(fd);
    ::unlink(temp.c_str());
  }
  return {};
}

std::optional<std::string> ReadFileBounded(const fs::path& path, std::size_t maxBytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = Reason(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    reason = "it is a folder";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = Reason(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      reason = "it is larger than " + (maxBytes % (1 << 20) == 0 ? std::to_string(maxBytes >> 20) + " MB"
                                                                 : std::to_string(maxBytes) + " bytes");
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform
