/*
 * Turns lines, areas and labels given in longitude and latitude into a page drawn by cairo. A
 * point goes through PROJ to plane coordinates and from there through the page fit to pixels; one
 * that does not project is reported by a false return. SetView has to come before anything is
 * projected, and SetWorld after it, since it projects the globe's edge at once. From then on a
 * world map draws lines unwrapped, in copies a whole turn apart, while a regional map breaks them
 * where they jump across the page. Later drawing covers earlier, and labels share one list of
 * taken boxes, so the order of calls decides both what is seen and which labels survive.
 */
#include "maps/map_canvas.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <proj.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

#include "maps/map_canvas_impl.h"

namespace maps {

// ---- Projection ----

Projection::Projection(void* context, void* pj, void* over, std::string definition)
    : context_(context), pj_(pj), over_(over), definition_(std::move(definition)) {}

// Both transformations were created in the context, so they go before it.
Projection::~Projection() {
  if (pj_) proj_destroy(static_cast<PJ*>(pj_));
  if (over_) proj_destroy(static_cast<PJ*>(over_));
  if (context_) proj_context_destroy(static_cast<PJ_CONTEXT*>(context_));
}

std::unique_ptr<Projection> Projection::Create(const std::string& definition, std::string& error) {
  PJ_CONTEXT* context = proj_context_create();
  if (!context) {
    error = "PROJ could not start";
    return nullptr;
  }
  // PROJ would otherwise print its own messages; a failure reaches the caller through `error`
  // instead.
  proj_log_level(context, PJ_LOG_NONE);
  PJ* pj = proj_create(context, definition.c_str());
  if (!pj) {
    error = "PROJ refuses the projection " + definition;
    proj_context_destroy(context);
    return nullptr;
  }
  // With +over PROJ does not bring longitudes back into one turn, so 190 stays to the right of 180
  // instead of landing at -170. The world map needs this to keep its two edges apart.
  PJ* over = proj_create(context, (definition + " +over").c_str());
  if (!over) {
    error = "PROJ refuses the projection " + definition + " +over";
    proj_destroy(pj);
    proj_context_destroy(context);
    return nullptr;
  }
  return std::unique_ptr<Projection>(new Projection(context, pj, over, definition));
}

namespace {

// x and y are written only on success. The handle's error state changes with each call, so one
// Projection must not be used from two threads at once, though Forward is const.
bool ForwardBy(void* handle, double lonDeg, double latDeg, double& x, double& y) {
  PJ_COORD c = proj_coord(proj_torad(lonDeg), proj_torad(latDeg), 0, 0);
  PJ* pj = static_cast<PJ*>(handle);
  // PROJ's error state stays set until it is cleared: without this, one point that fails would
  // make the good ones after it look failed too.
  proj_errno_reset(pj);
  const PJ_COORD r = proj_trans(pj, PJ_FWD, c);
  if (proj_errno(pj) != 0 || !std::isfinite(r.xy.x) || !std::isfinite(r.xy.y) || r.xy.x == HUGE_VAL) return false;
  x = r.xy.x;
  y = r.xy.y;
  return true;
}

}  // namespace

bool Projection::Forward(double lonDeg, double latDeg, double& x, double& y) const {
  return ForwardBy(pj_, lonDeg, latDeg, x, y);
}

bool Projection::ForwardUnwrapped(double lonDeg, double latDeg, double& x, double& y) const {
  return ForwardBy(over_, lonDeg, latDeg, x, y);
}

// One scale serves both axes, so shapes keep their proportions. For an extent of 400000 by 400000
// units in an area of 800 by 600 pixels the scale is min(0.002, 0.0015) = 0.0015; the height then
// fits exactly and the width grows to about 533333 units.
PageFit FitToArea(const Projection& projection, const std::vector<GeoPoint>& extent, double left, double top,
                  double width, double height) {
  PageFit fit;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (const GeoPoint& p : extent) {
    double x, y;
    // A point that does not project is left out of the extent and does not spoil the fit.
    if (!projection.Forward(p.Lon, p.Lat, x, y)) continue;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // When no point projected the bounds are still infinite, and when all share one x or y a side is
  // zero. Either would ruin the division below, so both axes fall back to a box from -1 to 1.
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

std::unique_ptr<MapCanvas> MapCanvas::Create(const std::string& path, MapFormat format, int width, int height,
                                             std::string& error) {
  std::unique_ptr<MapCanvas> canvas(new MapCanvas());
  canvas->impl_ = std::make_unique<Impl>();
  Impl& m = *canvas->impl_;
  m.Path = path;
  m.Format = format;
  m.Width = width;
  m.Height = height;
  // The SVG and PDF surfaces keep the address of m.Bytes and write to it as they go, so the buffer
  // must stay where it is while the surface lives. The PNG page is held as pixels by its own
  // surface.
  switch (format) {
    case MapFormat::Svg:
      m.Surface = cairo_svg_surface_create_for_stream(AppendBytes, &m.Bytes, width, height);
      if (m.Surface) cairo_svg_surface_restrict_to_version(m.Surface, CAIRO_SVG_VERSION_1_1);
      break;
    case MapFormat::Pdf: m.Surface = cairo_pdf_surface_create_for_stream(AppendBytes, &m.Bytes, width, height); break;
    case MapFormat::Png: m.Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height); break;
  }
  // cairo reports failure by a surface in an error state rather than by null, so the status has to
  // be asked.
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

// The projection is borrowed, not owned: the caller keeps it alive as long as the canvas draws.
// The area should be the one the fit was made for, as the fit places the points while the area
// sets the clip.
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

// Call it after SetView: the outline is projected here and is not renewed if the view changes
// later.
void MapCanvas::SetWorld(double lon0) {
  Impl& m = *impl_;
  m.World = true;
  m.Lon0 = lon0;
  m.Outline.clear();
  // The edge meridians from pole to pole, the poles' lines between them.
  for (int i = 0; i <= 180; ++i) {
    double px, py;
    if (UnwrappedPixel(lon0 + 180, 90 - i, px, py)) m.Outline.emplace_back(px, py);
  }
  // Runs northward, against the loop above, so that the two edges form a single ring: down the
  // eastern side, along the south pole, up the western side, and closed along the north pole. In
  // the same direction the outline would cross itself.
  for (int i = 0; i <= 180; ++i) {
    double px, py;
    if (UnwrappedPixel(lon0 - 180, -90 + i, px, py)) m.Outline.emplace_back(px, py);
  }
}

// The longitude is taken as it stands, so the caller chooses which turn the point is drawn at.
bool MapCanvas::UnwrappedPixel(double lon, double lat, double& px, double& py) const {
  const Impl& m = *impl_;
  double x, y;
  if (!m.Proj || !m.Proj->ForwardUnwrapped(lon, lat, x, y)) return false;
  m.Fit.ToPixel(x, y, px, py);
  return true;
}

bool MapCanvas::ToPixel(double lon, double lat, double& px, double& py) const {
  const Impl& m = *impl_;
  // Brings the longitude within half a turn of the central meridian. With Lon0 = 30, a longitude
  // of -170 differs by -200, which becomes 160, so the point is drawn at 190, near the right edge.
  if (m.World) return UnwrappedPixel(m.Lon0 + std::remainder(lon - m.Lon0, 360.0), lat, px, py);
  double x, y;
  if (!m.Proj || !m.Proj->Forward(lon, lat, x, y)) return false;
  m.Fit.ToPixel(x, y, px, py);
  return true;
}

// Drops any path begun before it, so it must come before the path is built. The clip lasts until
// the context is restored, hence the save and restore round each use.
void MapCanvas::Clip() {
  Impl& m = *impl_;
  cairo_new_path(m.Cr);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_clip(m.Cr);
}

// Hides what was drawn past the globe's edge, so it belongs after that drawing and before anything
// meant to show there. On a regional map it does nothing.
void MapCanvas::CoverBeyondGlobe(Rgb colour) {
  Impl& m = *impl_;
  if (!m.World || m.Outline.size() < 3) return;
  cairo_save(m.Cr);
  cairo_new_path(m.Cr);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_move_to(m.Cr, m.Outline[0].first, m.Outline[0].second);
  for (std::size_t i = 1; i < m.Outline.size(); ++i) cairo_line_to(m.Cr, m.Outline[i].first, m.Outline[i].second);
  cairo_close_path(m.Cr);
  // The rectangle and the globe's outline are one path. A place between them lies inside one ring
  // and is filled; a place on the globe lies inside both and is left alone, whichever way the
  // outline runs.
  cairo_set_fill_rule(m.Cr, CAIRO_FILL_RULE_EVEN_ODD);
  SetColour(m.Cr, colour);
  cairo_fill(m.Cr);
  cairo_restore(m.Cr);
}

// Paints the whole page white before the area, so it wipes out all earlier drawing and has to come
// first.
void MapCanvas::Background(Rgb colour) {
  Impl& m = *impl_;
  SetColour(m.Cr, {1, 1, 1});
  cairo_paint(m.Cr);
  SetColour(m.Cr, colour);
  cairo_rectangle(m.Cr, m.AreaLeft, m.AreaTop, m.AreaWidth, m.AreaHeight);
  cairo_fill(m.Cr);
}

namespace {

// The longitudes of a line made continuous (each step the short way
// round), the first within half a turn of lon0.
GeoLine Unwrapped(const GeoLine& line, double lon0) {
  GeoLine out;
  out.reserve(line.size());
  for (const GeoPoint& p : line) {
    // With lon0 = 0 the longitudes 170, -175, -160 become 170, 185, 200: the line runs on past the
    // edge instead of leaping back across the map.
    const double lon = out.empty() ? lon0 + std::remainder(p.Lon - lon0, 360.0)
                                   : out.back().Lon + std::remainder(p.Lon - out.back().Lon, 360.0);
    out.push_back({lon, p.Lat});
  }
  return out;
}

// Uses up the current path. The line width and dashes stay set in the context, so callers wrap it
// in a save and restore.
void Stroke(cairo_t* cr, Rgb colour, double width, bool dashed) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  if (dashed) {
    // The round caps add half a width to each end of a dash, so the gap of 3 widths shows as 2.
    const double dash[] = {4 * width, 3 * width};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_stroke(cr);
}

// An unwrapped line starts within half a turn of the centre, and these three copies cover it as
// long as it stays within a turn and a half.
constexpr int kShifts[] = {-1, 0, 1};  // the turns a world map's path is drawn at

// Whether a copy of an unwrapped line shifted by `turn` turns comes onto
// the globe: one of its points within half a turn of the central meridian
// (its steps are under half a turn, so a copy with none is off the globe).
bool OnGlobe(const GeoLine& whole, int turn, double lon0) {
  return std::any_of(whole.begin(), whole.end(),
                     [&](const GeoPoint& p) { return std::fabs(p.Lon + 360.0 * turn - lon0) <= 180; });
}

// The path filled. Opaque pieces side by side: a hairline of their colour
// round each covers the seams that antialiasing would leave between them.
void Fill(cairo_t* cr, Rgb colour, double alpha) {
  SetColour(cr, colour, alpha);
  // Only opaque pieces get the hairline: with a translucent colour it would overlap the fill and
  // show as a darker rim.
  if (alpha >= 1) {
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

}  // namespace

// Only adds to the current path; the caller strokes it. Several lines can thus be gathered and
// drawn in one stroke.
void MapCanvas::LinePath(const GeoLine& line) {
  Impl& m = *impl_;
  if (m.World) {
    // For a central meridian of 0, a line from 170 to 200 is drawn once as it is, leaving by the
    // right edge, and once a turn back, from -190 to -160, entering by the left. The copy a turn
    // forward has no point on the globe and is skipped.
    const GeoLine whole = Unwrapped(line, m.Lon0);
    for (const int turn : kShifts) {
      if (!OnGlobe(whole, turn, m.Lon0)) continue;
      bool open = false;
      for (const GeoPoint& p : whole) {
        double px, py;
        // A point that does not project breaks the line, and the next good one starts a new piece,
        // so no stroke bridges the gap.
        if (!UnwrappedPixel(p.Lon + 360.0 * turn, p.Lat, px, py)) {
          open = false;
          continue;
        }
        if (open) cairo_line_to(m.Cr, px, py);
        else cairo_move_to(m.Cr, px, py);
        open = true;
      }
    }
    return;
  }
  bool open = false;
  double lastX = 0, lastY = 0;
  for (const GeoPoint& p : line) {
    double px, py;
    if (!ToPixel(p.Lon, p.Lat, px, py)) {
      open = false;
      continue;
    }
    // A step longer than 0.4 of the area's width is taken for a jump across the projection's seam
    // and is not drawn: 332.8 pixels in an area 832 wide. Lines must therefore be sampled finely
    // enough that their true steps stay below this.
    if (open && std::hypot(px - lastX, py - lastY) > 0.4 * m.AreaWidth) open = false;
    if (open) cairo_line_to(m.Cr, px, py);
    else cairo_move_to(m.Cr, px, py);
    open = true;
    lastX = px;
    lastY = py;
  }
}

void MapCanvas::GeoPolyline(const GeoLine& line, Rgb colour, double width, bool dashed) {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  LinePath(line);
  Stroke(m.Cr, colour, width, dashed);
  cairo_restore(m.Cr);
}

namespace {

// Segments joined into lines where one ends where another begins (to a
// hundred-thousandth of a degree: a contour's crossing of a cell's edge is
// found from either cell).
std::vector<GeoLine> Chained(const std::vector<std::pair<GeoPoint, GeoPoint>>& segments) {
  using Key = std::pair<long long, long long>;
  // Latitude and longitude are rounded to whole hundred-thousandths, whole turns removed:
  // 10.123456 and 370.123459 both give 1012346 and so count as one place.
  const auto key = [](const GeoPoint& p) {
    return Key{std::llround(std::remainder(p.Lon, 360.0) * 1e5), std::llround(p.Lat * 1e5)};
  };
  // Each segment is entered twice, once under either end, so it can be found from both.
  std::multimap<Key, std::size_t> ends;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    ends.emplace(key(segments[i].first), i);
    ends.emplace(key(segments[i].second), i);
  }
  std::vector<bool> used(segments.size(), false);
  // The unused segment with an end at p, and its other end.
  const auto next = [&](const GeoPoint& p, GeoPoint& other) {
    const auto [from, to] = ends.equal_range(key(p));
    for (auto it = from; it != to; ++it) {
      if (used[it->second]) continue;
      // Taking a segment marks it used, so each is drawn once and the chaining ends even on a
      // closed contour. Where several meet, the first unused one found is followed.
      used[it->second] = true;
      const auto& [a, b] = segments[it->second];
      // Segments come in either direction, so the far end is whichever one does not match p.
      other = key(a) == key(p) ? b : a;
      return true;
    }
    return false;
  };
  std::vector<GeoLine> lines;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    // The starting segment may lie in the middle of its line, so the line grows from both ends.
    // From B-C, A-B, C-D it starts as B C, gains D at the back, then A at the front.
    std::deque<GeoPoint> line = {segments[i].first, segments[i].second};
    GeoPoint other;
    while (next(line.back(), other)) line.push_back(other);
    while (next(line.front(), other)) line.push_front(other);
    lines.emplace_back(line.begin(), line.end());
  }
  return lines;
}

}  // namespace

void MapCanvas::GeoSegments(const std::vector<std::pair<GeoPoint, GeoPoint>>& segments, Rgb colour, double width,
                            bool dashed) {
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  // Dashes start afresh with each separate piece of a path, so unjoined short segments would each
  // show just the start of the pattern and look solid.
  for (const GeoLine& line : Chained(segments)) LinePath(line);
  Stroke(m.Cr, colour, width, dashed);
  cairo_restore(m.Cr);
}

// Fewer than three points enclose nothing and are ignored. On a regional map the ring is drawn
// whole or not at all; on a world map it is drawn in copies, as lines are.
void MapCanvas::GeoPolygon(const GeoLine& ring, Rgb colour, double alpha) {
  Impl& m = *impl_;
  if (ring.size() < 3) return;
  if (!m.World) {
    std::vector<std::pair<double, double>> pixels;
    for (const GeoPoint& p : ring) {
      double px, py;
      // Leaving out a vertex, or filling across the seam, would spread colour over places outside
      // the ring, so the whole ring is dropped. The longest step allowed is half that of a line.
      if (!ToPixel(p.Lon, p.Lat, px, py)) return;
      if (!pixels.empty() && std::hypot(px - pixels.back().first, py - pixels.back().second) > 0.2 * m.AreaWidth)
        return;
      pixels.emplace_back(px, py);
    }
    PixelPolygon(pixels, colour, alpha);
    return;
  }
  GeoLine whole = Unwrapped(ring, m.Lon0);
  // A ring that turns once round the Earth holds a pole: closed along the
  // pole's line, on the side of the ring's mean latitude.
  const double back = whole.back().Lon + std::remainder(whole.front().Lon - whole.back().Lon, 360.0);
  // `back` is the first point reached again from the last by the short way. An ordinary ring comes
  // back to its own longitude; one round a pole ends a full turn away. Longitudes 0, 90, 180, 270
  // about a centre of 0 give 360 against 0.
  if (std::fabs(back - whole.front().Lon) > 180) {
    double mean = 0;
    for (const GeoPoint& p : whole) mean += p.Lat / static_cast<double>(whole.size());
    const double pole = mean >= 0 ? 90 : -90;
    // A copy, not a reference: the additions below may move the vector's contents.
    const GeoPoint first = whole.front();
    whole.push_back({back, first.Lat});
    // Steps of 10 degrees follow the pole's line even where the projection bends it, ending above
    // the first point so that closing the path completes the area.
    for (int i = 0; i <= 36; ++i) whole.push_back({back + (first.Lon - back) * i / 36, pole});
  }
  cairo_save(m.Cr);
  Clip();
  for (const int turn : kShifts) {
    if (!OnGlobe(whole, turn, m.Lon0)) continue;
    bool open = false;
    for (const GeoPoint& p : whole) {
      double px, py;
      // Unlike in a line, a point that fails is passed over without a break, so each copy stays
      // one ring that can be closed.
      if (!UnwrappedPixel(p.Lon + 360.0 * turn, p.Lat, px, py)) continue;
      if (open) cairo_line_to(m.Cr, px, py);
      else cairo_move_to(m.Cr, px, py);
      open = true;
    }
    if (open) cairo_close_path(m.Cr);
  }
  // All copies go into a single fill, so a translucent colour is laid once even where they touch.
  Fill(m.Cr, colour, alpha);
  cairo_restore(m.Cr);
}

// Takes page pixels, already projected, and still clips them to the map's area.
void MapCanvas::PixelPolygon(const std::vector<std::pair<double, double>>& points, Rgb colour, double alpha) {
  if (points.size() < 3) return;
  Impl& m = *impl_;
  cairo_save(m.Cr);
  Clip();
  cairo_move_to(m.Cr, points[0].first, points[0].second);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(m.Cr, points[i].first, points[i].second);
  cairo_close_path(m.Cr);
  Fill(m.Cr, colour, alpha);
  cairo_restore(m.Cr);
}

// Claims the box if it is free, and records nothing if it is not. The first label to ask wins.
// Boxes that only share an edge do not clash: 10 to 20 and 20 to 30 both fit.
bool MapCanvas::TakeBox(double x0, double y0, double x1, double y1) {
  Impl& m = *impl_;
  for (const Impl::Box& b : m.Taken)
    if (x0 < b.X1 && b.X0 < x1 && y0 < b.Y1 && b.Y0 < y1) return false;
  m.Taken.push_back({x0, y0, x1, y1});
  return true;
}

namespace {

// A meridian's label: its longitude taken into (-180, 180], 0 and 180
// without a side.
std::string LongitudeLabel(double lon) {
  double l = std::remainder(lon, 360.0);
  // -180 and 180 are one meridian and get one label. The small tolerances here absorb the rounding
  // of repeated steps. A longitude of 190 becomes -170 and reads 170°W.
  if (l <= -180 + 1e-9) l = 180;
  if (std::fabs(l) < 1e-9) l = 0;
  char text[32];
  const bool side = l != 0 && std::fabs(l) != 180;
  std::snprintf(text, sizeof text, "%g°%s", std::fabs(l), side ? (l < 0 ? "W" : "E") : "");
  return text;
}

}  // namespace

void MapCanvas::Graticule(double stepDeg, double west, double east, double south, double north) {
  const Rgb grey{0.72, 0.74, 0.78};
  while (east <= west) east += 360;
  // The first multiples of the step at or above the bounds: from -13 by steps of 5, ceil(-2.6) * 5
  // = -10.
  const double lon0 = std::ceil(west / stepDeg) * stepDeg, lat0 = std::ceil(south / stepDeg) * stepDeg;
  // The spacing of points along each line: 0.2 degrees for a step of 2, and never more than 0.5,
  // so that curves look smooth and steps stay short on the page.
  const double fine = std::min(stepDeg / 10, 0.5);
  for (double lon = lon0; lon <= east + 1e-9; lon += stepDeg) {
    GeoLine meridian;
    for (double lat = std::max(south, -89.9); lat <= std::min(north, 89.9) + 1e-9; lat += fine)
      meridian.push_back({lon, lat});
    GeoPolyline(meridian, grey, 0.5);
  }
  for (double lat = lat0; lat <= north + 1e-9; lat += stepDeg) {
    GeoLine parallel;
    for (double lon = west; lon <= east + 1e-9; lon += fine) parallel.push_back({lon, lat});
    GeoPolyline(parallel, grey, 0.5);
  }
  // Labels of the meridians along the bottom and of the parallels along
  // the left, each where it covers no label before it.
  Impl& m = *impl_;
  // The labels lie in the margins, outside the area. GeoPolyline has already restored the context,
  // so its clip does not cut them off.
  cairo_save(m.Cr);
  cairo_set_font_size(m.Cr, 9);
  SetColour(m.Cr, {0.35, 0.37, 0.42});
  const double bottom = m.AreaTop + m.AreaHeight, right = m.AreaLeft + m.AreaWidth;
  for (double lon = lon0; lon <= east + 1e-9; lon += stepDeg) {
    // Where the meridian meets the bottom edge: the lowest of its points
    // inside (on a world map the meridian's own side of the edge), when it
    // leaves the map there or ends there (at the map's southern bound); a
    // meridian that only comes near the edge on its way (round the far side
    // of a map of the whole Earth) is not labelled.
    double bestX = -1, bestY = -1, lastY = -1;
    bool crosses = false, atEnd = false;
    const double first = std::max(south, -89.9), last = std::min(north, 89.9);
    for (double lat = first; lat <= last; lat += fine) {
      double px, py;
      // Clamped, not wrapped: a meridian that rounding puts a hair past the right edge would
      // otherwise jump to the left one.
      if (!(m.World ? UnwrappedPixel(m.Lon0 + std::clamp(lon - m.Lon0, -180.0, 180.0), lat, px, py)
                    : ToPixel(lon, lat, px, py))) {
        lastY = -1;
        continue;
      }
      const bool across = px >= m.AreaLeft && px <= right;
      // Two successive points on either side of the bottom edge mean that the meridian leaves the
      // map there. A lastY of -1 means there is no previous point to compare with.
      if (across && lastY >= 0 && (lastY > bottom) != (py > bottom)) crosses = true;
      lastY = py;
      if (across && py <= bottom && py >= m.AreaTop && py > bestY) {
        bestX = px;
        bestY = py;
        atEnd = lat < first + fine / 2;
      }
    }
    if (bestY < bottom - 25 || !(crosses || atEnd)) continue;
    const std::string text = LongitudeLabel(lon);
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, text.c_str(), &ext);
    // Centred under the meridian, but kept from running more than 30 pixels past either side of
    // the area.
    const double x = std::clamp(bestX - ext.x_advance / 2, m.AreaLeft - 30, right + 30 - ext.x_advance);
    if (!TakeBox(x - 2, bottom + 2, x + ext.x_advance + 2, bottom + 13)) continue;
    cairo_move_to(m.Cr, x, bottom + 11);
    cairo_show_text(m.Cr, text.c_str());
    m.Labels.push_back({"meridian", text, x, bottom + 11, ext.x_advance, 9});
  }
  for (double lat = lat0; lat <= north + 1e-9; lat += stepDeg) {
    double bestX = 1e9, bestY = -1;
    for (double lon = west; lon <= east; lon += fine) {
      double px, py;
      if (!ToPixel(lon, lat, px, py)) continue;
      if (px >= m.AreaLeft && px <= right && py >= m.AreaTop && py <= bottom && px < bestX) {
        bestX = px;
        bestY = py;
      }
    }
    // A parallel is labelled only if it comes within 25 pixels of the left edge. One that never
    // enters the area still has bestX at 1e9 and is dropped here too.
    if (bestX > m.AreaLeft + 25) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%g°%s", std::fabs(lat), lat < 0 ? "S" : (lat > 0 ? "N" : ""));
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, text, &ext);
    // Set flush right, ending 4 pixels short of the area: a text 20 wide beside an area starting
    // at 52 begins at 28.
    const double x = m.AreaLeft - ext.x_advance - 4;
    if (!TakeBox(x, bestY - 7, x + ext.x_advance, bestY + 4)) continue;
    cairo_move_to(m.Cr, x, bestY + 3);
    cairo_show_text(m.Cr, text);
    m.Labels.push_back({"parallel", text, x, bestY + 3, ext.x_advance, 9});
  }
  cairo_restore(m.Cr);
}

void MapCanvas::Coastlines(const Coast& coast) {
  // Borders go first so that the shores lie on top where the two meet.
  for (const GeoLine& b : coast.Borders) GeoPolyline(b, {0.55, 0.45, 0.55}, 0.7, true);
  for (const GeoLine& s : coast.Shores) GeoPolyline(s, {0.20, 0.35, 0.55}, 0.9);
}

}  // namespace maps
