#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/event_list.h"
#include "framework/core/raw_buffer_scratch.h"
#include "framework/core/sample_accurate_ids.h"
#include "framework/params/param_info.h"
#include "framework/params/params.h"
#include "framework/standalone/audio_layer.h"
#include "framework/standalone/input.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/output_controller.h"
#include "framework/standalone/runtime_lock.h"
#include "framework/standalone/transport.h"
#include "framework/utils/force_ring.h"
#include "framework/utils/handover.h"

namespace dobrix::varne_standalone::audio {

// State bytes the editor hands to the audio callback; a newer one replaces one not yet taken.
using StateQueue = varne::ForceRing<std::vector<std::uint8_t>>;

// What one bus layout asks of the host: its total input and output channels and the width of
// its first input bus (0 without one).
struct LayoutTriple {
  std::uint32_t inputs = 0;
  std::uint32_t outputs = 0;
  std::uint32_t first_input_width = 0;

  bool operator==(const LayoutTriple&) const = default;
};

// The largest block a stream may hand the plug-in: the fixed buffer size when one is asked;
// else the device's buffer range maximum when it is known and lies in 1 to 32768; else 8192.
inline constexpr std::uint32_t kFallbackMaxBlock = 8192;
inline constexpr std::uint32_t kLargestReportedBlock = 32768;
std::uint32_t largest_block(std::optional<std::uint32_t> fixed_frames,
                            const std::optional<BufferRange>& range);

// The cells shared by the output worker and every stream's callback.
struct OutputResources {
  std::shared_ptr<AudioHost> host;
  std::shared_ptr<RuntimeLock> runtime;
  std::shared_ptr<midi::MidiQueue> midi_queue;
  std::shared_ptr<StateQueue> state_queue;
  std::shared_ptr<InputQueue> input_queue;
  std::shared_ptr<InputCells> input;    // active, channels and route of the input side
  std::shared_ptr<OutputCells> output;  // shared with the OutputController
  Transport transport{120.0, 48000.0};
  // The largest block the runtime has been reset for; it only grows.
  std::shared_ptr<std::atomic<std::uint32_t>> max_block;
};

// Everything one stream's callback owns, sized when the stream is built so that a steady
// callback allocates nothing.
struct CallbackState {
  varne::EventList input_events;
  varne::EventList chunk_events;
  varne::EventList output_events;
  std::vector<std::vector<float>> outputs;  // one per plug-in output channel
  std::vector<std::vector<float>> inputs;   // one per plug-in input channel
  std::vector<const float*> input_pointers;
  std::vector<float*> output_pointers;
  varne::RawBufferScratch scratch;
  std::vector<varne::ParamInfo> param_infos;
  varne::SampleAccurateIds sample_accurate;
  std::shared_ptr<varne::Params> params;

  std::size_t channels = 1;  // of the device stream
  std::size_t plugin_inputs = 0;
  std::size_t first_input_width = 0;
  std::size_t plugin_outputs = 0;
  double sample_rate = 48000.0;
  std::uint32_t split_granularity = 1;
  bool any_input = false;

  std::shared_ptr<RuntimeLock> runtime;
  std::shared_ptr<midi::MidiQueue> midi_queue;
  std::shared_ptr<StateQueue> state_queue;
  std::shared_ptr<InputQueue> input_queue;
  std::shared_ptr<InputCells> input;
  std::shared_ptr<OutputCells> output;
  Transport transport{120.0, 48000.0};
  // Taken state bytes, which the editor's thread made, are freed through it.
  std::shared_ptr<varne::Handover> retired;
};

// The data callback of every output stream: renders one interleaved device buffer of `samples`
// samples. Never waits: a busy or poisoned runtime gives a silent buffer, and the queued MIDI and
// state wait for the next one. Never frees the state bytes it takes: they go to the hand-over, and
// while it has no room the state stays queued.
void audio_callback(CallbackState& state, float* device, std::size_t samples);

// The worker's current output stream, if any.
using StreamSlot = std::unique_ptr<AudioStream>;

// Builds and starts an output stream on the named device (none: the default one) and puts it in
// `slot`, dropping the stream there. Resets the runtime when the stream's largest block exceeds
// any it was reset for, or when `reset` asks. None on success, else the one-line reason.
std::optional<std::string> open_output_stream(const std::optional<std::string>& device_name,
                                              const StreamConfig& config, SampleFormat format,
                                              std::uint16_t channels, double sample_rate,
                                              const LayoutTriple& layout, bool any_input,
                                              bool reset, const OutputResources& resources,
                                              StreamSlot& slot);

// The same; when a named device fails, one more try on the default device decides.
std::optional<std::string> reopen_output_or_default(const std::optional<std::string>& device_name,
                                                    const StreamConfig& config, SampleFormat format,
                                                    std::uint16_t channels, double sample_rate,
                                                    const LayoutTriple& layout, bool any_input,
                                                    bool reset, const OutputResources& resources,
                                                    StreamSlot& slot);

}  // namespace dobrix::varne_standalone::audio
