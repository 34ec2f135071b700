#pragma once

// A HostSurface for tests: it records every call in order, answers plain() from a table of values,
// and keeps what the setters choose so that the matching getters answer it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/host/host.h"

namespace dobrix::testing {

// One call: the operation's name and its arguments. Numbers hold the numeric arguments in order
// (a glide's targets, then its length); a buffer size of none adds no number.
struct HostCall {
  std::string op;
  std::optional<ParamKey> key = std::nullopt;
  std::vector<double> numbers = {};
  std::optional<std::string> name = std::nullopt;

  bool operator==(const HostCall&) const = default;
};

// "set_plain(Pan { sound: 2 }, -5)": for test failure messages.
std::string describe(const HostCall& call);
void PrintTo(const HostCall& call, std::ostream* os);

class RecordingHost : public HostSurface {
 public:
  std::vector<HostCall> calls;
  // Answers of plain(), by packed key; set_plain() stores here. A key not present reads 0.
  std::map<uint32_t, double> values;
  bool automate = true;

  float bpm = 0.0f;
  bool playing = false;

  bool midi_available = true;
  std::vector<std::string> midi_names;
  std::optional<std::string> midi;
  uint8_t midi_channel = 0;

  bool audio_available = true;
  std::vector<std::string> audio_names;
  std::optional<std::string> audio;
  uint32_t sample_rate = 48000;
  std::vector<uint32_t> sample_rates{44100, 48000, 96000};
  std::optional<uint32_t> buffer;
  std::vector<std::optional<uint32_t>> buffer_sizes{std::nullopt, 128, 256, 512, 1024};
  std::size_t channels = 2;
  std::size_t left = 0;
  std::size_t right = 1;

  double value(ParamKey key) const;
  void set_value(ParamKey key, double v) { values[key.raw()] = v; }
  // The calls of one operation, in order.
  std::vector<HostCall> calls_of(const std::string& op) const;

  double plain(ParamKey key) override;
  void set_plain(ParamKey key, double value) override;
  void begin(ParamKey key) override;
  void end(ParamKey key) override;
  bool automates() override;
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
  void remember_audio_route(std::size_t left_channel, std::size_t right_channel) override;
  void remember_midi_device(const std::optional<std::string>& name) override;
  void glide_global(const std::array<int32_t, kKitMacros>& targets, double length) override;
  void glide_sound(uint8_t sound, const std::array<int32_t, kSoundMacros>& targets,
                   double length) override;

 private:
  void record(std::string op, std::vector<double> numbers = {},
              std::optional<ParamKey> key = std::nullopt,
              std::optional<std::string> name = std::nullopt);
};

}  // namespace dobrix::testing
