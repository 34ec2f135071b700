#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/core/transport_info.h"

namespace dobrix::varne_standalone {

// The standalone's own clock: there is no sequencer to follow, so it keeps a fixed tempo and a
// position in beats that advances with the audio while it plays. Copies share one clock; the
// audio thread ticks it, the main thread reads and toggles it and the output worker changes its
// sample rate, all without a lock. It starts stopped at beat 0.
class Transport {
 public:
  // Tempo in beats per minute; a negative or not-a-number tempo is stored as 0, which freezes
  // the clock.
  Transport(double bpm, double sample_rate);

  // The record for the start of a buffer of `frames` frames; then, while playing at a non-zero
  // rate, the position moves past the buffer.
  varne::TransportInfo tick_audio(std::uint64_t frames);
  // The record for the current position; nothing changes.
  varne::TransportInfo snapshot() const;
  void set_sample_rate(double sample_rate);
  bool is_playing() const;
  // Starts a stopped clock or stops a playing one in one atomic step; returns whether it plays
  // now.
  bool toggle_playing();

 private:
  // Fixed-point cells, stored by truncation.
  struct Inner {
    std::atomic<std::uint64_t> tempo{0};        // thousandths of a beat per minute
    std::atomic<std::uint64_t> position{0};     // millionths of a beat since the start
    std::atomic<std::uint64_t> sample_rate{0};  // whole Hz
    std::atomic<bool> playing{false};
  };

  std::shared_ptr<Inner> inner_;
};

}  // namespace dobrix::varne_standalone
