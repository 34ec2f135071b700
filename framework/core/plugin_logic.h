#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/audio_buffer.h"
#include "framework/core/bus_layout.h"
#include "framework/core/editor.h"
#include "framework/core/event_list.h"
#include "framework/core/init_context.h"
#include "framework/core/plugin_info.h"
#include "framework/core/process_context.h"
#include "framework/core/reset_context.h"
#include "framework/core/state_load_error.h"

namespace varne {

// Success (empty), or why the state could not be loaded.
using StateLoadResult = std::optional<StateLoadError>;

// The sound-producing object a plug-in author writes, linked statically into its runtime and
// called only by it. `ParamsT` is the plug-in's parameter set. In lifecycle order:
// - init: once, on the creating thread; the parameter set and snapshot slot exist already.
// - reset: after every smoother got the new rate and was snapped.
// - process: audio thread, flush-to-zero set; input events in offset order; produced events are
//   appended to the context's output list with offsets relative to the same first frame.
// - load_state, then state_changed whatever the result.
// - finish_restore(params), optional: after a whole restore (values, persist blob, custom blob);
//   a second restore may follow before any block.
// - snapshot_into: writes the current custom state into the emptied buffer; false declines.
// - snapshot_version: moves whenever the custom state changes; none counts as unchanged.
// - editor and bus_layouts need no instance. `info` is the plug-in's constant identity.
template <class Logic, class ParamsT>
concept PluginLogic = requires(Logic& logic, const Logic& const_logic, ParamsT& params,
                               std::shared_ptr<ParamsT> shared, InitContext init,
                               const ResetContext& reset, const AudioBuffer& buffer,
                               const EventList& events, ProcessContext& context,
                               std::span<const std::uint8_t> bytes,
                               std::vector<std::uint8_t>& out) {
  { Logic::info() } -> std::convertible_to<PluginInfo>;
  { Logic::init(shared, std::move(init)) } -> std::same_as<std::unique_ptr<Logic>>;
  logic.reset(reset);
  { logic.process(params, buffer, events, context) } -> std::same_as<ProcessStatus>;
  { logic.load_state(bytes) } -> std::same_as<StateLoadResult>;
  { logic.save_state() } -> std::same_as<std::vector<std::uint8_t>>;
  { logic.snapshot_into(out) } -> std::same_as<bool>;
  { const_logic.snapshot_version() } -> std::same_as<std::optional<std::uint64_t>>;
  logic.state_changed(params);
  { const_logic.latency() } -> std::same_as<std::uint32_t>;
  { const_logic.tail() } -> std::convertible_to<std::uint64_t>;
  { Logic::editor(shared) } -> std::same_as<std::unique_ptr<Editor>>;
  { Logic::bus_layouts() } -> std::same_as<std::vector<BusLayout>>;
  { Logic::preserve_dsp_state() } -> std::same_as<bool>;
};

}  // namespace varne
