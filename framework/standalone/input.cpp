/*
 * Captures audio input into a queue of fixed-size frames and lets other threads switch the capture
 * by command. The controller sends commands over a channel; the worker applies them one by one and
 * alone owns the stream, so opening and closing need no lock. The stream's callback fills the
 * queue, while the shared cells carry the channel count in and the running flag and device name
 * out. Set-up fills the cells before the worker starts, then queues the first enable like any
 * later one.
 */
#include "framework/standalone/input.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/devices.h"
#include "framework/standalone/spawn_named.h"
#include "framework/standalone/thread_names.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::audio {

namespace {

// Drops the fraction: 44100.5 gives 44100. The negated test also catches NaN, which fails every
// comparison; with the upper bound it keeps out of the cast the values whose conversion would be
// undefined.
std::uint32_t whole_rate(double rate) {
  if (!(rate > 0.0)) return 0;
  if (rate >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rate);
}

// The stream to ask of the device: the wanted format when a supported configuration holds it,
// else the device's default format (said aloud), else the wanted one anyway.
StreamConfig input_config(const AudioDevice& device, std::uint16_t channels, std::uint32_t rate) {
  const auto configs = device.supported_input_configs();
  if (configs) {
    for (const SupportedConfig& c : configs.value()) {
      // Channels must match exactly, while the rate may lie on either bound: 48000 fits a range of
      // 44100 to 48000.
      if (c.channels == channels && c.min_rate <= rate && rate <= c.max_rate) {
        return {std::nullopt, rate, channels};
      }
    }
  }
  const auto def = device.default_input_config();
  if (!def) return {std::nullopt, rate, channels};
  // One write: the input worker prints this while other threads print their own lines.
  std::cerr << ("mic: device can't open " + std::to_string(channels) + " ch @ " +
                std::to_string(rate) + " Hz; using its default " +
                std::to_string(def.value().channels) + " ch @ " +
                std::to_string(def.value().sample_rate) + " Hz\n");
  return {std::nullopt, def.value().sample_rate, def.value().channels};
}

// The stream goes first, so that its callback does not refill the queue while it is drained.
// Without the draining, the next enable would begin with old sound.
void disable(std::unique_ptr<AudioStream>& stream, InputCells& cells, InputQueue& queue) {
  stream.reset();
  cells.active.store(false);
  while (queue.pop()) {
  }
}

// Sets `active` only once the stream has started. Each failure leaves `stream` null and `active`
// false, so a later enable tries again from the start.
void enable(std::unique_ptr<AudioStream>& stream, const std::optional<std::string>& device_name,
            InputCells& cells, const std::shared_ptr<InputQueue>& queue, double sample_rate,
            AudioHost& host) {
  const DevicePtr device =
      device_name ? find_device(host, *device_name, Direction::Input) : host.default_input_device();
  if (!device) {
    std::cerr << "mic enable failed: no input device available\n";
    cells.active.store(false);
    return;
  }
  std::optional<std::string> name = device->name();
  const auto wanted_channels = static_cast<std::uint16_t>(cells.channels.load());
  const StreamConfig config = input_config(*device, wanted_channels, whole_rate(sample_rate));

  // The callback keeps its own copy of the stream's channel count and a share of the queue, but
  // only a bare pointer to the cells: they must outlive the stream. In the worker they do, as its
  // parameters outlive its locals.
  const std::size_t stream_channels = config.channels;
  InputCells* shared = &cells;
  std::shared_ptr<InputQueue> frames = queue;
  auto built = device->build_input_stream(
      config,
      [stream_channels, shared, frames](const float* data, std::size_t samples) {
        // The output channel count is read on every call, so a change takes effect without
        // reopening the input.
        push_input_frames(data, samples, stream_channels, shared->channels.load(), *frames);
      },
      [](const std::string& error) { std::cerr << "Input error: " << error << '\n'; });
  std::optional<std::string> failure;
  if (!built) {
    failure = "could not build input stream: " + built.error();
  } else if (auto reason = built.value()->start()) {
    failure = "could not start input stream: " + *reason;
  }
  if (failure) {
    std::cerr << "mic enable failed: " << *failure << '\n';
    cells.active.store(false);
    return;
  }
  stream = std::move(built).value();
  cells.active.store(true);
  store_name(cells.device_name, std::move(name));
}

}  // namespace

std::size_t input_queue_capacity(double sample_rate) {
  // 44100 Hz gives 4410 frames; 5 Hz gives 0.5, cut to 0 and raised to 1.
  const double tenth = std::floor(std::max(sample_rate, 0.0)) / 10.0;
  return std::max<std::size_t>(1, static_cast<std::size_t>(tenth));
}

bool InputController::is_enabled() const { return cells_->active.load(); }

void InputController::set_enabled(bool on) const { send({InputCmd::SetEnabled{on}}); }

std::optional<std::string> InputController::current_name() const {
  // The lock may yield no guard; the caller then sees no name, just as when none is stored.
  auto guard = cells_->device_name.lock();
  if (!guard) return std::nullopt;
  return *guard;
}

void InputController::set_channel_route(const ChannelRoute& route) const {
  cells_->route.store(route.word());
}

void InputController::send(InputCmd command) const { commands_.send(std::move(command)); }

