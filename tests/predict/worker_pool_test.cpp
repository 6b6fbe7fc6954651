// The worker pool runs every task of a step exactly once, with the calling
// thread (Run) or while it goes on with something else (Start, Wait).
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace predict;

namespace {

TEST(WorkerPool, EveryTaskOnceInEachStep) {
  for (int threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (int count : {0, 1, 3, 100, 1000}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      for (int step = 0; step < 3; ++step) {
        const auto task = [&](int i) { ++runs[static_cast<std::size_t>(i)]; };
        if (step == 1) {
          pool.Start(count, task);
          pool.Wait();
        } else {
          pool.Run(count, task);
        }
      }
      for (int i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 3) << threads << " " << i;
    }
  }
}

TEST(WorkerPool, StartLeavesTheCallerFreeUntilWait) {
  WorkerPool pool(3);
  std::atomic<bool> callerDone{false};
  std::atomic<int> sawCallerDone{0}, ran{0};
  const std::function<void(int)> task = [&](int) {
    // The tasks wait for the caller: a Start that ran them on the calling
    // thread would never return.
    while (!callerDone.load()) std::this_thread::yield();
    ++sawCallerDone;
    ++ran;
  };
  pool.Start(8, task);
  callerDone = true;
  pool.Wait();
  EXPECT_EQ(ran.load(), 8);
  EXPECT_EQ(sawCallerDone.load(), 8);
  pool.Wait();  // nothing started: returns at once
  // One thread: the tasks run before Start returns.
  WorkerPool one(1);
  int inline_runs = 0;
  one.Start(4, [&](int) { ++inline_runs; });
  EXPECT_EQ(inline_runs, 4);
  one.Wait();
}

// Steps in quick succession (the threads still watching) and after pauses
// longer than the watch (the threads asleep): every task runs once, and no
// step waits for ever.
TEST(WorkerPool, StepsInQuickSuccessionAndAfterPauses) {
  WorkerPool pool(4);
  std::vector<std::atomic<int>> runs(7);
  for (int step = 0; step < 3000; ++step) {
    if (step % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto task = [&](int i) { ++runs[static_cast<std::size_t>(i)]; };
    if (step % 3 == 0) {
      pool.Start(7, task);
      pool.Wait();
    } else {
      pool.Run(7, task);
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 3000) << i;
}

TEST(TaskThread, TasksRunInTurnOnTheirOwnThreadWhileTheCallerGoesOn) {
  std::vector<int> done;  // written by the tasks only, read after Wait
  std::thread::id ranOn;
  std::atomic<bool> callerDone{false};
  {
    TaskThread thread;
    thread.Wait();  // nothing started: returns at once
    // The first task waits for the caller: a Start that ran it on the
    // calling thread would never return.
    thread.Start([&] {
      while (!callerDone.load()) std::this_thread::yield();
      ranOn = std::this_thread::get_id();
      done.push_back(1);
    });
    callerDone = true;
    // Each Start waits for the task before: they run one at a time, in turn.
    for (int k = 2; k <= 50; ++k) thread.Start([&done, k] { done.push_back(k); });
    thread.Wait();
    ASSERT_EQ(done.size(), 50u);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(done[static_cast<std::size_t>(k)], k + 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // What a task holds is let go on the thread before Wait returns.
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    thread.Start([held] { (void)held; });
    held.reset();
    thread.Wait();
    EXPECT_TRUE(watch.expired());
    // The last task is still running when the thread goes: it is waited for.
    thread.Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done.push_back(51);
    });
  }
  EXPECT_EQ(done.size(), 51u);
}

}  // namespace
