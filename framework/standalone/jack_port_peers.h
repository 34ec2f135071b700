#pragma once

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dobrix::varne_standalone {

// The ports connected to one of our JACK input ports, kept so that the process callback can tell
// whether reading the port is safe. libjack frees a released port's record at once and reads a
// freed record as an input, while the graph drops the record's connections only at its next
// switch; a port registered meanwhile takes the record under them. Reading our port then follows
// a stale connection to a record that is an input again, whose own stale connection leads back,
// and the lookup recurses without end. So the callback reads the port only while every port the
// graph of its cycle connects to it is an output, and a port just registered (which may have
// taken a record under someone else's connections) only once the graph connects it to nothing
// but ports of this set.
//
// Writers (connecting threads and libjack's notification thread) go one at a time; readable() is
// the process callback's and never locks, allocates or waits on jack2's libjack.
//
// PipeWire's libjack reads a port's own buffers and never follows a released record, while it
// answers jack_port_connected and jack_port_connected_to under a lock, with a walk through all
// its objects: there the port is read directly, without readable().
class JackPortPeers {
 public:
  static constexpr std::size_t kMostPeers = 128;

  // A port connected to ours, by us or by anyone (libjack's notification).
  void add(jack_port_t* peer);
  // A port whose connection to ours went; it stays until the graph no longer counts it.
  void depart(jack_port_t* peer);

  // Whether the process's libjack can follow a stale connection into a released port record,
  // so that its ports are read only once readable(): jack2's can, PipeWire's cannot. Asked when
  // a client opens.
  static bool needed();

  // In the process callback, right before the port's buffer is taken: whether `ours` (named
  // `our_name` in full) may be read this cycle. Reads only libjack's shared memory; counts the
  // cycles it refuses.
  bool readable(jack_port_t* ours, const char* our_name);

  // Cycles in which readable() refused.
  std::uint64_t refused() const { return refused_.load(std::memory_order_relaxed); }

 private:
  enum State : std::uint8_t { kEmpty, kLive, kDeparted };
  // A peer's handle is written only while its slot is empty, by the one writer at a time; only
  // readable() empties a departed slot, so the handle it reads never changes under it.
  struct Slot {
    std::atomic<std::uint8_t> state{kEmpty};
    std::atomic<jack_port_t*> peer{nullptr};
  };

  bool check(jack_port_t* ours, const char* our_name);
  bool still_outputs(const char* our_name) const;

  std::array<Slot, kMostPeers> slots_;
  bool settled_ = false;  // process thread only
  std::atomic<std::uint64_t> refused_{0};
};

}  // namespace dobrix::varne_standalone
