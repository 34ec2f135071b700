#pragma once

// A kit text in which one oscillator holds its sample in the old inline form, frames and all,
// for the tests and benchmarks of reading large kits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "instrument/core/json_write.h"

namespace dobrix::testing {

// `kit` with its first null sample replaced by a sample of about `frame_bytes` bytes of frames,
// varied values written as the writer writes floats.
inline std::string legacy_frames_kit(std::string kit, std::size_t frame_bytes) {
  std::string frames;
  frames.reserve(frame_bytes + 32);
  for (uint32_t i = 0; frames.size() < frame_bytes; ++i) {
    if (i) frames += ',';
    append_json_f32(frames, float(int32_t(i * 2654435761u) >> 8) / 8388608.0f);
  }
  const std::string null_sample = "\"sample\":null";
  kit.replace(
      kit.find(null_sample), null_sample.size(),
      "\"sample\":{\"name\":\"hit\",\"path\":\"\",\"rate\":48000.0,\"frames\":[" + frames + "]}");
  return kit;
}

}  // namespace dobrix::testing
