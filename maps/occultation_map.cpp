#include "maps/occultation_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "maps/coast.h"
#include "predict/event_formats.h"

namespace maps {
namespace {

constexpr double kDeg = M_PI / 180;
const Rgb kBandColour{0.84, 0.86, 0.96};
const Rgb kVisibleColour{0.99, 0.78, 0.50};
const Rgb kLimitColour{0.80, 0.10, 0.10};
const Rgb kMoonColour{0.10, 0.55, 0.25};
const Rgb kSunColour{0.45, 0.20, 0.65};
const Rgb kCentralColour{0.15, 0.15, 0.15};
const Rgb kPartialColour{0.62, 0.52, 0.72};

std::string HourMinute(double mjd) {
  const std::string iso = predict::IsoTime(static_cast<predict::Real>(mjd));
  return iso.size() >= 16 ? iso.substr(11, 5) : iso;
}

// A point between two, the longitude the short way round.
GeoPoint Between(const predict::BandPoint& a, const predict::BandPoint& b, double f) {
  return {std::remainder(a.Lon + f * std::remainder(b.Lon - a.Lon, 360.0), 360.0), a.Lat + f * (b.Lat - a.Lat)};
}

// The pieces of the curve where `value` equals `level` over the band's
// grid, by marching squares over its cells whose corners are all on the Earth.
template <typename Value>
std::vector<std::pair<GeoPoint, GeoPoint>> Contour(const predict::OccultationBand& band, Value value, double level) {
  std::vector<std::pair<GeoPoint, GeoPoint>> out;
  const std::size_t rows = band.RowsMjdUT.size();
  for (std::size_t i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j + 1 < band.Columns; ++j) {
      // Corners in order round the cell.
      const predict::BandPoint* c[4] = {&band.At(i, j), &band.At(i, j + 1), &band.At(i + 1, j + 1), &band.At(i + 1, j)};
      if (!c[0]->OnEarth || !c[1]->OnEarth || !c[2]->OnEarth || !c[3]->OnEarth) continue;
      std::vector<GeoPoint> crossings;
      for (int e = 0; e < 4; ++e) {
        const predict::BandPoint& a = *c[e];
        const predict::BandPoint& b = *c[(e + 1) % 4];
        const double va = value(a) - level, vb = value(b) - level;
        if ((va < 0) != (vb < 0)) crossings.push_back(Between(a, b, va / (va - vb)));
      }
      if (crossings.size() >= 2) out.emplace_back(crossings[0], crossings[1]);
      if (crossings.size() == 4) out.emplace_back(crossings[2], crossings[3]);
    }
  }
  return out;
}

// The part of a cell where every test is above zero, the tests' values
// taken as linear along its edges (each test cuts the polygon left by the
// ones before it), filled.
void CutCell(MapCanvas& canvas, const std::array<const predict::BandPoint*, 4>& corners,
             const std::vector<std::function<double(const predict::BandPoint&)>>& tests, Rgb colour) {
  std::vector<predict::BandPoint> polygon;
  for (const predict::BandPoint* p : corners) polygon.push_back(*p);
  for (const auto& test : tests) {
    std::vector<predict::BandPoint> kept;
    for (std::size_t e = 0; e < polygon.size(); ++e) {
      const predict::BandPoint& a = polygon[e];
      const predict::BandPoint& b = polygon[(e + 1) % polygon.size()];
      const double va = test(a), vb = test(b);
      if (va > 0) kept.push_back(a);
      if ((va > 0) != (vb > 0)) {
        const double f = va / (va - vb);
        predict::BandPoint x = a;
        const GeoPoint g = Between(a, b, f);
        x.Lon = g.Lon;
        x.Lat = g.Lat;
        x.MoonAltitude = a.MoonAltitude + f * (b.MoonAltitude - a.MoonAltitude);
        x.SunAltitude = a.SunAltitude + f * (b.SunAltitude - a.SunAltitude);
        kept.push_back(x);
      }
    }
    polygon = std::move(kept);
    if (polygon.size() < 3) return;
  }
  GeoLine ring;
  for (const predict::BandPoint& p : polygon) ring.push_back({p.Lon, p.Lat});
  canvas.GeoPolygon(ring, colour, 1);
}

// The drawing area of the page: the title above it, the graticule's
// labels left of it, the note of sources below.
struct MapArea {
  double Left = 40, Top = 50, Width = 0, Height = 0;
};

// The fit of the whole globe into the area: its edge meridians, its
// central meridian and the equator, so that the poles' lines and the
// widest latitude both come in.
PageFit FitWorld(const Projection& projection, double lon0, const MapArea& area) {
  std::vector<GeoPoint> extent;
  for (int i = 0; i <= 36; ++i) {
    extent.push_back({std::remainder(lon0 - 180 + 1e-6 + i * (360 - 2e-6) / 36, 360.0), 0});
    extent.push_back({lon0, -90 + i * 5.0});
    extent.push_back({std::remainder(lon0 + 179.999, 360.0), -90 + i * 5.0});
  }
  return FitToArea(projection, extent, area.Left, area.Top, area.Width, area.Height);
}

// The globe's outline filled pale: the edge meridians and the poles' lines,
// so that the world stands out from the page round it.
void DrawGlobe(MapCanvas& canvas, double lon0) {
  GeoLine outline;
  for (int i = 0; i <= 180; ++i) outline.push_back({std::remainder(lon0 + 179.999, 360.0), 90 - i * 1.0});
  for (int i = 0; i <= 180; ++i) outline.push_back({std::remainder(lon0 - 179.999, 360.0), -90 + i * 1.0});
  std::vector<std::pair<double, double>> ring;
  for (const GeoPoint& p : outline) {
    double px, py;
    if (canvas.ToPixel(p.Lon, p.Lat, px, py)) ring.emplace_back(px, py);
  }
  canvas.PixelPolygon(ring, {0.96, 0.97, 1.0}, 1);
}

using BandTest = std::function<double(const predict::BandPoint&)>;

// One layer of the band, where every test is above zero, a row of cells at
// a time: a run of cells wholly inside the layer is one polygon, a cell
// that the layer's edge crosses is cut along it (the tests' values taken
// as linear across the cell).
void DrawBandLayer(MapCanvas& canvas, const predict::OccultationBand& band, const std::vector<BandTest>& tests,
                   Rgb colour) {
  const auto corners = [&](std::size_t i, int j) {
    return std::array<const predict::BandPoint*, 4>{&band.At(i, j), &band.At(i, j + 1), &band.At(i + 1, j + 1),
                                                    &band.At(i + 1, j)};
  };
  // 2: every corner passes every test, 1: some do, 0: none does (or a
  // corner is off the Earth).
  const auto cover = [&](std::size_t i, int j) {
    int all = 2;
    for (const predict::BandPoint* p : corners(i, j)) {
      if (!p->OnEarth) return 0;
      for (const BandTest& t : tests)
        if (!(t(*p) > 0)) all = 1;
    }
    return all;
  };
  const std::size_t rows = band.RowsMjdUT.size();
  for (std::size_t i = 0; i + 1 < rows; ++i) {
    int j = 0;
    while (j + 1 < band.Columns) {
      const int k0 = cover(i, j);
      if (k0 == 1) {
        CutCell(canvas, corners(i, j), tests, colour);
        ++j;
        continue;
      }
      int k = j;
      while (k + 1 < band.Columns && cover(i, k) == k0) ++k;
      if (k0 == 2) {
        GeoLine cell;
        for (int m = j; m <= k; ++m) cell.push_back({band.At(i, m).Lon, band.At(i, m).Lat});
        for (int m = k; m >= j; --m) cell.push_back({band.At(i + 1, m).Lon, band.At(i + 1, m).Lat});
        canvas.GeoPolygon(cell, colour, 1);
      }
      j = k;
    }
  }
}

// The band in two layers: the Moon above the horizon and, over it, the
// part where the occultation is seen in darkness (the Moon above the run's
// limit, the Sun below its own).
void DrawBand(MapCanvas& canvas, const predict::OccultationBand& band, const OccultationMapInput& input) {
  const BandTest moonUp = [](const predict::BandPoint& p) { return p.MoonAltitude; };
  const BandTest moonHigh = [&](const predict::BandPoint& p) { return p.MoonAltitude - input.MinMoonAltitude; };
  const BandTest sunDown = [&](const predict::BandPoint& p) { return input.SunAltitudeLimit - p.SunAltitude; };
  DrawBandLayer(canvas, band, {moonUp}, kBandColour);
  DrawBandLayer(canvas, band, {moonHigh, sunDown}, kVisibleColour);
}

// A body's zones where its disc is partly hidden, over the band's edges:
// every cell of a zone's grid with the Moon up at all its corners.
void DrawPartialZones(MapCanvas& canvas, const predict::OccultationBand& band) {
  const std::size_t rows = band.RowsMjdUT.size();
  for (const std::vector<predict::BandPoint>* zone : {&band.NorthZone, &band.SouthZone}) {
    const auto at = [&](std::size_t i, int j) -> const predict::BandPoint& {
      return (*zone)[i * static_cast<std::size_t>(band.ZoneColumns) + static_cast<std::size_t>(j)];
    };
    for (std::size_t i = 0; i + 1 < rows && band.ZoneColumns > 1; ++i) {
      for (int j = 0; j + 1 < band.ZoneColumns; ++j) {
        const predict::BandPoint* c[4] = {&at(i, j), &at(i, j + 1), &at(i + 1, j + 1), &at(i + 1, j)};
        if (!std::all_of(c, c + 4, [](const predict::BandPoint* p) { return p->OnEarth && p->MoonAltitude > 0; }))
          continue;
        GeoLine cell;
        for (const predict::BandPoint* p : c) cell.push_back({p->Lon, p->Lat});
        canvas.GeoPolygon(cell, kPartialColour, 1);
      }
    }
  }
}

// The curves of the Moon at the run's limit and on the horizon, and of the
// Sun at the run's darkness limit and at -6 and -12 degrees (civil and
// nautical twilight), each where it crosses the band.
void DrawAltitudeCurves(MapCanvas& canvas, const predict::OccultationBand& band, const OccultationMapInput& input) {
  const auto moon = [](const predict::BandPoint& p) { return p.MoonAltitude; };
  const auto sun = [](const predict::BandPoint& p) { return p.SunAltitude; };
  canvas.GeoSegments(Contour(band, moon, input.MinMoonAltitude), kMoonColour, 1.3);
  canvas.GeoSegments(Contour(band, moon, 0), kMoonColour, 1.3, true);
  canvas.GeoSegments(Contour(band, sun, input.SunAltitudeLimit), kSunColour, 1.3);
  canvas.GeoSegments(Contour(band, sun, -6), kSunColour, 1.0, true);
  canvas.GeoSegments(Contour(band, sun, -12), kSunColour, 1.0, true);
}

// The northern and southern limits. The solver's points lie on its grid:
// a line is a run of near neighbours, drawn as it comes.
void DrawLimits(MapCanvas& canvas, const predict::OccultationBand& band) {
  for (const predict::LimitLine& line : band.Limits) {
    GeoLine run;
    for (const predict::LimitPoint& p : line.Points) run.push_back({p.LonEast, p.Lat});
    canvas.GeoPolyline(run, kLimitColour, 1.6);
  }
}

// The central line, where the star passes behind the Moon's centre, in
// pieces where the Moon is up.
void DrawCentralLine(MapCanvas& canvas, const predict::OccultationBand& band) {
  GeoLine central;
  for (std::size_t i = 0; i < band.RowsMjdUT.size(); ++i) {
    const predict::BandPoint& p = band.Centre[i];
    if (p.OnEarth && p.MoonAltitude > 0) central.push_back({p.Lon, p.Lat});
    else if (!central.empty()) {
      canvas.GeoPolyline(central, kCentralColour, 0.8, true);
      central.clear();
    }
  }
  canvas.GeoPolyline(central, kCentralColour, 0.8, true);
}

// Ticks of UT on the central line every 10 minutes while the Moon is up,
// each labelled where its label keeps clear of the one before.
void TickCentralLine(MapCanvas& canvas, const predict::OccultationBand& band) {
  double lastLabelX = -1e9, lastLabelY = -1e9;
  for (std::size_t i = 0; i + 1 < band.RowsMjdUT.size(); ++i) {
    const predict::BandPoint& a = band.Centre[i];
    const predict::BandPoint& b = band.Centre[i + 1];
    if (!a.OnEarth || !b.OnEarth || a.MoonAltitude <= 0 || b.MoonAltitude <= 0) continue;
    const double m0 = static_cast<double>(band.RowsMjdUT[i]) * 1440,
                 m1 = static_cast<double>(band.RowsMjdUT[i + 1]) * 1440;
    for (double m = std::ceil(m0 / 10) * 10; m < m1; m += 10) {
      const GeoPoint at = Between(a, b, (m - m0) / (m1 - m0));
      double px, py, ax, ay, bx, by;
      if (!canvas.ToPixel(at.Lon, at.Lat, px, py) || !canvas.ToPixel(a.Lon, a.Lat, ax, ay) ||
          !canvas.ToPixel(b.Lon, b.Lat, bx, by))
        continue;
      const bool clear = std::hypot(px - lastLabelX, py - lastLabelY) > 48;
      if (canvas.Tick(px, py, bx - ax, by - ay, clear ? HourMinute(m / 1440) : "", kCentralColour)) {
        lastLabelX = px;
        lastLabelY = py;
      }
    }
  }
}

// The title (the star, the date and the conjunction's UT, the run's limits
// of visibility) and the legend with the note of the map's sources; a
// body's map says its centre is what is occulted and has the zone of the
// partly hidden disc.
void TitleAndLegend(MapCanvas& canvas, const predict::OccultationBand& band, const OccultationMapInput& input,
                    const std::string& projection) {
  char mag[16];
  std::snprintf(mag, sizeof mag, "%.1f", static_cast<double>(band.Mag));
  const std::string when = predict::IsoTime(band.ConjunctionMjdUT);
  char filters[160];
  std::snprintf(filters, sizeof filters, "Луна выше %.0f°, Солнце ниже %.1f°", input.MinMoonAltitude,
                input.SunAltitudeLimit);
  canvas.Title(
      band.Star + " (" + mag + "m) — покрытие " + when.substr(0, 10) + ", соединение " + when.substr(11, 5) + " UT",
      std::string(band.Body ? "покрытие центра диска; " : "") + "эталонный метод; видно в темноте там, где " + filters);
  char moonLimit[64], sunLimit[64];
  std::snprintf(moonLimit, sizeof moonLimit, "Луна на высоте %.0f°", input.MinMoonAltitude);
  std::snprintf(sunLimit, sizeof sunLimit, "Солнце на высоте %.1f°", input.SunAltitudeLimit);
  std::vector<LegendEntry> legend = {
      {LegendEntry::Kind::Area, kVisibleColour, 1, false, "покрытие видно в темноте"},
      {LegendEntry::Kind::Area, kBandColour, 1, false, "полоса покрытия, Луна над горизонтом"},
      {LegendEntry::Kind::Line, kLimitColour, 1.6, false, "северная и южная границы"},
      {LegendEntry::Kind::Line, kCentralColour, 0.8, true, "центральная линия, UT"},
      {LegendEntry::Kind::Line, kMoonColour, 1.3, false, moonLimit},
      {LegendEntry::Kind::Line, kMoonColour, 1.3, true, "Луна на горизонте"},
      {LegendEntry::Kind::Line, kSunColour, 1.3, false, sunLimit},
      {LegendEntry::Kind::Line, kSunColour, 1.0, true, "Солнце на −6° и −12°"},
  };
  if (band.Body)
    legend.insert(legend.begin() + 2, {LegendEntry::Kind::Area, kPartialColour, 1, false, "диск закрыт не весь"});
  canvas.LegendAndSources(std::move(legend), !input.Places.empty(), projection, input.Catalogue);
}

}  // namespace

