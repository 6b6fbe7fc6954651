#include "platform/worker_pool.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace predict {

namespace {

// How long a thread watches before it sleeps: far longer than the gap
// between the steps of one run, far shorter than anything a person notices.
constexpr std::chrono::microseconds kWatch{200};

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// True when `done` holds within kWatch.
template <typename Done>
bool WatchFor(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int k = 0;; ++k) {
    if (done()) return true;
    Relax();
    if (k % 64 == 63 && std::chrono::steady_clock::now() > until) return done();
  }
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void WorkerPool::TakeTasks() {
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*task_)(i);
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  const auto news = [&] { return stopping_.load() || generation_.load() != seen; };
  for (;;) {
    if (!WatchFor(news)) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, news);
    }
    if (stopping_.load()) return;
    seen = generation_.load();
    TakeTasks();
    if (busy_.fetch_sub(1) == 1) {
      // The caller may be asleep: the mutex orders this notice after its
      // look at busy_.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.notify_one();
    }
  }
}

void WorkerPool::Run(int count, const std::function<void(int)>& task) {
  if (helpers_.empty() || count <= 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count;
    next_.store(0);
    busy_.store(static_cast<int>(helpers_.size()));
    ++generation_;
  }
  wake_.notify_all();
  TakeTasks();
  WaitForHelpers();
  task_ = nullptr;
}

void WorkerPool::WaitForHelpers() {
  const auto done = [&] { return busy_.load() == 0; };
  if (WatchFor(done)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, done);
}

void WorkerPool::Start(int count, const std::function<void(int)>& task) {
  if (helpers_.empty() || count <= 0) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    startedTask_ = task;  // a copy: the caller's may be a temporary
    task_ = &startedTask_;
    count_ = count;
    next_.store(0);
    busy_.store(static_cast<int>(helpers_.size()));
    ++generation_;
    started_ = true;
  }
  wake_.notify_all();
}

void WorkerPool::Wait() {
  if (!started_) return;
  WaitForHelpers();
  task_ = nullptr;
  started_ = false;
}

TaskThread::TaskThread() : thread_([this] { Work(); }) {}

TaskThread::~TaskThread() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TaskThread::Start(std::function<void()> task) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    task_ = std::move(task);
    busy_ = true;
  }
  changed_.notify_all();
}

void TaskThread::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
}

void TaskThread::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || busy_; });
    if (stopping_) return;
    // The task runs without the lock, and what it holds is let go on this
    // thread before Wait returns.
    std::function<void()> task = std::move(task_);
    task_ = nullptr;
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace predict
