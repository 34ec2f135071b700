/*
 * Reduces either accepted container to one envelope, reads it completely, and only then writes
 * into the runtime.
 */
#include "framework/core/restore_plugin.h"

#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/state_envelope.h"

namespace varne {

std::string RestoreError::display() const {
  if (const auto* load = std::get_if<LoadState>(&kind)) {
    return "plugin load_state failed: " + load->error.display();
  }
  return "state envelope is invalid";
}

RestoreResult restore_plugin(PluginRuntime& runtime, std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> envelope = bytes;
  // Bytes that do not parse as a preset file are tried as a bare envelope.
  if (auto sections = parse_sections(bytes)) envelope = sections->state;

  const std::uint64_t hash = fnv1a64(runtime.info().bundle_id);
  std::optional<DeserializedState> state = deserialize_state(envelope, hash);
  if (!state) return RestoreError{RestoreError::InvalidEnvelope{}};

  std::shared_ptr<Params> params = runtime.params();
  // Values and persist blob go in before the custom blob, because loading that blob can hand the
  // parameters to the logic, as `StaticShell::load_state` does through `state_changed`.
  params->restore_values(state->params);
  params->load_persist(state->persist);
  StateLoadResult failed;
  // Without a custom blob the logic is not called and `failed` stays empty.
  if (state->custom) failed = runtime.load_state(*state->custom);
  runtime.finish_restore();
  if (failed) return RestoreError{RestoreError::LoadState{std::move(*failed)}};
  return std::nullopt;
}

}  // namespace varne
