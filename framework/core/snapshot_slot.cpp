/*
 * Holds two copies of the state, the lane and the stored pointer, and numbers changes to both from
 * one counter. A reader compares the two numbers to find the newer copy, so each number must be
 * set under the same lock as the bytes it describes.
 */
#include "framework/core/snapshot_slot.h"

namespace varne {

std::shared_ptr<SnapshotSlot> SnapshotSlot::with_capacity(std::size_t capacity) {
  return std::make_shared<SnapshotSlot>(capacity);
}

SnapshotSlot::SnapshotSlot(std::size_t capacity) {
  // Both buffers need the room, because each change swaps their roles.
  lane_.published.reserve(capacity);
  lane_.scratch.reserve(capacity);
}

bool SnapshotSlot::publish(Writer writer) {
  std::unique_lock lock(lane_mutex_, std::try_to_lock);
  if (!lock.owns_lock() || lane_.broken) return false;
  lane_.scratch.clear();
  try {
    writer(lane_.scratch);
  } catch (...) {
    // The writer touches only `scratch`, so `published` stays whole and readable after a throw,
    // while later publishes are refused.
    lane_.broken = true;
    throw;
  }
  supported_.store(true, std::memory_order_release);
  if (lane_.scratch != lane_.published) {
    // The old bytes become the next scratch buffer, so neither side ever reallocates.
    lane_.published.swap(lane_.scratch);
    lane_.version = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
  }
  return true;
}

bool SnapshotSlot::publish(std::span<const std::uint8_t> bytes) {
  std::unique_lock lock(lane_mutex_, std::try_to_lock);
  if (!lock.owns_lock() || lane_.broken) return false;
  lane_.scratch.assign(bytes.begin(), bytes.end());
  supported_.store(true, std::memory_order_release);
  if (lane_.scratch != lane_.published) {
    lane_.published.swap(lane_.scratch);
    // The new bytes already count as a change, so the mark is cleared without adding a second
    // version.
    pending_change.store(false, std::memory_order_release);
    lane_.version = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
  } else if (pending_change.exchange(false, std::memory_order_acq_rel)) {
    lane_.version = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
  }
  return true;
}

void SnapshotSlot::store_arc(SharedBytes bytes) {
  SharedBytes old;
  {
    std::lock_guard lock(stored_mutex_);
    // Pointer and version change together under the lock, so a reader cannot pair new bytes with
    // an old number.
    old = std::exchange(stored_, std::move(bytes));
    stored_version_ = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
    supported_.store(true, std::memory_order_release);
  }
  // `old` is released here, outside the lock, when no reader still holds it.
}

void SnapshotSlot::store_arc(Bytes bytes) {
  store_arc(std::make_shared<const Bytes>(std::move(bytes)));
}

bool SnapshotSlot::replace_stored(SharedBytes bytes) {
  SharedBytes old;
  {
    std::lock_guard lock(stored_mutex_);
    if (!stored_) return false;
    old = std::exchange(stored_, std::move(bytes));
    stored_version_ = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
    supported_.store(true, std::memory_order_release);
  }
  return true;
}

std::optional<SnapshotSlot::Bytes> SnapshotSlot::read_offthread() const {
  SharedBytes stored;
  std::uint64_t stored_version = 0;
  {
    std::lock_guard lock(stored_mutex_);
    // Only the pointer is copied under this lock. The shared ownership keeps the bytes alive until
    // they are copied at the end, even if another store replaces them meanwhile.
    stored = stored_;
    stored_version = stored_version_;
  }
  {
    std::lock_guard lock(lane_mutex_);
    // A store numbered 1 followed by a publish of different bytes numbered 2 returns the lane; a
    // further store gets 3 and wins again. With neither side used, both are 0 and the result is
    // none.
    if (lane_.version > stored_version) return lane_.published;
  }
  if (!stored) return std::nullopt;
  return *stored;
}

}  // namespace varne
