#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/core/meter_store.h"
#include "framework/core/plugin_logic.h"
#include "framework/core/snapshot_slot.h"
#include "framework/params/params.h"

namespace varne {

// What hosts and the framework's generic operations call on a plug-in. Hosts serialise all calls
// on one runtime; `info` may be called from any thread.
class PluginRuntime {
 public:
  virtual ~PluginRuntime() = default;

  virtual PluginInfo info() const = 0;
  virtual void reset(const ResetContext& context) = 0;
  virtual ProcessStatus process(const AudioBuffer& buffer, const EventList& events,
                                ProcessContext& context) = 0;
  virtual StateLoadResult load_state(std::span<const std::uint8_t> bytes) = 0;
  virtual std::vector<BusLayout> bus_layouts() const = 0;
  virtual bool snapshot_into(std::vector<std::uint8_t>& out) = 0;
  // A restore (values, persist blob, custom blob) has ended. What it left for the next block is
  // settled now, so that a second restore before any block starts afresh. The caller has
  // exclusive use of the runtime.
  virtual void finish_restore() {}

  // The shared objects a host and an editor keep; they outlive the runtime while held.
  virtual std::shared_ptr<Params> params() const = 0;
  virtual std::shared_ptr<MeterStore> meters() const = 0;
  virtual std::shared_ptr<SnapshotSlot> snapshot_slot() const = 0;
};

// The runtime's current custom state without calling into the logic while it renders: the stored
// snapshot when there is one, else whatever the runtime writes now. The caller has exclusive use
// of the runtime.
std::vector<std::uint8_t> read_custom_state_offthread(PluginRuntime& runtime);

}  // namespace varne
