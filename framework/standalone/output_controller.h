#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/standalone/channel.h"
#include "framework/standalone/channel_route.h"
#include "framework/utils/poison_mutex.h"

namespace dobrix::varne_standalone::audio {

// The name of an open device, or none (the default device, or a name that cannot be read).
using DeviceName = varne::PoisonMutex<std::optional<std::string>>;

// Stores a device's name; a poisoned cell keeps what it had.
inline void store_name(DeviceName& cell, std::optional<std::string> name) {
  if (auto guard = cell.lock()) *guard = std::move(name);
}

// What the output worker is asked to rebuild the stream for.
struct OutputCmd {
  struct SetDevice {
    std::optional<std::string> name;  // none: the default output device
  };
  struct SetSampleRate {
    std::uint32_t rate = 0;
  };
  struct SetBufferSize {
    std::optional<std::uint32_t> frames;  // none: the device's default
  };
  struct SetBusLayout {
    std::size_t index = 0;
  };

  std::variant<SetDevice, SetSampleRate, SetBufferSize, SetBusLayout> command;
};

// The cells the output controller shares with the worker and every stream's callback. The
// callback reads `enabled` and `route` once per buffer; after start-up only the worker writes
// `sample_rate`, `buffer_size` and `layout_index`.
struct OutputCells {
  std::atomic<bool> enabled{true};
  DeviceName device_name;
  std::atomic<std::uint32_t> route{ChannelRoute::pair(0, 1).word()};
  std::atomic<std::size_t> layout_index{0};
  std::atomic<std::size_t> device_channels{1};  // of the open stream, at least 1
  std::atomic<std::uint32_t> sample_rate{0};
  std::atomic<std::uint32_t> buffer_size{0};  // 0: the device's default
};

// How the rest of the program changes the audio output; copies share everything. Setters never
// block: they store a cell that the callback reads, or send a command to the output worker,
// whose effect the getters show only once the worker has acted. A command for a worker that has
// ended is dropped.
class OutputController {
 public:
  OutputController(Channel<OutputCmd>::Sender commands, std::shared_ptr<OutputCells> cells)
      : commands_(std::move(commands)), cells_(std::move(cells)) {}

  bool is_enabled() const;
  // The plug-in keeps running either way; the next buffer is silent or audible.
  void set_enabled(bool on) const;
  void set_device(std::optional<std::string> name) const;
  std::optional<std::string> current_name() const;
  std::uint32_t sample_rate() const;
  void set_sample_rate(std::uint32_t rate) const;
  std::optional<std::uint32_t> buffer_size() const;
  void set_buffer_size(std::optional<std::uint32_t> frames) const;
  std::size_t device_channels() const;
  std::uint32_t left_channel() const;
  std::uint32_t right_channel() const;
  // Make the route a pair with this channel on one side; callers clamp to the device first.
  // The route word keeps 15 bits of a left channel and 16 of a right one.
  void set_left_channel(std::uint32_t channel) const;
  void set_right_channel(std::uint32_t channel) const;
  void set_channel_route(const ChannelRoute& route) const;

  // Any command, as the menu bar sends a bus layout.
  void send(OutputCmd command) const;

  const std::shared_ptr<OutputCells>& cells() const { return cells_; }

 private:
  Channel<OutputCmd>::Sender commands_;
  std::shared_ptr<OutputCells> cells_;
};

// The process-wide controller: the first installed wins, later ones are dropped, and it is never
// freed (its sender keeps the output worker alive until the process ends).
void install_output_global(OutputController controller);
const OutputController* output_global();

namespace detail {
std::atomic<const OutputController*>& output_global_slot();
}

}  // namespace dobrix::varne_standalone::audio
