#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/au/au_instance.h"
#include "framework/core/snapshot_slot.h"
#include "framework/core/state_envelope.h"

namespace varne::au {

// The custom state a save carries: the newest snapshot of the slot, empty when none was made.
std::vector<std::uint8_t> save_extra(const SnapshotSlot& slot);

// Puts restored custom bytes into the slot without blocking the audio thread: replaces the stored
// copy when there is one, else offers them through the writer lane (64 tries, yielding between).
// The two locks are never held together. Empty bytes change nothing.
void publish_loaded_extra(SnapshotSlot& slot, std::span<const std::uint8_t> bytes);

// Hands a restored state's custom blob to the audio thread: the values and persist blob (already
// applied) are emptied; a state without custom blob is dropped; else the blob is published and
// the state replaces one the audio thread has not taken yet.
void queue_host_state(SnapshotSlot& slot, HostStateQueue& queue, DeserializedState state);

// Applies a parsed state on the calling thread: values (smoothers snapped), persist blob
// (smoothers snapped again), the custom blob queued for the audio thread, then the editor told.
void apply_host_state(AuInstance& instance, DeserializedState state);

// Tells the instance's editor that its state was replaced.
void notify_state_changed(AuInstance& instance);

}  // namespace varne::au
