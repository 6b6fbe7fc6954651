/*
 * Draws the whole world in one equidistant cylindrical projection to a scratch SVG file, reads the
 * file back as a string and deletes it; a step that fails ends the work with its reason.
 */
#include "serve/world_map.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "maps/coast.h"
#include "maps/map_canvas.h"
#include "platform/files.h"

namespace serve {

std::optional<std::string> DrawWorldMap(int width, int height, const std::string& scratchFile, std::string& error) {
  std::unique_ptr<maps::Projection> projection = maps::Projection::Create("+proj=eqc +lon_0=0 +R=6371000", error);
  if (!projection) return std::nullopt;
  const std::vector<maps::GeoPoint> extent = {{-180, -90}, {180, 90}, {-180, 90}, {180, -90}};
  const maps::PageFit fit = maps::FitToArea(*projection, extent, 0, 0, width, height);
  const std::optional<maps::Coast> coast = maps::LoadCoast(-180, 180, -90, 90, maps::CoastDetail::Crude, error);
  if (!coast) return std::nullopt;
  std::unique_ptr<maps::MapCanvas> canvas =
      maps::MapCanvas::Create(scratchFile, maps::MapFormat::Svg, width, height, error);
  if (!canvas) return std::nullopt;
  // The canvas is handed a plain pointer; the projection is declared before the canvas and so
  // outlives it.
  canvas->SetView(projection.get(), fit, 0, 0, width, height);
  canvas->Background({0.93, 0.96, 1.0});
  canvas->Graticule(30, -180, 180, -90, 90);
  canvas->Coastlines(*coast);
  canvas->Frame();
  error = canvas->Finish();
  if (!error.empty()) return std::nullopt;
  std::string reason;
  // The read reports into its own string, and the file is removed whether or not it could be read.
  std::optional<std::string> text = platform::ReadFileBounded(scratchFile, std::size_t{16} << 20, reason);
  std::error_code ec;
  std::filesystem::remove(scratchFile, ec);
  if (!text) error = reason;
  return text;
}

}  // namespace serve
