#pragma once

// The standalone link as the program fills it: its arguments and device layers, and the
// standalone host's process-wide output and MIDI controllers.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/device_cache.h"
#include "framework/standalone/launch.h"
#include "instrument/plugin/standalone_link.h"

namespace dobrix {

class ProgramLink final : public StandaloneLink {
 public:
  ProgramLink(std::vector<std::string> args, varne_standalone::Layers layers)
      : args_(std::move(args)), layers_(std::move(layers)) {}

  const std::vector<std::string>& args() const override { return args_; }
  std::unique_ptr<const OutputLink> output() const override;
  std::unique_ptr<const MidiLink> midi() const override;
  OutputDevices list_output_devices() const override;
  std::vector<uint32_t> supported_output_sample_rates(
      const std::optional<std::string>& device) const override;
  std::vector<std::optional<uint32_t>> supported_output_buffer_sizes(
      const std::optional<std::string>& device) const override;
  std::vector<std::string> refresh_midi_devices() const override;
  void refresh_device_lists() const override;
  void request_device_refresh() const override;
  void filter_midi_channel(std::optional<uint8_t> channel) const override;

 private:
  // Made, with its first look started in the background, when a device list is first wanted: the
  // listing modes never touch the devices.
  varne_standalone::DeviceCache& cache() const;

  std::vector<std::string> args_;
  varne_standalone::Layers layers_;
  mutable std::once_flag cache_once_;
  mutable std::optional<varne_standalone::DeviceCache> cache_;
};

}  // namespace dobrix
