#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/audio_layer.h"

namespace dobrix::varne_standalone::testing {

// A device layer scripted by the test: devices with names (or unreadable ones), directions,
// configurations and failing queries; streams whose build or start fails on request; every
// stream request recorded; and streams driven by hand with pump().
class FakeAudioLayer : public AudioHost {
 public:
  struct Device {
    std::optional<std::string> name;  // none: the name cannot be read
    bool output = false;
    bool input = false;
    Fallible<std::vector<SupportedConfig>> output_configs{std::vector<SupportedConfig>{}};
    Fallible<std::vector<SupportedConfig>> input_configs{std::vector<SupportedConfig>{}};
    Fallible<DefaultConfig> default_output = Fallible<DefaultConfig>::failure("no output");
    Fallible<DefaultConfig> default_input = Fallible<DefaultConfig>::failure("no input");
    std::optional<std::string> build_error;     // building a stream fails with this text
    std::optional<std::string> start_error;     // starting a stream fails with this text
    std::uint32_t default_buffer_frames = 512;  // granted when the request leaves it open
    // Granted whatever the request asks, as a JACK server grants its own period.
    std::optional<std::uint32_t> period;
    // Building a stream fails with the text this gives for the request (none: it builds).
    std::function<std::optional<std::string>(const StreamConfig&)> refuse;
  };

  // An output device with one configuration: `channels` at `rate`, F32, no buffer range.
  static Device output_device(std::string name, std::uint16_t channels = 2,
                              std::uint32_t rate = 48000);
  static Device input_device(std::string name, std::uint16_t channels = 2,
                             std::uint32_t rate = 48000);

  struct StreamRequest {
    std::size_t device = 0;  // index in the order of add()
    Direction direction = Direction::Output;
    StreamConfig config;

    bool operator==(const StreamRequest&) const = default;
  };

  FakeAudioLayer();
  ~FakeAudioLayer() override;

  // Appends a device; returns its index.
  std::size_t add(Device device);
  void set_default_output(std::optional<std::size_t> index);
  void set_default_input(std::optional<std::size_t> index);
  // The device list fails with this text (none: it works again).
  void fail_device_list(std::optional<std::string> reason);
  // Runs at the start of every devices() call, on the calling thread (before the list is read).
  void on_devices(std::function<void()> hook);
  std::size_t devices_calls() const;
  // Enumerations (the device list and the default devices) made on that thread.
  std::size_t enumerations_on(std::thread::id thread) const;

  std::vector<StreamRequest> requests() const;
  std::size_t live_streams() const;

  // Runs the data callback of the newest started output stream still alive for `frames`
  // frames, on the calling thread; returns the buffer it filled. Empty when there is none.
  std::vector<float> pump(std::size_t frames);
  // The same into the caller's buffer (whole frames of the stream's channel count), so that
  // steady-state callbacks can be counted without the fake's own allocation; false when there is
  // no stream.
  bool pump_into(float* data, std::size_t samples);
  // Hands the interleaved samples to the newest started input stream's data callback.
  bool pump_input(const std::vector<float>& samples);
  // Calls the error callback of the newest live stream of the direction.
  bool fire_error(Direction direction, const std::string& text);

  DevicePtr default_output_device() override;
  DevicePtr default_input_device() override;
  Fallible<std::vector<DevicePtr>> devices() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dobrix::varne_standalone::testing
