#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "framework/core/plugin_runtime.h"
#include "framework/core/state_load_error.h"

namespace varne {

// Why a state could not be restored.
struct RestoreError {
  // Neither a preset file nor an envelope of this plug-in; nothing was changed.
  struct InvalidEnvelope {
    bool operator==(const InvalidEnvelope&) const = default;
  };
  // The logic refused its custom blob; the parameter values and the persist blob are applied.
  struct LoadState {
    StateLoadError error;
    bool operator==(const LoadState&) const = default;
  };

  std::variant<InvalidEnvelope, LoadState> kind;

  // "state envelope is invalid", or "plugin load_state failed: {}" with the logic's error.
  std::string display() const;
  bool operator==(const RestoreError&) const = default;
};

// Success (empty), or why the restore failed.
using RestoreResult = std::optional<RestoreError>;

// Restores a whole state into the runtime from a preset file or a bare state envelope: the
// parameter values (smoothers snapped), then the persist blob, then the custom blob through the
// runtime's `load_state`, and the runtime's `finish_restore` (also after a rejected custom
// blob, as the values and persist blob are in). Nothing changes unless the envelope was read whole
// and carries this plug-in's id hash. The caller has exclusive use of the runtime.
RestoreResult restore_plugin(PluginRuntime& runtime, std::span<const std::uint8_t> bytes);

}  // namespace varne
