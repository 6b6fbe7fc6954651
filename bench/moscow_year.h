// The run the benchmarks time: Moscow over 2027 with a catalogue's stars to
// 8 mag, ET - UT of 69 s, the table always kept, no tones.
#pragma once

#include <string>

#include "predict/engine.h"
#include "predict/period.h"

namespace bench {

inline predict::RunInput MoscowYear(const std::string& catalogue) {
  predict::RunInput in;
  in.CataloguePath = catalogue;
  in.PlaceName = "Москва";
  in.LongitudeEast = 37.5667L;
  in.Latitude = 55.75L;
  const predict::Period p = predict::PeriodFromDates(2027, 1, 1, 2027, 12, 31);
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  in.DeltaT = 69;
  in.MagIndex = 3;
  in.SoundOn = false;
  in.AlwaysKeepLines = true;
  return in;
}

// The filters of the Swiss Ephemeris' local search (an occultation seen
// from the place: the Moon above the horizon, by day or by night), as the
// table's filters say it: a contact higher than 0 degrees, any Sun.
inline predict::EventFilters AboveTheHorizon() {
  predict::EventFilters seen;
  seen.MinAltitude = 0;
  seen.SunSineLimit = 2;
  return seen;
}

}  // namespace bench
