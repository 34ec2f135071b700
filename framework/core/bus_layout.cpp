/*
 * Counts the channels of single buses and of a layout's whole input or output side, and builds a
 * larger layout from a copy, leaving the original as it was.
 */
#include "framework/core/bus_layout.h"

namespace varne {

namespace {

std::uint32_t total(const std::vector<BusConfig>& buses) {
  std::uint32_t sum = 0;
  for (const auto& bus : buses) sum += bus.channels();
  return sum;
}

}  // namespace

std::uint32_t BusConfig::channels() const {
  switch (kind) {
    case ChannelKind::Mono:
      return 1;
    case ChannelKind::Stereo:
      return 2;
    case ChannelKind::Explicit:
      // Only here does `count` matter: a Stereo bus with count 6 still has 2 channels.
      break;
  }
  return count;
}

BusLayout BusLayout::with_output(std::string_view name, ChannelKind kind,
                                 std::uint32_t count) const {
  BusLayout layout = *this;
  layout.outputs.push_back(BusConfig{kind, count, name, false});
  return layout;
}

std::uint32_t BusLayout::total_input_channels() const { return total(inputs); }
std::uint32_t BusLayout::total_output_channels() const { return total(outputs); }

}  // namespace varne
