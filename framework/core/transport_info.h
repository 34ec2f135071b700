#pragma once

#include <cstdint>

namespace varne {

// The host's musical clock at one frame. Plain data; the Audio Unit layer copies it as 64 bytes.
struct TransportInfo {
  double tempo = 0.0;  // beats per minute
  std::int64_t position_samples = 0;
  double position_seconds = 0.0;
  double position_beats = 0.0;  // quarter notes
  double bar_start_beats = 0.0;
  double loop_start_beats = 0.0;
  double loop_end_beats = 0.0;
  std::uint8_t time_sig_numerator = 0;
  std::uint8_t time_sig_denominator = 0;
  bool playing = false;
  bool recording = false;
  bool looping = false;

  bool operator==(const TransportInfo&) const = default;
};

static_assert(sizeof(TransportInfo) == 64);

}  // namespace varne
