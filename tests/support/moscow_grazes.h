// The grazes within 500 km of Moscow over the dates given, from the bundled
// catalogue to 8 mag with ET - UT of 69 s, on `threads` threads: the search
// the graze tests and the graze and map reports run.
#pragma once

#include <string>

#include "predict/period.h"
#include "surface/graze_search.h"

inline predict::GrazeInput MoscowGrazes(int y1, int m1, int d1, int y2, int m2, int d2, int threads) {
  predict::GrazeInput in;
  in.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat";
  const predict::Period period = predict::PeriodFromDates(static_cast<std::int16_t>(y1), static_cast<std::int16_t>(m1),
                                                          static_cast<std::int16_t>(d1), static_cast<std::int16_t>(y2),
                                                          static_cast<std::int16_t>(m2), static_cast<std::int16_t>(d2));
  in.StartT = period.StartT;
  in.EndT = period.EndT;
  in.DeltaT = 69;
  in.MagLimit = 8;
  in.Region.IsBox = false;
  in.Region.CentreLon = 37.6173;
  in.Region.CentreLat = 55.7558;
  in.Region.RadiusKm = 500;
  in.Threads = threads;
  return in;
}
