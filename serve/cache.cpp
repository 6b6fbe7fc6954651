/*
 * Computes the answer to a key once and shares it among callers. Get looks in entries_, then joins
 * a computation listed in pending_, and otherwise runs make without the mutex, so other keys are
 * not held up. Keep stores the result, evicting from the back of ages_.
 */
#include "serve/cache.h"

#include <cstdint>
#include <cstdio>

namespace serve {

std::shared_ptr<const Answer> AnswerCache::Get(const std::string& key, const std::function<Answer()>& make,
                                               bool* computed) {
  if (computed) *computed = false;
  std::shared_ptr<Pending> pending;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (const auto found = entries_.find(key); found != entries_.end()) {
      ages_.splice(ages_.begin(), ages_, found->second.Age);
      return found->second.Value;
    }
    if (const auto running = pending_.find(key); running != pending_.end()) {
      // This copy keeps the Pending alive after the computing call erases it from the map.
      const std::shared_ptr<Pending> wait = running->second;
      wait->Ready.wait(lock, [&] { return wait->Done; });
      return wait->Value;
    }
    pending = std::make_shared<Pending>();
    pending_[key] = pending;
  }
  if (computed) *computed = true;
  auto value = std::make_shared<const Answer>(make());
  std::lock_guard<std::mutex> lock(mutex_);
  ++computed_;
  // Done under one lock with the erase below, so a kept key is never missing from both maps.
  if (value->Keep) Keep(key, value);
  pending->Value = value;
  pending->Done = true;
  pending->Ready.notify_all();
  pending_.erase(key);
  return value;
}

void AnswerCache::Keep(const std::string& key, std::shared_ptr<const Answer> value) {
  // Eviction must subtract this same sum. With a capacity of 4000, a size over 1000 is not kept.
  const std::size_t size = value->Body.size() + key.size() + 256;
  if (size > capacity_ / 4) return;  // one answer never takes most of it
  while (bytes_ + size > capacity_ && !ages_.empty()) {
    const auto old = entries_.find(ages_.back());
    bytes_ -= old->second.Value->Body.size() + old->first.size() + 256;
    entries_.erase(old);
    ages_.pop_back();
  }
  ages_.push_front(key);
  entries_[key] = Entry{std::move(value), ages_.begin()};
  bytes_ += size;
}

std::size_t AnswerCache::Bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

std::size_t AnswerCache::Computed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return computed_;
}

std::string EntityTag(const std::string& body) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : body) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  // With a 64-bit size_t the longest tag takes 36 bytes, terminator included.
  char text[48];
  std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash), body.size());
  return text;
}

}  // namespace serve
