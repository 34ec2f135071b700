/*
 * Produces one sample per call from state that trigger sets up at the start of a note. The wave is
 * read at the current phase and the phase advances afterwards, while Wav also moves its own
 * playback position and the struck models run on their own state. bounce restarts only the sample
 * or the model and leaves the phase running.
 */
#include "instrument/core/osc.h"

#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"

namespace dobrix {

float OscState::wav(const std::vector<float>* frames, float sample_inc) {
  // Missing data leaves the position alone, whereas an empty sample ends playback until the next
  // trigger or bounce.
  if (!frames) return 0.0f;
  const std::size_t length = frames->size();
  if (length == 0 || wav_done) {
    wav_done = true;
    return 0.0f;
  }
  // The jump to the last frame waits until here because trigger and bounce do not know the
  // sample's length.
  if (wav_from_end) {
    wav_pos = float(length - 1);
    wav_from_end = false;
  }
  const float p = wav_pos;
  // A NaN position counts as past the end rather than reaching the index below.
  if (!(p >= 0.0f) || std::floor(p) >= float(length)) {
    wav_done = true;
    return 0.0f;
  }
  const std::size_t i = std::size_t(std::floor(p));
  const float f = p - float(i);
  const float a = (*frames)[i];
  // Past the last frame the blend runs towards silence: with 4 frames, position 3.5 gives half of
  // frame 3.
  const float b = i + 1 < length ? (*frames)[i + 1] : 0.0f;
  if (wav_backwards) {
    wav_pos = p - std::fabs(sample_inc);
    if (wav_pos < 0.0f) wav_done = true;
  } else {
    wav_pos = p + maxf(sample_inc, 0.0f);
  }
  return a + f * (b - a);
}

float OscState::render(Wave wave, const std::vector<float>* frames, float inc, float shape,
                       float sample_inc, const ReverseClock& clock) {
  const float t = phase;
  float out = 0.0f;
  switch (wave) {
    case Wave::Sin:
      out = sine(t, shape);
      break;
    case Wave::Sqr: {
      const float s = shape_fraction(shape);
      const float dt = clamp_dt(inc);
      // Shape 0 gives a high part of 0.05 of the cycle and shape 127 one of 0.95.
      const float w = clampf(0.05f + 0.9f * s, 0.02f, 0.98f);
      const float naive = t < w ? 1.0f : -1.0f;
      // The second correction is for the falling edge, so its phase is shifted to be 0 at t = w;
      // adding 1 keeps the argument from going negative.
      out = naive + blep(t, dt) - blep(wrap(t - w + 1.0f), dt);
      break;
    }
    case Wave::Saw:
      out = saw(t, inc, shape);
      break;
    case Wave::Tri:
      out = tri(t, inc, shape);
      break;
    case Wave::White:
      out = next_noise();
      break;
    case Wave::Pink:
      out = next_pink();
      break;
    case Wave::Wav:
      out = wav(frames, sample_inc);
      break;
    case Wave::Phy:
      // The struck models have no phase of their own.
      return phy.render(inc, shape, clock);
    case Wave::Phx:
      return phx.render(inc, shape, clock);
  }
  // Every other wave keeps the phase running, also those that do not read it, so that a
  // change of wave mid-note stays in step.
  step_phase(inc);
  return out;
}

void OscState::trigger(uint32_t seed, Wave wave, bool reversed) {
  phase = 0.0f;
  wav_pos = 0.0f;
  wav_done = false;
  wav_backwards = wav_from_end = reversed;
  // The seed is mixed into the running noise state rather than replacing it, so the same seed need
  // not repeat the same noise.
  noise_seed ^= seed * 0x9E3779B9u + 0xA5A5A5A5u;
  if (noise_seed == 0) noise_seed = 1;
  if (wave == Wave::Phy) phy.trigger(seed, reversed);
  if (wave == Wave::Phx) phx.trigger(seed, reversed);
}

void OscState::bounce(uint32_t seed, Wave wave, bool reversed) {
  switch (wave) {
    case Wave::Wav:
      wav_backwards = wav_from_end = reversed;
      wav_pos = 0.0f;
      wav_done = false;
      break;
    case Wave::Phy:
      phy.trigger(seed, reversed);
      break;
    case Wave::Phx:
      phx.trigger(seed, reversed);
      break;
    default:
      break;
  }
}

}  // namespace dobrix
