// The next pass of the catalogue loaded ahead on a thread of its own while
// the pass before runs, and taken only where a load at that moment would
// have had the same outcome.
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "catalogue/catalogue.h"
#include "platform/worker_pool.h"

namespace predict {

// What a load ahead started from and left behind.
struct PortionPrefetch::Loaded {
  // The loader's calls of the observer, kept in order; a progress call with
  // the bytes the stars had been charged then in place of the free bytes.
  struct Recorder : LoadObserver {
    enum class Kind : std::uint8_t { kStarted, kProgress, kFinished, kNotice };
    struct Call {
      Kind kind;
      bool soundOn = false;
      std::int32_t linesRead = 0, stored = 0;
      Real magLimit = 0;
      std::size_t charged = 0;
    };
    std::vector<Call> calls;
    std::string starFileName;
    void LoadingStarted(const std::string& name) override {
      starFileName = name;
      calls.push_back({Kind::kStarted});
    }
    void LoadingProgress(std::int32_t linesRead, Real magLimit, std::int32_t stored, std::size_t freeBytes) override {
      calls.push_back({Kind::kProgress, false, linesRead, stored, magLimit, kNeverShort - freeBytes});
    }
    void LoadingFinished() override { calls.push_back({Kind::kFinished}); }
    void PassNotice(bool soundOn) override { calls.push_back({Kind::kNotice, soundOn}); }
  };
  // The load's own budget is never short: no reserve, and a total that no
  // charge reaches.
  static constexpr std::size_t kNeverShort = std::numeric_limits<std::size_t>::max();

  TRunState from;  // the state the load started from
  TRunState run;   // and the state it left
  LoaderLimits limits;
  platform::HeapBudget budget{kNeverShort};
  TStarCollection stars{&budget};
  Recorder observer;
  LoadReport report;
  bool done = false;  // the file opened and the load finished
};

PortionPrefetch::PortionPrefetch(int threads) : threads_(threads) {}

PortionPrefetch::~PortionPrefetch() { Drop(); }

bool PortionPrefetch::Exact(const platform::HeapBudget& budget, const LoaderLimits& limits) {
  // free - reserve - margin > cap * record bytes, without overflow.
  const std::size_t free = budget.FreeBytes();
  if (limits.MemoryMargin >= free || budget.ReserveBytes() >= free - limits.MemoryMargin) return false;
  return (free - limits.MemoryMargin - budget.ReserveBytes()) / kStarRecordBytes > limits.StarCap;
}

void PortionPrefetch::Start(const std::string& path, const TRunState& run, const LoaderLimits& limits) {
  std::vector<TStarRec> room = std::move(room_);
  Drop();
  if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_);
  if (!loader_) loader_ = std::make_unique<TaskThread>();
  loaded_ = std::make_unique<Loaded>();
  Loaded* l = loaded_.get();
  l->stars.GiveRoom(std::move(room));
  l->from = run;
  l->run = run;
  l->limits = limits;
  l->budget.SetLowMemSize(0);
  loader_->Start([l, pool = pool_.get(), path] {
    try {
      std::ifstream file(path, std::ios::binary);
      if (!file.is_open()) return;
      l->report = LoadStarPortion(file, l->run, l->stars, l->budget, l->observer, l->limits, pool);
      l->done = true;
    } catch (...) {
      // Not taken: the pass loads itself, and meets what went wrong itself.
      l->done = false;
    }
  });
}

std::optional<LoadReport> PortionPrefetch::Take(TRunState& run, TStarCollection& stars, platform::HeapBudget& budget,
                                                LoadObserver& observer) {
  if (!loaded_) return std::nullopt;
  loader_->Wait();
  // What is left of the load goes with the next Drop, on the loading thread
  // (its memory is of that thread's heap, which the taking thread would
  // trim).
  spent_ = std::move(loaded_);
  const Loaded* l = spent_.get();
  const TRunState& from = l->from;
  // The fields of the state that LoadStarPortion reads.
  const bool sameStart = from.LastPass == run.LastPass && from.FilePosition == run.FilePosition &&
                         from.FileLinesBefore == run.FileLinesBefore && from.LinesConsumed == run.LinesConsumed &&
                         from.MagLimit == run.MagLimit && from.SoundOn == run.SoundOn &&
                         from.StarFileName == run.StarFileName;
  if (!l->done || !sameStart || !Exact(budget, l->limits)) return std::nullopt;
  const LoadReport report = l->report;
  const std::size_t free = budget.FreeBytes();
  for (const Loaded::Recorder::Call& call : l->observer.calls) {
    switch (call.kind) {
      case Loaded::Recorder::Kind::kStarted: observer.LoadingStarted(l->observer.starFileName); break;
      case Loaded::Recorder::Kind::kProgress:
        // Exact leaves room for every star of the pass: no saturation.
        observer.LoadingProgress(call.linesRead, call.magLimit, call.stored, free - call.charged);
        break;
      case Loaded::Recorder::Kind::kFinished: observer.LoadingFinished(); break;
      case Loaded::Recorder::Kind::kNotice: observer.PassNotice(call.soundOn); break;
    }
  }
  stars = std::move(spent_->stars);
  stars.ChargeTo(&budget);
  const TRunState& left = l->run;
  run.StarCounter = left.StarCounter;
  run.CatalogueEpoch = left.CatalogueEpoch;
  run.CatalogueEquinox = left.CatalogueEquinox;
  run.LinesConsumed = left.LinesConsumed;
  run.FilePosition = left.FilePosition;
  run.FileLinesBefore = left.FileLinesBefore;
  run.LastPass = left.LastPass;
  if (run.LastPass) Drop();  // no load follows: the room is not needed
  return report;
}

void PortionPrefetch::Drop() {
  if (!loader_) return;
  loader_->Wait();
  // A load not taken, what is left of one taken and the room are let go on
  // the loading thread, while the caller goes on.
  Loaded* left = loaded_.release();
  Loaded* spent = spent_.release();
  auto* room = new std::vector<TStarRec>(std::move(room_));
  room_ = {};
  loader_->Start([left, spent, room] {
    delete left;
    delete spent;
    delete room;
  });
}

}  // namespace predict
