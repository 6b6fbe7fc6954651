// The calculation run without a screen: the passes over the catalogue, the
// 10-day chunks of the period, the Moon's fit per chunk, every star tested,
// the events gathered in time order and turned into the results table. All
// a person would see or answer goes through a RunObserver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/heapbudget.h"
#include "predict/catalogue.h"
#include "predict/events.h"
#include "predict/observer.h"

namespace predict {

inline constexpr Real kChunkLength = 0.0002737850787L;  // Julian centuries (10 days)
inline constexpr Real kFitMargin = 0.00000342L;         // Julian centuries (about 3 hours)
inline constexpr Real kLastChunkExtra = 0.000001L;      // the last chunk ends this far past EndT

struct RunInput {
  std::string CataloguePath;  // the file to open
  std::string StarFileName;   // as shown to the user
  std::string PlaceName;
  Real Longitude = 0;  // degrees, positive WEST
  Real Latitude = 0;   // degrees, positive north
  Real StartT = 0;     // Julian centuries from J2000.0
  Real EndT = 0;
  Real DeltaT = 0;     // seconds
  int MagIndex = 2;       // 0..3: limit 5..8 mag
  int AccuracyIndex = 1;  // 0..3: fast, normal, precise, reference
  Real HeightMetres = 0;  // above the WGS 84 ellipsoid; the reference method only
  bool SoundOn = true;
  // The table always goes to the returned lines (tarvin-predict): no
  // question about the window's memory.
  bool AlwaysKeepLines = false;
  LoaderLimits Limits;
};

struct RunOutcome {
  bool CatalogueOpened = true;
  // The reference method lacks an ephemeris file for the period (the
  // message named it); nothing was computed.
  bool EphemerisMissing = false;
  bool Aborted = false;  // by the user or for lack of memory
  std::int32_t OccultedCount = 0;
  std::int32_t Passes = 0;
  std::int32_t Chunks = 0;  // chunks of the last pass
  OutputMode Mode = OutputMode::Window;
  // The table when Mode is Window and something was found (title, header,
  // event lines, closing line); the owner keeps the budget charge.
  TLineCollection Lines;
  std::string ResultsFile;  // Mode File: where the events went
};

// Fit order of a calculation method: 4, 8 or 12.
inline std::int16_t FitOrder(int accuracyIndex) { return static_cast<std::int16_t>(4 * accuracyIndex + 4); }

// Place name without trailing blanks.
std::string TrimPlaceName(const std::string& name);

// The progress window's period line of a chunk.
std::string PeriodLine(Real chunkStart, Real chunkEnd);

// For the reference method: whether the ephemeris files of the period are
// there (else the error message names the years and the package), and the
// Swiss Ephemeris pointed at them.
bool ReferenceEphemerisReady(const RunInput& input, RunObserver& observer);

RunOutcome RunCalculation(const RunInput& input, RunObserver& observer, platform::HeapBudget& budget);

}  // namespace predict
