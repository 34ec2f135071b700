/*
 * Starts the plug-in's audio output from the command-line options and returns the handles that
 * steer it. The calling thread finds the device, settles the stream request and prepares the
 * runtime, and only then puts the runtime behind a lock that the output worker shares. The stream
 * request comes before the runtime's reset, because the reset needs its sample rate and largest
 * block. After the spawn the calling thread blocks on a report channel, so a failed first open
 * comes back as an ordinary failure. An unusable layout, rate or route does not end the start, but
 * a missing device does.
 */
#include "framework/standalone/audio.h"

#include <algorithm>
#include <iostream>

#include "framework/standalone/channel_route.h"
#include "framework/standalone/presets.h"
#include "framework/standalone/spawn_named.h"
#include "framework/standalone/state.h"
#include "framework/standalone/thread_names.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::audio {

namespace {

// Tempo of the transport when the options give no bpm.
constexpr double kDefaultBpm = 120.0;

// Callers take none as "leave the route as it is", so a mistyped option costs a message and not
// the start. Channel 0 and channels too large for the route word get the same message.
std::optional<ChannelRoute> parse_route(const std::string& text, const char* option) {
  std::optional<ChannelRoute> route = ChannelRoute::parse(text);
  if (!route) {
    std::cerr << option << ": ignoring invalid '" << text
              << "' (expected 'direct', a channel like '3', or a pair like '3-4')\n";
  }
  return route;
}

// Starts the worker thread; the report channel's only sender goes with it, so that a worker
// that ends without reporting closes the channel.
Fallible<Channel<OutputReport>::Receiver> spawn_output_worker(Channel<OutputCmd>::Receiver commands,
                                                              OutputWorkerSetup setup) {
  using Result = Fallible<Channel<OutputReport>::Receiver>;
  // Two senders exist while this function runs: this local one and the closure's copy. The local
  // one goes at return, and without that the caller's recv() would wait forever on a worker that
  // ended silently.
  auto [report, reports] = Channel<OutputReport>::open();
  // A Receiver can be moved but not copied, and a closure holding one directly could not be copied
  // either; the shared_ptr avoids that.
  auto receiver = std::make_shared<Channel<OutputCmd>::Receiver>(std::move(commands));
  auto worker = try_spawn_named(std::string(kOutputThreadName),
                                [receiver, sender = report, setup = std::move(setup)]() mutable {
                                  // Moves the receiver and the setup out of the closure, so the
                                  // body is good for one call only.
                                  output_worker(std::move(*receiver), sender, std::move(setup));
                                });
  if (!worker) return Result::failure("could not spawn output worker: " + worker.error());
  worker.value().detach();
  // The move leaves the local receiver empty, so its destructor returns early and does not mark
  // the receiving end as gone.
  return Result(std::move(reports));
}

}  // namespace

// A wish the device cannot meet is no error here: the device's own value stays in the request.
StreamConfig resolve_config(const AudioDevice& device, const DefaultConfig& defaults,
                            const cli::Options& options, bool outputs_in_range,
                            std::uint32_t outputs) {
  StreamConfig config;
  config.channels = defaults.channels;
  // The range flag guards the cast below: 70000 outputs would otherwise wrap to 4464 channels. A
  // count equal to the default needs no query.
  if (outputs_in_range && outputs != defaults.channels) {
    const auto wanted = static_cast<std::uint16_t>(outputs);
    if (device_supports_output_channels(device, wanted)) {
      config.channels = wanted;
    } else {
      std::cerr << "bus-layout: device doesn't offer " << outputs
                << " output channels; keeping the " << config.channels
                << "-channel device stream and mapping the plugin's output onto it\n";
    }
  }

  config.sample_rate = defaults.sample_rate;
  if (options.sample_rate) {
    const std::uint32_t r = *options.sample_rate;
    if (const auto configs = device.supported_output_configs()) {
      // Both ends of a range count: 48000 is held by 44100 to 48000. If the query itself fails,
      // the default rate stays without a message.
      const bool held =
          std::any_of(configs.value().begin(), configs.value().end(),
                      [&](const SupportedConfig& c) { return c.min_rate <= r && r <= c.max_rate; });
      if (held) {
        config.sample_rate = r;
      } else {
        std::cerr << "sample rate " << r << " Hz not supported; using device default "
                  << defaults.sample_rate << '\n';
      }
    }
  }

  config.buffer_frames = options.buffer;
  // An empty option does not equal 0, so this branch is taken only for an explicit 0, which must
  // not reach the device as a request for zero frames.
  if (options.buffer == 0u) {
    config.buffer_frames = std::nullopt;
    if (cli::is_verbose()) std::cerr << "--buffer 0: no frames; using the device's default buffer\n";
  }
  return config;
}

