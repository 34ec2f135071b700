#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/standalone/fallible.h"

namespace dobrix::varne_standalone {

// The audio device layer: the few operations the standalone needs of the system's audio
// devices, so that device choice, capability queries and streams can be tested against a
// scripted layer. RtAudioLayer serves it on Linux.

enum class Direction { Output, Input };

enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64 };

// "I8", "I16", ..., "F32", "F64".
std::string_view short_name(SampleFormat format);

// One configuration a device supports in one direction: a channel count with a rate range.
struct SupportedConfig {
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;

  bool operator==(const SupportedConfig&) const = default;
};

struct BufferRange {
  std::uint32_t min = 0;
  std::uint32_t max = 0;

  bool operator==(const BufferRange&) const = default;
};

// What a device uses when nothing is asked of it.
struct DefaultConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::optional<BufferRange> buffer;  // none: the device does not report one
  SampleFormat format = SampleFormat::F32;

  bool operator==(const DefaultConfig&) const = default;
};

// A stream request: 32-bit float samples, interleaved.
struct StreamConfig {
  std::optional<std::uint32_t> buffer_frames;  // none: the device's default
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  bool operator==(const StreamConfig&) const = default;
};

// Runs on the device's real-time thread: fill (output) or read (input) `samples` interleaved
// samples, frame after frame.
using OutputCallback = std::function<void(float* data, std::size_t samples)>;
using InputCallback = std::function<void(const float* data, std::size_t samples)>;
// Reports a stream's failure while it runs, as one line of text.
using ErrorCallback = std::function<void(const std::string& error)>;

// A built stream. It stays silent until started; dropping it stops and closes it.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // None on success, else the reason.
  virtual std::optional<std::string> start() = 0;
  // The buffer size the device granted, in frames.
  virtual std::uint32_t buffer_frames() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // None when the name cannot be read.
  virtual std::optional<std::string> name() const = 0;
  virtual bool can_output() const = 0;
  virtual bool can_input() const = 0;
  virtual Fallible<std::vector<SupportedConfig>> supported_output_configs() const = 0;
  virtual Fallible<std::vector<SupportedConfig>> supported_input_configs() const = 0;
  virtual Fallible<DefaultConfig> default_output_config() const = 0;
  virtual Fallible<DefaultConfig> default_input_config() const = 0;
  virtual Fallible<std::unique_ptr<AudioStream>> build_output_stream(const StreamConfig& config,
                                                                     OutputCallback data,
                                                                     ErrorCallback error) = 0;
  virtual Fallible<std::unique_ptr<AudioStream>> build_input_stream(const StreamConfig& config,
                                                                    InputCallback data,
                                                                    ErrorCallback error) = 0;
};

using DevicePtr = std::shared_ptr<AudioDevice>;

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // None when there is no such device.
  virtual DevicePtr default_output_device() = 0;
  virtual DevicePtr default_input_device() = 0;
  // Every device of both directions, in the layer's order.
  virtual Fallible<std::vector<DevicePtr>> devices() = 0;
  // The same for a listing only: a sound server that exists but does not answer is left out
  // (unreachable() says so) and the other back ends' devices are still listed, where a device to
  // play on must not come from them.
  virtual Fallible<std::vector<DevicePtr>> devices_to_list() { return devices(); }
  // Why the last look could not list a sound server's devices although the server exists, as one
  // line ("JACK server "default" did not answer: ...", or that the program is ending); none when
  // it could.
  virtual std::optional<std::string> unreachable() const { return std::nullopt; }
  // The back end the last look tried and chose, for the verbose start-up lines.
  virtual std::optional<std::string> backend() const { return std::nullopt; }
};

}  // namespace dobrix::varne_standalone
