// A fixed set of threads that share out the numbered tasks of one step; the
// calling thread works too and the step returns when every task is done.
// The engine runs hundreds of short steps in a large run: between steps the
// threads watch for the next one for a short while before they sleep, and
// the calling thread watches for the end of a step before it sleeps, so
// that a step costs no sleep and wake-up of every thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace predict {

class WorkerPool {
 public:
  // `threads` counts the calling thread: 1 runs every task on it.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // Runs task(i) for every i in [0, count), each exactly once.
  void Run(int count, const std::function<void(int)>& task);
  // The same on the other threads only, while the calling thread goes on
  // (with one thread, on the calling thread before Start returns); Wait
  // returns when every task is done. The pool keeps a copy of `task`; no
  // other step starts before Wait.
  void Start(int count, const std::function<void(int)>& task);
  void Wait();

 private:
  void Work();
  void TakeTasks();
  void WaitForHelpers();  // until every helper is done with the step

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  // Written under the mutex, read by the watching threads without it.
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> busy_{0};  // helpers still in the current step
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  bool started_ = false;  // a step of Start not yet waited for
  std::function<void(int)> startedTask_;
};

// One thread of its own that runs a task at a time while the caller goes
// on. It stays for the next task: no thread is made, and its stack mapped
// and unmapped, for each.
class TaskThread {
 public:
  TaskThread();
  ~TaskThread();  // waits for the task under way
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  // Runs `task` on the thread, once the task before is done. The task
  // keeps what goes wrong to itself (an exception leaving it ends the
  // program).
  void Start(std::function<void()> task);
  // Returns when the task under way, if any, is done.
  void Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;  // given, not yet taken by the thread
  bool busy_ = false;           // from Start until the task is done
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace predict
