/*
 * Turns the audio layer's device handles into the names, sample rates and buffer sizes that the
 * rest of the program lists and chooses from. Listings and text look-ups filter the layer's
 * devices by direction. The capability queries by name first resolve the name to a handle, then
 * pass it to the variants that take a device, which accept null and answer with the full candidate
 * tables.
 */
#include "framework/standalone/devices.h"

#include <algorithm>

#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/unicode_lower.h"

namespace dobrix::varne_standalone {

namespace {

bool has_direction(const AudioDevice& d, Direction direction) {
  return direction == Direction::Output ? d.can_output() : d.can_input();
}

// Takes the list by value so that it can move the handles out. A failed list becomes an empty one,
// so callers cannot tell a failure from having no devices.
std::vector<DevicePtr> devices_of(Fallible<std::vector<DevicePtr>> all, Direction direction) {
  if (!all) return {};
  std::vector<DevicePtr> out;
  for (DevicePtr& d : all.value()) {
    if (d && has_direction(*d, direction)) out.push_back(std::move(d));
  }
  return out;
}

// A name that matches nothing gives null and does not fall back to the default device.
DevicePtr output_device(AudioHost& host, const std::optional<std::string>& name) {
  return name ? find_device(host, *name, Direction::Output) : host.default_output_device();
}

std::vector<std::string> names_of(const std::vector<DevicePtr>& devices) {
  std::vector<std::string> names;
  for (const DevicePtr& d : devices) {
    if (auto name = d->name()) names.push_back(std::move(*name));
  }
  return names;
}

void print_names(std::ostream& out, const DeviceList& list) {
  for (const std::string& name : list.names) {
    // Without a default name the comparison is false for each line, so none is marked; devices
    // sharing the default's name are all marked.
    out << "  " << name << (list.default_name == name ? " (default)" : "") << '\n';
  }
}

}  // namespace

std::shared_ptr<AudioHost> default_audio_host() {
  // Leaked on purpose: device threads may still use it while the process exits.
  static auto* host = new std::shared_ptr<AudioHost>(std::make_shared<RtAudioLayer>());
  return *host;
}

DevicePtr find_device(AudioHost& host, std::string_view query, Direction direction) {
  const std::vector<DevicePtr> candidates = devices_of(host.devices(), direction);
  // Internal look-ups pass full names: an exact name wins over an earlier device whose name
  // merely contains it ("Out" must not pick "Out 2").
  if (!query.empty()) {
    for (const DevicePtr& d : candidates) {
      if (d->name() == query) return d;
    }
  }
  // An empty query skips the exact pass, where a device with an empty name could win out of turn.
  // Here its empty needle is found at position 0, which picks the first candidate with a readable
  // name. A query "out" with "Line Out" listed before "Out 2" picks "Line Out".
  const std::string needle = unicode_lower(query);
  for (const DevicePtr& d : candidates) {
    const auto name = d->name();
    if (name && unicode_lower(*name).find(needle) != std::string::npos) return d;
  }
  return nullptr;
}

DeviceList enumerate_devices(AudioHost& host, Direction direction) {
  DeviceList list;
  const DevicePtr def =
      direction == Direction::Output ? host.default_output_device() : host.default_input_device();
  // The default is asked for apart from the list, so it can be set while names is empty because
  // the list failed.
  if (def) list.default_name = def->name();
  list.names = names_of(devices_of(host.devices(), direction));
  return list;
}

DeviceList list_output_devices(AudioHost& host) {
  return enumerate_devices(host, Direction::Output);
}

void list_devices(AudioHost& host, std::ostream& out, std::ostream& err) {
  // The first look is the one that waits for a server that does not answer, and says why.
  const Fallible<std::vector<DevicePtr>> all = host.devices_to_list();
  DeviceList outputs;
  DeviceList inputs;
  if (const std::optional<std::string> problem = host.unreachable()) {
    err << *problem << '\n';
    // Both directions are filtered from copies of the list already fetched, so the host is not
    // asked again while a server does not answer.
    outputs.names = names_of(devices_of(all, Direction::Output));
    inputs.names = names_of(devices_of(all, Direction::Input));
  } else {
    outputs = enumerate_devices(host, Direction::Output);
    inputs = enumerate_devices(host, Direction::Input);
  }
  out << "Audio devices\n";
  out << "Output:\n";
  print_names(out, outputs);
  out << "Input:\n";
  print_names(out, inputs);
  out.flush();
}

std::vector<std::optional<std::uint32_t>> output_buffer_sizes_of(const AudioDevice* device) {
  // The leading empty entry stands for the device's own default and is there whatever the range
  // below allows.
  std::vector<std::optional<std::uint32_t>> sizes{std::nullopt};
  // No device, no readable default or no reported range: every candidate.
  std::uint32_t low = kBufferSizeCandidates[0];
  std::uint32_t high = kBufferSizeCandidates[std::size(kBufferSizeCandidates) - 1];
  if (device) {
    const auto config = device->default_output_config();
    if (config && config.value().buffer) {
      const BufferRange range = *config.value().buffer;
      // Low is at least 1 and high never falls below low, so a strange range still gives a valid
      // interval. A range of 100 to 1000 keeps 128, 256 and 512; a range of 0 to 0 becomes 1 to 1
      // and keeps no candidate, leaving just the device default.
      low = std::max<std::uint32_t>(range.min, 1);
      high = std::max(low, std::min<std::uint32_t>(range.max, 32768));
    }
  }
  for (std::uint32_t size : kBufferSizeCandidates) {
    if (size >= low && size <= high) sizes.push_back(size);
  }
  return sizes;
}

std::vector<std::uint32_t> output_sample_rates_of(const AudioDevice* device) {
  const std::vector<std::uint32_t> all(std::begin(kSampleRateCandidates),
                                       std::end(kSampleRateCandidates));
  if (!device) return all;
  const auto configs = device->supported_output_configs();
  // Unreadable configurations give every candidate, but a readable empty list gives none beyond
  // the default rate added below.
  if (!configs) return all;
  std::vector<std::uint32_t> rates;
  for (std::uint32_t rate : kSampleRateCandidates) {
    // One configuration must hold the rate by itself, ends included. With ranges 44100 to 48000
    // and 96000 to 96000, the rate 88200 is left out although it lies between them.
    const bool held = std::any_of(
        configs.value().begin(), configs.value().end(),
        [&](const SupportedConfig& c) { return c.min_rate <= rate && rate <= c.max_rate; });
    if (held) rates.push_back(rate);
  }
  const auto def = device->default_output_config();
  // The default rate need not be a candidate. A default of 32000 is appended and then sorted to
  // the front; the search keeps one already present from appearing twice.
  if (def && std::find(rates.begin(), rates.end(), def.value().sample_rate) == rates.end()) {
    rates.push_back(def.value().sample_rate);
    std::sort(rates.begin(), rates.end());
  }
  return rates;
}

std::vector<std::optional<std::uint32_t>> supported_output_buffer_sizes(
    AudioHost& host, const std::optional<std::string>& device_name) {
  // The temporary handle lives until the whole return expression is done, so the raw pointer stays
  // valid during the call.
  return output_buffer_sizes_of(output_device(host, device_name).get());
}

std::vector<std::uint32_t> supported_output_sample_rates(
    AudioHost& host, const std::optional<std::string>& device_name) {
  return output_sample_rates_of(output_device(host, device_name).get());
}

bool device_supports_output_channels(const AudioDevice& device, std::uint16_t channels) {
  const auto configs = device.supported_output_configs();
  // An unreadable list counts as unsupported here, whereas the rate query answers it with every
  // candidate.
  if (!configs) return false;
  return std::any_of(configs.value().begin(), configs.value().end(),
                     [&](const SupportedConfig& c) { return c.channels == channels; });
}

}  // namespace dobrix::varne_standalone