std::string WorldProjection(const predict::OccultationBand& band) {
  double sx = 0, sy = 0;
  for (const predict::BandPoint& p : band.Points) {
    if (!p.OnEarth || p.MoonAltitude < 0) continue;
    sx += std::cos(p.Lon * kDeg);
    sy += std::sin(p.Lon * kDeg);
  }
  const double lon0 = sx == 0 && sy == 0 ? 0 : std::round(std::atan2(sy, sx) / kDeg);
  char text[96];
  std::snprintf(text, sizeof text, "+proj=robin +lon_0=%.0f +ellps=WGS84 +units=m", lon0);
  return text;
}

std::string WriteOccultationMap(const OccultationMapInput& input, const std::string& path, MapFailure* failure) {
  MapFailure ignored;
  MapFailure& kind = failure ? *failure : ignored;
  kind = MapFailure::Band;
  if (!input.Band || input.Band->Points.empty()) return "the occultation has no band to map";
  kind = MapFailure::File;
  const std::optional<MapFormat> format = FormatOfPath(path);
  if (!format) return "the map's file name must end in .svg, .png or .pdf: " + path;

  // The projection about the band's visible part, the globe fitted to the
  // page, and the shores; each failure told by its kind.
  kind = MapFailure::Library;
  const predict::OccultationBand& band = *input.Band;
  std::string error;
  const std::unique_ptr<Projection> projection = Projection::Create(WorldProjection(band), error);
  if (!projection) return error;
  double lon0 = 0;
  std::sscanf(projection->Definition().c_str(), "+proj=robin +lon_0=%lf", &lon0);
  MapArea area;
  area.Width = input.Width - area.Left - 16;
  area.Height = input.Height - area.Top - 30;
  const PageFit fit = FitWorld(*projection, lon0, area);
  kind = MapFailure::Coast;
  const std::optional<Coast> coast = LoadCoast(-180, 180, -90, 90, CoastDetail::Crude, error);
  if (!coast) return error;
  kind = MapFailure::Library;
  std::unique_ptr<MapCanvas> canvas = MapCanvas::Create(path, *format, input.Width, input.Height, error);
  if (!canvas) return error;
  canvas->SetView(projection.get(), fit, area.Left, area.Top, area.Width, area.Height);
  canvas->SetWorld(lon0);
  canvas->Background({1, 1, 1});

  // From the bottom up: the globe, the band's areas, the grid and the
  // shores over them, the curves and lines over those.
  DrawGlobe(*canvas, lon0);
  DrawBand(*canvas, band, input);
  DrawPartialZones(*canvas, band);
  canvas->Graticule(30, lon0 - 180, lon0 + 180, -90, 90);
  canvas->Coastlines(*coast);
  DrawAltitudeCurves(*canvas, band, input);
  DrawLimits(*canvas, band);
  DrawCentralLine(*canvas, band);
  // What crossed the edge is cut at the globe's outline, under the labels.
  canvas->CoverBeyondGlobe({1, 1, 1});
  TickCentralLine(*canvas, band);
  canvas->Places(input.Places);
  canvas->Frame();
  TitleAndLegend(*canvas, band, input, projection->Definition());

  kind = MapFailure::File;
  std::string written = canvas->Finish();
  if (written.empty()) kind = MapFailure::None;
  return written;
}

}  // namespace maps
