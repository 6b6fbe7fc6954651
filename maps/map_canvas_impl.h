// What a map's page holds between its drawing calls, shared by the
// files that draw it: the cairo surface and the bytes it writes, the view
// of the projection on the page, the room the texts have taken and the
// labels for an SVG's text layer.
#pragma once

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "maps/map_canvas.h"

namespace maps {

struct MapCanvas::Impl {
  std::string Path;
  MapFormat Format = MapFormat::Svg;
  int Width = 0, Height = 0;
  std::string Bytes;  // what the vector surfaces have written
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  const Projection* Proj = nullptr;
  PageFit Fit;
  double AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
  std::string TitleText;
  std::vector<std::string> LegendTexts;
  std::string NoteText;
  bool World = false;  // a world map about Lon0
  double Lon0 = 0;
  std::vector<std::pair<double, double>> Outline;  // the globe's, pixels
  struct Box {
    double X0, Y0, X1, Y1;
  };
  std::vector<Box> Taken;  // the texts drawn
  // The labels drawn, for an SVG's text layer: kind, text, baseline's
  // start, advance and font size.
  struct Label {
    std::string Kind, Text;
    double X, Y, Width, Size;
  };
  std::vector<Label> Labels;
};

// Cairo's writer into a string: the page's bytes gathered for one write
// of the file.
inline cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

inline void SetColour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha); }

}  // namespace maps
