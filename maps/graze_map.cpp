#include "maps/graze_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "maps/coast.h"
#include "maps/map_canvas.h"
#include "predict/event_formats.h"

namespace maps {
namespace {

constexpr double kDeg = M_PI / 180;
const Rgb kLimitColour{0.80, 0.10, 0.10};
const Rgb kShadeColour{0.95, 0.55, 0.20};

constexpr double kMeanRadiusKm = 6371.0;

// The box of the region: its own, or the box round the circle of its
// radius: every longitude when the circle holds a pole.
void RegionBox(const predict::GrazeRegion& r, double& west, double& east, double& south, double& north) {
  if (r.IsBox) {
    west = r.West;
    east = r.East;
    south = r.South;
    north = r.North;
    while (east <= west) east += 360;
    return;
  }
  const double d = std::min(180.0, r.RadiusKm / kMeanRadiusKm / kDeg);
  south = std::max(-90.0, r.CentreLat - d);
  north = std::min(90.0, r.CentreLat + d);
  // The circle's widest longitude either side, where it holds no pole.
  const double s = std::sin(d * kDeg), c = std::cos(r.CentreLat * kDeg);
  if (r.CentreLat + d >= 90 || r.CentreLat - d <= -90 || s >= c) {
    west = -180;
    east = 180;
    return;
  }
  const double dLon = std::asin(s / c) / kDeg;
  west = r.CentreLon - dLon;
  east = r.CentreLon + dLon;
}

// "hh:mm" of an MJD of UT.
std::string HourMinute(double mjd) {
  const std::string iso = predict::IsoTime(static_cast<predict::Real>(mjd));  // YYYY-MM-DDThh:mm:ss.sZ
  return iso.size() >= 16 ? iso.substr(11, 5) : iso;
}

// The edge of the region: the box's four sides, or the circle of its radius
// (on the sphere of the mean radius, which a map of this scale cannot tell
// from the ellipsoid's).
GeoLine RegionOutline(const predict::GrazeRegion& r) {
  GeoLine out;
  if (r.IsBox) {
    double east = r.East;
    while (east <= r.West) east += 360;
    for (int i = 0; i <= 40; ++i) out.push_back({r.West + (east - r.West) * i / 40, r.South});
    for (int i = 0; i <= 40; ++i) out.push_back({east, r.South + (r.North - r.South) * i / 40});
    for (int i = 0; i <= 40; ++i) out.push_back({east - (east - r.West) * i / 40, r.North});
    for (int i = 0; i <= 40; ++i) out.push_back({r.West, r.North - (r.North - r.South) * i / 40});
    for (GeoPoint& p : out) p.Lon = std::remainder(p.Lon, 360.0);
    return out;
  }
  // The points at the radius in every azimuth, by vectors: the centre, and
  // its local north and east (at a pole those of its meridian).
  const double d = r.RadiusKm / kMeanRadiusKm, lat = r.CentreLat * kDeg, lon = r.CentreLon * kDeg;
  const double centre[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  const double east[3] = {-std::sin(lon), std::cos(lon), 0};
  for (int i = 0; i <= 360; ++i) {
    const double az = i * M_PI / 180;
    double p[3];
    for (int k = 0; k < 3; ++k)
      p[k] = std::cos(d) * centre[k] + std::sin(d) * (std::cos(az) * north[k] + std::sin(az) * east[k]);
    out.push_back({std::atan2(p[1], p[0]) / kDeg, std::asin(std::clamp(p[2], -1.0, 1.0)) / kDeg});
  }
  return out;
}

// The drawing area of the page: the title above it, the graticule's
// labels round it.
struct MapArea {
  double Left = 52, Top = 50, Width = 0, Height = 0;
};

// What the page must hold: the box's edges, or the circle.
std::vector<GeoPoint> RegionExtent(const predict::GrazeRegion& region, double west, double east, double south,
                                   double north) {
  if (!region.IsBox) return RegionOutline(region);
  std::vector<GeoPoint> extent;
  for (int i = 0; i <= 20; ++i) {
    const double f = i / 20.0, lon = west + (east - west) * f, lat = south + (north - south) * f;
    extent.push_back({lon, south});
    extent.push_back({lon, north});
    extent.push_back({west, lat});
    extent.push_back({east, lat});
  }
  return extent;
}

// The box of the shores and the graticule: a little larger than the
// region's, so that the page's margins round the region have theirs too,
// and the whole round of longitudes when the margins reach round the
// Earth. The shores are GSHHG's intermediate ones for a region up to 20
// degrees across, its low ones beyond: finer would only thicken the lines
// at the page's scale.
struct Surround {
  double West = 0, East = 0, South = 0, North = 0;
  bool Round = false;
  CoastDetail Detail = CoastDetail::Intermediate;
  double GridStep = 2;  // degrees between the graticule's lines
};

Surround SurroundOf(double west, double east, double south, double north) {
  const double spanLon = east - west, spanLat = north - south;
  Surround s;
  s.Detail = std::max(spanLon, spanLat) > 20 ? CoastDetail::Low : CoastDetail::Intermediate;
  s.Round = spanLon * 1.6 >= 360;
  s.West = s.Round ? -180 : west - spanLon * 0.3;
  s.East = s.Round ? 180 : east + spanLon * 0.3;
  s.South = south - spanLat * 0.3;
  s.North = north + spanLat * 0.3;
  s.GridStep = std::max(spanLon, spanLat) > 30 ? 10 : std::max(spanLon, spanLat) > 12 ? 5 : 2;
  return s;
}

// The side of the occultation: a strip beside the line towards the band,
// south of a northern limit and north of a southern one, 14 pixels wide.
void DrawOccultedSide(MapCanvas& canvas, const predict::Graze& graze) {
  const std::vector<predict::LimitPoint>& points = graze.Line.Points;
  std::vector<std::pair<double, double>> pixels;
  for (const predict::LimitPoint& p : points) {
    double px, py;
    if (canvas.ToPixel(p.LonEast, p.Lat, px, py)) pixels.emplace_back(px, py);
  }
  const double towards = graze.Line.Side == predict::LimitSide::North ? -1 : 1;  // degrees of latitude
  if (pixels.size() < 2) return;
  std::vector<std::pair<double, double>> strip(pixels.begin(), pixels.end());
  for (std::size_t i = pixels.size(); i-- > 0;) {
    const std::size_t a = i == 0 ? 0 : i - 1, b = i + 1 < pixels.size() ? i + 1 : i;
    double dx = pixels[b].first - pixels[a].first, dy = pixels[b].second - pixels[a].second;
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) continue;
    dx /= len;
    dy /= len;
    double nx = -dy, ny = dx;
    // The normal that points towards the band, by the pixel of a place a
    // tenth of a degree that way.
    double qx, qy;
    if (canvas.ToPixel(points[i].LonEast, points[i].Lat + 0.1 * towards, qx, qy) &&
        (qx - pixels[i].first) * nx + (qy - pixels[i].second) * ny < 0) {
      nx = -nx;
      ny = -ny;
    }
    strip.emplace_back(pixels[i].first + 14 * nx, pixels[i].second + 14 * ny);
  }
  canvas.PixelPolygon(strip, kShadeColour, 0.45);
}

// Ticks of UT along the limit at whole minutes (every 2, 5 or 10 when the
// line takes long), each labelled where its label keeps clear of the one
// before.
void TickLimit(MapCanvas& canvas, const std::vector<predict::LimitPoint>& points) {
  const double minutes = (static_cast<double>(points.back().MjdUT) - static_cast<double>(points.front().MjdUT)) * 1440;
  const double every = minutes > 60 ? 10 : minutes > 20 ? 5 : minutes > 8 ? 2 : 1;
  double lastLabelX = -1e9, lastLabelY = -1e9;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double m0 = static_cast<double>(points[i].MjdUT) * 1440, m1 = static_cast<double>(points[i + 1].MjdUT) * 1440;
    for (double m = std::ceil(m0 / every) * every; m < m1; m += every) {
      const double f = (m - m0) / (m1 - m0);
      const double lon = points[i].LonEast + f * std::remainder(points[i + 1].LonEast - points[i].LonEast, 360.0);
      const double lat = points[i].Lat + f * (points[i + 1].Lat - points[i].Lat);
      double px, py, ax, ay, bx, by;
      if (!canvas.ToPixel(lon, lat, px, py) || !canvas.ToPixel(points[i].LonEast, points[i].Lat, ax, ay) ||
          !canvas.ToPixel(points[i + 1].LonEast, points[i + 1].Lat, bx, by))
        continue;
      const bool clear = std::hypot(px - lastLabelX, py - lastLabelY) > 48;
      if (canvas.Tick(px, py, bx - ax, by - ay, clear ? HourMinute(m / 1440) : "", {0.15, 0.15, 0.15})) {
        lastLabelX = px;
        lastLabelY = py;
      }
    }
  }
}

// The title (the star, which limit, the date; the limb, the phase and the
// height the line is for) and the legend with the note of the map's
// sources.
void TitleAndLegend(MapCanvas& canvas, const GrazeMapInput& input, const std::string& projection) {
  const predict::Graze& graze = *input.Graze;
  const predict::LimitPoint& first = graze.Line.Points.front();
  const bool northern = graze.Line.Side == predict::LimitSide::North;
  char mag[16];
  std::snprintf(mag, sizeof mag, "%.1f", static_cast<double>(graze.Mag));
  const std::string date = predict::IsoTime(first.MjdUT).substr(0, 10);
  const std::string limb = first.Circ.ContactLimb == predict::Limb::Bright ? "светлый край" : "тёмный край";
  char lit[128];
  std::snprintf(lit, sizeof lit, "фаза %.0f%%", std::fabs(static_cast<double>(first.Circ.Illuminated)));
  char heightText[128];
  std::snprintf(heightText, sizeof heightText, "высота %.10g м над уровнем моря", input.HeightMsl);
  canvas.Title(graze.Star + " (" + mag + "m) — " + (northern ? "северная" : "южная") + " граница, " + date,
               limb + ", " + lit + ", " + heightText + "; эталонный метод, WGS 84, EGM96");
  std::vector<LegendEntry> legend = {
      {LegendEntry::Kind::Line, kLimitColour, 2.2, false,
       northern ? "северная граница покрытия" : "южная граница покрытия"},
      {LegendEntry::Kind::Area, kShadeColour, 1, false, "сторона покрытия"},
      {LegendEntry::Kind::Line, {0.15, 0.15, 0.15}, 1.5, false, "UT вдоль границы"},
      {LegendEntry::Kind::Line, {0.35, 0.35, 0.35}, 1.0, true, "край области поиска"},
  };
  canvas.LegendAndSources(std::move(legend), !input.Places.empty(), projection, input.Catalogue);
}

}  // namespace

