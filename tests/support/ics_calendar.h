// A whole iCalendar file of several places in one text, as tarvin-predict
// writes it from the calendar's parts: for tests of the calendar as a file.
#pragma once

#include <string>
#include <vector>

#include "predict/event_formats.h"

namespace predict {

// The calendar with one VEVENT per occultation of each place, `stampMjd`
// the DTSTAMP of every event (UT).
inline std::string IcsCalendar(const std::vector<RowContext>& contexts,
                               const std::vector<std::vector<TEventRec>>& events, Real stampMjd) {
  std::string out = IcsCalendarHead();
  for (std::size_t k = 0; k < contexts.size() && k < events.size(); ++k)
    out += IcsEvents(contexts[k], events[k], stampMjd);
  out += IcsCalendarTail();
  return out;
}

}  // namespace predict
