#include "instrument/plugin/program/program.h"

#include <cstdint>
#include <optional>

#include "framework/standalone/midi.h"
#include "framework/standalone/run_with.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {
namespace {

// Lock-free and allocation-free: the global controller is read with one atomic load and the
// filter is one atomic byte.
void filter_midi_channel(std::optional<std::uint8_t> channel) {
  if (const varne_standalone::midi::MidiController* controller = varne_standalone::midi::global()) {
    controller->set_channel(channel);
  }
}

}  // namespace

void prefer_internal_clock() { PREFER_INTERNAL_CLOCK.store(true, std::memory_order_relaxed); }

void install_channel_filter_hook() { set_channel_filter_hook(&filter_midi_channel); }

int main(int argc, const char* const* argv) {
  prefer_internal_clock();
  install_channel_filter_hook();
  varne_standalone::run_with<HotShellWrapper>(varne_standalone::Defaults{},
                                              varne_standalone::Launch::from_process(argc, argv));
  return 0;
}

}  // namespace dobrix
