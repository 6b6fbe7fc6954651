// The help viewer's memory of the topics shown: eight entries, the first
// the topic on display. Following a reference pushes the new topic on the
// front; going back drops the front entry, so that at most seven earlier
// topics are remembered and beyond them lies topic 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace app {

class TopicHistory {
 public:
  explicit TopicHistory(std::uint16_t context) { entries_.fill(0), entries_[0] = context; }

  void Push(std::uint16_t topic) {
    std::copy_backward(entries_.begin(), entries_.end() - 1, entries_.end());
    entries_[0] = topic;
  }
  // The topic to go back to. Switching to it pushes it again and that
  // duplicate is dropped at once: the net change is one entry dropped.
  std::uint16_t Back() {
    Drop();
    const std::uint16_t topic = entries_[0];
    Push(topic);
    Drop();
    return topic;
  }
  std::uint16_t Current() const { return entries_[0]; }

 private:
  void Drop() {
    std::copy(entries_.begin() + 1, entries_.end(), entries_.begin());
    entries_.back() = 0;
  }
  std::array<std::uint16_t, 8> entries_{};
};

}  // namespace app
