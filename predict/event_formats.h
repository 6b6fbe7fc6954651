// The events of a run, with their circumstances, as text for other programs:
// CSV (RFC 4180), JSON Lines and iCalendar (RFC 5545). All three are UTF-8.
// A row names its place, so that the rows of several places can share one
// output.
#pragma once

#include <string>
#include <vector>

#include "astro/height.h"
#include "predict/events.h"

namespace predict {

// What every row of one place and run says besides the event.
struct RowContext {
  std::string Place;                    // the place's name, trailing blanks removed
  Real LonEast = 0;                     // degrees, east positive
  Real Latitude = 0;                    // degrees, north positive
  std::string Method;                   // "fast", "normal", "precise", ...
  Real DeltaT = 0;                      // ET - UT used, seconds
  astro::EllipsoidHeight HeightMetres;  // the reference method's
  // A run with the planets: every row ends with the disc's columns
  // (disc_first_utc, disc_last_utc, disc_radius, disc_partial), empty for a
  // star, and the same four of Saturn's rings (ring_first_utc,
  // ring_last_utc, ring_radius, ring_partial), empty but on Saturn's rows. Without them a row is what it has always
  // been.
  bool Planets = false;
};

// An MJD (UT) as ISO 8601 UTC to a tenth of a second: 2027-01-02T02:17:24.3Z.
std::string IsoTime(Real mjd);
// The same in whole seconds in the basic form of iCalendar: 20270102T021724Z.
std::string IcsTime(Real mjd);

// Fixed-point text with `decimals` digits, "." as the point, no "-0".
std::string FixedText(Real value, int decimals);

// "D" for a disappearance, "R" for a reappearance.
const char* EventCode(const TEventRec& event);

// CSV: the header line and one row per event, each ended by CR LF.
std::string CsvHeader(bool planets = false);
std::string CsvRow(const RowContext& context, const TEventRec& event);
// A field quoted as RFC 4180 asks when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

// JSON Lines: one object per event, ended by LF.
std::string JsonRow(const RowContext& context, const TEventRec& event);
std::string JsonString(const std::string& text);

// iCalendar: one VEVENT per occultation, from the disappearance to the
// reappearance; `stampMjd` is the DTSTAMP of every event (UT). Lines end in
// CR LF and are folded at 75 octets. The calendar in parts, written one
// after the other: its opening lines, the VEVENTs of each place, its
// closing line.
std::string IcsCalendarHead();
std::string IcsEvents(const RowContext& context, const std::vector<TEventRec>& events, Real stampMjd);
std::string IcsCalendarTail();
// One iCalendar content line folded at 75 octets (without cutting a UTF-8
// character), each physical line ended by CR LF.
std::string IcsFold(const std::string& line);
// TEXT value escaping: backslash, semicolon, comma and line ends.
std::string IcsText(const std::string& text);

}  // namespace predict
