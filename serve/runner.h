// The computations of the server: each one a run of tarvin-predict, the
// program beside the server, with the arguments a request's parameters
// make, so that what the server answers is byte for byte what the command
// line gives. A run is bounded in time, memory and output, and the number
// of runs at once by a gate with a short queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

struct RunLimits {
  std::chrono::milliseconds Time{60000};
  std::size_t OutputBytes = std::size_t{64} << 20;  // of standard output
  std::size_t MemoryBytes = std::size_t{4} << 30;   // address space of the run
};

struct RunResult {
  int Status = -1;  // the exit status; -1 when it did not end by itself
  std::string Out, Err;
  bool TimedOut = false, TooLarge = false;
  std::string Failure;  // why it could not be started, when it could not
};

// Runs `program` with `args` in `folder`, its standard input empty; its
// output and messages collected. The environment is the server's.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const RunLimits& limits);

// At most `running` computations at once, at most `waiting` more in line;
// a request past them is refused at once.
class Gate {
 public:
  Gate(int running, int waiting) : running_(running), waiting_(waiting) {}
  // False when the line is full; else waits for a place.
  bool Enter();
  void Leave();
  int Running() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable free_;
  int running_, waiting_;
  int inside_ = 0, queued_ = 0;
};

class GatePass {
 public:
  explicit GatePass(Gate& gate) : gate_(gate), entered_(gate.Enter()) {}
  ~GatePass() {
    if (entered_) gate_.Leave();
  }
  GatePass(const GatePass&) = delete;
  GatePass& operator=(const GatePass&) = delete;
  bool Entered() const { return entered_; }

 private:
  Gate& gate_;
  bool entered_;
};

}  // namespace serve
