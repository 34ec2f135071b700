#include "framework/standalone/jack_port_peers.h"

#include "framework/standalone/libjack_kind.h"

namespace dobrix::varne_standalone {

void JackPortPeers::add(jack_port_t* peer) {
  Slot* empty = nullptr;
  for (Slot& slot : slots_) {
    std::uint8_t state = slot.state.load(std::memory_order_acquire);
    if (state == kEmpty) {
      if (!empty) empty = &slot;
      continue;
    }
    if (slot.peer.load(std::memory_order_relaxed) != peer) continue;
    if (state == kLive) return;
    // Departed: taken back unless the process callback emptied it meanwhile.
    if (slot.state.compare_exchange_strong(state, kLive, std::memory_order_acq_rel)) return;
    if (!empty) empty = &slot;
  }
  if (!empty) return;  // full: the port's connections outnumber the set, so it is not read
  empty->peer.store(peer, std::memory_order_relaxed);
  empty->state.store(kLive, std::memory_order_release);
}

void JackPortPeers::depart(jack_port_t* peer) {
  for (Slot& slot : slots_) {
    std::uint8_t live = kLive;
    if (slot.peer.load(std::memory_order_relaxed) == peer &&
        slot.state.compare_exchange_strong(live, kDeparted, std::memory_order_acq_rel)) {
      return;
    }
  }
}

bool JackPortPeers::needed() { return !libjack_is_pipewire(); }

bool JackPortPeers::readable(jack_port_t* ours, const char* our_name) {
  if (check(ours, our_name) && still_outputs(our_name)) return true;
  refused_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

// The check's last look, as close to the read as can be: a peer swapped for an input since the
// check read its flags, while the graph still connects its record to ours, would send the read
// into the stale connection.
bool JackPortPeers::still_outputs(const char* our_name) const {
  for (const Slot& slot : slots_) {
    if (slot.state.load(std::memory_order_acquire) == kEmpty) continue;
    jack_port_t* peer = slot.peer.load(std::memory_order_relaxed);
    if ((jack_port_flags(peer) & JackPortIsOutput) == 0 &&
        jack_port_connected_to(peer, our_name) > 0) {
      return false;
    }
  }
  return true;
}

bool JackPortPeers::check(jack_port_t* ours, const char* our_name) {
  // In the process thread libjack reads the graph of this cycle and never waits for a switch.
  const int connections = jack_port_connected(ours);
  if (connections == 0) {
    settled_ = true;
    return true;
  }
  if (connections < 0) return false;
  int counted = 0;   // peers that may be connected
  int verified = 0;  // peers the graph shows connected
  for (Slot& slot : slots_) {
    std::uint8_t state = slot.state.load(std::memory_order_acquire);
    if (state == kEmpty) continue;
    jack_port_t* peer = slot.peer.load(std::memory_order_relaxed);
    const bool output = (jack_port_flags(peer) & JackPortIsOutput) != 0;
    if (output && state == kLive && settled_) {
      ++counted;
      continue;
    }
    // A record freed or registered again, a connection that went, or a port still settling:
    // ask the graph (a look through the port table, no call to the server).
    if (jack_port_connected_to(peer, our_name) <= 0) {
      if (state == kDeparted) {
        slot.state.compare_exchange_strong(state, kEmpty, std::memory_order_acq_rel);
      }
      continue;
    }
    if (!output) return false;
    ++counted;
    ++verified;
  }
  if (!settled_) {
    if (verified != connections) return false;
    settled_ = true;
    return true;
  }
  // A connection nobody told us of yet could be anything.
  return connections <= counted;
}

}  // namespace dobrix::varne_standalone