void push_input_frames(const float* data, std::size_t samples, std::size_t stream_channels,
                       std::size_t output_channels, InputQueue& queue) {
  if (stream_channels == 0) return;
  // Seven samples of a stereo stream make three frames.
  const std::size_t frames = samples / stream_channels;
  // The smallest of the three bounds both the read and the write: four device channels on a stereo
  // output copy two, and two on a six-channel output copy two and leave the rest zero.
  const std::size_t copied = std::min({output_channels, kInputFrameSlots, stream_channels});
  const std::size_t mono_fill = std::min(output_channels, kInputFrameSlots);
  for (std::size_t f = 0; f < frames; ++f) {
    const float* in = data + f * stream_channels;
    InputFrame frame;
    if (stream_channels == 1) {
      // A mono input feeds every channel the output stream has.
      std::fill_n(frame.samples.begin(), mono_fill, in[0]);
    } else {
      std::copy_n(in, copied, frame.samples.begin());
    }
    queue.force_push(frame);
  }
}

void apply_input_state(std::unique_ptr<AudioStream>& stream, bool enable_it,
                       const std::optional<std::string>& device_name, InputCells& cells,
                       const std::shared_ptr<InputQueue>& queue, double sample_rate,
                       AudioHost& host) {
  // A non-null stream means open, so the two sides are equal when the wanted state already holds.
  if (enable_it == (stream != nullptr)) return;
  if (!enable_it) {
    disable(stream, cells, *queue);
    return;
  }
  enable(stream, device_name, cells, queue, sample_rate, host);
}

void input_worker(Channel<InputCmd>::Receiver commands, std::optional<std::string> device_name,
                  std::shared_ptr<InputCells> cells, std::shared_ptr<InputQueue> queue,
                  double sample_rate, std::shared_ptr<AudioHost> host) {
  // At exit the stream, and with it its JACK client, is dropped here, on its owner's thread.
  const closing_at_exit::UntilEnd closing([closer = commands.closer()] { closer.close(); });
  // Declared after `closing` and so destroyed before it: the stream is closed by the time
  // `closing` ends.
  std::unique_ptr<AudioStream> stream;
  std::optional<std::string> requested = std::move(device_name);
  bool wanted_on = false;
  while (std::optional<InputCmd> cmd = commands.recv()) {
    if (const auto* set = std::get_if<InputCmd::SetEnabled>(&cmd->command)) {
      apply_input_state(stream, set->on, requested, *cells, queue, sample_rate, *host);
      // Records the request, not its outcome: it becomes true even when the enable failed, which
      // is what lets a later device choice try again.
      wanted_on = set->on;
      continue;
    }
    requested = std::get<InputCmd::SetDevice>(cmd->command).name;
    if (wanted_on) {
      // A failed enable followed by a device choice retries on the new device.
      stream.reset();
      // The stream was dropped without disable(), so the flag is cleared here; enable() sets it
      // again only if the new device starts.
      cells->active.store(false);
      apply_input_state(stream, true, requested, *cells, queue, sample_rate, *host);
    } else {
      // With input off only the displayed name changes; the device is looked up at the next
      // enable.
      store_name(cells->device_name, requested);
    }
  }
}

InputPipeline setup_input_pipeline(bool has_inputs, std::size_t output_channels, double sample_rate,
                                   const cli::Options& options, std::shared_ptr<AudioHost> host) {
  auto queue = std::make_shared<InputQueue>(input_queue_capacity(sample_rate));
  auto cells = std::make_shared<InputCells>();
  cells->channels.store(output_channels);

  std::optional<std::string> name;
  if (has_inputs) {
    const DevicePtr device = options.input ? find_device(*host, *options.input, Direction::Input)
                                           : host->default_input_device();
    if (device) name = device->name();
    if (!name) std::cerr << "Note: no input device found - input-enable will be a no-op.\n";
  }
  if (auto guard = cells->device_name.lock()) *guard = name;

  auto [sender, receiver] = Channel<InputCmd>::open();
  InputController controller(sender, cells, name.has_value());
  if (has_inputs) {
    // The worker receives the name found above, so a default device is later looked up by that
    // name, even if the system default has changed. Only without a name does enabling ask the host
    // for its default.
    auto thread = try_spawn_named(
        std::string(kInputThreadName),
        [receiver = std::make_shared<Channel<InputCmd>::Receiver>(std::move(receiver)), name, cells,
         queue, sample_rate, host]() mutable {
          input_worker(std::move(*receiver), name, cells, queue, sample_rate, host);
        });
    if (thread) thread.value().detach();
    const bool enabled = options.input_enabled.value_or(false);
    // This only queues the command: the worker opens the stream in its own time, so the line
    // printed below tells what was asked for, not whether it succeeded.
    if (enabled) controller.set_enabled(true);
    if (cli::is_verbose()) {
      // One write, as the input worker may print at the same time.
      std::cerr << ("Input:  " + name.value_or("(none)") + " (" +
                    (enabled ? "enabled"
                             : "disabled - press Cmd+I in the window or pass --input-enabled on") +
                    ")\n");
    }
  }
  return {std::move(controller), std::move(queue), std::move(cells)};
}

}  // namespace dobrix::varne_standalone::audio
