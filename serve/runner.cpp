#include "serve/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace serve {

namespace {

// A program built with AddressSanitizer reserves terabytes of address space
// for its shadow memory and cannot start under a limit of it: the runs of
// such a build (the server and tarvin-predict are built together) go
// without the limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

void CloseBoth(int fds[2]) {
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const RunLimits& limits) {
  RunResult result;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    CloseBoth(out);
    CloseBoth(err);
    result.Failure = std::string("no pipe: ") + std::strerror(errno);
    return result;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child is started by posix_spawn, not by fork: a fork of this
  // process of many threads may copy a lock another thread holds (an
  // AddressSanitizer build's children hung so before their exec), and it
  // copies the page tables of a large cache for nothing. Its standard input
  // is empty, its output and messages go to the pipes, it runs in `folder`
  // in a process group of its own (killed as one), with no signal blocked or
  // ignored that the server blocks or ignores.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&defaults);
  for (const int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The server's environment without what would choose the language of the
  // run's messages: the API answers in the command line's English whatever
  // the server's locale, and RunMessage reads those lines.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name != "LANGUAGE" && name != "LC_ALL" && name != "LC_MESSAGES" && name != "LANG") env.push_back(*e);
  }
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    CloseBoth(out);
    CloseBoth(err);
    result.Failure = std::string("cannot run ") + program + ": " + std::strerror(spawned);
    return result;
  }
  // The bound of its address space, set as it starts (posix_spawn returns
  // once the program is running, before it has loaded anything of size).
  if (kLimitAddressSpace) {
    const rlimit memory{limits.MemoryBytes, limits.MemoryBytes};
    ::prlimit(pid, RLIMIT_AS, &memory, nullptr);
  }
  ::close(out[1]);
  ::close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + limits.Time;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  bool killed = false;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      result.TimedOut = true;
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
        continue;
      }
      std::string& into = k == 0 ? result.Out : result.Err;
      into.append(buffer, static_cast<std::size_t>(n));
      if (k == 0 && into.size() > limits.OutputBytes) result.TooLarge = true;
      if (k == 1 && into.size() > (std::size_t{1} << 20)) into.resize(std::size_t{1} << 20);
    }
    if (result.TooLarge) break;
  }
  if (result.TimedOut || result.TooLarge) {
    ::kill(-pid, SIGKILL);
    killed = true;
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!killed && WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (result.TooLarge) result.Out.clear();
  return result;
}

bool Gate::Enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (inside_ >= running_ && queued_ >= waiting_) return false;
  ++queued_;
  free_.wait(lock, [this] { return inside_ < running_; });
  --queued_;
  ++inside_;
  return true;
}

void Gate::Leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --inside_;
  }
  free_.notify_one();
}

int Gate::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inside_;
}

}  // namespace serve
