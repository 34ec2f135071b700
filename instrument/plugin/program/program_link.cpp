/*
 * Forwards the settings side's questions about devices and running streams to the standalone host.
 * Live settings go through thin adapters around the host's process-wide output and MIDI
 * controllers, which are looked up afresh on each request, so a link installed before the host
 * starts still finds them later. Device names, rates and buffer sizes come instead from one cache
 * per link, built on first use over the launch's device layers.
 */
#include "instrument/plugin/program/program_link.h"

#include "framework/standalone/channel_route.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/output_controller.h"

namespace dobrix {
namespace {

namespace vs = varne_standalone;

// Both controllers are process-wide and never freed, so holding one by reference is safe.
class ControllerOutput final : public OutputLink {
 public:
  explicit ControllerOutput(const vs::audio::OutputController& c) : c_(c) {}

  std::optional<std::string> current_name() const override { return c_.current_name(); }
  void set_device(std::optional<std::string> name) const override {
    c_.set_device(std::move(name));
  }
  uint32_t sample_rate() const override { return c_.sample_rate(); }
  void set_sample_rate(uint32_t rate) const override { c_.set_sample_rate(rate); }
  std::optional<uint32_t> buffer_size() const override { return c_.buffer_size(); }
  void set_buffer_size(std::optional<uint32_t> frames) const override {
    c_.set_buffer_size(frames);
  }
  std::size_t device_channels() const override { return c_.device_channels(); }
  uint32_t left_channel() const override { return c_.left_channel(); }
  uint32_t right_channel() const override { return c_.right_channel(); }
  void set_left_channel(uint32_t channel) const override { c_.set_left_channel(channel); }
  void set_right_channel(uint32_t channel) const override { c_.set_right_channel(channel); }
  // Both channels travel in one route value. Calling the two setters in turn would pass through a
  // mixed pair: from (0, 1) to (1, 0) by way of (1, 1).
  void set_channel_route(uint32_t left, uint32_t right) const override {
    c_.set_channel_route(vs::ChannelRoute::pair(left, right));
  }

 private:
  const vs::audio::OutputController& c_;
};

class ControllerMidi final : public MidiLink {
 public:
  explicit ControllerMidi(const vs::midi::MidiController& c) : c_(c) {}

  std::optional<std::string> current_name() const override { return c_.current_name(); }
  void set_device(std::optional<std::string> name) const override {
    // The view points into the by-value `name`, which lives until this call returns.
    c_.set_device(name ? std::optional<std::string_view>(*name) : std::nullopt);
  }
  void set_channel(std::optional<uint8_t> channel) const override { c_.set_channel(channel); }

 private:
  const vs::midi::MidiController& c_;
};

}  // namespace

// Null while the process has no output controller. The caller owns the adapter, but not the
// controller behind it.
std::unique_ptr<const OutputLink> ProgramLink::output() const {
  const vs::audio::OutputController* controller = vs::audio::output_global();
  if (!controller) return nullptr;
  return std::make_unique<ControllerOutput>(*controller);
}

std::unique_ptr<const MidiLink> ProgramLink::midi() const {
  const vs::midi::MidiController* controller = vs::midi::global();
  if (!controller) return nullptr;
  return std::make_unique<ControllerMidi>(*controller);
}

// Several threads may ask first at the same time: call_once lets one of them build the cache while
// the others wait, so the reference is valid for each caller.
vs::DeviceCache& ProgramLink::cache() const {
  std::call_once(cache_once_,
                 [this] { cache_.emplace(layers_.audio_host(), layers_.midi_layer()); });
  return *cache_;
}

OutputDevices ProgramLink::list_output_devices() const {
  // A local copy, so its strings can be moved out without disturbing the cache.
  vs::DeviceList list = cache().output_list();
  return {std::move(list.default_name), std::move(list.names)};
}

std::vector<uint32_t> ProgramLink::supported_output_sample_rates(
    const std::optional<std::string>& device) const {
  return cache().sample_rates(device);
}

std::vector<std::optional<uint32_t>> ProgramLink::supported_output_buffer_sizes(
    const std::optional<std::string>& device) const {
  return cache().buffer_sizes(device);
}

std::vector<std::string> ProgramLink::refresh_midi_devices() const {
  return cache().midi_sources();
}

void ProgramLink::refresh_device_lists() const { cache().refresh_now(); }

void ProgramLink::request_device_refresh() const { cache().request_refresh(); }

// Audio thread: the controller is one atomic load and the filter one atomic byte.
void ProgramLink::filter_midi_channel(std::optional<uint8_t> channel) const {
  // With no MIDI controller the channel is dropped, not remembered for a later one.
  if (const vs::midi::MidiController* controller = vs::midi::global()) {
    controller->set_channel(channel);
  }
}

}  // namespace dobrix
