/*
 * Prefers the custom state stored in the snapshot slot and asks the runtime to write one only when
 * there is none.
 */
#include "framework/core/plugin_runtime.h"

namespace varne {

std::vector<std::uint8_t> read_custom_state_offthread(PluginRuntime& runtime) {
  std::shared_ptr<SnapshotSlot> slot = runtime.snapshot_slot();
  if (auto stored = slot->read_offthread()) return std::move(*stored);
  std::vector<std::uint8_t> bytes;
  runtime.snapshot_into(bytes);
  return bytes;
}

}  // namespace varne
