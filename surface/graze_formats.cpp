/*
 * Turns computed graze limits into text in five formats: a Russian table, CSV, JSON lines, KML and
 * GPX. A document is a head, one block for each limit and a tail, in that order. Each piece is
 * returned as a string and nothing is kept between calls, so a caller may write the pieces one by
 * one or take them joined from GrazeText. CSV and JSON share one list of fields, while the table,
 * KML and GPX lay out their own. The KML and GPX heads open elements that only the tail closes.
 */
#include "surface/graze_formats.h"

#include <cmath>
#include <cstdio>

#include "astro/textformat.h"
#include "predict/event_formats.h"

namespace predict {

namespace {

const char* LimbWord(Limb limb) { return limb == Limb::Bright ? "bright" : "dark"; }

// The point in the middle of a block: its limb, phase and elongation stand
// for the block's.
const LimitPoint& Middle(const Graze& g) { return g.Line.Points[g.Line.Points.size() / 2]; }

// Degrees as signed degrees, minutes and seconds to a tenth, the seconds
// rounded first so that 59.96" carries: " -37 05 02.3".
std::string Dms(double value, int degreeWidth) {
  // All parts come from one rounded integer, so they cannot disagree. For -37.084 it is 1335024
  // tenths: 37 degrees, 2225 % 60 = 5 minutes and 24 tenths, which gives "-37 05 02.4".
  const long long tenths = std::llround(std::fabs(value) * 36000);
  const long long d = tenths / 36000, m = tenths / 600 % 60, s = tenths % 600;
  // The sign is put on the text because -0.5 has 0 whole degrees and would lose it as a number. A
  // value that rounds to zero gets no sign.
  const std::string degrees = (value < 0 && tenths > 0 ? "-" : "") + std::to_string(d);
  char text[40];
  std::snprintf(text, sizeof text, "%*s %02lld %02lld.%lld", degreeWidth + 1, degrees.c_str(), m, s / 10, s % 10);
  return text;
}

// "2027-01-20T02:19:14.3Z" as the table's "20.01.2027   2 19 14.3".
std::string TableTime(Real mjd) {
  const std::string iso = IsoTime(mjd);
  // Read as a number so that "02" prints as " 2". The cuts rely on the fixed positions of the ISO
  // text shown above.
  const int hour = std::stoi(iso.substr(11, 2));
  char text[40];
  std::snprintf(text, sizeof text, "%s.%s.%s  %2d %s %s", iso.substr(8, 2).c_str(), iso.substr(5, 2).c_str(),
                iso.substr(0, 4).c_str(), hour, iso.substr(14, 2).c_str(), iso.substr(17, 4).c_str());
  return text;
}

// Right-aligns by bytes, so it suits ASCII text only. Text already as wide as the column is
// returned whole, never cut.
std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The line's height above sea level, metres.
double Msl(const GrazeContext& ctx) { return static_cast<double>(ctx.HeightMsl.Metres); }

// The height as it was computed, to the millimetre at most: "150", "12.5".
std::string HeightText(double metres) {
  int decimals = 0;
  // Counts the decimals by scaling by ten until the number is whole within 1e-6: 12.5 becomes 125
  // after one step, hence one decimal. The limit of three ends the loop for a height that never
  // becomes whole.
  for (double scaled = metres; decimals < 3 && std::fabs(scaled - std::round(scaled)) > 1e-6; scaled *= 10) ++decimals;
  return FixedText(static_cast<Real>(metres), decimals);
}

std::string ReferenceText(const GrazeContext& c) {
  return c.SeaLevelByGeoid ? "WGS 84, уровень моря по EGM96" : "WGS 84, над эллипсоидом";
}

// One column of a CSV row or one member of a JSON object. CSV ignores Bare.
struct Field {
  const char* Name;
  std::string Text;
  bool Bare;  // a number in JSON; a string otherwise
};

// The order here is the order of the CSV columns and of the JSON members. GrazeCsvHeader calls
// this with default-made objects just for the names, so it must not rely on the graze having
// points.
std::vector<Field> PointFields(const GrazeContext& ctx, const Graze& g, const LimitPoint& p) {
  const TEventCircumstances& c = p.Circ;
  // Metres from the sea-level line: at a height of 150 m and a TanZ of 1.2 the shift is 180 m.
  const double shift = Msl(ctx) * static_cast<double>(p.TanZ);
  // The illuminated part keeps its sign here, whereas the table prints its size and turns the sign
  // into a word.
  return {
      {"star", g.Star, false},
      {"mag", FixedText(g.Mag, 1), true},
      {"limit", LimitCode(g.Line.Side), false},
      {"time_utc", IsoTime(p.MjdUT), false},
      {"lon_east", FixedText(static_cast<Real>(p.LonEast), 6), true},
      {"lat", FixedText(static_cast<Real>(p.Lat), 6), true},
      {"height", HeightText(Msl(ctx)), true},
      {"geoid", FixedText(static_cast<Real>(p.Undulation), 2), true},
      {"sun_alt", FixedText(c.SunAltitude, 1), true},
      {"moon_alt", FixedText(c.MoonAltitude, 1), true},
      {"moon_az", FixedText(c.MoonAzimuth, 1), true},
      {"star_alt", FixedText(c.StarAltitude, 2), true},
      {"star_az", FixedText(p.StarAzimuth, 2), true},
      {"tanz", FixedText(p.TanZ, 3), true},
      {"shift", FixedText(static_cast<Real>(shift), 0), true},
      {"pa", FixedText(p.PosAngle, 2), true},
      {"aa", FixedText(p.AxisAngle, 2), true},
      {"limb", LimbWord(c.ContactLimb), false},
      {"cusp_angle", FixedText(c.CuspAngle, 1), true},
      {"cusp", std::string(1, c.Cusp), false},
      {"illuminated", FixedText(c.Illuminated, 1), true},
      {"elongation", FixedText(c.Elongation, 1), true},
      {"delta_t", FixedText(static_cast<Real>(p.DeltaT), 3), true},
  };
}

// An xsd:dateTime for KML and GPX, to a tenth of a second.
std::string XmlTime(Real mjd) { return IsoTime(mjd); }

// Seven decimals of a degree are about a centimetre of latitude.
std::string Coordinate(double v) { return FixedText(static_cast<Real>(v), 7); }

// The date is that of the first point, even if the line runs past midnight, while the limb is that
// of the middle point. The graze must have at least one point.
std::string GrazeTitle(const Graze& g) {
  const LimitPoint& first = g.Line.Points.front();
  return g.Star + " " + FixedText(g.Mag, 1) + " mag, " + IsoTime(first.MjdUT).substr(0, 10) + ", " +
         (g.Line.Side == LimitSide::North ? "северная" : "южная") + " граница, " +
         (Middle(g).Circ.ContactLimb == Limb::Bright ? "светлый" : "темный") + " край";
}

std::string TableHead(const GrazeContext& ctx) {
  return "      Границы покрытий звезд Луной (касательные покрытия) / " + ctx.Catalogue + "\n";
}

// Without this line a table with no limits would end right after its title.
std::string TableTail(std::size_t limits) { return limits == 0 ? "\n      В области за период границ нет.\n" : ""; }

// A limit's block: its heading lines and a row a point.
std::string TableBlock(const GrazeContext& ctx, const Graze& g) {
  std::string out;
  // Index size / 2: the third of five points, also the third of four. The heading speaks for the
  // whole block through this point, so the block must not be empty.
  const LimitPoint& mid = Middle(g);
  const TEventCircumstances& c = mid.Circ;
  out += "\n   " + g.Star + "  " + FixedText(g.Mag, 1) + " mag  " +
         TableTime(g.Line.Points.front().MjdUT).substr(0, 10) + "   " +
         (g.Line.Side == LimitSide::North ? "N - северная граница" : "S - южная граница") + ", " +
         (c.ContactLimb == Limb::Bright ? "светлый край" : "темный край") + "\n";
  // The sign tells the phase: -34 prints as 34% and waning, while zero counts as waxing.
  out += "   Луна освещена на " + FixedText(std::fabs(c.Illuminated), 0) + "% (" +
         (c.Illuminated >= 0 ? "растет" : "убывает") + "), элонгация " + FixedText(c.Elongation, 0) + "°\n";
  // Off sea level, each row says how far its point lies from the
  // sea-level line: the shift of the TanZ rule.
  const bool shifted = Msl(ctx) != 0;
  out += "   Высота " + HeightText(Msl(ctx)) + " м над уровнем моря (" + ReferenceText(ctx) +
         "); на H м выше линия лежит в H·TanZ м к азимуту звезды A*" +
         (shifted ? "; сдвиг - от линии уровня моря" : "") + "\n";
  // These headings are spaced by hand to match the widths given to Dms and Pad in the rows below,
  // so a change to one needs the same change to the other. Cyrillic letters take two bytes each in
  // UTF-8, which Pad would miscount.
  out += "    Долгота E     Широта        Дата       UT        Солнце  Луна  A Луны    A*   TanZ    PA     AA     CA";
  out += shifted ? "   Сдвиг\n" : "\n";
  out += "    o  '  \"      o  '  \"                  h  m  s       o      o      o      o             o      o      o";
  out += shifted ? "       м\n" : "\n";
  for (const LimitPoint& p : g.Line.Points) {
    const TEventCircumstances& pc = p.Circ;
    out += " " + Dms(p.LonEast, 3) + " " + Dms(p.Lat, 3) + "  " + TableTime(p.MjdUT) +
           Pad(FixedText(pc.SunAltitude, 0), 7) + Pad(FixedText(pc.MoonAltitude, 0), 7) +
           Pad(FixedText(pc.MoonAzimuth, 0), 7) + Pad(FixedText(p.StarAzimuth, 0), 7) + Pad(FixedText(p.TanZ, 2), 7) +
           Pad(FixedText(p.PosAngle, 1), 7) + Pad(FixedText(p.AxisAngle, 1), 7) + Pad(FixedText(pc.CuspAngle, 1), 6) +
           std::string(1, pc.Cusp);
    // Eight columns, as the three blanks and five letters of its heading. The flag that adds the
    // heading also adds this value, so they appear together.
    if (shifted) out += Pad(FixedText(static_cast<Real>(Msl(ctx) * static_cast<double>(p.TanZ)), 0), 8);
    out += "\n";
  }
  return out;
}

// The elements in the order of the KML 2.2 schema: a feature's name, then
// its description, its time, its style, and a placemark's geometry last; a
// document's styles before its folders.
std::string KmlHead(const GrazeContext& ctx) {
  // KML writes a colour as alpha, blue, green, red, so the northern limit is opaque red and the
  // southern opaque blue. The Document element stays open for the folders that follow.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
         "<Document>\n"
         "<name>" +
         XmlText("Границы покрытий / " + ctx.Catalogue) +
         "</name>\n"
         "<description>" +
         XmlText("Высота " + HeightText(Msl(ctx)) + " м над уровнем моря (" + ReferenceText(ctx) + ")") +
         "</description>\n"
         "<Style id=\"limit-N\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle></Style>\n"
         "<Style id=\"limit-S\"><LineStyle><color>ffff0000</color><width>2</width></LineStyle></Style>\n";
}

// A folder holds the limit twice: first as one line through its points, then as a timed placemark
// for each point.
std::string KmlFolder(const Graze& g) {
  std::string out;
  // The code also completes the style's name, so it must match the "limit-N" and "limit-S" ids in
  // KmlHead.
  const std::string code = LimitCode(g.Line.Side);
  out += "<Folder>\n<name>" + XmlText(GrazeTitle(g)) + "</name>\n";
  out += "<Placemark>\n<name>" + XmlText(g.Star + " " + code) + "</name>\n<styleUrl>#limit-" + code +
         "</styleUrl>\n<LineString>\n<tessellate>1</tessellate>\n<coordinates>";
  // KML takes longitude before latitude, and a blank parts one point from the next. The altitude
  // is written as 0, and tessellate lets the line follow the ground.
  for (const LimitPoint& p : g.Line.Points) out += Coordinate(p.LonEast) + "," + Coordinate(p.Lat) + ",0 ";
  out += "</coordinates>\n</LineString>\n</Placemark>\n";
  for (const LimitPoint& p : g.Line.Points) {
    // Ten characters from position 11 are the time of day to a tenth of a second, as "02:19:14.3".
    out += "<Placemark>\n<name>" + XmlText(IsoTime(p.MjdUT).substr(11, 10)) + "</name>\n<description>" +
           XmlText("UT " + IsoTime(p.MjdUT) + "; Луна h " + FixedText(p.Circ.MoonAltitude, 1) + "°, A " +
                   FixedText(p.Circ.MoonAzimuth, 1) + "°; звезда A " + FixedText(p.StarAzimuth, 1) + "°, TanZ " +
                   FixedText(p.TanZ, 3) + "; PA " + FixedText(p.PosAngle, 2) + "°, AA " + FixedText(p.AxisAngle, 2) +
                   "°, CA " + FixedText(p.Circ.CuspAngle, 1) + "° " + p.Circ.Cusp + "; Солнце h " +
                   FixedText(p.Circ.SunAltitude, 1) + "°") +
           "</description>\n<TimeStamp><when>" + XmlTime(p.MjdUT) + "</when></TimeStamp>\n<Point><coordinates>" +
           Coordinate(p.LonEast) + "," + Coordinate(p.Lat) + ",0</coordinates></Point>\n</Placemark>\n";
  }
  out += "</Folder>\n";
  return out;
}

// GPX 1.1: a track's name and description before its segment; a point's
// elevation, time, geoid height and name in the schema's order.
std::string GpxHead(const GrazeContext& ctx) {
  // The gpx element is left open for the tracks; GrazeTail closes it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"tarvin-predict\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<metadata><name>" +
         XmlText("Границы покрытий / " + ctx.Catalogue) + "</name><desc>" +
         XmlText("Высота " + HeightText(Msl(ctx)) + " м над уровнем моря (" + ReferenceText(ctx) + ")") +
         "</desc></metadata>\n";
}

std::string GpxTrack(const GrazeContext& ctx, const Graze& g) {
  std::string out;
  out += "<trk>\n<name>" + XmlText(GrazeTitle(g)) + "</name>\n<trkseg>\n";
  for (const LimitPoint& p : g.Line.Points) {
    // The elevation is the one height of the whole computation, the same at each point; the geoid
    // height is the point's own.
    out += "<trkpt lat=\"" + Coordinate(p.Lat) + "\" lon=\"" + Coordinate(p.LonEast) + "\"><ele>" +
           HeightText(Msl(ctx)) + "</ele><time>" + XmlTime(p.MjdUT) + "</time><geoidheight>" +
           FixedText(static_cast<Real>(p.Undulation), 2) + "</geoidheight><name>" +
           XmlText(IsoTime(p.MjdUT).substr(11, 10)) + "</name></trkpt>\n";
  }
  out += "</trkseg>\n</trk>\n";
  return out;
}

}  // namespace

// The letter is also part of the KML style ids, so changing it here alone would leave the lines
// without their style.
const char* LimitCode(LimitSide side) { return side == LimitSide::North ? "N" : "S"; }

// Works in one pass over the bytes, so an ampersand it adds is not escaped again, and the bytes of
// UTF-8 letters pass unchanged. Text that is already escaped would be escaped twice.
std::string XmlText(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch;
    }
  }
  return out;
}

