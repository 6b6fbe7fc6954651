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

// The table: every graze's block, one after the other, lines ended by LF;
// a line saying that no limit crosses the region when there is none.
std::string GrazeTable(const GrazeContext& context, const std::vector<Graze>& grazes);

// CSV: the header and one row a point, lines ended by CR LF.
std::string GrazeCsvHeader();
std::string GrazeCsvRows(const GrazeContext& context, const Graze& graze);
// JSON Lines: one object a point.
std::string GrazeJsonRows(const GrazeContext& context, const Graze& graze);

// The whole KML document and the whole GPX file.
std::string GrazeKml(const GrazeContext& context, const std::vector<Graze>& grazes);
std::string GrazeGpx(const GrazeContext& context, const std::vector<Graze>& grazes);

// Text with XML's five special characters escaped.
std::string XmlText(const std::string& text);

}  // namespace predict
