#include "app/map_cli.h"

#include <filesystem>
#include <iostream>

#include "app/sites.h"
#include "maps/graze_map.h"
#include "maps/map_canvas.h"
#include "platform/files.h"

namespace app {

bool MapFormatKnown(const std::string& path) { return maps::FormatOfPath(path).has_value(); }

std::string NumberedMapName(const std::string& path, std::size_t index, std::size_t count) {
  if (count <= 1) return path;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of('/');
  const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
  return path.substr(0, cut) + "-" + std::to_string(index + 1) + path.substr(cut);
}

std::string WriteGrazeMaps(const std::string& path, const std::optional<std::string>& sitesPath,
                           const predict::GrazeRegion& region, double heightMsl, const std::string& catalogue,
                           const std::vector<predict::Graze>& grazes) {
  maps::GrazeMapInput input;
  input.Region = region;
  input.HeightMsl = heightMsl;
  input.Catalogue = catalogue;
  if (sitesPath) {
    const std::optional<std::string> text = platform::ReadWholeFile(*sitesPath);
    std::error_code ec;
    if (!text || std::filesystem::is_directory(*sitesPath, ec)) return "cannot read the sites file " + *sitesPath;
    const SitesList sites = ParseSites(*text);
    for (const SiteRefusal& r : sites.Refused)
      std::cerr << "tarvin-predict: " << *sitesPath << ":" << r.LineNumber << ": " << r.Reason
                << "; the line is left out\n";
    for (const SiteEntry& s : sites.Sites)
      input.Places.push_back({s.Name, static_cast<double>(s.LonEast), static_cast<double>(s.Latitude)});
  }
  if (grazes.empty()) {
    std::cerr << "tarvin-predict: no limit crosses the region, so no map is written\n";
    return "";
  }
  for (std::size_t i = 0; i < grazes.size(); ++i) {
    input.Graze = &grazes[i];
    const std::string file = NumberedMapName(path, i, grazes.size());
    const std::string failure = maps::WriteGrazeMap(input, file);
    if (!failure.empty()) return "cannot write the map " + file + ": " + failure;
    std::cerr << "tarvin-predict: the map of " << grazes[i].Star << " ("
              << (grazes[i].Line.Side == predict::LimitSide::North ? "N" : "S") << ") is in " << file << "\n";
  }
  return "";
}

}  // namespace app