Fallible<AudioHandles> start_audio_with(const cli::Options& options,
                                        std::shared_ptr<AudioHost> host,
                                        const RuntimeFactory& create) {
  using Result = Fallible<AudioHandles>;

  DevicePtr device = options.output ? find_device(*host, *options.output, Direction::Output)
                                    : host->default_output_device();
  // Asked after the device lookup, since the host answers for its last look.
  if (cli::is_verbose()) {
    if (std::optional<std::string> backend = host->backend()) {
      std::cerr << "Audio back end: " << *backend << '\n';
    }
  }
  if (!device) {
    // A sound server that is there but does not answer is no missing device: say so.
    if (std::optional<std::string> problem = host->unreachable()) return Result::failure(*problem);
    if (options.output) {
      return Result::failure("no output device matching '" + *options.output +
                             "'. Run with --list-devices to see available outputs.");
    }
    return Result::failure(
        "no default audio output device. Plug in or enable an output, then retry.");
  }

  const auto defaults = device->default_output_config();
  if (!defaults) {
    return Result::failure("could not query default config for the audio output: " +
                           defaults.error());
  }

  // The runtime answers for its bus layouts; it is reset only once the stream is resolved.
  std::unique_ptr<varne::PluginRuntime> runtime = create();
  const std::vector<varne::BusLayout> layouts = runtime->bus_layouts();
  std::size_t layout_index = 0;
  if (options.bus_layout) {
    // With two layouts, 0 and 1 pass and 2 falls back to index 0. A plug-in that declares none
    // sends any index here.
    if (*options.bus_layout >= layouts.size()) {
      std::cerr << "--bus-layout " << *options.bus_layout << ": out of range (plugin declares "
                << layouts.size() << " layout(s)); using the default layout\n";
    } else {
      layout_index = *options.bus_layout;
    }
  }
  const LayoutTriple layout = layout_at_index(layouts, layout_index);

  // The stream's channel count is 16 bits wide, so only 1 to 65535 outputs may replace the
  // device's count; a layout without outputs keeps it.
  const StreamConfig config =
      resolve_config(*device, defaults.value(), options,
                     layout.outputs >= 1 && layout.outputs <= 65535, layout.outputs);
  const double rate = config.sample_rate;

  // Looks at all layouts and not just the chosen one, because the layout can be changed while the
  // program runs.
  const bool any_input = std::any_of(layouts.begin(), layouts.end(),
                                     [](const auto& l) { return l.total_input_channels() != 0; });

  auto midi_queue = midi::make_midi_queue();
  auto state_queue = std::make_shared<StateQueue>(1);

  const std::uint32_t max_block = largest_block(config.buffer_frames, defaults.value().buffer);
  // The order matters: the reset comes before the saved values, a preset is applied after a state,
  // and the smoothers snap last so that they see the values both have set. All of it must happen
  // before the runtime moves into the lock below.
  runtime->reset(varne::ResetContext{rate, max_block, varne::ProcessMode::Realtime});
  if (options.state) state::load_into(*runtime, *options.state);
  if (options.preset) presets::apply_on_launch(options.presets_dir, *runtime, *options.preset);
  runtime->params()->snap_smoothers();

  auto lock = std::make_shared<RuntimeLock>(std::move(runtime));

  InputPipeline input = setup_input_pipeline(any_input, config.channels, rate, options, host);
  if (options.input_channels) {
    if (auto route = parse_route(*options.input_channels, "--input-channels")) {
      input.controller.set_channel_route(*route);
    }
  }

  Transport transport(options.bpm.value_or(kDefaultBpm), rate);

  // Stays empty when no output was named, which stands for the default device; otherwise it holds
  // the name the device reports, not the option's text.
  std::optional<std::string> device_name;
  if (options.output) device_name = device->name();

  // The cells get their first values before the controller and the worker are given them, so
  // neither starts from unset ones.
  auto cells = std::make_shared<OutputCells>();
  if (auto guard = cells->device_name.lock()) *guard = device_name;
  auto [commands, command_receiver] = Channel<OutputCmd>::open();
  cells->enabled.store(options.output_enabled.value_or(true));
  // The first two device channels, as word 0x80000001.
  cells->route.store(ChannelRoute::pair(0, 1).word());
  cells->layout_index.store(layout_index);
  cells->device_channels.store(std::max<std::size_t>(1, config.channels));
  cells->sample_rate.store(config.sample_rate);
  // 0 stands for the device's default buffer, as no explicit 0 survives resolve_config.
  cells->buffer_size.store(config.buffer_frames.value_or(0));

  OutputController output(commands, cells);
  install_output_global(output);
  if (options.output_channels) {
    // "3-4" on a two-channel device parses to a stereo route from channel 2, and 2 + 1 < 2 fails,
    // so the pair stored above stays.
    if (auto route = parse_route(*options.output_channels, "--output-channels")) {
      // A route past the device's channels would play nothing: the default pair stays.
      if (route->fits(config.channels)) {
        output.set_channel_route(*route);
      } else if (cli::is_verbose()) {
        std::cerr << "--output-channels '" << *options.output_channels << "': the output has "
                  << config.channels << " channels; playing on 1-2\n";
      }
    }
  }

  // The locals go in without a move because the returned handles need the same lock, queues and
  // transport.
  OutputResources resources{
      .host = host,
      .runtime = lock,
      .midi_queue = midi_queue,
      .state_queue = state_queue,
      .input_queue = input.queue,
      .input = input.cells,
      .output = cells,
      .transport = transport,
      .max_block = std::make_shared<std::atomic<std::uint32_t>>(max_block),
  };
  OutputWorkerSetup setup{
      .device_name = device_name,
      .config = config,
      .format = defaults.value().format,
      .sample_rate = rate,
      .layout = layout,
      .any_input = any_input,
      .layouts = layouts,
      .resources = std::move(resources),
  };

  auto reports = spawn_output_worker(std::move(command_receiver), std::move(setup));
  if (!reports) return Result::failure(reports.error());
  // Blocks until the worker reports or ends. There are three outcomes: no report means that it
  // ended silently, a report holding text is the reason of a failed open, and an empty report is
  // success.
  const std::optional<OutputReport> report = reports.value().recv();
  if (!report) {
    return Result::failure("output worker exited before reporting: receiving on a closed channel");
  }
  if (*report) return Result::failure(**report);

  if (cli::is_verbose() && !cells->enabled.load()) {
    std::cerr << "Output: muted at launch - toggle from the Plugin menu or pass --output-enabled "
                 "on\n";
  }
  return AudioHandles{
      .input = std::move(input.controller),
      .output = std::move(output),
      .midi_queue = std::move(midi_queue),
      .state_queue = std::move(state_queue),
      .runtime = std::move(lock),
      .transport = std::move(transport),
      .sample_rate = rate,
      .channels = config.channels,
      .has_inputs = any_input,
  };
}

}  // namespace dobrix::varne_standalone::audio
