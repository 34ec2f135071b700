#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/utils/task_pool.h"

namespace varne {

// Where the audio thread puts what it drops but must not free: a vector of bytes, the last
// reference to a catalog or a sample. Owners are moved into a ring of slots sized at creation and
// destroyed later by a task-pool worker (or whoever calls drain_now). Each slot stores its owner in
// place, so giving never allocates, never frees, never locks and never waits. A full ring refuses
// and leaves the owner with the giver, which keeps it and tries again in a later block.
//
// One thread gives at a time (the audio thread); any number of others may drain, in turn.
class Handover : public Drain, public std::enable_shared_from_this<Handover> {
 public:
  // What one slot holds in place: a std::vector or a std::shared_ptr fits.
  static constexpr std::size_t kSlotBytes = 4 * sizeof(void*);
  static constexpr std::size_t kSlotAlign = alignof(std::max_align_t);

  // A ring of `capacity` slots (at least one); starts the task pool that drains it.
  static std::shared_ptr<Handover> create(std::size_t capacity);

  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;
  // Destroys whatever is still waiting.
  ~Handover() override;

  std::size_t capacity() const { return capacity_; }

  // The giving thread: slots free now. Drains only add to them, so this many gives succeed.
  std::size_t room() const {
    return capacity_ - std::size_t(given_.load(std::memory_order_relaxed) -
                                   released_.load(std::memory_order_acquire));
  }

  // The giving thread: moves `owner` into a free slot, or returns false and leaves it untouched.
  template <class T>
  bool give(T&& owner) noexcept {
    using Owner = std::remove_cvref_t<T>;
    static_assert(!std::is_lvalue_reference_v<T>, "owners are moved in, never copied");
    static_assert(sizeof(Owner) <= kSlotBytes && alignof(Owner) <= kSlotAlign,
                  "an owner must fit a slot in place");
    static_assert(std::is_nothrow_move_constructible_v<Owner>);
    if (room() == 0) return false;
    const std::uint64_t given = given_.load(std::memory_order_relaxed);
    Slot& slot = slots_[given % capacity_];
    ::new (static_cast<void*>(slot.bytes)) Owner(std::move(owner));
    slot.destroy = [](void* at) noexcept { std::launder(static_cast<Owner*>(at))->~Owner(); };
    // Sequentially consistent, as in request_drain and drain: see there.
    given_.store(given + 1, std::memory_order_seq_cst);
    return true;
  }

  // The giving thread: when something waits and no drain is asked for yet, queues this ring on
  // the task pool and wakes a worker. Never allocates, frees, locks or waits; a full pool queue
  // leaves the request for the next call.
  void request_drain() noexcept;

  // Any other thread: destroys everything given so far, oldest first, and answers how many.
  std::size_t drain_now();

  // The task pool's entry.
  void drain() override;

 private:
  struct Slot {
    alignas(kSlotAlign) unsigned char bytes[kSlotBytes];
    void (*destroy)(void*) noexcept = nullptr;
  };

  explicit Handover(std::size_t capacity);

  const std::size_t capacity_;
  std::unique_ptr<Slot[]> slots_;
  // The giver advances one counter and drains the other; keep them on separate cache lines.
  alignas(64) std::atomic<std::uint64_t> given_{0};
  alignas(64) std::atomic<std::uint64_t> released_{0};
  std::atomic<bool> requested_{false};
  std::mutex drain_mutex_;
};

}  // namespace varne
