// The calculation run without a screen: the passes over the catalogue, the
// 10-day chunks of the period, the Moon's fit per chunk, every star tested,
// the events gathered in time order and turned into the results table. All
// a person would see or answer goes through a RunObserver.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "astro/height.h"
#include "catalogue/catalogue.h"
#include "catalogue/starnames.h"
#include "platform/heapbudget.h"
#include "predict/events.h"
#include "predict/geometry.h"
#include "predict/observer.h"

namespace predict {

// The chunks are moon::kChunkLength long, fitted with moon::kFitMargin.
inline constexpr Real kLastChunkExtra = 0.000001L;  // the last chunk ends this far past EndT

// One observing place of a run of many.
struct RunPlace {
  std::string Name;
  Real LongitudeEast = 0;         // degrees, positive east
  Real Latitude = 0;              // degrees, positive north
  astro::EllipsoidHeight Height;  // a sites file's height, taken above the ellipsoid
};

// How the table of each place of a run of many comes back in
// RunOutcome::PlaceTable: as its lines, as one text (UTF-8 with LF, or code
// page 866 with CR LF, as TableText says), or not at all when only the
// events are wanted. A run of one place with threads gives its table in
// RunOutcome::TextParts for the two text forms, and as lines otherwise.
enum class PlaceTableForm : std::uint8_t { Lines, Utf8Text, Cp866Text, None };

struct RunInput {
  std::string CataloguePath;  // the file to open
  std::string StarFileName;   // as shown to the user
  std::string PlaceName;
  Real LongitudeEast = 0;  // degrees, positive east
  Real Latitude = 0;       // degrees, positive north
  Real StartT = 0;         // Julian centuries from J2000.0
  Real EndT = 0;
  Real DeltaT = 0;  // seconds
  // The reference method only: each contact takes the measured ET - UT of
  // its own instant (astro::MeasuredDeltaT); DeltaT is then only the value
  // of the period's middle that was shown.
  bool OwnDeltaT = false;
  int MagIndex = 2;                     // 0..3: limit 5..8 mag
  int AccuracyIndex = 1;                // 0..3: fast, normal, precise, reference
  astro::EllipsoidHeight HeightMetres;  // the reference method only
  bool SoundOn = true;
  EventFilters Filters;
  // Above zero: the limiting magnitude itself, in place of MagIndex + 5.
  Real MagLimit = 0;
  // Every place computed in one pass over the chunks and stars (tarvin-predict
  // --sites); the table of each goes to RunOutcome::PlaceTables. Empty: the
  // one place of PlaceName, LongitudeEast and Latitude.
  std::vector<RunPlace> Places;
  PlaceTableForm TableForm = PlaceTableForm::Lines;
  // 0: the stars tested and reported one by one on the calling thread (the
  // interactive program). N >= 1: the stars of each chunk shared out among N
  // threads, progress reported once a chunk. The table is the same.
  int Threads = 0;
  // With 2 threads or more, each pass after the first is loaded while the
  // one before runs (the same passes, stars and observer calls); false
  // loads each pass in its turn.
  bool LoadAhead = true;
  // RunOutcome::Events (and each place table's) are filled with the
  // contacts' circumstances; false saves their memory and time when only
  // the table is wanted (each event is then held only as its table needs
  // it, and RunObserver::EventsFound is given none).
  bool KeepEvents = true;
  // Only the stars the Moon can come near in a chunk are tested, and only
  // at the places that can list their events; false tests every star at
  // every place in full (for comparison).
  bool SkipDistantStars = true;
  // The table always goes to the returned lines (tarvin-predict): no
  // question about the window's memory.
  bool AlwaysKeepLines = false;
  LoaderLimits Limits;
  StarSelection Stars;  // the stars tested; empty, all (tarvin-predict --star)
  // The reference method only: the planets, Pluto and the four bright minor
  // planets too (those that Stars names, all when it is empty), their
  // centres' contacts in the table with their discs' in the circumstances.
  bool Planets = false;
};

struct RunOutcome {
  bool CatalogueOpened = true;
  // The reference method lacks an ephemeris file for the period (the
  // message named it); nothing was computed.
  bool EphemerisMissing = false;
  // The catalogue's first line holds no epoch and equinox (the message said
  // so); no star was read or tested.
  bool CatalogueHeaderBad = false;
  bool Aborted = false;  // by the user or for lack of memory
  std::int32_t OccultedCount = 0;
  std::int32_t Passes = 0;
  std::int32_t PassesLoadedAhead = 0;  // of the passes, loaded while the one before ran
  std::int32_t StarLinesRead = 0;      // star lines of the catalogue read, in all passes
  std::int32_t StarsLoaded = 0;        // stars within the limit, in all passes
  // The whole catalogue was read and held no star within the limit (none at
  // all when StarLinesRead is 0): no lack of memory stopped the run.
  bool NoStarWithinLimit = false;
  std::int32_t Chunks = 0;  // chunks of the last pass
  // Apparent places of date made in full (astro::ApparentStarPlace), in all
  // passes: one for each star and chunk that the skip and the screen kept
  // (every star and chunk without the skip); none by the reference method.
  std::int64_t ApparentPlaces = 0;
  OutputMode Mode = OutputMode::Window;
  // The table when Mode is Window and something was found (title, header,
  // event lines, closing line); the owner keeps the budget charge.
  TLineCollection Lines;
  // Instead of the lines, with threads and a text form asked for: the same
  // table as text in parts made side by side, to be written in order; the
  // bytes they hold charged to the budget.
  std::vector<std::string> TextParts;
  platform::BudgetCharge TextCharge;
  std::string ResultsFile;  // Mode File: where the events went
  // The events of the table, with their circumstances, in table order, when
  // the table went to the lines.
  std::vector<TEventRec> Events;
  // With RunInput::Places: the table of each place in the order given, each
  // as a run for that place alone would give it (an empty table too).
  struct PlaceTable {
    std::string PlaceName;
    std::int32_t OccultedCount = 0;
    TLineCollection Lines;  // PlaceTableForm::Lines
    // The text forms: every line with its line end; the bytes it holds are
    // charged to the budget.
    std::string Text;
    platform::BudgetCharge TextCharge;
    // The thread that made Text, whose heap holds it: the texts of one
    // thread are best let go together.
    std::thread::id TextMaker;
    std::vector<TEventRec> Events;  // as RunOutcome::Events
  };
  std::vector<PlaceTable> PlaceTables;
};

// Fit order of a calculation method: 4, 8 or 12.
inline std::int16_t FitOrder(int accuracyIndex) { return TraitsOf(accuracyIndex).FitOrder; }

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
