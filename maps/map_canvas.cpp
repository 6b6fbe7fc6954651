#include "maps/map_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <proj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/files.h"

namespace maps {

// ---- Projection ----

Projection::Projection(void* context, void* pj, std::string definition)
    : context_(context), pj_(pj), definition_(std::move(definition)) {}

Projection::~Projection() {
  if (pj_) proj_destroy(static_cast<PJ*>(pj_));
  if (context_) proj_context_destroy(static_cast<PJ_CONTEXT*>(context_));
}

std::unique_ptr<Projection> Projection::Create(const std::string& definition, std::string& error) {
  PJ_CONTEXT* context = proj_context_create();
  if (!context) {
    error = "PROJ could not start";
    return nullptr;
  }
  proj_log_level(context, PJ_LOG_NONE);
  PJ* pj = proj_create(context, definition.c_str());
  if (!pj) {
    error = "PROJ refuses the projection " + definition;
    proj_context_destroy(context);
    return nullptr;
  }
  return std::unique_ptr<Projection>(new Projection(context, pj, definition));
}

bool Projection::Forward(double lonDeg, double latDeg, double& x, double& y) const {
  PJ_COORD c = proj_coord(proj_torad(lonDeg), proj_torad(latDeg), 0, 0);
  PJ* pj = static_cast<PJ*>(pj_);
  proj_errno_reset(pj);
  const PJ_COORD r = proj_trans(pj, PJ_FWD, c);
  if (proj_errno(pj) != 0 || !std::isfinite(r.xy.x) || !std::isfinite(r.xy.y) || r.xy.x == HUGE_VAL) return false;
  x = r.xy.x;
  y = r.xy.y;
  return true;
}

PageFit FitToArea(const Projection& projection, const std::vector<GeoPoint>& extent, double left, double top,
                  double width, double height) {
  PageFit fit;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (const GeoPoint& p : extent) {
    double x, y;
    if (!projection.Forward(p.Lon, p.Lat, x, y)) continue;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  if (!(maxX > minX) || !(maxY > minY)) {
    minX = -1;
    maxX = 1;
    minY = -1;
    maxY = 1;
  }
  const double scale = std::min(width / (maxX - minX), height / (maxY - minY));
  // Centred in the area: the box grows in the direction with room to spare.
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  fit.MinX = cx - width / scale / 2;
  fit.MaxX = cx + width / scale / 2;
  fit.MinY = cy - height / scale / 2;
  fit.MaxY = cy + height / scale / 2;
  fit.Left = left;
  fit.Top = top;
  fit.Scale = scale;
  return fit;
}

// ---- Canvas ----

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
};

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha); }

