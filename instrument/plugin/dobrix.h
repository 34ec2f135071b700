#pragma once

// The instrument's plug-in logic: initialisation, per-block processing, state blobs and bus layout.
// Generic over its engine so that tests can watch what the logic asks of it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/audio_buffer.h"
#include "framework/core/bus_layout.h"
#include "framework/core/editor.h"
#include "framework/core/event_list.h"
#include "framework/core/init_context.h"
#include "framework/core/plugin_logic.h"
#include "framework/core/process_context.h"
#include "framework/core/reset_context.h"
#include "framework/core/snapshot_slot.h"
#include "framework/core/state_load_error.h"
#include "instrument/core/engine.h"
#include "instrument/core/patch.h"
#include "instrument/core/shared_patch.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/dobrix_info.h"
#include "instrument/plugin/plugin_editor.h"
#include "instrument/plugin/process_block.h"
#include "instrument/plugin/retire_samples.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_catalog.h"

namespace dobrix {

template <class EngineT>
class BasicDobrix {
 public:
  using Dsp = BasicDsp<EngineT>;

  static varne::PluginInfo info() { return dobrix_info(); }

  static std::unique_ptr<BasicDobrix> init(std::shared_ptr<DobrixParams> params,
                                           varne::InitContext context) {
    auto logic = std::unique_ptr<BasicDobrix>(new BasicDobrix());
    SharedPatch& shared = params->patch;
    if (context.snapshot) {
      varne::SnapshotPublisher publisher(context.snapshot);
      shared.set_json_publisher(
          [publisher](SharedPatch::Bytes bytes) { publisher.publish(std::move(bytes)); });
    }
    Patch kit = shared.read();
    if (PREFER_INTERNAL_CLOCK.load(std::memory_order_relaxed)) {
      kit.clock_override = true;
      shared.replace(kit);
    }
    params->note_names.publish(kit);
    kits::ensure();
    std::shared_ptr<const Catalog> catalog = kits::try_catalog().value_or(nullptr);
    if (!catalog) catalog = Catalog::empty();
    const uint64_t generation = shared.generation();

    Dsp& dsp = logic->dsp_.emplace(kStartRate);
    dsp.seen_values.reserve(params->entries.size());
    for (const auto& e : params->entries) dsp.seen_values.push_back(e.param.plain());
    dsp.left.assign(kScratchFrames, 0.0f);
    dsp.right.assign(kScratchFrames, 0.0f);
    dsp.kit = std::move(kit);
    dsp.shared = shared;
    dsp.catalog = std::move(catalog);
    dsp.kit_generation = generation;
    dsp.counted_generation = generation;
    dsp.kit_changes = 1;
    dsp.offline = false;
    dsp.midi_bank = 0;
    logic->macros_ = MacroEntries::of(*params);
    return logic;
  }

  void reset(const varne::ResetContext& context) {
    dsp_->engine.set_sample_rate(float(context.sample_rate));
    dsp_->engine.silence_all();
    dsp_->offline = context.mode == varne::ProcessMode::Offline;
  }

  // One chunk: kit sync, editor keys, tempo, glides, the event walk with rendering, and the
  // parameters the block moved itself reported back to the host.
  varne::ProcessStatus process(DobrixParams& params, const varne::AudioBuffer& buffer,
                               const varne::EventList& events, varne::ProcessContext& context) {
    process_block(*dsp_, params, macros_, buffer, events, context);
    return varne::ProcessStatus::Normal;
  }

  varne::StateLoadResult load_state(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    // The kit already came with the envelope's persist blob.
    if (dsp_->shared.was_restored()) return std::nullopt;
    std::optional<Patch> kit = Patch::from_json(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!kit) return varne::StateLoadError::malformed("dobrix patch");
    kit->adopt_samples(std::nullopt);
    kits::fill_factory_samples(*kit);
    dsp_->kit = *kit;
    // The generation restore installed, not a re-read: a kit replaced right after would
    // otherwise count as adopted and never reach the audio copy.
    const uint64_t generation = dsp_->shared.restore(std::move(*kit));
    dsp_->shared.cache_json();
    dsp_->kit_generation = generation;
    dsp_->counted_generation = generation;
    dsp_->kit_changes += 1;
    return std::nullopt;
  }

  // The restored flag tells load_state that this restore's persist blob brought the kit; left set,
  // a second restore before any block (the standalone's "--state" then "--preset") would skip its
  // own kit. So the block's part of the handshake is done here: the flag is cleared, and a kit
  // that load_state installed gets every parameter written now. A kit from the persist blob is a
  // new generation, which the next block adopts and writes the parameters into anyway.
  void finish_restore(DobrixParams& params) {
    if (!dsp_->shared.take_restored()) return;
    if (dsp_->shared.generation() == dsp_->kit_generation) write_every_param(*dsp_, params);
  }

  std::vector<std::uint8_t> save_state() { return {}; }

  bool snapshot_into(std::vector<std::uint8_t>& out) {
    if (dsp_->shared.copy_json(out)) return true;
    const auto write = [&out](const Patch& kit) {
      const std::string text = Patch::to_json(kit);
      out.insert(out.end(), text.begin(), text.end());
    };
    // The audio copy is serialised where it stands, never copied first. A newer shared kit is
    // copied only when the hand-over can take its samples afterwards (this runs on the audio
    // thread after a block); otherwise the audio copy stands in until the next block adopts the
    // new kit and publishes again.
    if (dsp_->shared.generation() != dsp_->kit_generation &&
        dsp_->retired->room() >= kKitSampleSlots) {
      Patch fresh = dsp_->shared.read();
      write(fresh);
      retire_samples(fresh, *dsp_->retired);
    } else {
      write(dsp_->kit);
    }
    return true;
  }

  std::optional<std::uint64_t> snapshot_version() const { return dsp_->kit_changes; }

  void state_changed(DobrixParams& params) {
    std::optional<Patch> fresh;
    if (dsp_->shared.generation() != dsp_->kit_generation) fresh = dsp_->shared.read();
    const Patch& kit = fresh ? *fresh : dsp_->kit;
    params.note_names.publish(kit);
    apply_kit_channel(kit.midi_channel);
  }

  std::uint32_t latency() const { return 0; }
  std::uint64_t tail() const { return 0; }

  static std::unique_ptr<varne::Editor> editor(std::shared_ptr<DobrixParams> params) {
    return make_editor(std::move(params));
  }

  static std::vector<varne::BusLayout> bus_layouts() {
    return {varne::BusLayout{}.with_output("Main", varne::ChannelKind::Stereo)};
  }

  static bool preserve_dsp_state() { return true; }

  Dsp& dsp() { return *dsp_; }
  const Dsp& dsp() const { return *dsp_; }

 private:
  BasicDobrix() = default;

  std::optional<Dsp> dsp_;
  MacroEntries macros_;
};

using Dobrix = BasicDobrix<Engine>;

}  // namespace dobrix
