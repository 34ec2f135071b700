/*
 * Answers each question by fetching the link, and where needed its output controller, afresh on
 * every call, with a fixed fallback when either is absent; no state is kept between calls.
 */
#include "instrument/plugin/standalone_audio_bridge.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "instrument/plugin/standalone_link.h"

namespace dobrix::standalone_audio::bridge {
namespace {

std::optional<std::string> current_device(const StandaloneLink& link) {
  std::unique_ptr<const OutputLink> output = link.output();
  return output ? output->current_name() : std::nullopt;
}

}  // namespace

std::vector<uint32_t> sample_rates() {
  const StandaloneLink* link = standalone_link();
  if (!link) return {};
  return link->supported_output_sample_rates(current_device(*link));
}

std::vector<std::optional<uint32_t>> buffer_sizes() {
  const StandaloneLink* link = standalone_link();
  if (!link) return {std::nullopt};
  return link->supported_output_buffer_sizes(current_device(*link));
}

uint32_t right_channel() {
  const StandaloneLink* link = standalone_link();
  std::unique_ptr<const OutputLink> output = link ? link->output() : nullptr;
  if (!output) return 1;
  return clamp_channel(output->right_channel(), output->device_channels());
}

void set_buffer_size(std::optional<uint32_t> frames) {
  const StandaloneLink* link = standalone_link();
  if (std::unique_ptr<const OutputLink> output = link ? link->output() : nullptr) {
    output->set_buffer_size(frames);
  }
}

uint32_t clamp_channel(uint64_t channel, std::size_t channels) {
  // Without this early return, the subtraction below would wrap round to the largest value for
  // zero channels.
  if (channels == 0) return 0;
  // The minimum is taken in 64 bits, so the narrowing cannot wrap: with 2 channels, channel 5
  // gives 1, and so does 4294967296, which a plain cast would turn into 0.
  return uint32_t(std::min({channel, uint64_t(channels) - 1, uint64_t(UINT32_MAX)}));
}

}  // namespace dobrix::standalone_audio::bridge
