#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "framework/utils/mpmc_queue.h"

namespace varne {

// A bounded lock-free queue where the newest entries matter most: a push into a full queue drops
// the oldest entry to make room. Any number of producers, one consumer. Pushing and popping never
// allocate or lock, so real-time threads (MIDI delivery, the audio callback) may use both ends.
// The underlying queue allows many consumers, which is what lets a producer take the oldest
// entry out of the consumer's way.
template <class T>
class ForceRing {
 public:
  explicit ForceRing(std::size_t capacity) : queue_(capacity) {}

  std::size_t capacity() const { return queue_.capacity(); }

  // Always succeeds; answers how many older entries it dropped (other producers may fill the
  // room it made, so it can take more than one).
  std::size_t force_push(T value) {
    std::size_t dropped = 0;
    while (!queue_.push(std::move(value))) {  // a failed push leaves `value` as it was
      if (queue_.pop()) ++dropped;
    }
    return dropped;
  }

  std::optional<T> pop() { return queue_.pop(); }

 private:
  MpmcQueue<T> queue_;
};

}  // namespace varne
