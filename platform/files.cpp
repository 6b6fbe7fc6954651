/*
 * Reads, finds and writes files for the rest of the program, and reports failures in the return
 * value: the readers and finders give an empty optional, the writers the system's error text, or
 * an empty string on success. Name lookup compares names through the case folding here. Both
 * writers push their parts through one loop and flush them to disk before reporting success, but
 * they protect the old content differently: replacing builds a new file beside it, appending cuts
 * the file back.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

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

// Writes all of every part to `fd`, in order; 0 or errno.
int WriteAll(int fd, std::span<const std::string> parts) {
  for (const std::string& content : parts) {
    std::size_t done = 0;
    while (done < content.size()) {
      // One write may take fewer bytes than asked: after 30 of 50, the next starts at byte 30.
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  return 0;
}

}  // namespace

std::string WriteFileReplacing(const fs::path& path, const std::string& content) {
  return WriteFileReplacing(path, std::span<const std::string>(&content, 1));
}

std::string AppendToFile(const fs::path& path, const std::string& content) {
  return AppendToFile(path, std::span<const std::string>(&content, 1));
}

// The temporary file stands in the target's own folder because a rename cannot cross file systems.
// Until the rename, the old file is untouched.
std::string WriteFileReplacing(const fs::path& path, std::span<const std::string> parts) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::random_device random;
  const fs::path temp = folder / ("." + path.filename().string() + ".tmp" + std::to_string(random() % 1000000));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Reason(errno);
  int error = WriteAll(fd, parts);
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    return Reason(error);
  }
  return {};
}

std::string AppendToFile(const fs::path& path, std::span<const std::string> parts) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Reason(errno);
  const off_t oldSize = ::lseek(fd, 0, SEEK_END);
  int error = WriteAll(fd, parts);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Takes back a partly written addition: a file of 100 bytes that got 30 of 50 more returns to
  // 100. Without a known old size nothing is cut.
  if (error != 0 && oldSize >= 0) {
    if (::ftruncate(fd, oldSize) != 0) { /* the reason reported is the write's */
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::string() : Reason(error);
}

}  // namespace platform