// Takes the names from the same list as the rows, so a field added to PointFields reaches both in
// the same place.
std::string GrazeCsvHeader() {
  const GrazeContext ctx;
  Graze g;
  const LimitPoint p;
  std::string line;
  for (const Field& f : PointFields(ctx, g, p)) line += (line.empty() ? "" : ",") + std::string(f.Name);
  return line + "\r\n";
}

std::string GrazeCsvRows(const GrazeContext& ctx, const Graze& g) {
  std::string out;
  for (const LimitPoint& p : g.Line.Points) {
    std::string line;
    // A flag, not a test for an empty line as in the header: a first field with empty text would
    // otherwise lose the comma after it and move the later columns.
    bool first = true;
    for (const Field& f : PointFields(ctx, g, p)) {
      line += (first ? "" : ",") + CsvField(f.Text);
      first = false;
    }
    out += line + "\r\n";
  }
  return out;
}

// Each point is an object on a line of its own, with no array around them, so JSON needs no head,
// tail or comma between limits. A bare field goes in unquoted and must already read as a JSON
// number.
std::string GrazeJsonRows(const GrazeContext& ctx, const Graze& g) {
  std::string out;
  for (const LimitPoint& p : g.Line.Points) {
    std::string line = "{";
    bool first = true;
    for (const Field& f : PointFields(ctx, g, p)) {
      line += (first ? "" : ", ") + JsonString(f.Name) + ": " + (f.Bare ? f.Text : JsonString(f.Text));
      first = false;
    }
    out += line + "}\n";
  }
  return out;
}

