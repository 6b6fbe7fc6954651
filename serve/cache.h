// The answers the server has computed, kept by the request that asked for
// them (its path and its parameters in a normal form), so that the same
// place and period asked by a thousand subscribers is computed once. Bounded
// in bytes, the least recently used let go first. A request whose answer is
// being computed waits for that computation instead of starting its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace serve {

struct Answer {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::string ETag;      // a strong tag of the body
  std::time_t Made = 0;  // when it was computed, for Last-Modified
  bool Keep = true;      // false: not kept (a failure that may pass)
};

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}
  // The answer kept for `key`, or the one `make` computes (kept when it
  // says so and fits); one computation for all who ask at once. `computed`,
  // when given, says whether this call computed it.
  std::shared_ptr<const Answer> Get(const std::string& key, const std::function<Answer()>& make,
                                    bool* computed = nullptr);
  std::size_t Bytes() const;
  std::size_t Computed() const;

 private:
  struct Entry {
    std::shared_ptr<const Answer> Value;
    std::list<std::string>::iterator Age;
  };
  struct Pending {
    std::shared_ptr<const Answer> Value;
    bool Done = false;
    std::condition_variable Ready;
  };
  void Keep(const std::string& key, std::shared_ptr<const Answer> value);

  mutable std::mutex mutex_;
  std::size_t capacity_, bytes_ = 0, computed_ = 0;
  std::map<std::string, Entry> entries_;
  std::list<std::string> ages_;  // the most recently used first
  std::map<std::string, std::shared_ptr<Pending>> pending_;
};

// A strong entity tag of a body: its 64-bit FNV-1a hash and its length.
std::string EntityTag(const std::string& body);

}  // namespace serve
