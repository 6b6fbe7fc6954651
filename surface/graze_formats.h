// The limit lines of grazes as text: a table in the program's style, one
// block a limit; CSV (RFC 4180) and JSON Lines, one row a point, with the
// column names of the events' rows where they mean the same; KML 2.2 (one
// document, a folder a graze, the limit as a line and its points as
// placemarks with their UT) and GPX 1.1 (a track a limit, a track point a
// point with its time). All UTF-8.
#pragma once

#include <string>
#include <vector>

#include "surface/graze_search.h"

namespace predict {

// What every block says besides its points.
struct GrazeContext {
  std::string Catalogue;            // the file's name
  astro::SeaLevelHeight HeightMsl;  // the line's
  bool SeaLevelByGeoid = true;
};

// "N" or "S".
const char* LimitCode(LimitSide side);

// table: every graze's block, one after the other, lines ended by LF; a
// line saying that no limit crosses the region when there is none. csv:
// the header and one row a point, lines ended by CR LF. json: one object a
// point. kml: one document. gpx: one file.
enum class GrazeTextFormat { Table, Csv, Json, Kml, Gpx };

// A text written a limit at a time, as the limits come: the head, each
// limit's part in order, and the tail once the number of limits is known.
// Together they are GrazeText of the same limits, byte for byte. The head
// of csv is its header line.
std::string GrazeHead(GrazeTextFormat format, const GrazeContext& context);
std::string GrazeLimit(GrazeTextFormat format, const GrazeContext& context, const Graze& graze);
std::string GrazeTail(GrazeTextFormat format, std::size_t limits);
std::string GrazeText(GrazeTextFormat format, const GrazeContext& context, const std::vector<Graze>& grazes);

// The parts of csv and json.
std::string GrazeCsvHeader();
std::string GrazeCsvRows(const GrazeContext& context, const Graze& graze);
std::string GrazeJsonRows(const GrazeContext& context, const Graze& graze);

// Text with XML's five special characters escaped.
std::string XmlText(const std::string& text);

}  // namespace predict
