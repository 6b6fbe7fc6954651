#include "predict/engine.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "astro/textformat.h"
#include "astro/ephemeris.h"
#include "astro/transforms.h"
#include "platform/files.h"
#include "predict/geometry.h"
#include "predict/method.h"

namespace predict {

std::string TrimPlaceName(const std::string& name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string PeriodLine(Real chunkStart, Real chunkEnd) {
  const auto date = [](Real t) {
    std::int16_t d, m, y;
    Real h;
    astro::MjdToCalendar(t * astro::kDaysPerCentury + astro::kMjdJ2000, d, m, y, h);
    return astro::IntToText(d, 2) + "." + astro::IntToText(m, 2) + "." + astro::IntToText(y, 4);
  };
  return "  Период расчета : " + date(chunkStart) + " - " + date(chunkEnd) + ".";
}

bool ReferenceEphemerisReady(const RunInput& input, RunObserver& observer) {
  const auto year = [](Real t) {
    std::int16_t d, m, y;
    Real h;
    astro::MjdToCalendar(t * astro::kDaysPerCentury + astro::kMjdJ2000, d, m, y, h);
    return static_cast<int>(y);
  };
  // The chunks reach a few hours past either end of the period.
  const Real margin = 2 * kFitMargin;
  const std::vector<astro::EphemerisFile> files =
      astro::EphemerisFilesFor(year(input.StartT - margin), year(input.EndT + kLastChunkExtra + margin));
  const std::string folder = astro::EphemerisFolder();
  if (const astro::EphemerisFile* missing = astro::MissingEphemerisFile(files, folder)) {
    observer.Message(MessageKind::Error, astro::MissingEphemerisMessage(*missing, folder));
    return false;
  }
  astro::OpenEphemeris(folder);
  return true;
}

namespace {

// The chunk loop of one pass over its stars.
struct PassRunner {
  const RunInput& input;
  RunObserver& observer;
  platform::HeapBudget& budget;
  TRunState& run;
  TEventCollection& events;
  bool& abort;

  std::int32_t Run(const TStarCollection& stars) {
    Real rhoCos, rhoSin;
    astro::GeocentricSite(input.Latitude, rhoCos, rhoSin);
    const Site site{input.DeltaT, input.Longitude, rhoCos, rhoSin};
    const std::unique_ptr<ChunkMethod> method =
        MakeChunkMethod({input.AccuracyIndex, site, input.Latitude, input.HeightMetres, run.CatalogueEpoch,
                         run.CatalogueEquinox});
    const Real span = input.EndT - input.StartT;
    const auto nStars = static_cast<std::int32_t>(stars.Count());
    StarProgress progress;
    progress.StarsInPass = nStars;
    std::int32_t chunks = 0;
    Real chunkEnd = input.StartT;
    do {
      const Real chunkStart = chunkEnd;
      chunkEnd = chunkStart + kChunkLength;
      if (chunkEnd > input.EndT) chunkEnd = input.EndT + kLastChunkExtra;
      ++chunks;
      observer.ChunkStarted(PeriodLine(chunkStart, chunkEnd));
      std::vector<std::string> failure;
      if (!method->BeginChunk(chunkStart, chunkEnd, failure)) {
        observer.Message(MessageKind::Error, failure);
        abort = true;
        run.LastPass = true;
        break;
      }
      const Real middle = (chunkStart + chunkEnd) / 2;
      const Real doneBefore = span > 0 ? (chunkStart - input.StartT) / span : 0;
      const Real chunkShare = span > 0 ? (chunkEnd - chunkStart) / span : 0;
      std::string name;
      for (std::int32_t i = 0; !abort && i < nStars; ++i) {
        Real ra, dec, mag;
        const TStarRec& star = stars.Items()[static_cast<std::size_t>(i)];
        StarMeanPlace(middle, star, run, ra, dec, mag, name);
        method->TestStar(star, ra, dec, name, mag, events, run.OccultedCount);
        progress.StarCounter = run.StarCounter;
        progress.OccultedCount = run.OccultedCount;
        progress.StarIndex = i;
        // The last chunk runs a little past the period's end: keep the bar full.
        progress.DoneFraction = std::min<Real>(1, doneBefore + chunkShare * i / nStars);
        progress.FreeBytes = budget.FreeBytes();
        if (observer.StarDone(progress)) {
          abort = true;
          run.LastPass = true;
        }
        if (budget.LowMemory()) {
          abort = true;
          run.LastPass = true;
          budget.SetLowMemSize(platform::HeapBudget::kLoweredReserve);
          observer.Tone(input.SoundOn ? 1000 : 0, 500);
          observer.Tone(0, 0);
          observer.Message(MessageKind::Error, {"Расчет прерван из за нехватки памяти!"});
        }
      }
    } while (chunkEnd < input.EndT && !abort);
    return chunks;
  }
};

}  // namespace

RunOutcome RunCalculation(const RunInput& input, RunObserver& observer, platform::HeapBudget& budget) {
  RunOutcome outcome;
  TRunState run;
  run.MagLimit = input.MagIndex + 5;
  run.LinesConsumed = 0;
  run.OccultedCount = 0;
  run.LastPass = true;
  run.SoundOn = input.SoundOn;
  run.StarFileName = input.StarFileName;
  const std::string placeName = TrimPlaceName(input.PlaceName);
  TEventCollection events(&budget);
  bool abort = false;
  if (input.AccuracyIndex == kReferenceMethod && !ReferenceEphemerisReady(input, observer)) {
    outcome.EphemerisMissing = true;
    return outcome;
  }

  do {
    std::ifstream file(input.CataloguePath, std::ios::binary);
    if (!file.is_open() || std::filesystem::is_directory(input.CataloguePath)) {
      observer.Message(MessageKind::Error,
                       {"Файл с данными по звездам не найден!", "Измените данные в меню", "Options\\Stars"});
      outcome.CatalogueOpened = false;
      return outcome;
    }
    ++outcome.Passes;
    TStarCollection stars(&budget);
    const LoadReport report = LoadStarPortion(file, run, stars, budget, observer, input.Limits);
    file.close();
    if (!report.HeaderOk) {
      observer.Message(MessageKind::Error, {"Файл " + input.StarFileName + ":",
                                            "в первой строке нет эпохи и равноденствия"});
      abort = true;
      run.LastPass = true;
    } else if (report.RefusedCount > 0) {
      observer.RefusedLines(report.RefusedCount, report.FirstRefusedLine, report.FirstReason);
    }
    if (stars.Count() == 0 && report.HeaderOk) {
      observer.Message(MessageKind::Error, {"Не хватает памяти, чтобы", "загрузить звезды"});
      abort = true;
      run.LastPass = true;
    }
    run.StarCounter = 0;
    if (report.HeaderOk) {
      observer.ProgressStarted(RunHeading{placeName, input.Latitude, 0 - input.Longitude,
                                          MethodName(input.AccuracyIndex), input.MagIndex + 5});
      PassRunner runner{input, observer, budget, run, events, abort};
      outcome.Chunks = runner.Run(stars);
      observer.ProgressFinished();
    }
  } while (!run.LastPass);

  outcome.Aborted = abort;
  outcome.OccultedCount = run.OccultedCount;
  for (int k = 1; k <= 5; ++k) observer.Tone(input.SoundOn ? 220 * k : 0, 100);
  observer.Tone(0, 0);

  if (run.OccultedCount > 0) {
    // Table lines need about 80 bytes an event; they must fit in what is
    // free above the safety reserve, with 10,000 bytes to spare.
    const auto needed = static_cast<std::uint64_t>(events.Count()) * 80;
    const std::size_t free = budget.FreeBytes();
    const std::size_t keep = budget.ReserveBytes() + 10000;
    const std::uint64_t room = free > keep ? free - keep : 0;
    outcome.Mode = OutputMode::Window;
    if (!input.AlwaysKeepLines && needed > room) {
      outcome.Mode = OutputMode::Nowhere;
      if (observer.AskYesNo({"Не хватит памяти для", "размещения результатов в окне.",
                             "Сохранить ли результаты в файле?"})) {
        outcome.ResultsFile = observer.ResultsFileName();
        if (!outcome.ResultsFile.empty()) outcome.Mode = OutputMode::File;
      }
    }
    // The table for the file is made whole first and then appended in one
    // go: a write that fails leaves the file as it was.
    std::ostringstream table;
    TLineCollection lines(&budget);
    BuildResultsTable(outcome.Mode, outcome.Mode == OutputMode::File ? &table : nullptr, placeName,
                      input.AccuracyIndex, events, lines);
    if (outcome.Mode == OutputMode::File) {
      const std::string failure = platform::AppendToFile(outcome.ResultsFile, table.str());
      if (!failure.empty())
        observer.Message(MessageKind::Error, {"Ошибка записи в файл результатов", outcome.ResultsFile, failure});
    }
    if (outcome.Mode == OutputMode::Window) outcome.Lines = std::move(lines);
  } else {
    observer.Message(MessageKind::Information, {"Ни одной звезды не покрывается"});
  }
  budget.SetLowMemSize(platform::HeapBudget::kNormalReserve);
  return outcome;
}

}  // namespace predict