std::string XmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<MapCanvas> MapCanvas::Create(const std::string& path, MapFormat format, int width, int height,
                                             std::string& error) {
  std::unique_ptr<MapCanvas> canvas(new MapCanvas());
  canvas->impl_ = std::make_unique<Impl>();
  Impl& m = *canvas->impl_;
  m.Path = path;
  m.Format = format;
  m.Width = width;
  m.Height = height;
  switch (format) {
    case MapFormat::Svg:
      m.Surface = cairo_svg_surface_create_for_stream(AppendBytes, &m.Bytes, width, height);
      if (m.Surface) cairo_svg_surface_restrict_to_version(m.Surface, CAIRO_SVG_VERSION_1_1);
      break;
    case MapFormat::Pdf: m.Surface = cairo_pdf_surface_create_for_stream(AppendBytes, &m.Bytes, width, height); break;
    case MapFormat::Png: m.Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height); break;
  }
  if (!m.Surface || cairo_surface_status(m.Surface) != CAIRO_STATUS_SUCCESS) {
    error = "cairo could not make the page";
    return nullptr;
  }
  m.Cr = cairo_create(m.Surface);
  cairo_select_font_face(m.Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_line_join(m.Cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(m.Cr, CAIRO_LINE_CAP_ROUND);
  return canvas;
}

MapCanvas::~MapCanvas() {
  if (impl_) {
    if (impl_->Cr) cairo_destroy(impl_->Cr);
    if (impl_->Surface) cairo_surface_destroy(impl_->Surface);
  }
}

cairo_t* MapCanvas::Context() { return impl_->Cr; }

void MapCanvas::SetView(const Projection* projection, const PageFit& fit, double left, double top, double width,
                        double height) {
  Impl& m = *impl_;
  m.Proj = projection;
  m.Fit = fit;
  m.AreaLeft = left;
  m.AreaTop = top;
  m.AreaWidth = width;
  m.AreaHeight = height;
}

bool MapCanvas::ToPixel(double lon, double lat, double& px, double& py) const {
  const Impl& m = *impl_;
  double x, y;
  if (!m.Proj || !m.Proj->Forward(lon, lat, x, y)) return false;
  m.Fit.ToPixel(x, y, px, py);
  return true;
}

void MapCanvas::Clip() {
  Impl& m = *impl_;
  cairo_new_path(m.Cr);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_clip(m.Cr);
}

void MapCanvas::Background(Rgb colour) {
  Impl& m = *impl_;
  SetColour(m.Cr, {1, 1, 1});
  cairo_paint(m.Cr);
  SetColour(m.Cr, colour);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_fill(m.Cr);
}

void MapCanvas::GeoPolyline(const GeoLine& line, Rgb colour, double width, bool dashed) {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  bool open = false;
  double lastX = 0, lastY = 0;
  for (const GeoPoint& p : line) {
    double px, py;
    if (!ToPixel(p.Lon, p.Lat, px, py)) {
      open = false;
      continue;
    }
    if (open && std::hypot(px - lastX, py - lastY) > 0.4 * m.AreaWidth) open = false;
    if (open) cairo_line_to(m.Cr, px, py);
    else cairo_move_to(m.Cr, px, py);
    open = true;
    lastX = px;
    lastY = py;
  }
  SetColour(m.Cr, colour);
  cairo_set_line_width(m.Cr, width);
  if (dashed) {
    const double dash[] = {4 * width, 3 * width};
    cairo_set_dash(m.Cr, dash, 2, 0);
  }
  cairo_stroke(m.Cr);
  cairo_restore(m.Cr);
}

void MapCanvas::GeoSegments(const std::vector<std::pair<GeoPoint, GeoPoint>>& segments, Rgb colour, double width,
                            bool dashed) {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  for (const auto& [a, b] : segments) {
    double ax, ay, bx, by;
    if (!ToPixel(a.Lon, a.Lat, ax, ay) || !ToPixel(b.Lon, b.Lat, bx, by)) continue;
    if (std::hypot(bx - ax, by - ay) > 0.2 * m.AreaWidth) continue;
    cairo_move_to(m.Cr, ax, ay);
    cairo_line_to(m.Cr, bx, by);
  }
  SetColour(m.Cr, colour);
  cairo_set_line_width(m.Cr, width);
  if (dashed) {
    const double dash[] = {4 * width, 3 * width};
    cairo_set_dash(m.Cr, dash, 2, 0);
  }
  cairo_stroke(m.Cr);
  cairo_restore(m.Cr);
}

void MapCanvas::GeoPolygon(const GeoLine& ring, Rgb colour, double alpha) {
  std::vector<std::pair<double, double>> pixels;
  for (const GeoPoint& p : ring) {
    double px, py;
    if (!ToPixel(p.Lon, p.Lat, px, py)) return;
    if (!pixels.empty() && std::hypot(px - pixels.back().first, py - pixels.back().second) > 0.2 * impl_->AreaWidth)
      return;
    pixels.emplace_back(px, py);
  }
  PixelPolygon(pixels, colour, alpha);
}

void MapCanvas::PixelPolygon(const std::vector<std::pair<double, double>>& points, Rgb colour, double alpha) {
  if (points.size() < 3) return;
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  cairo_move_to(m.Cr, points[0].first, points[0].second);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(m.Cr, points[i].first, points[i].second);
  cairo_close_path(m.Cr);
  SetColour(m.Cr, colour, alpha);
  if (alpha >= 1) {
    // Opaque pieces side by side: a hairline of their colour round each
    // covers the seams that antialiasing would leave between them.
    cairo_fill_preserve(m.Cr);
    cairo_set_line_width(m.Cr, 0.6);
    cairo_stroke(m.Cr);
  } else {
    cairo_fill(m.Cr);
  }
  cairo_restore(m.Cr);
}

void MapCanvas::Graticule(double stepDeg, double west, double east, double south, double north) {
  const Rgb grey{0.72, 0.74, 0.78};
  while (east <= west) east += 360;
  const double lon0 = std::ceil(west / stepDeg) * stepDeg, lat0 = std::ceil(south / stepDeg) * stepDeg;
  const double fine = std::min(stepDeg / 10, 0.5);
  for (double lon = lon0; lon <= east + 1e-9; lon += stepDeg) {
    GeoLine meridian;
    for (double lat = std::max(south, -89.9); lat <= std::min(north, 89.9) + 1e-9; lat += fine)
      meridian.push_back({lon > 180 ? lon - 360 : lon, lat});
    GeoPolyline(meridian, grey, 0.5);
  }
  for (double lat = lat0; lat <= north + 1e-9; lat += stepDeg) {
    GeoLine parallel;
    for (double lon = west; lon <= east + 1e-9; lon += fine) parallel.push_back({lon > 180 ? lon - 360 : lon, lat});
    GeoPolyline(parallel, grey, 0.5);
  }
  // Labels of the meridians along the bottom and of the parallels along the left.
  Impl& m = *impl_;
  cairo_save(m.Cr);
  cairo_set_font_size(m.Cr, 9);
  SetColour(m.Cr, {0.35, 0.37, 0.42});
  const double bottom = m.AreaTop + m.AreaHeight, right = m.AreaLeft + m.AreaWidth;
  for (double lon = lon0; lon <= east + 1e-9; lon += stepDeg) {
    const double l = lon > 180 ? lon - 360 : lon;
    // Where the meridian meets the bottom edge: the lowest of its points inside.
    double bestX = -1, bestY = -1;
    for (double lat = std::max(south, -89.9); lat <= std::min(north, 89.9); lat += fine) {
      double px, py;
      if (!ToPixel(l, lat, px, py)) continue;
      if (px >= m.AreaLeft && px <= right && py <= bottom && py >= m.AreaTop && py > bestY) {
        bestX = px;
        bestY = py;
      }
    }
    if (bestY < bottom - 25) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%g°%s", std::fabs(l), l < 0 ? "W" : (l > 0 ? "E" : ""));
    cairo_move_to(m.Cr, bestX - 10, bottom + 11);
    cairo_show_text(m.Cr, text);
  }
  for (double lat = lat0; lat <= north + 1e-9; lat += stepDeg) {
    double bestX = 1e9, bestY = -1;
    for (double lon = west; lon <= east; lon += fine) {
      double px, py;
      if (!ToPixel(lon > 180 ? lon - 360 : lon, lat, px, py)) continue;
      if (px >= m.AreaLeft && px <= right && py >= m.AreaTop && py <= bottom && px < bestX) {
        bestX = px;
        bestY = py;
      }
    }
    if (bestX > m.AreaLeft + 25) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%g°%s", std::fabs(lat), lat < 0 ? "S" : (lat > 0 ? "N" : ""));
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, text, &ext);
    cairo_move_to(m.Cr, m.AreaLeft - ext.x_advance - 4, bestY + 3);
    cairo_show_text(m.Cr, text);
  }
  cairo_restore(m.Cr);
}

