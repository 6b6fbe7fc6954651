/*
 * Shares a task's indices among helper threads through one counter. Run works alongside the
 * helpers and returns when all are done; Start leaves the work to them, and Wait blocks until they
 * finish. Both publish the task under the mutex, then raise generation_ to release the helpers.
 * One batch must end before the next, since they share these fields.
 */
#include "predict/worker_pool.h"

namespace predict {

WorkerPool::WorkerPool(int threads) {
  // Counts from 1 because Run's caller works too: 4 threads start 3 helpers.
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void WorkerPool::TakeTasks() {
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*task_)(i);
}

void WorkerPool::Work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    TakeTasks();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) finished_.notify_one();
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
    // Counts helpers, not tasks: each must check in, even one that found no index left, before
    // task_ may change.
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  TakeTasks();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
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
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
    started_ = true;
  }
  wake_.notify_all();
}

void WorkerPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) return;
  finished_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
  started_ = false;
}

}  // namespace predict
