#include "instrument/plugin/channel_filter.h"

#include <algorithm>

namespace dobrix {
namespace {

std::atomic<ChannelFilterHook> g_hook{nullptr};

}  // namespace

void set_channel_filter_hook(ChannelFilterHook hook) {
  g_hook.store(hook, std::memory_order_release);
}

void apply_kit_channel(uint8_t midi_channel) {
  ChannelFilterHook hook = g_hook.load(std::memory_order_acquire);
  if (hook == nullptr) return;
  if (midi_channel == 0) {
    hook(std::nullopt);
  } else {
    hook(uint8_t(std::min(midi_channel - 1, 15)));
  }
}

}  // namespace dobrix
