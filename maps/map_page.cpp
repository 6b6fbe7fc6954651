// The texts of a map's page (places, ticks, the title, the legend and the
// note of sources), its frame, and the page written to its file.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "maps/map_canvas.h"
#include "maps/map_canvas_impl.h"
#include "platform/files.h"

namespace maps {

namespace {

// The text with the characters XML gives a meaning written as entities.
std::string XmlEscaped(const std::string& s) {
  std::string out;
  // Works byte by byte on UTF-8: the four escaped characters are ASCII and cannot occur inside a
  // multi-byte sequence.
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

// Text over a white halo of `halo` pixels, so that it reads over the lines.
void HaloText(cairo_t* cr, double x, double y, const std::string& text, double halo, Rgb colour) {
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text.c_str());
  SetColour(cr, {1, 1, 1}, 0.85);
  cairo_set_line_width(cr, halo);
  cairo_stroke(cr);
  // The stroke used up the path and its current point, so the start is set again for the glyphs.
  cairo_move_to(cr, x, y);
  SetColour(cr, colour);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

void MapCanvas::Place(double lon, double lat, const std::string& name, Rgb colour) {
  double px, py;
  if (!ToPixel(lon, lat, px, py)) return;
  Impl& m = *impl_;
  // A place outside the map's area gets neither dot nor name.
  if (px < m.AreaLeft || px > m.AreaLeft + m.AreaWidth || py < m.AreaTop || py > m.AreaTop + m.AreaHeight) return;
  cairo_save(m.Cr);
  // With a current point left over, cairo_arc would first draw a line from it to the circle.
  cairo_new_path(m.Cr);
  cairo_arc(m.Cr, px, py, 3.5, 0, 2 * M_PI);
  SetColour(m.Cr, colour);
  // The path is kept so that the white rim can be stroked round the same circle.
  cairo_fill_preserve(m.Cr);
  SetColour(m.Cr, {1, 1, 1});
  cairo_set_line_width(m.Cr, 1);
  cairo_stroke(m.Cr);
  cairo_set_font_size(m.Cr, 11);
  cairo_text_extents_t ext;
  cairo_text_extents(m.Cr, name.c_str(), &ext);
  cairo_font_extents_t font;
  cairo_font_extents(m.Cr, &font);
  // The height is the font's, not this name's, so rows keep an even step whatever letters they
  // hold.
  const double w = ext.x_advance, h = font.ascent + font.descent;
  // The spots tried, baselines: right of the dot above and below, left of
  // it, then further down in rows on either side.
  std::vector<std::pair<double, double>> spots = {
      {px + 6, py - 4}, {px + 6, py + 4 + font.ascent}, {px - 6 - w, py - 4}, {px - 6 - w, py + 4 + font.ascent}};
  // Each row tries the right side before the left. With py 100, ascent 10 and descent 3, the first
  // baseline below the dot is 114, row 1 is at 127 and row 12 at 270.
  for (int row = 1; row <= 12; ++row) {
    spots.emplace_back(px + 6, py + 4 + font.ascent + row * h);
    spots.emplace_back(px - 6 - w, py + 4 + font.ascent + row * h);
  }
  for (const auto& [x, y] : spots) {
    // TakeBox also claims the box it finds free, so the loop has to stop at the first success. The
    // margin of 1.5 is the half of the 3 pixel halo that lies outside the glyphs.
    if (!TakeBox(x - 1.5, y - font.ascent - 1.5, x + w + 1.5, y + font.descent + 1.5)) continue;
    HaloText(m.Cr, x, y, name, 3, {0.1, 0.1, 0.1});
    m.Labels.push_back({"place", name, x, y, w, 11});
    break;
  }
  cairo_restore(m.Cr);
}

bool MapCanvas::Tick(double px, double py, double dx, double dy, const std::string& label, Rgb colour) {
  Impl& m = *impl_;
  if (px < m.AreaLeft || px > m.AreaLeft + m.AreaWidth || py < m.AreaTop || py > m.AreaTop + m.AreaHeight) return false;
  const double len = std::hypot(dx, dy);
  // Written as a negation so that a NaN length is turned away along with zero.
  if (!(len > 0)) return false;
  // The unit normal is the direction turned a quarter: (3, 4) gives (-0.8, 0.6), and the tick runs
  // from (px + 4, py - 3) to (px - 4, py + 3).
  const double nx = -dy / len, ny = dx / len;
  cairo_save(m.Cr);
  SetColour(m.Cr, colour);
  cairo_set_line_width(m.Cr, 1.5);
  cairo_move_to(m.Cr, px - 5 * nx, py - 5 * ny);
  cairo_line_to(m.Cr, px + 5 * nx, py + 5 * ny);
  cairo_stroke(m.Cr);
  // Stays false for an empty label or one without room, though the tick itself is already on the
  // page.
  bool drawn = false;
  if (!label.empty()) {
    cairo_set_font_size(m.Cr, 9);
    // The label on the side of the normal that points up the page.
    const double side = ny <= 0 ? 1 : -1;
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, label.c_str(), &ext);
    // A label to the left of the point is moved by its whole advance so that it ends there. For
    // the direction (3, 4) side is -1, and the label starts 7.2 pixels right of the point and 5.4
    // above it.
    const double lx = px + side * nx * 9 - (side * nx < 0 ? ext.x_advance : 0);
    const double ly = py + side * ny * 9 + (side * ny > 0 ? ext.height : 0);
    if (TakeBox(lx - 1.5, ly - ext.height - 1.5, lx + ext.x_advance + 1.5, ly + 2.5)) {
      HaloText(m.Cr, lx, ly, label, 2.5, colour);
      m.Labels.push_back({"tick", label, lx, ly, ext.x_advance, 9});
      drawn = true;
    }
  }
  cairo_restore(m.Cr);
  return drawn;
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
  // Kept for the <title> that Finish writes into an SVG.
  m.TitleText = second.empty() ? first : first + " — " + second;
  // The matching restore brings back the earlier font face and size, so the bold face does not
  // reach later texts.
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
  // A first pass finds the widest text, since the box must be sized and painted before any row is
  // drawn on it.
  for (const LegendEntry& e : entries) {
    cairo_text_extents_t ext;
    cairo_text_extents(m.Cr, e.Text.c_str(), &ext);
    width = std::max(width, ext.x_advance);
    m.LegendTexts.push_back(e.Text);
  }
  // The 42 pixels beside the text are 6 of padding, 32 for the sample and its gap, and 4 at the
  // right. Three entries with a widest text of 100 make a box of 142 by 53.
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
          // Dashes grow with the line: a width of 2 gives 8 on and 6 off.
          const double dash[] = {4 * e.Width, 3 * e.Width};
          cairo_set_dash(m.Cr, dash, 2, 0);
        }
        cairo_move_to(m.Cr, sx, y);
        cairo_line_to(m.Cr, sx + 24, y);
        cairo_stroke(m.Cr);
        // Without this reset the next entry's solid line would come out dashed.
        cairo_set_dash(m.Cr, nullptr, 0, 0);
        break;
      case LegendEntry::Kind::Area:
        SetColour(m.Cr, e.Colour, 0.45);
        cairo_rectangle(m.Cr, sx, y - 5, 24, 10);
        cairo_fill(m.Cr);
        break;
      case LegendEntry::Kind::Mark:
        SetColour(m.Cr, e.Colour);
        // The previous row's text leaves a current point at its end, which the arc would otherwise
        // be joined to and filled with.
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
  // The baseline is measured from the page's bottom edge, not from the map's area.
  cairo_move_to(m.Cr, m.AreaLeft, m.Height - 6);
  cairo_show_text(m.Cr, text.c_str());
  cairo_restore(m.Cr);
}

std::string MapCanvas::Finish() {
  Impl& m = *impl_;
  // Ends all drawing: the context is gone from here on, so Finish has to be the last call on the
  // canvas.
  cairo_destroy(m.Cr);
  m.Cr = nullptr;
  if (m.Format == MapFormat::Png) {
    // A PNG is encoded only now from the finished pixels, through the same writer that fills Bytes
    // for the vector formats.
    if (cairo_surface_write_to_png_stream(m.Surface, AppendBytes, &m.Bytes) != CAIRO_STATUS_SUCCESS)
      return "cairo could not make the PNG";
  }
  // A vector surface writes out its remaining bytes here, so Bytes is complete only after this
  // call. The status is read before the surface is destroyed.
  cairo_surface_finish(m.Surface);
  if (cairo_surface_status(m.Surface) != CAIRO_STATUS_SUCCESS) return "cairo could not finish the page";
  cairo_surface_destroy(m.Surface);
  m.Surface = nullptr;
  if (m.Format == MapFormat::Svg) {
    const std::size_t open = m.Bytes.find("<svg");
    // The end of the opening svg tag; a missing tag carries npos through and the metadata is left
    // out.
    const std::size_t end = open == std::string::npos ? open : m.Bytes.find('>', open);
    if (end != std::string::npos) {
      std::string meta = "\n<title>" + XmlEscaped(m.TitleText) + "</title>\n<desc>";
      // Legend texts A and B with the note N give a <desc> of "A; B", a line break and "N".
      for (std::size_t i = 0; i < m.LegendTexts.size(); ++i) meta += (i ? "; " : "") + XmlEscaped(m.LegendTexts[i]);
      if (!m.NoteText.empty()) meta += "\n" + XmlEscaped(m.NoteText);
      meta += "</desc>";
      m.Bytes.insert(end + 1, meta);
    }
    // The labels again as text, unseen over the glyphs cairo draws, so that
    // a reader can find and select them.
    const std::size_t close = m.Bytes.rfind("</svg>");
    // The closing tag was looked up after the metadata went in, so its position is still right.
    // Placed just before it, the layer is painted last.
    if (close != std::string::npos && !m.Labels.empty()) {
      std::string layer = "<g fill-opacity=\"0\" font-family=\"DejaVu Sans\">\n";
      for (const Impl::Label& l : m.Labels) {
        char at[160];
        // textLength holds the advance cairo measured, so a viewer with another font still fits
        // the unseen text to the drawn glyphs.
        std::snprintf(at, sizeof at, "x=\"%.2f\" y=\"%.2f\" font-size=\"%g\" textLength=\"%.2f\"", l.X, l.Y, l.Size,
                      l.Width);
        // Kind goes into the class attribute unescaped, so a new kind has to be a plain word like
        // "place" or "tick".
        layer += "<text class=\"" + l.Kind + "\" " + at + " lengthAdjust=\"spacingAndGlyphs\">" + XmlEscaped(l.Text) +
                 "</text>\n";
      }
      m.Bytes.insert(close, layer + "</g>\n");
    }
  }
  return platform::WriteFileReplacing(m.Path, m.Bytes);
}

namespace {
// Shared by the dots and their legend entry, so the two cannot drift apart.
const Rgb kPlaceColour{0.10, 0.30, 0.75};
}  // namespace

void MapCanvas::Places(const std::vector<MapPlace>& places) {
  // Order matters where places crowd: earlier names take their room first, and a later one moves
  // aside or goes without.
  for (const MapPlace& place : places) Place(place.Lon, place.Lat, place.Name, kPlaceColour);
}

void MapCanvas::LegendAndSources(std::vector<LegendEntry> entries, bool withPlaces, const std::string& projection,
                                 const std::string& catalogue) {
  // The list was passed by value, so the added row does not reach the caller's own.
  if (withPlaces) entries.push_back({LegendEntry::Kind::Mark, kPlaceColour, 1, false, "пункты наблюдения"});
  Legend(entries);
  Note("Берега и границы: GSHHG и DCW (GMT); проекция " + projection +
       (catalogue.empty() ? "" : "; каталог " + catalogue));
}

}  // namespace maps