void MapCanvas::Coastlines(const Coast& coast) {
  for (const GeoLine& b : coast.Borders) GeoPolyline(b, {0.55, 0.45, 0.55}, 0.7, true);
  for (const GeoLine& s : coast.Shores) GeoPolyline(s, {0.20, 0.35, 0.55}, 0.9);
}

void MapCanvas::Place(double lon, double lat, const std::string& name, Rgb colour) {
  double px, py;
  if (!ToPixel(lon, lat, px, py)) return;
  Impl& m = *impl_;
  if (px < m.AreaLeft || px > m.AreaLeft + m.AreaWidth || py < m.AreaTop || py > m.AreaTop + m.AreaHeight) return;
  cairo_save(m.Cr);
  cairo_new_path(m.Cr);
  cairo_arc(m.Cr, px, py, 3.5, 0, 2 * M_PI);
  SetColour(m.Cr, colour);
  cairo_fill_preserve(m.Cr);
  SetColour(m.Cr, {1, 1, 1});
  cairo_set_line_width(m.Cr, 1);
  cairo_stroke(m.Cr);
  cairo_set_font_size(m.Cr, 11);
  // A white halo under the name so that it reads over the lines.
  cairo_move_to(m.Cr, px + 6, py - 4);
  cairo_text_path(m.Cr, name.c_str());
  SetColour(m.Cr, {1, 1, 1}, 0.85);
  cairo_set_line_width(m.Cr, 3);
  cairo_stroke(m.Cr);
  cairo_move_to(m.Cr, px + 6, py - 4);
  SetColour(m.Cr, {0.1, 0.1, 0.1});
  cairo_show_text(m.Cr, name.c_str());
  cairo_restore(m.Cr);
}

