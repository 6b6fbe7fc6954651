/*
 * Builds the server's HTML pages as strings, from a PageContext and the csv text or row of a run.
 * A page function refills its form from the request's query, turns the csv into rows with
 * ParseCsv, writes its table and links, and hands the body to Shell for the common frame. Text is
 * escaped where it is put into the body, since Shell inserts the body as it stands. Links carry
 * the request's own query on, minus the parameters that the link sets itself, so a download or an
 * image repeats the run the reader sees. Nothing is kept between calls but the constant style
 * sheet.
 */
#include "serve/pages.h"

#include <algorithm>
#include <cstdio>

namespace serve {

namespace {

// A field of a csv row, or nothing.
std::string Field(const std::map<std::string, std::string>& row, const std::string& name) {
  // A missing column and an empty one look the same to the callers, which leave the cell blank or
  // skip the entry.
  const auto f = row.find(name);
  return f == row.end() ? std::string() : f->second;
}

std::string Value(const PageContext& page, const std::string& name, const std::string& otherwise = "") {
  return Param(page.Query, name).value_or(otherwise);
}

// The language switch: the same page and query in the other language.
std::string Switch(const PageContext& page) {
  // The old lang is dropped before the new one is added, so the link has just one: at "/",
  // lat=55&lang=ru gives "/?lat=55&lang=en" for English. Escape then runs over the whole address,
  // once.
  const std::string rest = QueryString(page.Query, {"lang"});
  const auto link = [&](const char* code, const char* label) {
    return std::string("<a href=\"") + Escape(page.Path + "?" + (rest.empty() ? "" : rest + "&") + "lang=" + code) +
           "\" hreflang=\"" + code + "\">" + label + "</a>";
  };
  return "<nav class=\"lang\">" + link("ru", "Русский") + " · " + link("en", "English") + "</nav>";
}

// The title is escaped here but the body is not, so callers must pass finished HTML with its texts
// already escaped. The two page links carry the language alone and so open an empty form.
std::string Shell(const PageContext& page, const std::string& title, const std::string& body) {
  const Lang l = page.Language;
  return std::string("<!DOCTYPE html>\n<html lang=\"") + LangCode(l) +
         "\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n<title>" +
         Escape(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/static/style.css\">\n</head>\n<body>\n<header><h1>" +
         Escape(Tr(l, "Lunar occultations")) + "</h1>" + Switch(page) +
         "<nav class=\"pages\"><a href=\"/?lang=" + LangCode(l) + "\">" + Tr(l, "Events of a place") +
         "</a> · <a href=\"/grazes?lang=" + LangCode(l) + "\">" + Tr(l, "Grazes of a region") +
         "</a></nav></header>\n<main>\n" + body + "</main>\n</body>\n</html>\n";
}

// The box shows what the request sent, or `otherwise` if it sent nothing, so a form returned with
// an error keeps the reader's entries. The name and size go in unescaped and must be plain
// literals.
std::string Input(const PageContext& page, const std::string& name, const std::string& label,
                  const std::string& otherwise, const std::string& size = "10") {
  return "<label>" + Escape(label) + " <input name=\"" + name + "\" value=\"" + Escape(Value(page, name, otherwise)) +
         "\" size=\"" + size + "\"></label>\n";
}

std::string Select(const PageContext& page, const std::string& name, const std::string& label,
                   const std::vector<std::pair<std::string, std::string>>& options) {
  std::string out = "<label>" + Escape(label) + " <select name=\"" + name + "\">";
  // Without the parameter this is empty and matches no option unless one has an empty value. The
  // browser then shows the first option, which is why the default method has to lead its list.
  const std::string chosen = Value(page, name);
  for (const auto& [value, text] : options)
    out += "<option value=\"" + Escape(value) + "\"" + (value == chosen ? " selected" : "") + ">" + Escape(text) +
           "</option>";
  return out + "</select></label>\n";
}

std::string Checkbox(const PageContext& page, const std::string& name, const std::string& label) {
  // Presence alone ticks the box, whatever the value, because a browser leaves an unticked box out
  // of the query.
  const bool on = Param(page.Query, name).has_value();
  return "<label><input type=\"checkbox\" name=\"" + name + "\" value=\"1\"" + (on ? " checked" : "") + "> " +
         Escape(label) + "</label>\n";
}

// The fields every form shares: the period, the limit, the catalogue.
std::string PeriodFields(const PageContext& page, const char* fromDefault, const char* toDefault) {
  // Each catalogue's key serves as both the value sent and the text shown. The default dates come
  // from the caller, as the two forms start with different periods.
  const Lang l = page.Language;
  std::vector<std::pair<std::string, std::string>> catalogues;
  for (const std::string& c : page.Catalogues) catalogues.emplace_back(c, c);
  return "<fieldset><legend>" + std::string(Tr(l, "Period and stars")) + "</legend>\n" +
         Input(page, "from", Tr(l, "From (YYYY-MM-DD)"), fromDefault) +
         Input(page, "to", Tr(l, "To (YYYY-MM-DD)"), toDefault) +
         Input(page, "mag", Tr(l, "Limiting magnitude"), "7", "4") +
         Select(page, "catalogue", Tr(l, "Catalogue"), catalogues) + "</fieldset>\n";
}

const char* PhenomenonWord(Lang l, const std::string& code) {
  // Another code gives empty text, so the table's cell stays blank.
  return code == "D" ? Tr(l, "disappearance") : code == "R" ? Tr(l, "reappearance") : "";
}

const char* LimbWord(Lang l, const std::string& limb) {
  return limb == "bright" ? Tr(l, "bright limb") : limb == "dark" ? Tr(l, "dark limb") : "";
}

}  // namespace

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source characters, so the '&' of an entity just written is not escaped
  // again. Text that is already escaped would be: "&amp;" becomes "&amp;amp;", so each text must
  // pass through here once.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UrlEncode(const std::string& text) {
  std::string out;
  // The bytes are read as unsigned because a plain char may be negative from 0x80 up, and would
  // then print as more than two hex digits. UTF-8 text is encoded byte by byte: "é" gives %C3%A9,
  // and a space %20.
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the terminator.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string QueryString(const Params& params, const std::vector<std::string>& leaveOut) {
  std::string out;
  // Parameters keep their order, and a repeated name is written each time it occurs. The result is
  // encoded for a URL but not for HTML, so callers still pass it through Escape.
  for (const auto& [name, value] : params) {
    if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
    out += (out.empty() ? "" : "&") + UrlEncode(name) + "=" + UrlEncode(value);
  }
  return out;
}

std::vector<std::map<std::string, std::string>> ParseCsv(const std::string& text) {
  // Read one character at a time with a single state, inside quotes or not. Inside them commas and
  // line breaks are plain text, so "a ""b"", c",5 gives two fields: a "b", c and 5.
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields;
  std::string field;
  // `any` records that the line has held something, even if the current field is empty. It keeps a
  // line such as "," (two empty fields) while a blank line is dropped.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote stands for one quote character; the extra step skips the second, which
      // would otherwise close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      // A moved-from string has no promised content, so it is cleared before the next field is
      // collected.
      field.clear();
      any = true;
    } else if (c == '\r' || c == '\n') {
      // CR LF is taken as one line end; a lone CR or a lone LF also ends the line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !field.empty()) {
        fields.push_back(std::move(field));
        lines.push_back(std::move(fields));
      }
      fields.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  // The last line may lack a line end, so what has been collected is stored here.
  if (any || !field.empty()) {
    fields.push_back(std::move(field));
    lines.push_back(std::move(fields));
  }
  std::vector<std::map<std::string, std::string>> rows;
  // Row 0 is the header, so a text with a header alone, or no text, gives no rows. A short line
  // lacks its last columns, which Field reads as empty; fields beyond the header are dropped.
  for (std::size_t r = 1; r < lines.size(); ++r) {
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < lines[0].size() && k < lines[r].size(); ++k) row[lines[0][k]] = lines[r][k];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string EventsPage(const PageContext& page, const std::string& csv, const std::string& error, bool ran) {
  const Lang l = page.Language;
  std::string body;
  if (!error.empty()) body += "<p class=\"error\" role=\"alert\">" + Escape(error) + "</p>\n";
  // The first option has an empty value, so it is the one selected when the request names no
  // place.
  std::vector<std::pair<std::string, std::string>> places = {{"", Tr(l, "(coordinates below)")}};
  for (const std::string& p : page.PlaceNames) places.emplace_back(p, p);
  std::vector<std::pair<std::string, std::string>> methods;
  for (const std::string& m : page.Methods) methods.emplace_back(m, m);
  // A GET form replaces the query of its address, so the language travels as a hidden field. The
  // image input is named "click", which makes the browser send click.x and click.y.
  body += "<form method=\"get\" action=\"/\" class=\"query\">\n<input type=\"hidden\" name=\"lang\" value=\"" +
          std::string(LangCode(l)) + "\">\n<fieldset><legend>" + Tr(l, "Place") + "</legend>\n" +
          Select(page, "place", Tr(l, "A place of the list"), places) +
          Input(page, "lon", Tr(l, "Longitude east"), "") + Input(page, "lat", Tr(l, "Latitude north"), "") +
          Input(page, "height", Tr(l, "Height above the ellipsoid (m)"), "", "6") + "<p class=\"hint\">" +
          Tr(l, "Or click the map to take its point:") + "</p>\n" +
          "<input type=\"image\" name=\"click\" src=\"/static/world.svg\" width=\"" + std::to_string(kWorldWidth) +
          "\" height=\"" + std::to_string(kWorldHeight) + "\" alt=\"" + Tr(l, "World map") + "\" class=\"world\">\n" +
          "</fieldset>\n" + PeriodFields(page, "2027-01-01", "2027-01-31") + "<fieldset><legend>" + Tr(l, "Method") +
          "</legend>\n" + Select(page, "method", Tr(l, "Method"), methods) +
          Checkbox(page, "planets", Tr(l, "Planets too")) + "</fieldset>\n<p><button type=\"submit\">" +
          Tr(l, "Predict") + "</button></p>\n</form>\n";
  // Without a run there is just the form, with the error if there is one; this keeps it apart from
  // a run that found nothing, which gets its own message below.
  if (!ran) return Shell(page, Tr(l, "Lunar occultations"), body);

  const auto rows = ParseCsv(csv);
  // Language and format are taken out because the links below add their own, and the click's point
  // because it belongs to the submit and not to the run.
  const std::string query = QueryString(page.Query, {"lang", "format", "click.x", "click.y"});
  body += "<section><h2>" + std::string(Tr(l, "Events")) + " (" + std::to_string(rows.size()) + ")</h2>\n";
  body += "<p class=\"downloads\">" + std::string(Tr(l, "Download:")) + " <a href=\"/api/events?" + Escape(query) +
          "&amp;format=csv\">csv</a> · <a href=\"/api/events?" + Escape(query) +
          "&amp;format=json\">json</a> · <a href=\"/api/events?" + Escape(query) +
          "&amp;format=ics\">ics</a> · <a href=\"/api/events?" + Escape(query) + "\">" + Tr(l, "table") + "</a>";
  if (!rows.empty()) {
    // The feed takes its coordinates from the first row, so they are those the run reported,
    // however the place was given. The limit falls back to 7, the same default as the form's.
    const std::string lat = Field(rows.front(), "lat"), lon = Field(rows.front(), "lon_east");
    const std::string feed = "calendar.ics?lat=" + UrlEncode(lat) + "&lon=" + UrlEncode(lon) +
                             "&mag=" + UrlEncode(Value(page, "mag", "7")) + "&days=60";
    body += " · " + std::string(Tr(l, "calendar of the next 60 days:")) + " <a href=\"/" + Escape(feed) + "\">ics</a>";
    // A host name or address as a URL takes it; another Host is not linked.
    const bool plainHost =
        !page.Host.empty() &&
        page.Host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
            std::string::npos;
    if (plainHost)
      body += ", <a class=\"webcal\" href=\"webcal://" + Escape(page.Host) + "/" + Escape(feed) + "\">" +
              Tr(l, "subscribe") + "</a>";
  }
  body += "</p>\n";
  if (rows.empty()) {
    body += "<p>" + std::string(Tr(l, "No star is occulted in the period.")) + "</p>\n</section>\n";
    return Shell(page, Tr(l, "Lunar occultations"), body);
  }
  body += "<table class=\"events\">\n<thead><tr><th>" + std::string(Tr(l, "Date and time (UT)")) + "</th><th>" +
          Tr(l, "Phenomenon") + "</th><th>PA</th><th>h</th><th>a</th><th>b</th><th>" + Tr(l, "Mag") + "</th><th>" +
          Tr(l, "Star") + "</th><th>" + Tr(l, "Limb") + "</th><th>" + Tr(l, "Lit, %") + "</th><th>" + Tr(l, "Sun h") +
          "</th><th>" + Tr(l, "To the limit, km") + "</th></tr></thead>\n<tbody>\n";
  for (const auto& row : rows) {
    const std::string time = Field(row, "time_utc");
    // The query is already URL-encoded, so only the star and the time are encoded here. The '&'
    // signs are left bare because Escape treats the whole link when it is written below.
    const std::string link = "/event?" + query + "&star=" + UrlEncode(Field(row, "star")) + "&at=" + UrlEncode(time) +
                             "&lang=" + LangCode(l);
    const std::string limit = Field(row, "limit_km");
    // The date is the first ten characters and the time the ten from index 11, so the separator at
    // index 10 gives way to a space. With no limit_km the last cell stays empty, without a lone
    // bracket and degree sign.
    body += "<tr class=\"event\"><td class=\"time\">" + Escape(time.substr(0, 10) + " " + time.substr(11, 10)) +
            "</td><td>" + Escape(PhenomenonWord(l, Field(row, "event"))) + "</td><td>" + Escape(Field(row, "pa")) +
            "</td><td>" + Escape(Field(row, "star_alt")) + "</td><td>" + Escape(Field(row, "a")) + "</td><td>" +
            Escape(Field(row, "b")) + "</td><td>" + Escape(Field(row, "mag")) + "</td><td><a href=\"" + Escape(link) +
            "\">" + Escape(Field(row, "star")) + "</a></td><td>" + Escape(LimbWord(l, Field(row, "limb"))) +
            "</td><td>" + Escape(Field(row, "illuminated")) + "</td><td>" + Escape(Field(row, "sun_alt")) +
            "</td><td>" + Escape(limit.empty() ? "" : limit + " (" + Field(row, "limit_az") + "°)") + "</td></tr>\n";
  }
  body += "</tbody></table>\n</section>\n";
  return Shell(page, Tr(l, "Lunar occultations"), body);
}

std::string EventPage(const PageContext& page, const std::map<std::string, std::string>& row) {
  const Lang l = page.Language;
  const std::string time = Field(row, "time_utc");
  const std::string day = time.substr(0, 10);
  const std::string star = Field(row, "star");
  // The run of the event's day for its star alone: the same place, method and limit.
  Params one;
  for (const auto& [n, v] : page.Query)
    if (n != "from" && n != "to" && n != "star" && n != "at" && n != "lang" && n != "format" && n != "click.x" &&
        n != "click.y")
      one.emplace_back(n, v);
  // Both ends are the event's own day, so a contact on 2027-01-18 found in a run of a month asks
  // for from=2027-01-18&to=2027-01-18 and its star. The old values were left out above, or each
  // name would occur twice.
  one.emplace_back("from", day);
  one.emplace_back("to", day);
  one.emplace_back("star", star);
  // Escaped once here, so it goes straight into both image addresses, which ask for the same run.
  const std::string q = Escape(QueryString(one));
  std::string body = "<h2>" + Escape(star) + " — " + Escape(PhenomenonWord(l, Field(row, "event"))) + " " +
                     Escape(day + " " + time.substr(11, 10)) + " UT</h2>\n<dl class=\"circumstances\">\n";
  // Pairs of csv column and English label, in the order shown. The first must match the csv header
  // exactly or the entry is silently skipped; the second is what Tr is given to translate.
  const std::vector<std::pair<const char*, const char*>> fields = {
      {"place", "Place"},
      {"method", "Method"},
      {"mag", "Magnitude"},
      {"pa", "Position angle, °"},
      {"star_alt", "Altitude of the star, °"},
      {"a", "a, min/°"},
      {"b", "b, min/°"},
      {"moon_alt", "Altitude of the Moon, °"},
      {"moon_az", "Azimuth of the Moon, °"},
      {"sun_alt", "Altitude of the Sun, °"},
      {"elongation", "Elongation, °"},
      {"illuminated", "Lit, % (+ waxing, − waning)"},
      {"limb", "Limb"},
      {"cusp_angle", "Cusp angle, °"},
      {"cusp", "Cusp"},
      {"star_ra", "Apparent right ascension, °"},
      {"star_dec", "Apparent declination, °"},
      {"depth", "Depth inside the limb, % of the radius"},
      {"near_graze", "Near a graze"},
      {"limit_km", "Distance to the limit line, km"},
      {"limit_az", "Direction of the limit line, °"},
      {"delta_t", "ET − UT, s"},
      {"disc_first_utc", "Disc: first contact"},
      {"disc_last_utc", "Disc: last contact"},
      {"disc_radius", "Disc radius, ″"},
  };
  for (const auto& [name, label] : fields) {
    std::string value = Field(row, name);
    // An empty or absent field leaves out its label too, so the list shows just what the row
    // holds.
    if (value.empty()) continue;
    // The names are C strings, and == between two of those would compare addresses, hence the
    // std::string.
    if (std::string(name) == "limb") value = LimbWord(l, value);
    if (std::string(name) == "near_graze") value = value == "true" ? Tr(l, "yes") : Tr(l, "no");
    body += "<dt>" + Escape(Tr(l, label)) + "</dt><dd>" + Escape(value) + "</dd>\n";
  }
  body += "</dl>\n<figure><img class=\"moon-view\" src=\"/api/moon-view.svg?" + q + "\" alt=\"" +
          Escape(Tr(l, "The Moon at the occultation")) + "\" width=\"1000\" height=\"720\"><figcaption>" +
          Tr(l, "The Moon as seen from the place: north up, and zenith up") + "</figcaption></figure>\n" +
          "<figure><img class=\"world-map\" src=\"/api/map.svg?" + q + "\" alt=\"" +
          Escape(Tr(l, "Where the occultation is seen")) + "\" width=\"1100\" height=\"640\"><figcaption>" +
          Tr(l, "Where the occultation is seen") + "</figcaption></figure>\n";
  return Shell(page, star + " " + day, body);
}

std::string GrazesPage(const PageContext& page, const std::string& csv, const std::string& error, bool ran) {
  const Lang l = page.Language;
  std::string body;
  if (!error.empty()) body += "<p class=\"error\" role=\"alert\">" + Escape(error) + "</p>\n";
  std::vector<std::pair<std::string, std::string>> places = {{"", Tr(l, "(the region below)")}};
  for (const std::string& p : page.PlaceNames) places.emplace_back(p, p);
  body += "<form method=\"get\" action=\"/grazes\" class=\"query\">\n<input type=\"hidden\" name=\"lang\" value=\"" +
          std::string(LangCode(l)) + "\">\n<fieldset><legend>" + Tr(l, "Region") + "</legend>\n" +
          Select(page, "place", Tr(l, "Round a place of the list"), places) +
          Input(page, "radius", Tr(l, "Radius (km)"), "", "6") +
          Input(page, "region", Tr(l, "Or a box: west,south,east,north"), "", "24") +
          Input(page, "step", Tr(l, "Step of the line (°)"), "0.5", "4") + "</fieldset>\n" +
          PeriodFields(page, "2027-01-18", "2027-01-18") + "<p><button type=\"submit\">" + Tr(l, "Find the limits") +
          "</button></p>\n</form>\n";
  // The form alone when nothing was run, so that an empty result further down can say that no
  // limit was found.
  if (!ran) return Shell(page, Tr(l, "Grazes of a region"), body);
  const auto rows = ParseCsv(csv);
  const std::string query = QueryString(page.Query, {"lang", "format"});
  // One limit: the points of a star's northern or southern limit in a row.
  struct Limit {
    std::string Star, Mag, Which, First, Last;
    // Set to 0 when a limit is opened and raised for each row, its first one included.
    int Points = 0;
  };
  std::vector<Limit> limits;
  for (const auto& row : rows) {
    const std::string star = Field(row, "star"), which = Field(row, "limit"), time = Field(row, "time_utc");
    // A new limit starts where the star or the side differs from the row before, so the csv must
    // keep the points of a limit together and in time order. Rows A N, A N, A S give two limits,
    // of 2 points and 1.
    if (limits.empty() || limits.back().Star != star || limits.back().Which != which)
      limits.push_back({star, Field(row, "mag"), which, time, time, 0});
    // Moves on with each row, so it ends at the limit's last point; a limit of one point has equal
    // first and last times.
    limits.back().Last = time;
    ++limits.back().Points;
  }
  body += "<section><h2>" + std::string(Tr(l, "Limits")) + " (" + std::to_string(limits.size()) + ")</h2>\n";
  body += "<p class=\"downloads\">" + std::string(Tr(l, "Download:")) + " <a href=\"/api/grazes?" + Escape(query) +
          "&amp;format=kml\">KML</a> · <a href=\"/api/grazes?" + Escape(query) +
          "&amp;format=gpx\">GPX</a> · <a href=\"/api/grazes?" + Escape(query) +
          "&amp;format=csv\">csv</a> · <a href=\"/api/grazes?" + Escape(query) + "\">" + Tr(l, "table") + "</a></p>\n";
  if (limits.empty()) {
    body += "<p>" + std::string(Tr(l, "No limit crosses the region in the period.")) + "</p>\n</section>\n";
    return Shell(page, Tr(l, "Grazes of a region"), body);
  }
  body += "<table class=\"limits\">\n<thead><tr><th>" + std::string(Tr(l, "Star")) + "</th><th>" + Tr(l, "Mag") +
          "</th><th>" + Tr(l, "Limit") + "</th><th>" + Tr(l, "From (UT)") + "</th><th>" + Tr(l, "To (UT)") +
          "</th><th>" + Tr(l, "Points") + "</th><th>" + Tr(l, "Map") + "</th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < limits.size(); ++k) {
    const Limit& g = limits[k];
    // "N" is shown as northern and any other value as southern. The map link sends the run's query
    // with the limit's place in this table, counted from 1, so the third row asks for n=3. The
    // number means something only with the same query and the same grouping of rows.
    body += "<tr class=\"limit\"><td>" + Escape(g.Star) + "</td><td>" + Escape(g.Mag) + "</td><td>" +
            Escape(g.Which == "N" ? Tr(l, "northern") : Tr(l, "southern")) + "</td><td>" + Escape(g.First) +
            "</td><td>" + Escape(g.Last) + "</td><td>" + std::to_string(g.Points) +
            "</td><td><a href=\"/api/graze-map.svg?" + Escape(query) + "&amp;n=" + std::to_string(k + 1) +
            "\">SVG</a></td></tr>\n";
  }
  body += "</tbody></table>\n</section>\n";
  return Shell(page, Tr(l, "Grazes of a region"), body);
}

std::string ErrorPage(const PageContext& page, int status, const std::string& message) {
  const Lang l = page.Language;
  // The status is just text here; setting the response's own status is up to the caller. The usual
  // frame is kept, so the reader can switch language or go back to a form.
  return Shell(page, Tr(l, "Lunar occultations"),
               "<p class=\"error\" role=\"alert\">" + std::to_string(status) + ": " + Escape(message) + "</p>\n");
}

const std::string& StyleSheet() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid; the language makes this first construction safe between threads. The rule for
  // td:nth-child(8) aligns the star's column of the events table to the left and must change if
  // the columns move.
  static const std::string css =
      "body{font-family:'DejaVu Sans',sans-serif;margin:1em 2em;color:#111;background:#fcfcfa}\n"
      "header{display:flex;flex-wrap:wrap;align-items:baseline;gap:1.5em;border-bottom:1px solid #ccc}\n"
      "h1{font-size:1.4em;margin:.3em 0}nav a{color:#124}\n"
      "fieldset{border:1px solid #ccc;margin:.6em 0;padding:.5em 1em}legend{font-weight:bold}\n"
      "label{display:inline-block;margin:.2em 1em .2em 0}\n"
      "input.world{display:block;border:1px solid #999;cursor:crosshair;max-width:100%;height:auto}\n"
      "table{border-collapse:collapse;font-size:.9em}th,td{border:1px solid #ccc;padding:.15em .5em;"
      "text-align:right}td:nth-child(8),td:first-child{text-align:left}th{background:#eee}\n"
      "tr.event:hover{background:#f3f0e0}.error{color:#a00;font-weight:bold}.hint{margin:.2em 0;color:#555}\n"
      "dl.circumstances{display:grid;grid-template-columns:max-content auto;gap:.1em 1em}dt{color:#555}"
      "dd{margin:0}\nfigure img{max-width:100%;height:auto;border:1px solid #ccc}\n";
  return css;
}

}  // namespace serve
