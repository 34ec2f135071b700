#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "framework/core/meter_store.h"
#include "framework/core/plugin_logic.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/snapshot_slot.h"
#include "framework/utils/task_pool.h"

namespace varne {

// The framework's standard runtime over one statically linked logic and its parameter set: what
// every host calls, with the snapshot publishing rule in one place. A plug-in's runtime type is
// this template over its own logic and parameters.
template <class Logic, class ParamsT>
requires std::derived_from<ParamsT, Params> && std::default_initializable<ParamsT>
class StaticShell : public PluginRuntime {
 public:
  static_assert(PluginLogic<Logic, ParamsT>);

  static constexpr std::size_t kSnapshotCapacity = 65536;
  static constexpr double kDefaultSampleRate = 44100.0;

  using EditorBuilder = std::function<std::unique_ptr<Editor>(std::shared_ptr<ParamsT>)>;

  static std::unique_ptr<StaticShell> create() { return create_with(TaskSpawnerBundle{}); }

  // Creation with the task spawners the plug-in registers; a non-empty list starts the task pool.
  static std::unique_ptr<StaticShell> create_with(TaskSpawnerBundle bundle) {
    std::unique_ptr<StaticShell> shell(new StaticShell);
    shell->params_ = std::make_shared<ParamsT>();
    shell->spawners_ = std::move(bundle).into_any();
    if (shell->spawners_) warm_pool();
    shell->slot_ = SnapshotSlot::with_capacity(kSnapshotCapacity);
    InitContext init = InitContext{shell->spawners_, nullptr}.with_snapshot(shell->slot_);
    shell->logic_ = Logic::init(shell->params_, std::move(init));
    shell->meters_ = MeterStore::create();
    shell->sample_rate_ = kDefaultSampleRate;
    shell->publishing_ = true;
    shell->publish_snapshot();
    return shell;
  }

  static std::optional<EditorBuilder> editor_builder() { return EditorBuilder(&Logic::editor); }

  // The parameter descriptions before any instance exists (the Audio Unit registration): built
  // once from a fresh parameter set, which concurrent first callers wait for; every call gets a
  // copy. A parameter set that lists nothing on its own is asked through a whole instance.
  static std::vector<ParamInfo> param_infos_static() {
    static const std::vector<ParamInfo> infos = ParamsT().param_infos();
    if (!infos.empty()) return infos;
    return create()->params()->param_infos();
  }

  // The identity and bus layouts need no instance: hosts list them without creating the plug-in.
  static PluginInfo info_static() { return Logic::info(); }
  static std::vector<BusLayout> bus_layouts_static() { return Logic::bus_layouts(); }

  PluginInfo info() const override { return Logic::info(); }

  void reset(const ResetContext& context) override {
    sample_rate_ = context.sample_rate;
    params_->set_sample_rate(context.sample_rate);
    params_->snap_smoothers();
    logic_->reset(context);
  }

  ProcessStatus process(const AudioBuffer& buffer, const EventList& events,
                        ProcessContext& context) override {
    for (const Event& event : events.events) {
      if (const auto* change = std::get_if<ParamChange>(&event.body)) {
        params_->set_plain(change->id, change->value);
      }
    }
    auto read_param = [this](std::uint32_t id) { return params_->get_plain(id).value_or(0.0); };
    auto write_meter = [this](std::uint32_t id, float value) { meters_->write(id, value); };
    ProcessContext inner{
        .transport = context.transport,
        .output_events = context.output_events,
        .sample_rate = context.sample_rate,
        .num_samples = buffer.num_samples,
        .param_reader = read_param,
        .meter_writer = write_meter,
        .task_spawners = spawners_.get(),
        .mode = context.mode,
    };
    {
      DenormalGuard flush;
      logic_->process(*params_, buffer, events, inner);
    }
    if (publishing_ && (!published_once_ || version_moved())) publish_snapshot();
    return ProcessStatus::Normal;
  }

  StateLoadResult load_state(std::span<const std::uint8_t> bytes) override {
    StateLoadResult result = logic_->load_state(bytes);
    logic_->state_changed(*params_);
    published_once_ = false;  // the next block republishes, even when the version did not move
    publishing_ = true;
    return result;
  }

  void finish_restore() override {
    if constexpr (requires(Logic& logic, ParamsT& params) { logic.finish_restore(params); }) {
      logic_->finish_restore(*params_);
    }
  }

  std::vector<BusLayout> bus_layouts() const override { return Logic::bus_layouts(); }

  bool snapshot_into(std::vector<std::uint8_t>& out) override { return logic_->snapshot_into(out); }

  std::shared_ptr<Params> params() const override { return params_; }
  std::shared_ptr<MeterStore> meters() const override { return meters_; }
  std::shared_ptr<SnapshotSlot> snapshot_slot() const override { return slot_; }

  // The logic's latency in samples, for hosts that report it (the Audio Unit after every block).
  std::uint32_t latency() const { return logic_->latency(); }

  const std::shared_ptr<ParamsT>& plugin_params() const { return params_; }
  const std::shared_ptr<const TaskSpawnerList>& task_spawners() const { return spawners_; }
  Logic& logic() { return *logic_; }
  double sample_rate() const { return sample_rate_; }
  bool publishing_enabled() const { return publishing_; }
  bool published_once() const { return published_once_; }

 private:
  StaticShell() = default;

  bool version_moved() const {
    std::optional<std::uint64_t> version = logic_->snapshot_version();
    return version && *version != published_version_;
  }

  // Publishes the logic's snapshot into the slot through its try-locked lane. A busy lane changes
  // nothing, so the next block tries again.
  void publish_snapshot() {
    std::optional<std::uint64_t> version = logic_->snapshot_version();
    bool declined = false;
    auto write = [&](std::vector<std::uint8_t>& out) { declined = !logic_->snapshot_into(out); };
    if (!slot_->publish(write)) return;
    if (!declined) {
      published_once_ = true;
      published_version_ = version.value_or(published_version_);
    } else if (!slot_->is_supported()) {
      publishing_ = false;
    }
  }

  std::shared_ptr<ParamsT> params_;
  std::unique_ptr<Logic> logic_;
  std::shared_ptr<MeterStore> meters_;
  std::shared_ptr<SnapshotSlot> slot_;
  double sample_rate_ = kDefaultSampleRate;
  std::shared_ptr<const TaskSpawnerList> spawners_;
  bool publishing_ = false;
  bool published_once_ = false;
  std::uint64_t published_version_ = 0;
};

}  // namespace varne
