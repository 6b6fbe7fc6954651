// The formats a map is written in, named by the file's extension: known
// without the map library, so that a run checks its options before it
// opens that library.
#pragma once

#include <cctype>
#include <optional>
#include <string>

namespace maps {

enum class MapFormat { Svg, Png, Pdf };

// The format of a file by its extension (case-insensitive); none for
// another.
inline std::optional<MapFormat> FormatOfPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") return MapFormat::Svg;
  if (ext == "png") return MapFormat::Png;
  if (ext == "pdf") return MapFormat::Pdf;
  return std::nullopt;
}

}  // namespace maps
