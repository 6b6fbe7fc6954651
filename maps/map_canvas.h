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
  const std::string& Definition() const { return definition_; }

 private:
  Projection(void* context, void* pj, std::string definition);
  void* context_;
  void* pj_;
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
  bool ToPixel(double lon, double lat, double& px, double& py) const;

  void Background(Rgb colour);
  // A line of geographic points, broken where the projection jumps (a
  // wrap round the world) or has no point; clipped to the map's area.
  void GeoPolyline(const GeoLine& line, Rgb colour, double width, bool dashed = false);
  // Separate short segments in one stroke (a contour's pieces); a segment
  // whose ends the projection puts apart by a wrap is left out.
  void GeoSegments(const std::vector<std::pair<GeoPoint, GeoPoint>>& segments, Rgb colour, double width,
                   bool dashed = false);
  // A closed area of geographic points, filled (with alpha); left out when
  // the projection breaks it by a wrap round the world.
  void GeoPolygon(const GeoLine& ring, Rgb colour, double alpha);
  void Graticule(double stepDeg, double west, double east, double south, double north);
  void Coastlines(const Coast& coast);
  // A dot at a place with its name beside it.
  void Place(double lon, double lat, const std::string& name, Rgb colour);
  // A short tick across the line at a place, at right angles to the
  // direction (dx, dy) in pixels, with its label.
  void Tick(double px, double py, double dx, double dy, const std::string& label, Rgb colour);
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
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace maps