void MapCanvas::Tick(double px, double py, double dx, double dy, const std::string& label, Rgb colour) {
  Impl& m = *impl_;
  if (px < m.AreaLeft || px > m.AreaLeft + m.AreaWidth || py < m.AreaTop || py > m.AreaTop + m.AreaHeight) return;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  const double nx = -dy / len, ny = dx / len;
  cairo_save(m.Cr);
  SetColour(m.Cr, colour);
  cairo_set_line_width(m.Cr, 1.5);
  cairo_move_to(m.Cr, px - 5 * nx, py - 5 * ny);
  cairo_line_to(m.Cr, px + 5 * nx, py + 5 * ny);
  cairo_stroke(m.Cr);
  if (!label.empty()) {
    cairo_set_font_size(m.Cr, 9);
    // The label on the side of the normal that points up the page.
    const double side = ny <= 0 ? 1 : -1;
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, label.c_str(), &ext);
    const double lx = px + side * nx * 9 - (side * nx < 0 ? ext.x_advance : 0);
    const double ly = py + side * ny * 9 + (side * ny > 0 ? ext.height : 0);
    cairo_move_to(m.Cr, lx, ly);
    cairo_text_path(m.Cr, label.c_str());
    SetColour(m.Cr, {1, 1, 1}, 0.85);
    cairo_set_line_width(m.Cr, 2.5);
    cairo_stroke(m.Cr);
    cairo_move_to(m.Cr, lx, ly);
    SetColour(m.Cr, colour);
    cairo_show_text(m.Cr, label.c_str());
  }
  cairo_restore(m.Cr);
}

void MapCanvas::Frame() {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  SetColour(m.Cr, {0.2, 0.2, 0.2});
  cairo_set_line_width(m.Cr, 1);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_stroke(m.Cr);
  cairo_restore(m.Cr);
}

