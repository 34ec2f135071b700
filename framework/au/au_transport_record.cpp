/*
 * Converts the host's transport record field by field into the framework's own transport type.
 */
#include "framework/au/au_transport_record.h"

#include <algorithm>
#include <cstdint>

#include "framework/utils/saturate.h"

namespace varne::au {

TransportInfo transport_from_record(const AuTransport& record, double sample_rate) {
  if (record.valid == 0) return TransportInfo{};
  TransportInfo info;
  info.tempo = record.tempo;
  info.position_samples = saturate_cast<std::int64_t>(record.sample_position);
  // Seconds derive from the converted integer position, so the two fields agree: sample 24000 at
  // 48000 Hz gives 0.5.
  info.position_seconds =
      sample_rate > 0.0 ? static_cast<double>(info.position_samples) / sample_rate : 0.0;
  info.position_beats = record.beat_position;
  info.bar_start_beats = record.bar_start_beat;
  info.loop_start_beats = record.cycle_start_beat;
  info.loop_end_beats = record.cycle_end_beat;
  // The clamp comes before the cast: 300 becomes 255 instead of wrapping to 44, and -1 becomes 0.
  info.time_sig_numerator = static_cast<std::uint8_t>(std::clamp(record.time_sig_numerator, 0, 255));
  info.time_sig_denominator =
      static_cast<std::uint8_t>(std::min<std::uint32_t>(record.time_sig_denominator, 255));
  info.playing = record.playing != 0;
  info.recording = record.recording != 0;
  info.looping = record.cycling != 0;
  return info;
}

}  // namespace varne::au
