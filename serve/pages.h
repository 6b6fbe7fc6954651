// The server's HTML: the form of a place and a period with the table of its
// events, an event's page with its circumstances, its world map and the Moon
// as seen from the place, and the graze page of a region. Written on the
// server, working without scripts (the world map is a submit image: a click
// sends its point); every text from a request or from a run escaped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "serve/i18n.h"
#include "serve/query.h"

namespace serve {

// Text for HTML: & < > " ' escaped.
std::string Escape(const std::string& text);

// A parameter's value for a URL's query (RFC 3986's unreserved kept).
std::string UrlEncode(const std::string& text);

// The parameters as a query, without the leading '?'; those named in
// `leaveOut` left out.
std::string QueryString(const Params& params, const std::vector<std::string>& leaveOut = {});

// The rows of an RFC 4180 csv text with a header line, each by its column's
// name.
std::vector<std::map<std::string, std::string>> ParseCsv(const std::string& text);

// The world map of the form, plate carrée, `kWorldWidth` x `kWorldHeight`
// pixels: a click at (x, y) is the point (x / 2 - 180, 90 - y / 2).
inline constexpr int kWorldWidth = 720, kWorldHeight = 360;

struct PageContext {
  Lang Language = Lang::Ru;
  Params Query;                         // the request's parameters
  std::vector<std::string> PlaceNames;  // of the places list
  std::vector<std::string> Methods;     // the methods' keys, the default first
  std::vector<std::string> Catalogues;  // the catalogues a request may choose
  std::string Path = "/";               // of the page
  std::string Host;                     // the request's Host, for the calendar's webcal: link
};

// The page of events: the form, and (when the query names a place) the
// table of the csv rows with links to each event's page, the downloads and
// the calendar to subscribe to. `error` is shown above the form when not
// empty; `csv` holds the rows (empty when no run was asked for).
std::string EventsPage(const PageContext& page, const std::string& csv, const std::string& error, bool ran);

// The page of one contact: its circumstances (the csv row's fields), the
// world map of its occultation and the Moon at it, as images the server
// draws.
std::string EventPage(const PageContext& page, const std::map<std::string, std::string>& row);

// The graze page: its form, the limits' table, a map of each limit and the
// KML and GPX downloads.
std::string GrazesPage(const PageContext& page, const std::string& csv, const std::string& error, bool ran);

// A page that says why a request was refused.
std::string ErrorPage(const PageContext& page, int status, const std::string& message);

// The style sheet of the pages.
const std::string& StyleSheet();

}  // namespace serve
