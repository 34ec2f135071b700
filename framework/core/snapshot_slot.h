#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/utils/function_ref.h"

namespace varne {

// The latest copy of a plug-in's custom state, so that hosts can save state from any thread
// without stopping the audio thread. Two sides, each behind its own lock, never held together:
// - the writer lane, which the audio thread publishes into with a try-lock only;
// - the stored copy, which the logic replaces whenever it has a finished snapshot.
class SnapshotSlot {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using SharedBytes = std::shared_ptr<const Bytes>;
  // Fills the emptied buffer with the current state.
  using Writer = FnRef<void(Bytes&)>;

  // Both lane buffers reserved at `capacity` bytes, so snapshots that fit never allocate.
  static std::shared_ptr<SnapshotSlot> with_capacity(std::size_t capacity);
  explicit SnapshotSlot(std::size_t capacity);

  // Runs `writer` into the lane unless another thread holds it (or a writer once threw inside it):
  // then returns false and changes nothing. Bytes equal to the last published ones keep them and
  // make no new version. A writer that throws leaves the lane broken and the exception goes on.
  bool publish(Writer writer);
  // Publishes a copy of `bytes` the same way (restored states). Equal bytes make a new version
  // only while `pending_change` is set; either way the mark is cleared.
  bool publish(std::span<const std::uint8_t> bytes);

  // Replaces the stored copy. Blocks on the stored-copy lock; never call from the audio thread.
  void store_arc(SharedBytes bytes);
  void store_arc(Bytes bytes);
  // Replaces the stored copy like `store_arc`, only when one is held; false (nothing changed)
  // when none is. One look and one store under the same lock.
  bool replace_stored(SharedBytes bytes);

  // A copy of the newest state, or none: the stored copy, unless the audio thread published
  // different bytes after it was stored (a kit changed by MIDI while no one refreshed the store).
  // Blocks on both locks in turn; the audio thread only ever try-locks the lane, so at worst it
  // skips one publish.
  std::optional<Bytes> read_offthread() const;

  // Set by the first publish or store; never cleared.
  bool is_supported() const { return supported_.load(std::memory_order_acquire); }
  std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }

  // Makes the next byte publish of unchanged bytes count as a change (used by the Audio Unit).
  std::atomic<bool> pending_change{false};

 private:
  struct Lane {
    Bytes published;
    Bytes scratch;
    bool broken = false;        // a writer threw while holding the lane
    std::uint64_t version = 0;  // the change count that made `published`; 0 before any
  };

  mutable std::mutex lane_mutex_;
  Lane lane_;
  mutable std::mutex stored_mutex_;
  SharedBytes stored_;
  std::uint64_t stored_version_ = 0;
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<bool> supported_{false};
};

// The logic's handle for storing finished snapshots into its runtime's slot.
class SnapshotPublisher {
 public:
  explicit SnapshotPublisher(std::shared_ptr<SnapshotSlot> slot) : slot_(std::move(slot)) {}
  void publish(SnapshotSlot::Bytes bytes) const { slot_->store_arc(std::move(bytes)); }
  const std::shared_ptr<SnapshotSlot>& slot() const { return slot_; }

 private:
  std::shared_ptr<SnapshotSlot> slot_;
};

}  // namespace varne
