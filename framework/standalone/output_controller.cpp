/*
 * Moves output settings between the program and the audio side. The enabled flag and the route go
 * straight into the shared cells, while device, sample rate and buffer size travel as commands to
 * the worker. The getters read only the cells, so a value just sent may not show yet. A
 * process-wide slot publishes one installed controller through an atomic pointer.
 */
#include "framework/standalone/output_controller.h"

#include <algorithm>

namespace dobrix::varne_standalone::audio {

namespace {

constexpr std::uint32_t kLeftMask = 0x7FFF;
constexpr std::uint32_t kRightMask = 0xFFFF;

}  // namespace

bool OutputController::is_enabled() const { return cells_->enabled.load(); }

void OutputController::set_enabled(bool on) const { cells_->enabled.store(on); }

void OutputController::set_device(std::optional<std::string> name) const {
  send({OutputCmd::SetDevice{std::move(name)}});
}

std::optional<std::string> OutputController::current_name() const {
  auto guard = cells_->device_name.lock();
  // A poisoned cell reads as none, the same answer as for a device without a readable name.
  if (!guard) return std::nullopt;
  return *guard;
}

std::uint32_t OutputController::sample_rate() const { return cells_->sample_rate.load(); }

void OutputController::set_sample_rate(std::uint32_t rate) const {
  send({OutputCmd::SetSampleRate{rate}});
}

std::optional<std::uint32_t> OutputController::buffer_size() const {
  const std::uint32_t frames = cells_->buffer_size.load();
  // The cell has no room for "unset", so 0 stands for it and becomes none here.
  if (frames == 0) return std::nullopt;
  return frames;
}

void OutputController::set_buffer_size(std::optional<std::uint32_t> frames) const {
  send({OutputCmd::SetBufferSize{frames}});
}

std::size_t OutputController::device_channels() const {
  return std::max<std::size_t>(cells_->device_channels.load(), 1);
}

// The device channel of the route's left side, whatever its kind: Stereo and Mono with base 2 both
// give 2.
std::uint32_t OutputController::left_channel() const {
  const ChannelRoute route = ChannelRoute::from_word(cells_->route.load());
  switch (route.kind) {
    case ChannelRoute::Kind::Direct:
      return 0;
    case ChannelRoute::Kind::Stereo:
    case ChannelRoute::Kind::Mono:
      return route.base;
    case ChannelRoute::Kind::Pair:
      return route.left;
  }
  return 0;
}

// The right side's counterpart: with base 2, Stereo gives 3 and Mono gives 2 again.
std::uint32_t OutputController::right_channel() const {
  const ChannelRoute route = ChannelRoute::from_word(cells_->route.load());
  switch (route.kind) {
    case ChannelRoute::Kind::Direct:
      return 1;
    case ChannelRoute::Kind::Stereo:
      return route.base + 1;
    case ChannelRoute::Kind::Mono:
      return route.base;
    case ChannelRoute::Kind::Pair:
      return route.right;
  }
  return 1;
}

// The side that stays is read back from the current route, so any kind of route turns into a pair:
// Stereo with base 2 and a new left channel 5 becomes left 5, right 3.
void OutputController::set_left_channel(std::uint32_t channel) const {
  cells_->route.store(ChannelRoute::pair(channel & kLeftMask, right_channel() & kRightMask).word());
}

void OutputController::set_right_channel(std::uint32_t channel) const {
  cells_->route.store(ChannelRoute::pair(left_channel() & kLeftMask, channel & kRightMask).word());
}

void OutputController::set_channel_route(const ChannelRoute& route) const {
  cells_->route.store(route.word());
}

void OutputController::send(OutputCmd command) const { commands_.send(std::move(command)); }

namespace detail {

std::atomic<const OutputController*>& output_global_slot() {
  // A plain atomic pointer: constant-initialised, nothing to destroy at exit.
  static std::atomic<const OutputController*> slot{nullptr};
  return slot;
}

}  // namespace detail

void install_output_global(OutputController controller) {
  auto* fresh = new OutputController(std::move(controller));
  const OutputController* expected = nullptr;
  // The exchange succeeds only while the slot is still null. A later controller was never
  // published, so deleting it here cannot leave a reader with a dangling pointer.
  if (!detail::output_global_slot().compare_exchange_strong(expected, fresh)) delete fresh;
}

const OutputController* output_global() {
  // Acquire pairs with the exchange that published the pointer, so a reader that sees it also sees
  // the finished controller.
  return detail::output_global_slot().load(std::memory_order_acquire);
}

}  // namespace dobrix::varne_standalone::audio