std::string GrazeHead(GrazeTextFormat format, const GrazeContext& ctx) {
  switch (format) {
    case GrazeTextFormat::Table: return TableHead(ctx);
    case GrazeTextFormat::Csv: return GrazeCsvHeader();
    case GrazeTextFormat::Json: return {};
    case GrazeTextFormat::Kml: return KmlHead(ctx);
    case GrazeTextFormat::Gpx: return GpxHead(ctx);
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new format is not handled here.
  return {};
}

std::string GrazeLimit(GrazeTextFormat format, const GrazeContext& ctx, const Graze& graze) {
  switch (format) {
    case GrazeTextFormat::Table: return TableBlock(ctx, graze);
    case GrazeTextFormat::Csv: return GrazeCsvRows(ctx, graze);
    case GrazeTextFormat::Json: return GrazeJsonRows(ctx, graze);
    case GrazeTextFormat::Kml: return KmlFolder(graze);
    case GrazeTextFormat::Gpx: return GpxTrack(ctx, graze);
  }
  return {};
}

// The number of limits matters only to the table. It is passed in because no count is kept while
// the blocks are made.
std::string GrazeTail(GrazeTextFormat format, std::size_t limits) {
  switch (format) {
    case GrazeTextFormat::Table: return TableTail(limits);
    case GrazeTextFormat::Csv:
    case GrazeTextFormat::Json: return {};
    case GrazeTextFormat::Kml: return "</Document>\n</kml>\n";
    case GrazeTextFormat::Gpx: return "</gpx>\n";
  }
  return {};
}

// An empty list still gives a head and a tail, so KML and GPX stay well-formed and the table says
// that there are no limits.
std::string GrazeText(GrazeTextFormat format, const GrazeContext& ctx, const std::vector<Graze>& grazes) {
  std::string out = GrazeHead(format, ctx);
  for (const Graze& g : grazes) out += GrazeLimit(format, ctx, g);
  return out + GrazeTail(format, grazes.size());
}

}  // namespace predict
