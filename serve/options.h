// tarvin-serve's own options: where it listens, its catalogue and places,
// its default method, the bounds of a request, the computations at once and
// in line, its timeouts and the memory of kept answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/query.h"

namespace serve {

// The text of --help and of a usage error.
extern const char* const kUsage;

struct Config {
  std::string Host = "127.0.0.1";
  int Port = 8080;
  std::string Catalogue = "tarvin.dat";
  std::optional<std::string> Places;
  std::string Method = "reference";
  serve::Bounds Bounds;
  int Workers = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  int Queue = 64;
  int TimeoutSeconds = 60;
  int ReadTimeoutSeconds = 5;
  std::size_t CacheBytes = std::size_t{256} << 20;
};

// A whole number from `low` to `high`, none for another text.
std::optional<int> Number(const std::string& text, int low, int high);

// The options; none, with the message, for a usage error; `help` when
// --help was asked for.
std::optional<Config> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help);

}  // namespace serve
