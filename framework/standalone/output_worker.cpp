/*
 * Keeps one output stream going on the thread that owns it. That thread opens the first stream,
 * reports the outcome, then applies commands one at a time, so switches never overlap. A switch of
 * rate, buffer size or layout writes the new value into setup_, drops the stream and opens another
 * from setup_; on failure the old value goes back and the stream is reopened. The shared output
 * cells are written here only after a successful open, so a failed switch leaves them alone.
 */
#include "framework/standalone/output_worker.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/devices.h"

namespace dobrix::varne_standalone::audio {

// An input side with buses of 2 and 1 channels and a stereo output gives {3, 2, 2}.
LayoutTriple layout_at_index(const std::vector<varne::BusLayout>& layouts, std::size_t index) {
  if (index >= layouts.size()) return {};
  const varne::BusLayout& layout = layouts[index];
  return {layout.total_input_channels(), layout.total_output_channels(),
          layout.inputs.empty() ? 0u : layout.inputs.front().channels()};
}

OutputWorker::OutputWorker(OutputWorkerSetup setup) : setup_(std::move(setup)) {}

OutputReport OutputWorker::open_first() { return open(setup_.device_name, false); }

// Returns a copy, so the cell is unlocked again before a device is looked up or opened. A cell
// that cannot be locked gives none, which callers take as the default device.
std::optional<std::string> OutputWorker::current_name() const {
  auto guard = setup_.resources.output->device_name.lock();
  if (!guard) return std::nullopt;
  return *guard;
}

// Makes a single try with whatever setup_ holds, so callers change setup_ first and undo it on
// failure.
std::optional<std::string> OutputWorker::open(const std::optional<std::string>& name, bool reset) {
  return open_output_stream(name, setup_.config, setup_.format, setup_.config.channels,
                            setup_.sample_rate, setup_.layout, setup_.any_input, reset,
                            setup_.resources, stream_);
}

std::optional<std::string> OutputWorker::reopen(const std::optional<std::string>& name,
                                                bool reset) {
  return reopen_output_or_default(name, setup_.config, setup_.format, setup_.config.channels,
                                  setup_.sample_rate, setup_.layout, setup_.any_input, reset,
                                  setup_.resources, stream_);
}

DevicePtr OutputWorker::current_device() const {
  const std::optional<std::string> name = current_name();
  AudioHost& host = *setup_.resources.host;
  return name ? find_device(host, *name, Direction::Output) : host.default_output_device();
}

void OutputWorker::handle(const OutputCmd& command) {
  if (const auto* c = std::get_if<OutputCmd::SetDevice>(&command.command)) {
    set_device(c->name);
  } else if (const auto* r = std::get_if<OutputCmd::SetSampleRate>(&command.command)) {
    set_sample_rate(r->rate);
  } else if (const auto* b = std::get_if<OutputCmd::SetBufferSize>(&command.command)) {
    set_buffer_size(b->frames);
  } else if (const auto* l = std::get_if<OutputCmd::SetBusLayout>(&command.command)) {
    set_bus_layout(l->index);
  }
}

void OutputWorker::set_device(const std::optional<std::string>& name) {
  // setup_.device_name stays at the start-up name, so the name to return to is read from the
  // shared cell, before the switch.
  const std::optional<std::string> previous = current_name();
  stream_.reset();
  // The same channel count, rate and buffer size are asked of the new device.
  const auto failure = open(name, false);
  if (!failure) return;
  std::cerr << "output device switch failed: " << *failure << "; restoring previous device\n";
  if (const auto restore = reopen(previous, false)) {
    std::cerr << "failed to restore previous output device: " << *restore << '\n';
  }
}

void OutputWorker::set_sample_rate(std::uint32_t rate) {
  const DevicePtr device = current_device();
  if (!device) {
    std::cerr << "sample-rate: no output device\n";
    return;
  }
  const auto configs = device->supported_output_configs();
  // Both ends of a range count: 48000 passes for 44100 to 96000, 192000 does not. Configurations
  // that cannot be read count as no support. The running stream is untouched until this check has
  // passed.
  const bool held = configs && std::any_of(configs.value().begin(), configs.value().end(),
                                           [&](const SupportedConfig& c) {
                                             return c.min_rate <= rate && rate <= c.max_rate;
                                           });
  if (!held) {
    std::cerr << "sample rate " << rate << " Hz not supported on the current output\n";
    return;
  }
  // The rate is held twice, as an integer in the stream configuration and as a double beside it;
  // both must change and revert together.
  const std::uint32_t old_rate = setup_.config.sample_rate;
  const double old_current = setup_.sample_rate;
  const std::optional<std::string> name = current_name();
  setup_.config.sample_rate = rate;
  setup_.sample_rate = rate;
  stream_.reset();
  // The reset is asked for outright, since a new rate need not bring a larger block, which would
  // otherwise be what triggers one.
  const auto failure = open(name, true);
  if (!failure) {
    setup_.resources.output->sample_rate.store(rate);
    setup_.resources.transport.set_sample_rate(rate);
    return;
  }
  std::cerr << "sample-rate switch failed: " << *failure << "; restoring previous rate\n";
  setup_.config.sample_rate = old_rate;
  setup_.sample_rate = old_current;
  if (const auto restore = reopen(name, true)) {
    std::cerr << "failed to restore previous sample rate: " << *restore << '\n';
  }
}

void OutputWorker::set_buffer_size(std::optional<std::uint32_t> frames) {
  const std::optional<std::uint32_t> old_frames = setup_.config.buffer_frames;
  const std::optional<std::string> name = current_name();
  setup_.config.buffer_frames = frames;
  stream_.reset();
  const auto failure = open(name, true);
  if (!failure) {
    // The cell holds a plain number: 512 frames are stored as 512, no fixed size as 0.
    setup_.resources.output->buffer_size.store(frames.value_or(0));
    return;
  }
  std::cerr << "buffer-size switch failed: " << *failure << "; restoring previous size\n";
  setup_.config.buffer_frames = old_frames;
  if (const auto restore = reopen(name, true)) {
    std::cerr << "failed to restore previous buffer size: " << *restore << '\n';
  }
}

void OutputWorker::set_bus_layout(std::size_t index) {
  const DevicePtr device = current_device();
  if (!device) {
    std::cerr << "bus-layout: no output device\n";
    return;
  }
  const LayoutTriple layout = layout_at_index(setup_.layouts, index);
  // Clamped before the narrowing cast: 70000 outputs become 65535 instead of wrapping round to
  // 4464.
  auto channels = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(layout.outputs, std::numeric_limits<std::uint16_t>::max()));
  // When the device lacks this channel count the stream keeps its current one, but the layout
  // still changes: 6 plug-in outputs on a stereo device leave the stream at 2 channels.
  if (!device_supports_output_channels(*device, channels)) channels = setup_.config.channels;
  const std::uint16_t old_channels = setup_.config.channels;
  const LayoutTriple old_layout = setup_.layout;
  const std::optional<std::string> name = current_name();
  setup_.config.channels = channels;
  setup_.layout = layout;
  stream_.reset();
  const auto failure = open(name, true);
  if (!failure) {
    setup_.resources.output->layout_index.store(index);
    return;
  }
  std::cerr << "bus-layout switch failed: " << *failure << "; reverting to the previous layout\n";
  setup_.config.channels = old_channels;
  setup_.layout = old_layout;
  if (const auto restore = reopen(name, true)) {
    std::cerr << "failed to restore the previous bus layout: " << *restore << '\n';
  }
}

void output_worker(Channel<OutputCmd>::Receiver commands, Channel<OutputReport>::Sender report,
                   OutputWorkerSetup setup) {
  // At exit the stream, and with it its JACK client, is dropped here, on its owner's thread.
  const closing_at_exit::UntilEnd closing([closer = commands.closer()] { closer.close(); });
  // Declared after closing, so destroyed before it: the stream is gone by the time closing ends.
  OutputWorker worker(std::move(setup));
  // Sent on failure too, and the loop runs either way, so a later command can still open a stream.
  report.send(worker.open_first());
  while (std::optional<OutputCmd> command = commands.recv()) worker.handle(*command);
}

}  // namespace dobrix::varne_standalone::audio
