/*
 * Gives tests a plug-in whose use can be checked afterwards. RecordingParams is a working
 * parameter set that notes certain calls before passing them on to TestParams, while StubLogic
 * does no audio work. Both add to the one log behind call_log(), so a test can compare the order
 * of calls across the two objects. What process sees goes into public fields of StubLogic instead,
 * and other public fields, set before the call, choose a load error, a declined snapshot or a
 * throw.
 */
#pragma once

// A small plug-in logic and parameter set for the runtime's tests: the logic records its calls,
// writes a configurable state, and can be told to fail.

#include <stdexcept>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <string>
#include <vector>

#include "framework/core/plugin_logic.h"
#include "framework/params/testing/test_params.h"

namespace varne::stub {

// Calls in the order they happened, shared by the logic and the parameter set of one test.
inline std::vector<std::string>& call_log() {
  // A static local of an inline function is one object for the whole program. Entries pile up from
  // test to test until a caller clears the vector.
  static std::vector<std::string> log;
  return log;
}

// Kept from the optimiser: g++ 12 at -O3 warns falsely (array bounds) on literals copied inline
// into the log.
[[gnu::noipa]] inline void record_call(const char* what) { call_log().emplace_back(what); }

class RecordingParams : public testing::TestParams {
 public:
  static constexpr std::uint32_t kGain = 1;
  static constexpr std::uint32_t kCutoff = 2;

  RecordingParams()
      : TestParams({linear(kGain, "Gain", 0.0, 1.0, 0.5),
                    linear(kCutoff, "Cutoff", 20.0, 200.0, 100.0)}) {}

  // Logged before forwarding, as in the overrides below, so the entry is there even if the base
  // call throws.
  void set_sample_rate(double rate) override {
    record_call("params.set_sample_rate");
    TestParams::set_sample_rate(rate);
  }
  void restore_values(std::span<const std::pair<std::uint32_t, double>> values) override {
    record_call("params.restore_values");
    TestParams::restore_values(values);
  }
  void load_persist(std::span<const std::uint8_t> bytes) override {
    record_call("params.load_persist");
    TestParams::load_persist(bytes);
  }
  void snap_smoothers() override {
    record_call("params.snap_smoothers");
    TestParams::snap_smoothers();
  }
};

class StubLogic {
 public:
  static PluginInfo info() {
    PluginInfo info;
    info.name = "Stub";
    info.vendor = "Stubworks";
    info.bundle_id = "test.stub";
    info.category = PluginCategory::Instrument;
    info.midi_inputs = 1;
    return info;
  }

  static std::unique_ptr<StubLogic> init(std::shared_ptr<RecordingParams>, InitContext context) {
    record_call("logic.init");
    auto logic = std::make_unique<StubLogic>();
    logic->init_context = std::move(context);
    return logic;
  }

  void reset(const ResetContext& context) {
    record_call("logic.reset");
    reset_rate = context.sample_rate;
  }

  // Leaves its findings in the seen_ fields and not in the log. The id 999 belongs to no parameter
  // of this set, and -1.0 lies outside Cutoff's range of 20 to 200, so a failed lookup can be told
  // from a real value.
  ProcessStatus process(RecordingParams& params, const AudioBuffer&, const EventList&,
                        ProcessContext& context) {
    seen_gain = context.param_reader(RecordingParams::kGain);
    seen_unknown = context.param_reader(999);
    seen_cutoff_in_set = params.get_plain(RecordingParams::kCutoff).value_or(-1.0);
    if (context.meter_writer) context.meter_writer(0x1000000 + 3, 0.75f);
#if defined(__x86_64__)
    mxcsr_inside = _mm_getcsr();
#endif
    // Comes last, so the readings and the meter write have already happened when the exception
    // leaves.
    if (throw_in_process) throw std::runtime_error("process failed");
    return ProcessStatus::Normal;
  }

  StateLoadResult load_state(std::span<const std::uint8_t> bytes) {
    record_call("logic.load_state");
    // A forced error returns before the assignment, so the earlier state survives a failed load.
    if (load_error) return load_error;
    state.assign(bytes.begin(), bytes.end());
    return std::nullopt;
  }

  std::vector<std::uint8_t> save_state() { return {}; }

  // Appends to `out` without clearing it, and leaves it untouched when declining; declined calls
  // are counted too.
  bool snapshot_into(std::vector<std::uint8_t>& out) {
    ++snapshot_calls;
    if (decline) return false;
    out.insert(out.end(), state.begin(), state.end());
    return true;
  }

  std::optional<std::uint64_t> snapshot_version() const { return version; }

  void state_changed(RecordingParams&) { record_call("logic.state_changed"); }
  void finish_restore(RecordingParams&) { record_call("logic.finish_restore"); }

  std::uint32_t latency() const { return 0; }
  std::uint64_t tail() const { return 0; }
  static std::unique_ptr<Editor> editor(std::shared_ptr<RecordingParams>) { return nullptr; }

  static std::vector<BusLayout> bus_layouts() {
    return {BusLayout{}.with_output("Main", ChannelKind::Stereo)};
  }

  static bool preserve_dsp_state() { return true; }

  InitContext init_context;
  std::vector<std::uint8_t> state{'k', 'i', 't'};
  std::optional<std::uint64_t> version = 1;
  StateLoadResult load_error;
  bool decline = false;
  bool throw_in_process = false;
  int snapshot_calls = 0;
  double reset_rate = 0.0;
  double seen_gain = -1.0;
  double seen_unknown = -1.0;
  double seen_cutoff_in_set = -1.0;
  unsigned mxcsr_inside = 0;
};

}  // namespace varne::stub
