#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace varne {

// A bounded lock-free queue for any number of producers and consumers (Dmitry Vyukov's design).
// All slots are allocated at construction; push and pop never allocate, never lock and never
// wait, so the audio thread may use either end. A push into a full queue fails and leaves the
// value with the caller; a pop from an empty queue gives none.
//
// Each slot carries a stamp that tells whose turn it is: 2t when it is free for the producer with
// ticket t, 2t + 1 when the consumer with ticket t may take it. Doubling keeps "full" and "free"
// apart even for a single slot, where ticket t + 1 follows t in the same slot.
template <class T>
class MpmcQueue {
 public:
  explicit MpmcQueue(std::size_t capacity)
      : capacity_(capacity == 0 ? 1 : capacity), slots_(new Slot[capacity_]) {
    for (std::size_t i = 0; i < capacity_; ++i) {
      slots_[i].sequence.store(2 * i, std::memory_order_relaxed);
    }
  }

  MpmcQueue(const MpmcQueue&) = delete;
  MpmcQueue& operator=(const MpmcQueue&) = delete;

  ~MpmcQueue() {
    while (pop()) {
    }
  }

  std::size_t capacity() const { return capacity_; }

  // Moves the value in when there is room; otherwise returns false and leaves it untouched.
  bool push(T&& value) {
    return emplace_with([&](void* at) { new (at) T(std::move(value)); });
  }
  bool push(const T& value) {
    return emplace_with([&](void* at) { new (at) T(value); });
  }

  std::optional<T> pop() {
    std::uint64_t ticket = head_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[ticket % capacity_];
      std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
      auto lead = static_cast<std::int64_t>(sequence - (2 * ticket + 1));
      if (lead == 0) {
        if (head_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) {
          T* item = std::launder(reinterpret_cast<T*>(slot.storage));
          std::optional<T> out(std::move(*item));
          item->~T();
          slot.sequence.store(2 * (ticket + capacity_), std::memory_order_release);
          return out;
        }
      } else if (lead < 0) {
        return std::nullopt;  // the slot has not been filled for this ticket: empty
      } else {
        ticket = head_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Slot {
    std::atomic<std::uint64_t> sequence;
    alignas(T) unsigned char storage[sizeof(T)];
  };

  template <class Construct>
  bool emplace_with(Construct construct) {
    std::uint64_t ticket = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[ticket % capacity_];
      std::uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
      auto lead = static_cast<std::int64_t>(sequence - 2 * ticket);
      if (lead == 0) {
        if (tail_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) {
          construct(static_cast<void*>(slot.storage));
          slot.sequence.store(2 * ticket + 1, std::memory_order_release);
          return true;
        }
      } else if (lead < 0) {
        return false;  // the slot still holds an item from one lap ago: full
      } else {
        ticket = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  const std::size_t capacity_;
  std::unique_ptr<Slot[]> slots_;
  // Producers and consumers each hammer their own counter; keep them on separate cache lines.
  alignas(64) std::atomic<std::uint64_t> tail_{0};
  alignas(64) std::atomic<std::uint64_t> head_{0};
};

}  // namespace varne
