/*
 * Opens output streams and runs the plug-in once for each buffer the device asks for. Opening
 * finds the device, fills a CallbackState, builds the stream, sizes the buffers for its largest
 * block, resets the plug-in where needed and then starts it. From there the callback works on that
 * state: it takes queued plug-in states, MIDI events and input frames, processes them and writes
 * the result to the device. The runtime is shared behind a lock, and settings arrive through
 * atomic cells, so changing the route or muting needs no new stream.
 */
#include "framework/standalone/output_stream.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "framework/core/chunked_input.h"
#include "framework/core/process_chunked.h"
#include "framework/standalone/devices.h"
#include "framework/standalone/verbose.h"
#include "framework/standalone/write_output.h"

namespace dobrix::varne_standalone::audio {

namespace {

constexpr std::size_t kEventCapacity = 256;
constexpr std::size_t kEventHeadroom = 256;
// One state is taken per buffer at most; a few slots cover a drain that lags a little.
constexpr std::size_t kRetiredStates = 4;

// 48000 Hz prints "48000", not "48000.0".
std::string shortest(double value) {
  char buffer[64];
  // Fixed notation without a precision writes the fewest digits that read back as the same value:
  // 44100.5 gives "44100.5".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

void silence(float* device, std::size_t samples) { std::fill_n(device, samples, 0.0f); }

// Resizing to an unchanged count and assigning within capacity allocate nothing, so the callback
// can run this on every buffer. That holds while count and frames stay within what
// open_output_stream prepared.
void fill_zeros(std::vector<std::vector<float>>& buffers, std::size_t count, std::size_t frames) {
  buffers.resize(count);
  for (std::vector<float>& buffer : buffers) buffer.assign(frames, 0.0f);
}

// Adds up to `frames` queued input frames into the plug-in's input buffers by the input route;
// frames left over wait for the next buffer.
void mix_input(CallbackState& s, std::size_t frames) {
  // Here b limits the channels read from a queued frame and i the plug-in inputs written. A route
  // that points past either adds nothing on that side: with b = 2, Stereo with base 1 feeds the
  // left input from x[1] and leaves the right one alone.
  const std::size_t b = std::min(kInputFrameSlots, s.channels);
  const std::size_t i = s.inputs.size();
  const ChannelRoute route = ChannelRoute::from_word(s.input->route.load());
  for (std::size_t k = 0; k < frames; ++k) {
    const std::optional<InputFrame> frame = s.input_queue->pop();
    // When the queue runs dry, the rest of the block keeps the zeros it was filled with and sounds
    // as silence.
    if (!frame) return;
    const auto& x = frame->samples;
    switch (route.kind) {
      case ChannelRoute::Kind::Direct:
        for (std::size_t c = 0; c < std::min(b, i); ++c) s.inputs[c][k] += x[c];
        break;
      case ChannelRoute::Kind::Stereo:
        if (route.base < b && i >= 1) s.inputs[0][k] += x[route.base];
        if (std::size_t(route.base) + 1 < b && i >= 2) s.inputs[1][k] += x[route.base + 1];
        break;
      case ChannelRoute::Kind::Mono:
        // One source channel feeds the first two inputs; a plug-in with a single input gets it
        // once.
        if (route.base < b && i >= 1) {
          s.inputs[0][k] += x[route.base];
          if (i >= 2) s.inputs[1][k] += x[route.base];
        }
        break;
      case ChannelRoute::Kind::Pair:
        if (route.left < b && i >= 1) s.inputs[0][k] += x[route.left];
        if (route.right < b && i >= 2) s.inputs[1][k] += x[route.right];
        break;
    }
  }
}

}  // namespace

// A fixed size wins, then the device's maximum if it lies within 1..kLargestReportedBlock, else
// the fallback. A reported maximum of 0 therefore counts as no report.
std::uint32_t largest_block(std::optional<std::uint32_t> fixed_frames,
                            const std::optional<BufferRange>& range) {
  if (fixed_frames) return *fixed_frames;
  if (range && range->max >= 1 && range->max <= kLargestReportedBlock) return range->max;
  return kFallbackMaxBlock;
}

void audio_callback(CallbackState& s, float* device, std::size_t samples) {
  // The sample count covers all channels: 1024 samples on 2 channels are 512 frames. The channel
  // count is stored as at least 1, so the division is defined.
  const std::size_t frames = samples / s.channels;
  // The callback must not wait for a thread that holds the runtime, for example during a reset. It
  // gives up this one buffer as silence, before touching any queue, so events, states and input
  // frames stay there for the next buffer.
  auto runtime = s.runtime->try_lock();
  if (!runtime) {
    silence(device, samples);
    return;
  }
  varne::PluginRuntime& plugin = **runtime;

  // A state is taken only when there is room to hand its bytes on afterwards, so the callback does
  // not have to free them itself. Without room it waits in the queue for a later buffer.
  if (s.retired->room() > 0) {
    if (std::optional<std::vector<std::uint8_t>> state = s.state_queue->pop()) {
      (void)plugin.load_state(*state);
      s.retired->give(std::move(*state));
    }
  }

  s.input_events.clear();
  s.output_events.clear();
  while (std::optional<midi::MidiEvent> event = s.midi_queue->pop()) {
    s.input_events.push(varne::Event{event->body, 0, event->port});
  }

  fill_zeros(s.outputs, s.plugin_outputs, frames);
  if (s.any_input) {
    // The zeros must come before the mixing, which adds to what the buffers hold. With the input
    // inactive the plug-in simply receives these zeros.
    fill_zeros(s.inputs, s.plugin_inputs, frames);
    if (s.input->active.load()) mix_input(s, frames);
  } else {
    s.inputs.clear();
  }

  // The pointers are collected anew for each buffer, after the fills above, since a fill that had
  // to grow a vector would move its data. Their capacity was reserved when the stream was opened.
  s.input_pointers.clear();
  for (const std::vector<float>& in : s.inputs) s.input_pointers.push_back(in.data());
  s.output_pointers.clear();
  for (std::vector<float>& out : s.outputs) s.output_pointers.push_back(out.data());
  const varne::AudioBuffer buffer =
      s.scratch.build_inner(s.input_pointers.data(), s.output_pointers.data(),
                            s.input_pointers.size(), s.output_pointers.size(), frames);

  // Ticked once for the whole buffer, ahead of any splitting into chunks. A buffer given up at the
  // lock above does not reach this tick.
  varne::TransportInfo transport = s.transport.tick_audio(frames);
  varne::ChunkedInput input{
      .input_events = s.input_events,
      .chunk_events = s.chunk_events,
      .transport = transport,
      .output_events = s.output_events,
      .param_infos = s.sample_accurate,
      .sample_rate = s.sample_rate,
      .split_granularity = s.split_granularity,
      .mode = varne::ProcessMode::Realtime,
  };
  varne::process_chunked(plugin, *s.params, buffer, input);

  write_output_to_device(device, s.channels, frames, s.outputs, s.output->enabled.load(),
                         s.output->route.load());
  // A trailing partial frame, which no device sends, would otherwise keep stale samples.
  silence(device + frames * s.channels, samples - frames * s.channels);
  s.retired->request_drain();
}

// Returns none on success, or the reason as text. The slot is assigned only after the new stream
// has started, so a failure leaves its content as it was.
std::optional<std::string> open_output_stream(const std::optional<std::string>& device_name,
                                              const StreamConfig& config, SampleFormat format,
                                              std::uint16_t channels, double sample_rate,
                                              const LayoutTriple& layout, bool any_input,
                                              bool reset, const OutputResources& resources,
                                              StreamSlot& slot) {
  AudioHost& host = *resources.host;
  const DevicePtr device = device_name ? find_device(host, *device_name, Direction::Output)
                                       : host.default_output_device();
  if (!device) {
    if (device_name) return "no output device matching '" + *device_name + "'";
    return std::string("no default audio output device");
  }
  std::optional<std::string> name = device->name();
  resources.output->device_channels.store(std::max<std::size_t>(channels, 1));

  auto state = std::make_shared<CallbackState>();
  state->input_events = varne::EventList::with_capacity(kEventCapacity);
  state->chunk_events = varne::EventList::with_capacity(kEventCapacity);
  state->output_events = varne::EventList::with_capacity(kEventCapacity);
  state->channels = std::max<std::size_t>(channels, 1);
  state->plugin_inputs = layout.inputs;
  state->first_input_width = layout.first_input_width;
  state->plugin_outputs = layout.outputs;
  state->sample_rate = sample_rate;
  state->any_input = any_input;
  const std::size_t pointers = std::max<std::size_t>(
      {state->channels, std::size_t(layout.inputs), std::size_t(layout.outputs)});
  state->input_pointers.reserve(pointers);
  state->output_pointers.reserve(pointers);
  // Waiting for the lock is acceptable here, unlike in the callback, because this stream is not
  // running yet.
  if (auto runtime = resources.runtime->lock()) {
    state->params = (*runtime)->params();
    state->param_infos = state->params->param_infos();
    state->split_granularity = (*runtime)->info().split_granularity;
  }
  state->sample_accurate = varne::SampleAccurateIds(state->param_infos);
  state->runtime = resources.runtime;
  state->midi_queue = resources.midi_queue;
  state->state_queue = resources.state_queue;
  state->input_queue = resources.input_queue;
  state->input = resources.input;
  state->output = resources.output;
  state->transport = resources.transport;
  state->retired = varne::Handover::create(kRetiredStates);

  const auto def = device->default_output_config();
  if (!def) return "could not query the output config for the scratch bound: " + def.error();
  // A first bound from the configuration alone, raised below if the built stream reports more: 256
  // asked for and 1024 reported gives 1024.
  std::uint32_t max_frames = largest_block(config.buffer_frames, def.value().buffer);

  if (format != SampleFormat::F32) {
    return "audio output format " + std::string(short_name(format)) +
           " is not supported (varne standalone handles f32 only)";
  }
  // The callback owns a share of the state, which keeps it alive as long as the stream can call.
  // The state is still being sized below, so start() has to come after all of that.
  auto built = device->build_output_stream(
      config, [state](float* data, std::size_t samples) { audio_callback(*state, data, samples); },
      [](const std::string& error) { std::cerr << ("Audio error: " + error + '\n'); });
  if (!built) return "could not build output stream: " + built.error();
  std::unique_ptr<AudioStream> stream = std::move(built).value();

  // A JACK server runs at its own period whatever was asked: size everything for the buffers
  // the stream will really deliver, so that the callback never has to grow them.
  max_frames = std::max(max_frames, stream->buffer_frames());

  // Room for one event per parameter and per frame, the frames capped, plus headroom: 10
  // parameters and 512 frames, if under the cap, give 10 + 512 + 256 = 778.
  const std::size_t events = state->param_infos.size() +
                             std::min<std::size_t>(max_frames, kFallbackMaxBlock) + kEventHeadroom;
  state->input_events.reserve_events(events);
  state->chunk_events.reserve_events(events);
  state->output_events.reserve_events(events);

  // The shared maximum only grows here. After a stream with 1024 frames, one with 256 leaves it at
  // 1024 and skips the plug-in's reset unless the caller asked for one.
  const bool grows = max_frames > resources.max_block->load();
  if (grows) resources.max_block->store(max_frames);
  if (grows || reset) {
    if (auto runtime = resources.runtime->lock()) {
      (*runtime)->reset(varne::ResetContext{sample_rate, max_frames, varne::ProcessMode::Realtime});
    }
  }

  state->scratch.ensure_capacity(layout.inputs, layout.outputs, max_frames);
  state->outputs.assign(layout.outputs, std::vector<float>(max_frames, 0.0f));
  state->inputs.assign(layout.inputs, std::vector<float>(max_frames, 0.0f));

  // The slot, the input's channel count and the device name change only once the stream runs.
  if (auto reason = stream->start()) return "could not start output stream: " + *reason;

  slot = std::move(stream);
  resources.input->channels.store(channels);
  store_name(resources.output->device_name, name);
  if (cli::is_verbose()) {
    std::cerr << "Output: " << name.value_or("(unnamed)") << " @ " << shortest(sample_rate)
              << " Hz, " << channels << " ch\n";
  }
  return std::nullopt;
}

std::optional<std::string> reopen_output_or_default(const std::optional<std::string>& device_name,
                                                    const StreamConfig& config, SampleFormat format,
                                                    std::uint16_t channels, double sample_rate,
                                                    const LayoutTriple& layout, bool any_input,
                                                    bool reset, const OutputResources& resources,
                                                    StreamSlot& slot) {
  auto failure = open_output_stream(device_name, config, format, channels, sample_rate, layout,
                                    any_input, reset, resources, slot);
  // Without a name the first attempt was already the default device, so a retry would only repeat
  // it. After a failed retry the caller gets the second reason, not the first.
  if (!failure || !device_name) return failure;
  return open_output_stream(std::nullopt, config, format, channels, sample_rate, layout, any_input,
                            reset, resources, slot);
}

}  // namespace dobrix::varne_standalone::audio
