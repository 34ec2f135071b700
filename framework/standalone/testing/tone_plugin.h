/*
 * Gives tests a plug-in whose sound and call history can be predicted. A block is rendered in
 * pieces between its events, so that each note starts and stops at its exact sample, and the
 * voices carry their phase from one piece and one block to the next. ToneSetup is a template
 * argument, so each setup is its own plug-in type, wrapped in a StaticShell by TonePlugin. reset
 * must come before process for the pitch to follow the host's sample rate.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/event.h"
#include "framework/core/plugin_logic.h"
#include "framework/core/static_shell.h"
#include "framework/params/testing/test_params.h"

namespace dobrix::varne_standalone::testing {

// A small instrument for the host's tests: a sine per held note on every output, an optional
// mono input bus mixed into the outputs, a record of its resets, loaded states and latest events,
// and a silent
// mode that leaves only the host's own work.
struct ToneSetup {
  int layouts = 1;          // 1 to 3: stereo out; then mono out; then four outputs
  bool mono_input = false;  // a mono input bus on every layout
  bool silent = false;      // renders nothing

  // The members stay public and of plain types, as a class used as a template argument requires.
  bool operator==(const ToneSetup&) const = default;
};

class ToneParams : public varne::testing::TestParams {
 public:
  static constexpr std::uint32_t kGain = 1;
  ToneParams() : TestParams({linear(kGain, "Gain", 0.0, 1.0, 1.0)}) {}
};

template <ToneSetup S>
class ToneLogic {
 public:
  static constexpr std::size_t kVoices = 16;
  // The level of one voice. Voices are summed without a limit, so five in phase reach 1.0 and
  // sixteen reach 3.2.
  static constexpr float kLevel = 0.2f;

  static varne::PluginInfo info() {
    varne::PluginInfo info;
    info.name = "Tone";
    info.vendor = "Dobrix Tests";
    info.bundle_id = "test.dobrix.tone";
    info.state_id = "test.dobrix.tone";
    info.category = varne::PluginCategory::Instrument;
    info.split_granularity = 32;
    info.midi_inputs = 1;
    return info;
  }

  static std::unique_ptr<ToneLogic> init(std::shared_ptr<ToneParams>, varne::InitContext) {
    return std::make_unique<ToneLogic>();
  }

  // Takes over the sample rate and records the call, but leaves the voices alone: notes held
  // before a reset go on sounding.
  void reset(const varne::ResetContext& context) {
    calls.push_back("reset");
    resets.push_back(context);
    sample_rate = context.sample_rate;
  }

  varne::ProcessStatus process(ToneParams&, const varne::AudioBuffer& buffer,
                               const varne::EventList& events, varne::ProcessContext&) {
    ++blocks;
    seen_count = 0;
    std::size_t pos = 0;
    // Events at 10 and 20 in a block of 64 give the pieces 0 to 10, 10 to 20 and 20 to 64. This
    // relies on the events coming in order of their offsets.
    for (const varne::Event& event : events.events) {
      if (seen_count < seen.size()) seen[seen_count++] = event;
      // An offset past the end is cut to the block's length, so the event still applies, after the
      // last sample.
      const std::size_t at = std::min<std::size_t>(event.sample_offset, buffer.num_samples);
      render(buffer, pos, at);
      pos = at;
      apply(event.body);
    }
    render(buffer, pos, buffer.num_samples);
    return varne::ProcessStatus::Normal;
  }

  varne::StateLoadResult load_state(std::span<const std::uint8_t> bytes) {
    calls.push_back("load_state");
    loaded_states.emplace_back(bytes.begin(), bytes.end());
    return std::nullopt;
  }
  std::vector<std::uint8_t> save_state() { return {}; }
  bool snapshot_into(std::vector<std::uint8_t>&) { return false; }
  std::optional<std::uint64_t> snapshot_version() const { return std::nullopt; }
  void state_changed(ToneParams&) {}
  std::uint32_t latency() const { return 0; }
  std::uint64_t tail() const { return 0; }
  static std::unique_ptr<varne::Editor> editor(std::shared_ptr<ToneParams>) { return nullptr; }
  static bool preserve_dsp_state() { return true; }

  static std::vector<varne::BusLayout> bus_layouts() {
    std::vector<varne::BusLayout> layouts;
    const varne::ChannelKind kinds[] = {varne::ChannelKind::Stereo, varne::ChannelKind::Mono,
                                        varne::ChannelKind::Explicit};
    // Values above 3 give three layouts, and 0 or less gives an empty list.
    for (int i = 0; i < S.layouts && i < 3; ++i) {
      varne::BusLayout layout;
      if (S.mono_input) layout.inputs.push_back({varne::ChannelKind::Mono, 0, "In", false});
      layouts.push_back(layout.with_output("Main", kinds[i], 4));
    }
    return layouts;
  }

  std::vector<std::string> calls;  // "reset" and "load_state", in order
  std::vector<varne::ResetContext> resets;
  std::vector<std::vector<std::uint8_t>> loaded_states;
  std::size_t blocks = 0;
  // The first events of the latest process call, kept without allocating.
  std::array<varne::Event, 64> seen{};
  // Set back to 0 by each process call; entries of seen from this index on may be left from
  // earlier blocks.
  std::size_t seen_count = 0;
  double sample_rate = 44100.0;

 private:
  struct Voice {
    bool on = false;
    std::uint8_t note = 0;
    double phase = 0.0;
  };

  // A note-on takes the first free voice and is dropped when all sixteen are busy. The same note
  // started twice holds two voices, and one note-off frees both.
  void apply(const varne::EventBody& body) {
    if (const auto* on = std::get_if<varne::NoteOn>(&body)) {
      for (Voice& v : voices_) {
        if (!v.on) {
          v = Voice{true, on->note, 0.0};
          return;
        }
      }
    } else if (const auto* off = std::get_if<varne::NoteOff>(&body)) {
      for (Voice& v : voices_) {
        if (v.on && v.note == off->note) v.on = false;
      }
    }
  }

  void render(const varne::AudioBuffer& buffer, std::size_t from, std::size_t to) {
    // Outputs are left unwritten in this mode, though events are still recorded and voices still
    // taken and freed.
    if (S.silent) return;
    for (std::size_t i = from; i < to; ++i) {
      float sample = 0.0f;
      for (Voice& v : voices_) {
        if (!v.on) continue;
        sample += kLevel * float(std::sin(v.phase));
        // Equal temperament with note 69 at 440 Hz: note 81 gives 880 and note 57 gives 220.
        const double hz = 440.0 * std::pow(2.0, (double(v.note) - 69.0) / 12.0);
        // Wrapping at a full turn keeps the phase small, so precision does not fade over a long
        // note.
        v.phase = std::fmod(v.phase + 2.0 * M_PI * hz / sample_rate, 2.0 * M_PI);
      }
      const std::size_t at = buffer.offset + i;
      // Read before any output is written, so the mix stays right if an output shares memory with
      // the input. Only the first input channel is used.
      const float input = buffer.inputs.empty() ? 0.0f : buffer.inputs[0][at];
      for (const std::span<float>& out : buffer.outputs) out[at] = sample + input;
    }
  }

  std::array<Voice, kVoices> voices_{};
};

template <ToneSetup S = ToneSetup{}>
using TonePlugin = varne::StaticShell<ToneLogic<S>, ToneParams>;

}  // namespace dobrix::varne_standalone::testing
