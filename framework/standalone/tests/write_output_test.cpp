/*
 * Table test for `write_output_to_device`, which spreads the plug-in's per-channel buffers over an
 * interleaved device buffer. Each row gives the output count, channel count, enabled flag and
 * route, plus the one device frame expected to repeat through the whole buffer.
 */
#include "framework/standalone/write_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/standalone/channel_route.h"

namespace dobrix::varne_standalone::audio {
namespace {

// Plug-in outputs are constant per channel (left 1, right 10, third 100), so each device sample
// shows where it came from.
TEST(StandaloneOutputRouting, WritesPluginOutputsOntoDeviceChannels) {
  struct Case {
    const char* name;
    std::size_t outputs;
    std::size_t channels;
    bool enabled;
    ChannelRoute route;
    std::vector<float> frame;  // every device frame
  };
  // Sums tell mixing from copying: 11 means left and right were added on one channel, as in mono
  // or a pair with both sides on channel 2. In the six-channel direct case the last output, 10,
  // fills the channels that have no output of their own.
  const std::vector<Case> cases{
      {"direct, six channels", 2, 6, true, ChannelRoute::direct(), {1, 10, 10, 10, 10, 10}},
      {"direct, fewer channels", 3, 2, true, ChannelRoute::direct(), {1, 10}},
      {"stereo base 1", 2, 4, true, ChannelRoute::stereo(1), {0, 1, 10, 0}},
      {"stereo past the end", 2, 2, true, ChannelRoute::stereo(1), {0, 1}},
      {"stereo with one output", 1, 3, true, ChannelRoute::stereo(0), {1, 0, 0}},
      {"mono base 1", 2, 2, true, ChannelRoute::mono(1), {0, 11}},
      {"mono with one output", 1, 2, true, ChannelRoute::mono(0), {1, 0}},
      {"mono past the end", 2, 2, true, ChannelRoute::mono(2), {0, 0}},
      {"pair 0-1", 2, 2, true, ChannelRoute::pair(0, 1), {1, 10}},
      {"pair on one channel", 2, 3, true, ChannelRoute::pair(2, 2), {0, 0, 11}},
      {"pair swapped", 2, 3, true, ChannelRoute::pair(2, 0), {10, 0, 1}},
      {"pair with one output", 1, 2, true, ChannelRoute::pair(0, 1), {1, 0}},
      {"pair right past the end", 2, 2, true, ChannelRoute::pair(1, 5), {0, 1}},
      {"pair on a one-channel device", 2, 1, true, ChannelRoute::pair(0, 1), {1}},
      {"disabled", 2, 2, false, ChannelRoute::direct(), {0, 0}},
      {"no plug-in outputs", 0, 2, true, ChannelRoute::direct(), {0, 0}},
  };
  constexpr std::size_t kFrames = 3;
  // Indexed by output number, so a case can have three outputs at most.
  const float levels[] = {1, 10, 100};
  for (const Case& c : cases) {
    std::vector<std::vector<float>> outputs;
    for (std::size_t o = 0; o < c.outputs; ++o) outputs.emplace_back(kFrames, levels[o]);
    // No case expects -7, so a sample the function leaves unwritten fails the comparison; silent
    // channels must be written as 0.
    std::vector<float> device(kFrames * c.channels, -7.0f);
    write_output_to_device(device.data(), c.channels, kFrames, outputs, c.enabled, c.route.word());
    std::vector<float> expected;
    for (std::size_t f = 0; f < kFrames; ++f) {
      // Interleaved layout: one whole frame follows another, so a wrong stride shows from the
      // second frame on.
      expected.insert(expected.end(), c.frame.begin(), c.frame.end());
    }
    EXPECT_EQ(device, expected) << c.name;
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone::audio
