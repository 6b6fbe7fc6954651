// A run for Moscow over the dates given, with the bundled catalogue, the
// normal method, 7 mag and ET - UT of 69 s, for tests to adjust.
#pragma once

#include <string>

#include "predict/engine.h"
#include "predict/period.h"

inline predict::RunInput MoscowRun(int y1, int m1, int d1, int y2, int m2, int d2) {
  predict::RunInput in;
  in.CataloguePath = std::string(TARVIN_SOURCE_DIR) + "/data/tarvin.dat";
  in.StarFileName = "tarvin.dat";
  in.PlaceName = "Москва";
  in.LongitudeEast = 37 + 34 / 60.0L;
  in.Latitude = 55 + 45 / 60.0L;
  const predict::Period p = predict::PeriodFromDates(static_cast<std::int16_t>(y1), static_cast<std::int16_t>(m1),
                                                     static_cast<std::int16_t>(d1), static_cast<std::int16_t>(y2),
                                                     static_cast<std::int16_t>(m2), static_cast<std::int16_t>(d2));
  in.StartT = p.StartT;
  in.EndT = p.EndT;
  in.DeltaT = 69;
  return in;
}
