// Files as the program needs them: names found without regard to case, the
// program's own path, text files written whole through a temporary file.
#pragma once

#include <filesystem>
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

// Writes `content` to `path` through a temporary file in the same folder and
// a rename, so that a failure leaves the old file whole. Returns an empty
// text on success, else the reason.
std::string WriteFileReplacing(const std::filesystem::path& path, const std::string& content);
// Appends `content` to `path` (created when missing). On a failure the file
// is cut back to its old length. Returns an empty text or the reason.
std::string AppendToFile(const std::filesystem::path& path, const std::string& content);
// The same for a content given in parts, written one after the other
// without being joined first.
std::string WriteFileReplacing(const std::filesystem::path& path, std::span<const std::string> parts);
std::string AppendToFile(const std::filesystem::path& path, std::span<const std::string> parts);

}  // namespace platform
