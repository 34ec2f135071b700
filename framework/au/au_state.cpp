/*
 * Moves plug-in state between the host side and the audio thread through the snapshot slot. A
 * restored custom blob is offered to the slot before it is queued, so a save that follows can
 * already return it.
 */
#include "framework/au/au_state.h"

#include <memory>
#include <thread>
#include <utility>

namespace varne::au {

std::vector<std::uint8_t> save_extra(const SnapshotSlot& slot) {
  return slot.read_offthread().value_or(std::vector<std::uint8_t>{});
}

void publish_loaded_extra(SnapshotSlot& slot, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (slot.replace_stored(
          std::make_shared<const SnapshotSlot::Bytes>(bytes.begin(), bytes.end()))) {
    return;
  }
  constexpr int kTries = 64;
  for (int i = 0; i < kTries; ++i) {
    if (slot.publish(bytes)) return;
    std::this_thread::yield();
  }
}

void queue_host_state(SnapshotSlot& slot, HostStateQueue& queue, DeserializedState state) {
  // Clearing alone keeps the capacity; shrink_to_fit asks for the memory back on this thread,
  // before the state is queued.
  state.params.clear();
  state.params.shrink_to_fit();
  state.persist.clear();
  state.persist.shrink_to_fit();
  if (!state.custom) return;
  publish_loaded_extra(slot, *state.custom);
  queue.force_push(std::move(state));
}

void apply_host_state(AuInstance& instance, DeserializedState state) {
  instance.params->restore_values(state.params);
  instance.params->load_persist(state.persist);
  instance.params->snap_smoothers();
  // Must come last of the uses of state, which is moved away here.
  queue_host_state(*instance.snapshot, *instance.host_state, std::move(state));
  notify_state_changed(instance);
}

}  // namespace varne::au