void MapCanvas::Title(const std::string& first, const std::string& second) {
  Impl& m = *impl_;
  m.TitleText = second.empty() ? first : first + " — " + second;
  cairo_save(m.Cr);
  SetColour(m.Cr, {0.05, 0.05, 0.1});
  cairo_select_font_face(m.Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(m.Cr, 15);
  cairo_move_to(m.Cr, m.AreaLeft, 22);
  cairo_show_text(m.Cr, first.c_str());
  cairo_select_font_face(m.Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(m.Cr, 11);
  cairo_move_to(m.Cr, m.AreaLeft, 39);
  cairo_show_text(m.Cr, second.c_str());
  cairo_restore(m.Cr);
}

void MapCanvas::Legend(const std::vector<LegendEntry>& entries) {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  cairo_set_font_size(m.Cr, 10);
  double width = 0;
  for (const LegendEntry& e : entries) {
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, e.Text.c_str(), &ext);
    width = std::max(width, ext.x_advance);
    m.LegendTexts.push_back(e.Text);
  }
  const double rowH = 15, boxW = width + 42, boxH = rowH * static_cast<double>(entries.size()) + 8;
  const double x0 = m.AreaLeft + m.AreaWidth - boxW - 8, y0 = m.AreaTop + m.AreaHeight - boxH - 8;
  SetColour(m.Cr, {1, 1, 1}, 0.9);
  cairo_rectangle(m.Cr, x0, y0, boxW, boxH);
  cairo_fill_preserve(m.Cr);
  SetColour(m.Cr, {0.4, 0.4, 0.4});
  cairo_set_line_width(m.Cr, 0.7);
  cairo_stroke(m.Cr);
  double y = y0 + 4 + rowH / 2;
  for (const LegendEntry& e : entries) {
    const double sx = x0 + 6;
    switch (e.Kind) {
      case LegendEntry::Kind::Line:
        SetColour(m.Cr, e.Colour);
        cairo_set_line_width(m.Cr, e.Width);
        if (e.Dashed) {
          const double dash[] = {4 * e.Width, 3 * e.Width};
          cairo_set_dash(m.Cr, dash, 2, 0);
        }
        cairo_move_to(m.Cr, sx, y);
        cairo_line_to(m.Cr, sx + 24, y);
        cairo_stroke(m.Cr);
        cairo_set_dash(m.Cr, nullptr, 0, 0);
        break;
      case LegendEntry::Kind::Area:
        SetColour(m.Cr, e.Colour, 0.45);
        cairo_rectangle(m.Cr, sx, y - 5, 24, 10);
        cairo_fill(m.Cr);
        break;
      case LegendEntry::Kind::Mark:
        SetColour(m.Cr, e.Colour);
        cairo_new_path(m.Cr);
        cairo_arc(m.Cr, sx + 12, y, 3.5, 0, 2 * M_PI);
        cairo_fill(m.Cr);
        break;
    }
    SetColour(m.Cr, {0.1, 0.1, 0.1});
    cairo_move_to(m.Cr, sx + 32, y + 3.5);
    cairo_show_text(m.Cr, e.Text.c_str());
    y += rowH;
  }
  cairo_restore(m.Cr);
}

void MapCanvas::Note(const std::string& text) {
  Impl& m = *impl_;
  m.NoteText = text;
  cairo_save(m.Cr);
  cairo_set_font_size(m.Cr, 9);
  SetColour(m.Cr, {0.35, 0.35, 0.35});
  cairo_move_to(m.Cr, m.AreaLeft, m.Height - 6);
  cairo_show_text(m.Cr, text.c_str());
  cairo_restore(m.Cr);
}

std::string MapCanvas::Finish() {
  Impl& m = *impl_;
  cairo_destroy(m.Cr);
  m.Cr = nullptr;
  if (m.Format == MapFormat::Png) {
    if (cairo_surface_write_to_png_stream(m.Surface, AppendBytes, &m.Bytes) != CAIRO_STATUS_SUCCESS)
      return "cairo could not make the PNG";
  }
  cairo_surface_finish(m.Surface);
  if (cairo_surface_status(m.Surface) != CAIRO_STATUS_SUCCESS) return "cairo could not finish the page";
  cairo_surface_destroy(m.Surface);
  m.Surface = nullptr;
  if (m.Format == MapFormat::Svg) {
    const std::size_t open = m.Bytes.find("<svg");
    const std::size_t end = open == std::string::npos ? open : m.Bytes.find('>', open);
    if (end != std::string::npos) {
      std::string meta = "\n<title>" + XmlEscaped(m.TitleText) + "</title>\n<desc>";
      for (std::size_t i = 0; i < m.LegendTexts.size(); ++i) meta += (i ? "; " : "") + XmlEscaped(m.LegendTexts[i]);
      if (!m.NoteText.empty()) meta += "\n" + XmlEscaped(m.NoteText);
      meta += "</desc>";
      m.Bytes.insert(end + 1, meta);
    }
  }
  return platform::WriteFileReplacing(m.Path, m.Bytes);
}

namespace {
const Rgb kPlaceColour{0.10, 0.30, 0.75};
}  // namespace

void MapCanvas::Places(const std::vector<MapPlace>& places) {
  for (const MapPlace& place : places) Place(place.Lon, place.Lat, place.Name, kPlaceColour);
}

void MapCanvas::LegendAndSources(std::vector<LegendEntry> entries, bool withPlaces, const std::string& projection,
                                 const std::string& catalogue) {
  if (withPlaces) entries.push_back({LegendEntry::Kind::Mark, kPlaceColour, 1, false, "пункты наблюдения"});
  Legend(entries);
  Note("Берега и границы: GSHHG и DCW (GMT); проекция " + projection +
       (catalogue.empty() ? "" : "; каталог " + catalogue));
}

}  // namespace maps
