#pragma once

// The editor's host surface over the framework's editor bridge, the shared parameter set, the
// glide mailboxes, the standalone's controllers (through the standalone link) and the standalone
// settings file. Built anew for every frame; it owns nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/plugin_context.h"
#include "instrument/plugin/bank.h"
#include "instrument/ui/host/host.h"

namespace dobrix {

class VarneHost final : public HostSurface {
 public:
  explicit VarneHost(const varne::BasicPluginContext<DobrixParams>& context) : context_(context) {}

  // Both throw std::out_of_range("no entry found for key") for a key without a parameter.
  double plain(ParamKey key) override;
  void set_plain(ParamKey key, double value) override;
  void begin(ParamKey key) override;
  void end(ParamKey key) override;

  float host_bpm() override;
  bool host_playing() override;
  void set_editor_size(uint32_t width, uint32_t height) override;

  bool midi_input_available() override;
  std::vector<std::string> midi_devices() override;
  std::optional<std::string> midi_device() override;
  void set_midi_device(const std::optional<std::string>& name) override;
  void set_midi_channel(uint8_t channel) override;

  bool audio_output_available() override;
  std::vector<std::string> audio_devices() override;
  std::optional<std::string> audio_device() override;
  void set_audio_device(const std::optional<std::string>& name) override;
  uint32_t audio_sample_rate() override;
  void set_audio_sample_rate(uint32_t rate) override;
  std::vector<uint32_t> audio_sample_rates() override;
  std::optional<uint32_t> audio_buffer_size() override;
  void set_audio_buffer_size(std::optional<uint32_t> frames) override;
  std::vector<std::optional<uint32_t>> audio_buffer_sizes() override;
  std::size_t audio_device_channels() override;
  std::size_t audio_left_channel() override;
  void set_audio_left_channel(std::size_t channel) override;
  std::size_t audio_right_channel() override;
  void set_audio_right_channel(std::size_t channel) override;

  void remember_audio_device(const std::optional<std::string>& name) override;
  void remember_sample_rate(uint32_t rate) override;
  void remember_buffer(std::optional<uint32_t> frames) override;
  void remember_audio_route(std::size_t left, std::size_t right) override;
  void remember_midi_device(const std::optional<std::string>& name) override;

  void glide_global(const std::array<int32_t, kKitMacros>& targets, double length) override;
  void glide_sound(uint8_t sound, const std::array<int32_t, kSoundMacros>& targets,
                   double length) override;

 private:
  const DobrixParams::Entry& entry(ParamKey key) const;

  const varne::BasicPluginContext<DobrixParams>& context_;
};

}  // namespace dobrix
