/*
 * Estimates how long a kit rings, as the longest envelope among its sounds turned into a frame
 * count.
 */
#include <algorithm>
#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/patch.h"
#include "instrument/core/tables.h"

namespace dobrix {

namespace {

float ring_stage_seconds(int32_t value) {
  return adsr_seconds_lut()[static_cast<std::size_t>(std::clamp(value, 0, 127))];
}

}  // namespace

float Adsr::ring_seconds() const {
  const float a = ring_stage_seconds(attack);
  const float d = ring_stage_seconds(decay);
  float s = static_cast<float>(sustain) / 127.0f;
  s = std::max(s, 0.0f);
  s = std::min(s, 1.0f);
  // With practically no sustain, the sound has ended when the decay has, so release adds nothing.
  if (s <= 0.0001f) return a + d;
  const float r = ring_stage_seconds(release);
  float tail = 0.0f;
  if (s <= 0.0008f || r <= 0.0f) {
    tail = 0.0f;
  } else if (s <= 0.001f) {
    // Meets the next branch without a jump: at s = 0.001 both give 0.2 r.
    tail = (s - 0.0008f) * r / 0.001f;
  } else {
    // The fall to 0.001 at time constant r, then the straight line to 0.0008 at the slope the
    // exponential has there.
    tail = r * emath::log(s / 0.001f) + r * (0.001f - 0.0008f) / 0.001f;
  }
  return a + d + tail;
}

uint32_t Patch::tail_samples(float rate) const {
  float longest = 0.0f;
  for (const Sound& sound : sounds) longest = std::max(longest, sound.amp.ring_seconds());
  const float r = std::isfinite(rate) && rate > 1.0f ? rate : 48000.0f;
  const float frames = std::ceil(r * longest);
  // Zero, NaN and infinity are not normal numbers and give 0.
  if (!std::isnormal(frames) || frames < 0.0f) return 0;
  // 4294967040 is the largest float below 2^32; converting a larger one would be undefined.
  if (frames > 4294967040.0f) return 4294967295u;
  return static_cast<uint32_t>(frames);
}

}  // namespace dobrix
