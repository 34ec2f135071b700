#include "framework/utils/handover.h"

namespace varne {

Handover::Handover(std::size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), slots_(new Slot[capacity_]) {}

std::shared_ptr<Handover> Handover::create(std::size_t capacity) {
  warm_pool();
  return std::shared_ptr<Handover>(new Handover(capacity));
}

Handover::~Handover() { drain_now(); }

// The request flag and the give counter follow one rule, both sides sequentially consistent: the
// giver stores its count before it tests the flag, the drain clears the flag before it reads the
// count. So a give that finds a drain already asked for is always seen by that drain.
void Handover::request_drain() noexcept {
  if (given_.load(std::memory_order_seq_cst) == released_.load(std::memory_order_acquire)) return;
  if (requested_.exchange(true, std::memory_order_seq_cst)) return;
  TaskPoolShared* pool = pool_shared();
  // The owner of this ring holds a reference too, so the one made here is never the last.
  std::shared_ptr<Handover> self = weak_from_this().lock();
  if (!pool || !self || !pool->push(std::move(self))) {
    requested_.store(false, std::memory_order_seq_cst);
  }
}

std::size_t Handover::drain_now() {
  std::lock_guard lock(drain_mutex_);
  std::uint64_t released = released_.load(std::memory_order_relaxed);
  const std::uint64_t given = given_.load(std::memory_order_seq_cst);
  std::size_t count = 0;
  for (; released != given; ++released, ++count) {
    Slot& slot = slots_[released % capacity_];
    slot.destroy(slot.bytes);
    // Each slot is handed back as soon as it is empty, so a long drain already makes room.
    released_.store(released + 1, std::memory_order_release);
  }
  return count;
}

void Handover::drain() {
  requested_.store(false, std::memory_order_seq_cst);
  drain_now();
}

}  // namespace varne
