/*
 * Clears the device buffer, then decodes the route word and copies or sums plug-in outputs into
 * the chosen interleaved channels. Channels the route doesn't name stay silent, and a target past
 * the device's last channel is skipped.
 */
#include "framework/standalone/write_output.h"

#include <algorithm>

#include "framework/standalone/channel_route.h"

namespace dobrix::varne_standalone::audio {

namespace {

// Writes (or adds) one plug-in output into one device channel.
void put(float* device, std::size_t channels, std::size_t frames, std::size_t channel,
         const std::vector<float>& output) {
  // Interleaved index: with 2 channels, frame 3 of channel 1 is sample 7. `output` must hold at
  // least `frames` samples.
  for (std::size_t f = 0; f < frames; ++f) device[f * channels + channel] = output[f];
}

void add(float* device, std::size_t channels, std::size_t frames, std::size_t channel,
         const std::vector<float>& output) {
  for (std::size_t f = 0; f < frames; ++f) device[f * channels + channel] += output[f];
}

}  // namespace

void write_output_to_device(float* device, std::size_t channels, std::size_t frames,
                            const std::vector<std::vector<float>>& outputs, bool enabled,
                            std::uint32_t route_word) {
  const std::size_t w = channels;
  const std::size_t n = outputs.size();
  // Must come first: `add` accumulates onto these zeros.
  std::fill_n(device, frames * w, 0.0f);
  if (!enabled || n == 0) return;

  const ChannelRoute route = ChannelRoute::from_word(route_word);
  switch (route.kind) {
    case ChannelRoute::Kind::Direct:
      // With 4 channels and 2 outputs, the channels get outputs 0, 1, 1, 1.
      for (std::size_t j = 0; j < w; ++j) put(device, w, frames, j, outputs[std::min(j, n - 1)]);
      break;
    case ChannelRoute::Kind::Stereo:
      if (route.base < w) put(device, w, frames, route.base, outputs[0]);
      // With 2 channels and base 1, only the first output plays, on channel 1.
      if (std::size_t(route.base) + 1 < w && n >= 2) {
        put(device, w, frames, route.base + 1, outputs[1]);
      }
      break;
    case ChannelRoute::Kind::Mono:
      if (route.base < w) {
        put(device, w, frames, route.base, outputs[0]);
        if (n >= 2) add(device, w, frames, route.base, outputs[1]);
      }
      break;
    case ChannelRoute::Kind::Pair:
      // Added rather than put, since left and right may be one channel: 0.5 and 0.25 there give
      // 0.75.
      if (route.left < w) add(device, w, frames, route.left, outputs[0]);
      if (n >= 2 && route.right < w) add(device, w, frames, route.right, outputs[1]);
      break;
  }
}

}  // namespace dobrix::varne_standalone::audio