std::string RegionProjection(const predict::GrazeRegion& region) {
  double lon0 = region.CentreLon, lat0 = region.CentreLat;
  if (region.IsBox) {
    double west, east, south, north;
    RegionBox(region, west, east, south, north);
    lon0 = std::remainder((west + east) / 2, 360.0);
    lat0 = (south + north) / 2;
  }
  char text[160];
  std::snprintf(text, sizeof text, "+proj=laea +lat_0=%.4f +lon_0=%.4f +ellps=WGS84 +units=m", lat0, lon0);
  return text;
}

std::string WriteGrazeMap(const GrazeMapInput& input, const std::string& path) {
  if (!input.Graze || input.Graze->Line.Points.empty()) return "the graze has no points to map";
  const std::optional<MapFormat> format = FormatOfPath(path);
  if (!format) return "the map's file name must end in .svg, .png or .pdf: " + path;
  const predict::Graze& graze = *input.Graze;

  // The projection about the region, the region fitted to the page, and
  // the shores round it.
  double west, east, south, north;
  RegionBox(input.Region, west, east, south, north);
  std::string error;
  const std::unique_ptr<Projection> projection = Projection::Create(RegionProjection(input.Region), error);
  if (!projection) return error;
  MapArea area;
  area.Width = input.Width - area.Left - 16;
  area.Height = input.Height - area.Top - 34;
  const PageFit fit = FitToArea(*projection, RegionExtent(input.Region, west, east, south, north), area.Left, area.Top,
                                area.Width, area.Height);
  const Surround around = SurroundOf(west, east, south, north);
  const std::optional<Coast> coast = LoadCoast(around.West, around.East, std::max(-90.0, around.South),
                                               std::min(90.0, around.North), around.Detail, error);
  if (!coast) return error;
  std::unique_ptr<MapCanvas> canvas = MapCanvas::Create(path, *format, input.Width, input.Height, error);
  if (!canvas) return error;
  canvas->SetView(projection.get(), fit, area.Left, area.Top, area.Width, area.Height);
  canvas->Background({0.97, 0.98, 1.0});

  // From the bottom up: the grid and the shores, the side of the
  // occultation, the region's edge, the limit with its ticks, the places.
  canvas->Graticule(around.GridStep, around.West, around.Round ? 180 - 1e-6 : around.East,
                    std::max(-89.0, around.South), std::min(89.0, around.North));
  canvas->Coastlines(*coast);
  DrawOccultedSide(*canvas, graze);
  canvas->GeoPolyline(RegionOutline(input.Region), {0.35, 0.35, 0.35}, 1.0, true);
  GeoLine line;
  for (const predict::LimitPoint& p : graze.Line.Points) line.push_back({p.LonEast, p.Lat});
  canvas->GeoPolyline(line, kLimitColour, 2.2);
  TickLimit(*canvas, graze.Line.Points);
  canvas->Places(input.Places);
  canvas->Frame();
  TitleAndLegend(*canvas, input, projection->Definition());
  return canvas->Finish();
}

}  // namespace maps
