#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/standalone/audio_layer.h"
#include "framework/standalone/channel.h"
#include "framework/standalone/channel_route.h"
#include "framework/standalone/options.h"
#include "framework/standalone/output_controller.h"
#include "framework/utils/force_ring.h"

namespace dobrix::varne_standalone::audio {

// One frame of the input device: a sample per channel, the slots past the copied channels zero.
inline constexpr std::size_t kInputFrameSlots = 16;
struct InputFrame {
  std::array<float, kInputFrameSlots> samples{};
};

// Frames between the input device's thread and the output callback. When the output side falls
// behind, the oldest frames are lost rather than the producer ever waiting.
using InputQueue = varne::ForceRing<InputFrame>;

// A tenth of a second of frames at the start-up rate, at least one.
std::size_t input_queue_capacity(double sample_rate);

// The cells the input side shares with the output callback and the InputController.
struct InputCells {
  std::atomic<bool> active{false};       // an input stream is running
  std::atomic<std::size_t> channels{0};  // channel count of the current output stream
  std::atomic<std::uint32_t> route{0};   // input route word, direct at first
  DeviceName device_name;                // the input device
};

struct InputCmd {
  struct SetDevice {
    std::optional<std::string> name;  // none: the default input device
  };
  struct SetEnabled {
    bool on = false;
  };

  std::variant<SetDevice, SetEnabled> command;
};

// How the rest of the program drives the audio input; copies share everything. For a plug-in
// without audio inputs no worker listens: commands are dropped and it never becomes enabled.
class InputController {
 public:
  InputController(Channel<InputCmd>::Sender commands, std::shared_ptr<InputCells> cells,
                  bool device_found)
      : commands_(std::move(commands)), cells_(std::move(cells)), device_found_(device_found) {}

  // Whether an input stream is running now.
  bool is_enabled() const;
  void set_enabled(bool on) const;
  std::optional<std::string> current_name() const;
  void set_channel_route(const ChannelRoute& route) const;
  // The route word last set, for the menu's check marks.
  std::uint32_t route_word() const { return cells_->route.load(); }
  // Any command, as the menu bar sends a device choice.
  void send(InputCmd command) const;
  // Whether an input device was found at start-up.
  bool device_found() const { return device_found_; }

 private:
  Channel<InputCmd>::Sender commands_;
  std::shared_ptr<InputCells> cells_;
  bool device_found_;
};

struct InputPipeline {
  InputController controller;
  std::shared_ptr<InputQueue> queue;
  std::shared_ptr<InputCells> cells;
};

// Creates the queue, the cells and the controller; for a plug-in with audio inputs also looks
// for the input device (`--input`, else the default) and starts the input worker, enabling it
// with `--input-enabled`.
InputPipeline setup_input_pipeline(bool has_inputs, std::size_t output_channels, double sample_rate,
                                   const cli::Options& options, std::shared_ptr<AudioHost> host);

// The input worker's thread body: opens and closes the input stream on command until every
// controller is gone.
void input_worker(Channel<InputCmd>::Receiver commands, std::optional<std::string> device_name,
                  std::shared_ptr<InputCells> cells, std::shared_ptr<InputQueue> queue,
                  double sample_rate, std::shared_ptr<AudioHost> host);

// Opens (on the named device, none: the default) or closes the input stream in `stream`; does
// nothing when it is in that state already. Closing discards the queued frames.
void apply_input_state(std::unique_ptr<AudioStream>& stream, bool enable,
                       const std::optional<std::string>& device_name, InputCells& cells,
                       const std::shared_ptr<InputQueue>& queue, double sample_rate,
                       AudioHost& host);

// The input stream's data callback: each whole frame of `stream_channels` samples becomes one
// InputFrame of the first `output_channels` channels (a mono input fills them all), pushed with
// replacement; a trailing partial frame is ignored.
void push_input_frames(const float* data, std::size_t samples, std::size_t stream_channels,
                       std::size_t output_channels, InputQueue& queue);

}  // namespace dobrix::varne_standalone::audio
