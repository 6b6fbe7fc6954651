// Files as the program needs them: names found without regard to case, the
// program's own path, text files written whole through a temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file `name` in `folder`, matched without regard to case of ASCII and
// Cyrillic letters; an exact match wins. Nothing when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder, const std::string& name);

// The full path of the running executable, as the system reports it; the
// current folder joined with `fallbackName` when none can be had.
std::filesystem::path OwnProgramPath(const std::string& fallbackName);

// The bytes of a whole file; nothing when it cannot be opened or is a
// folder.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Lower case of ASCII and Cyrillic letters (Ё included) of a UTF-8 text.
std::string FoldCase(const std::string& text);

// Lines of `lines` (UTF-8) written as code page 866, each ended by CR LF.
std::string EncodeCp866Lines(const std::vector<std::string>& lines);

// Writes `content` to `path`. A regular file (or one that does not exist
// yet) is written through a temporary file in the same folder and a rename,
// so that a failure leaves the old file whole; a symbolic link is followed,
// and the file it names is the one replaced. Anything else that the path
// names (a device, a FIFO, a terminal) is written in place. The data is
// flushed to the disk (fsync) for a regular file. Returns an empty text on
// success, else the reason.
std::string WriteFileReplacing(const std::filesystem::path& path, const std::string& content);
// Appends `content` to `path` (created when missing). A regular file is
// held under an advisory lock (flock) while it is looked at and written; a
// file whose last line lacks its line end gets one first, so that the new
// lines do not join it. On a failure the file is cut back to its old
// length. Returns an empty text or the reason.
std::string AppendToFile(const std::filesystem::path& path, const std::string& content);
// The same for a content given in parts, written one after the other
// without being joined first. `headIfEmpty` goes before them when the file
// is empty or new (or is no regular file), decided under the lock: a
// heading that two runs appending at once cannot both write.
std::string WriteFileReplacing(const std::filesystem::path& path, std::span<const std::string> parts);
std::string AppendToFile(const std::filesystem::path& path, std::span<const std::string> parts,
                         std::string_view headIfEmpty = {});

// A text written in parts as it is made, held in a temporary file until
// Commit puts it where WriteFileReplacing or AppendToFile would have put it
// whole: a run that fails midway drops its spool, and the destination keeps
// what it held (standard output gets nothing). Its memory does not grow
// with the text.
class SpooledText {
 public:
  // For the file `path`, replaced (a regular file through a temporary file
  // beside it, unnamed while the text is written, and a rename; a device or
  // a FIFO written in place at the end)
  // or appended to (as AppendToFile, `headIfEmpty` before the text when the
  // file is empty, decided under the lock at the end). Nothing, with the
  // reason, when the temporary file cannot be made.
  static std::optional<SpooledText> ForFile(const std::filesystem::path& path, bool append, std::string headIfEmpty,
                                            std::string& reason);
  // For an open descriptor (standard output): an unnamed temporary file in
  // the system's folder for them, copied to `fd` by Commit.
  static std::optional<SpooledText> ForDescriptor(int fd, std::string& reason);
  SpooledText(SpooledText&& other) noexcept;
  SpooledText& operator=(SpooledText&&) = delete;
  ~SpooledText();  // an uncommitted spool is removed

  // An empty text, or the reason the part could not be kept (the disk is
  // full).
  std::string Write(std::string_view text);
  std::uint64_t Size() const { return size_; }
  // Puts the text in its place; an empty text or the reason (the
  // destination then keeps what it held, as far as the system allows).
  std::string Commit();

 private:
  enum class Kind { Replace, Append, Descriptor };
  SpooledText() = default;
  Kind kind_ = Kind::Descriptor;
  int fd_ = -1;                   // the spool, open for reading and writing
  std::filesystem::path temp_;    // its name beside a replaced regular file, once it has one
  std::filesystem::path target_;  // the file written (links followed)
  bool targetRegular_ = true, targetExists_ = false;
  unsigned targetMode_ = 0;
  int out_ = -1;  // the descriptor of ForDescriptor
  std::string head_;
  std::uint64_t size_ = 0;
};

// Whether `path` can be written as WriteFileReplacing (`replacing`) or
// AppendToFile would write it, found before any work is done: the folder
// exists and takes a new file (a test file is made and removed again), the
// name is not too long, the file itself (or the device or FIFO it is) can
// be written. Nothing is changed, and a FIFO is not opened. An empty text,
// or what is at fault: "the folder /x does not exist", "the folder /x
// cannot be written (Permission denied)", "it is a folder", ...
std::string CheckWritable(const std::filesystem::path& path, bool replacing);

// The bytes of a whole file of at most `maxBytes`; nothing, with the reason
// ("it is a folder", "it is larger than 4 MB", an error of the system),
// when it cannot be read or is larger. A device that never ends (/dev/zero)
// is read up to the bound and no further.
std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string& reason);

}  // namespace platform
