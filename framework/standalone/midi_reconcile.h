#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/standalone/midi.h"

namespace dobrix::varne_standalone::midi {

// The MIDI thread's state for one plug-in input port.
struct Slot {
  std::vector<std::pair<std::string, std::unique_ptr<MidiConnection>>> connections;
  DeviceTarget target;
  std::uint8_t port = 0;
};

// What every slot's pass works with.
struct ReconcileContext {
  MidiLayer& layer;
  CurrentDevices& current;
  std::shared_ptr<MidiQueue> queue;
  std::shared_ptr<ChannelCell> channel;
  std::ostream& err;  // the verbose lines
};

// One pass: brings the slot's connections in line with its target and the present sources, and
// sets the port's current entry.
void reconcile(Slot& slot, const ReconcileContext& context);

// The per-connection message callback: filter, decode, push (dropping the oldest when full).
// Runs on the layer's delivery thread: no lock, no allocation.
MidiBytesCallback connection_callback(std::shared_ptr<ChannelCell> channel,
                                      std::shared_ptr<MidiQueue> queue, std::uint8_t port);

}  // namespace dobrix::varne_standalone::midi
