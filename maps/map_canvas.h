// A map on a page: a projection of PROJ fitted to a box of pixels, and a
// cairo surface of the format the file's extension names (.svg, .png,
// .pdf) that draws lines of longitude and latitude through it, marks,
// text, a title and a legend.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maps/coast.h"
#include "maps/map_format.h"

struct _cairo;

namespace maps {

struct Rgb {
  double R = 0, G = 0, B = 0;
};

// A projection of PROJ given by its definition ("+proj=laea +lon_0=..."),
// on the WGS 84 ellipsoid unless the definition names another; metres.
class Projection {
 public:
  static std::unique_ptr<Projection> Create(const std::string& definition, std::string& error);
  ~Projection();
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;
  // False where the projection has no point for the place.
  bool Forward(double lonDeg, double latDeg, double& x, double& y) const;
  // The same without PROJ's wrap of the longitude into the central
  // meridian's half-turns either side (PROJ's +over): a longitude past the
  // edge of a world map lies beyond it, so that a line or an area across
  // the edge can be drawn whole and cut by the globe's outline.
  bool ForwardUnwrapped(double lonDeg, double latDeg, double& x, double& y) const;
  const std::string& Definition() const { return definition_; }

 private:
  Projection(void* context, void* pj, void* over, std::string definition);
  void* context_;
  void* pj_;
  void* over_;
  std::string definition_;
};

// The projection's metres on the page's pixels: x to the right, y down,
// the box of projected metres [MinX, MaxX] x [MinY, MaxY] fitted into the
// drawing area with its aspect kept.
struct PageFit {
  double MinX = 0, MaxX = 1, MinY = 0, MaxY = 1;
  double Left = 0, Top = 0, Scale = 1;  // pixels; pixels a metre
  void ToPixel(double x, double y, double& px, double& py) const {
    px = Left + (x - MinX) * Scale;
    py = Top + (MaxY - y) * Scale;
  }
};

// The fit of the projected box of points into a page's area.
PageFit FitToArea(const Projection& projection, const std::vector<GeoPoint>& extent, double left, double top,
                  double width, double height);

struct MapPlace {
  std::string Name;
  double Lon = 0, Lat = 0;  // degrees, east longitude
};

struct LegendEntry {
  enum class Kind { Line, Area, Mark } Kind = Kind::Line;
  Rgb Colour;
  double Width = 1;
  bool Dashed = false;
  std::string Text;
};

class MapCanvas {
 public:
  // A page of `width` x `height` pixels (points for SVG and PDF), written
  // to `path` by Finish(). Nothing, with the reason, when cairo cannot
  // make it.
  static std::unique_ptr<MapCanvas> Create(const std::string& path, MapFormat format, int width, int height,
                                           std::string& error);
  ~MapCanvas();
  MapCanvas(const MapCanvas&) = delete;
  MapCanvas& operator=(const MapCanvas&) = delete;

  // The page's cairo context, for drawings that are not of the Earth (the
  // Moon's disc): in pixels, y down.
  _cairo* Context();

  void SetView(const Projection* projection, const PageFit& fit, double left, double top, double width, double height);
  // A world map about the central meridian `lon0` (a projection whose
  // meridians are straight in longitude, as Robinson's): every longitude is
  // taken within 180 degrees of it, lines and areas that cross the edge
  // are drawn on both sides of the page (CoverBeyondGlobe then cuts them
  // at the globe's outline), and an area round a pole is closed along the
  // pole's line.
  void SetWorld(double lon0);
  // The map's area outside the globe's outline painted over: what the
  // world map's lines and areas drew beyond its edge is cut off there (one
  // cut for them all, not a clip each).
  void CoverBeyondGlobe(Rgb colour);
  bool ToPixel(double lon, double lat, double& px, double& py) const;

  void Background(Rgb colour);
  // A line of geographic points, broken where the projection has no point
  // (and, but on a world map, where it jumps by a wrap round the world);
  // clipped to the map's area.
  void GeoPolyline(const GeoLine& line, Rgb colour, double width, bool dashed = false);
  // Short segments (a contour's pieces) joined where one ends where another
  // begins, so that a dashed curve keeps its dashes, broken as a line is.
  void GeoSegments(const std::vector<std::pair<GeoPoint, GeoPoint>>& segments, Rgb colour, double width,
                   bool dashed = false);
  // A closed area of geographic points, filled (with alpha); left out when
  // the projection breaks it by a wrap round the world (on a world map cut
  // at the edge and drawn on both sides, closed along the pole it holds).
  void GeoPolygon(const GeoLine& ring, Rgb colour, double alpha);
  void Graticule(double stepDeg, double west, double east, double south, double north);
  void Coastlines(const Coast& coast);
  // A dot at a place with its name beside it, where the name covers no
  // text drawn before (the first free of a few spots round the dot and
  // below it; no name when none is free).
  void Place(double lon, double lat, const std::string& name, Rgb colour);
  // A short tick across the line at a place, at right angles to the
  // direction (dx, dy) in pixels, with its label where that covers no text
  // drawn before; whether the label was drawn.
  bool Tick(double px, double py, double dx, double dy, const std::string& label, Rgb colour);
  void PixelPolygon(const std::vector<std::pair<double, double>>& points, Rgb colour, double alpha);
  void Frame();
  void Title(const std::string& first, const std::string& second);
  void Legend(const std::vector<LegendEntry>& entries);
  void Note(const std::string& text);
  // The places of a map, each a dot with its name, in the colour of places.
  void Places(const std::vector<MapPlace>& places);
  // The legend, with the places' entry after `entries` when the map marks
  // places, and the note of the map's sources (the shores and borders, the
  // projection's definition, the catalogue when named) under the map.
  void LegendAndSources(std::vector<LegendEntry> entries, bool withPlaces, const std::string& projection,
                        const std::string& catalogue);

  // The page written to its file; the reason when it could not be. An SVG
  // gets the title and the legend's texts and the note as its <title> and
  // <desc>, so
  // that a browser and a reader of the document find them as text.
  std::string Finish();

 private:
  MapCanvas() = default;
  void Clip();
  // A world map's: the pixel of an unwrapped longitude, and the shifts by
  // whole turns that a path is drawn at.
  bool UnwrappedPixel(double lon, double lat, double& px, double& py) const;
  // A line's subpaths added to the current path, as GeoPolyline strokes them.
  void LinePath(const GeoLine& line);
  // Whether a box of text is free of the texts drawn before; when it is,
  // it is taken.
  bool TakeBox(double x0, double y0, double x1, double y1);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace maps
