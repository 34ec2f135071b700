#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/core/bus_layout.h"
#include "framework/core/plugin_export.h"
#include "framework/core/plugin_runtime.h"
#include "framework/standalone/audio_layer.h"
#include "framework/standalone/devices.h"
#include "framework/standalone/fallible.h"
#include "framework/standalone/input.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/options.h"
#include "framework/standalone/output_controller.h"
#include "framework/standalone/output_stream.h"
#include "framework/standalone/output_worker.h"
#include "framework/standalone/runtime_lock.h"
#include "framework/standalone/transport.h"

namespace dobrix::varne_standalone::audio {

// What a running audio output leaves its starter. The output worker owns the stream and is
// never joined.
struct AudioHandles {
  InputController input;
  OutputController output;
  std::shared_ptr<midi::MidiQueue> midi_queue;
  std::shared_ptr<StateQueue> state_queue;
  std::shared_ptr<RuntimeLock> runtime;
  Transport transport;
  double sample_rate = 0.0;
  std::uint16_t channels = 0;  // of the first stream's configuration
  bool has_inputs = false;     // some bus layout of the plug-in has input channels
};

// The first stream's request: the device's channel count, or the plug-in's output count when
// the device offers exactly that; the device's rate, or `--sample-rate` when a supported
// configuration holds it; `--buffer` or the device's default buffer (for a buffer of 0 too, said
// with -v). Warnings go to stderr.
StreamConfig resolve_config(const AudioDevice& device, const DefaultConfig& defaults,
                            const cli::Options& options, bool outputs_in_range,
                            std::uint32_t outputs);

using RuntimeFactory = std::function<std::unique_ptr<varne::PluginRuntime>()>;

// start_audio over a factory of the plug-in runtime, so that the work is compiled once.
Fallible<AudioHandles> start_audio_with(const cli::Options& options,
                                        std::shared_ptr<AudioHost> host,
                                        const RuntimeFactory& create);

// Opens the output device, creates and prepares the plug-in (reset for the device's rate and
// the largest block, `--state`, then `--preset`, then snapped smoothers), installs the
// process-wide output controller, starts the output worker and waits for its first open.
// Failures come back as one line of text.
template <varne::PluginExport Runtime>
Fallible<AudioHandles> start_audio(const cli::Options& options,
                                   std::shared_ptr<AudioHost> host = default_audio_host()) {
  return start_audio_with(options, std::move(host),
                          [] { return std::unique_ptr<varne::PluginRuntime>(Runtime::create()); });
}

}  // namespace dobrix::varne_standalone::audio
