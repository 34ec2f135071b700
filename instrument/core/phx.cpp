/*
 * Sums two to four ringing modes and a body resonator into one saturated sample per call.
 * `trigger` sets the noise levels and `age`; each render path then renews the coefficients if
 * needed, strikes the modes with noise and hands their sum to `finish`, which adds the click and
 * the body. A forward run lets both levels fall from 1 and times the click by `age`, while a
 * reversed run takes levels and click time from the clock until its peak. `count` and the decays
 * belong to the last renewal, so both paths renew before using them; only `idle` judges by the
 * earlier set.
 */
#include "instrument/core/phx.h"

#include <cmath>

#include "instrument/core/engine_math.h"

namespace dobrix {

namespace {

constexpr float kLevelEnd = 0.00001f;
constexpr float kPhxModeLimit = 6.0f;
constexpr float kBodyLimit = 4.0f;
constexpr float kClickOn = 0.0001f;
// The click is timed at 48 kHz whatever the sample rate, so it sounds the same length of
// samples everywhere.
constexpr float kClickRate = 48000.0f;

}  // namespace

float phx_click(float weight, float t) {
  constexpr float kTaps[] = {0.0f, 0.0016f, 0.0042f, 0.0078f, 0.0115f};
  float sum = 0.0f;
  for (float o : kTaps) {
    const float d = t - o;
    // Taps overlap: at t = 0.005 the first three sound, 5, 3.4 and 0.8 ms old, and sum to about
    // 2.07, which gives 0.79 times `weight`.
    if (d >= 0.0f && d < 0.014f) sum += emath::exp(-130.0f * d);
  }
  return 0.38f * weight * sum;
}

void PhxState::renew_coeffs(float inc, float shape) {
  cached_inc = inc;
  cached_shape = shape;

  const float s = clampf(shape / 127.0f, 0.0f, 1.0f);
  // Weights of the low, high and middle shapes.
  const float a = smoothstep(clampf(1.0f - 2.8f * s, 0.0f, 1.0f));
  // The low weight is gone by shape 46; the high one starts near 79 and is full from 111. The
  // middle takes the rest, so the three sum to 1.
  const float b = smoothstep(clampf(4.0f * (s - 0.62f), 0.0f, 1.0f));
  const float c = clampf(1.0f - a - b, 0.0f, 1.0f);

  // Shape 0 gives a = 1 and two modes, shape 64 gives c = 1 and three, shape 127 gives b = 1 and
  // four.
  count = a > 0.55f ? 2 : (c <= 0.35f ? 4 : 3);
  const float f = minf(maxf(std::fabs(inc), 0.00001f), 0.42f);
  const float r = 0.18f + 0.35f * c + 0.12f * b;

  const float ratios[kModes] = {1.0f, 2.35f + r, 3.7f + 1.4f * r, 5.1f + 2.0f * r};
  // The cap at 0.48 cycles per sample keeps the angle below pi, where the sine is still positive,
  // however high the pitch.
  for (std::size_t k = 0; k < kModes; ++k)
    modes.g[k] = clampf(emath::sin(kTwoPi * minf(f * ratios[k], 0.48f)), 0.001f, 1.2f);

  mode_mix = maxf(0.55f + 0.45f * a + 0.15f * c - 0.42f * b, 0.2f);
  noise_mix = 0.12f + 0.55f * c + 0.35f * b;
  click_weight = b;
  strike_decay = 0.978f + 0.018f * a + 0.004f * c;
  noise_decay = 0.9965f + 0.0015f * a - 0.0012f * b;

  const float ring = (0.35f + 0.55f * s) * (120.0f + 520.0f * a + 180.0f * c);
  const float q[kModes] = {1.0f, 1.35f, 1.7f, 2.05f};
  for (std::size_t k = 0; k < kModes; ++k) modes.damp[k] = 1.0f / maxf(ring / q[k], 3.0f);

  // True just when `count` is below 4. Modes dropped here must restart from silence when a later
  // shape brings them back, not from an old ring.
  if (a > 0.55f || c > 0.35f) {
    for (std::size_t k = count; k < kModes; ++k) modes.re[k] = modes.im[k] = 0.0f;
  }

  body.g = clampf(emath::sin(kTwoPi * minf((2.2f + 1.8f * c + 0.6f * b) * f, 0.48f)), 0.001f, 1.2f);
  body.damp = 1.0f / (8.0f + 14.0f * c + 6.0f * b);
}

// Inline, as is `finish`: every sample of a forward strike takes them.
[[gnu::always_inline]] inline bool PhxState::idle() const {
  constexpr float kQuiet = 0.00012f;
  auto quiet = [](float re, float im) {
    return std::fabs(re) <= kQuiet && std::fabs(im) <= kQuiet;
  };
  // Levels alone do not decide: a fresh strike stays awake for the whole click window, and after
  // it until the modes and the body have rung out.
  if (strike_amp > kLevelEnd || noise_amp > kLevelEnd || age <= kClickSamples) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (!quiet(modes.re[k], modes.im[k])) return false;
  }
  return quiet(body.re, body.im);
}

[[gnu::always_inline]] inline float PhxState::finish(float x, float n, float click,
                                                     float mode_sum) {
  if (click > kClickOn) x += 1.35f * n * click;
  float y = 0.0f;
  // The body is heard only while something feeds it: its own tail after the noise and the
  // click have died is left silent.
  if (std::fabs(x) > 1e-7f) {
    body.step(x, 1.0f, kBodyLimit);
    y = body.re;
  }
  return sat(y + mode_sum * mode_mix);
}

float PhxState::render_forward(float inc, float shape) {
  if (idle()) {
    // The coefficients follow pitch and shape even in silence, but no noise is drawn and the
    // states stay as they are.
    ensure_coeffs(inc, shape);
    return 0.0f;
  }
  ensure_coeffs(inc, shape);
  // Without the stop at the top the count would wrap to 0 and sound the click again.
  if (age != 0xFFFFFFFFu) ++age;

  const bool clicking = age <= kClickSamples && click_weight > kClickOn;
  float n = 0.0f;
  // One value serves strike, body noise and click alike; when none needs it, the generator does
  // not advance.
  if (strike_amp > kLevelEnd || noise_amp > kLevelEnd || clicking) n = seed.next_bipolar();
  const float click = clicking ? phx_click(click_weight, float(age) / kClickRate) : 0.0f;

  float e = 0.0f;
  if (strike_amp > kLevelEnd) {
    e = 0.55f * n * strike_amp;
    strike_amp = decay_level(strike_amp, strike_decay);
  }
  // The modes' sum in their order, from the stepped set.
  float sum = 0.0f;
  step_modes(modes, count, e, kPhxModeLimit, [&sum](__m128 re) {
    sum += _mm_cvtss_f32(re);
    sum += _mm_cvtss_f32(_mm_shuffle_ps(re, re, 1));
    sum += _mm_cvtss_f32(_mm_movehl_ps(re, re));
    sum += _mm_cvtss_f32(_mm_shuffle_ps(re, re, 3));
  });

  float x = 0.0f;
  if (noise_amp > kLevelEnd) {
    x = n * noise_amp * noise_mix;
    noise_amp = decay_level(noise_amp, noise_decay);
  }
  return finish(x, n, click, sum);
}

float PhxState::render_reversed(float inc, float shape, const ReverseClock& clock) {
  ensure_coeffs(inc, shape);
  const uint32_t phase = clock.phase;
  const ModeView used = modes.first(count);

  if (phase == ReverseClock::Rising || phase == ReverseClock::Holding) {
    strike_amp = 0.0f;
    noise_amp = 0.0f;
  } else if (phase == ReverseClock::Peaking) {
    // Both decays run backwards: full level at the peak.
    strike_amp = emath::pow(clampf(strike_decay, 0.5f, 0.99999f), float(clock.samples));
    noise_amp = emath::pow(clampf(noise_decay, 0.5f, 0.99999f), float(clock.samples));
  }
  // Below a strike level of 0.05 the clock places the modes, above it the noise drives them; the
  // step below tests the same bound. With a decay of 0.978 (shape 127) the change comes between
  // 135 and 134 on the clock's count.
  if ((phase == ReverseClock::Rising || phase == ReverseClock::Peaking) && strike_amp < 0.05f)
    place_modes(used, seed, clock);
  latch_modes(modes.first(kModes), latched, latched_set, phase);

  // Timed by the clock's count instead of `age`, the click runs backwards into the peak.
  const bool clicking =
      phase == ReverseClock::Peaking && click_weight > kClickOn && clock.samples <= kClickSamples;
  const float click = clicking ? phx_click(click_weight, float(clock.samples) / kClickRate) : 0.0f;
  float n = 0.0f;
  if (click > kClickOn || strike_amp > kLevelEnd || noise_amp > kLevelEnd) n = seed.next_bipolar();

  float e = 0.0f;
  if (strike_amp > kLevelEnd) {
    e = 0.55f * n * strike_amp;
    // While peaking, the level is computed afresh from the clock for each sample, so only the time
    // past the peak decays it.
    if (phase == ReverseClock::Past) strike_amp = decay_level(strike_amp, strike_decay);
  }

  const float sum =
      step_reversed_modes(used, latched, e, phase, strike_amp >= 0.05f, kPhxModeLimit);

  float x = 0.0f;
  if (noise_amp > kLevelEnd) {
    x = n * noise_amp * noise_mix;
    if (phase == ReverseClock::Past) noise_amp = decay_level(noise_amp, noise_decay);
  }
  return finish(x, n, click, sum);
}

void PhxState::trigger(uint32_t osc_seed, bool reversed_run) {
  // The old state is mixed in, so equal seeds on successive strikes do not restart the same noise.
  seed.state ^= osc_seed * 0x85EBCA6Bu + 1u;
  if (seed.state == 0) seed.state = 1;
  if (reversed_run) {
    modes.re.fill(0.0f);
    modes.im.fill(0.0f);
    body.re = body.im = 0.0f;
    strike_amp = 0.0f;
    noise_amp = 0.0f;
    // Already past the click window, so a reversed strike leaves no forward click pending.
    age = 0xFFFFFFFFu;
  } else {
    // The earlier ring carries on, quieter, and the click starts again.
    for (std::size_t k = 0; k < count; ++k) {
      modes.re[k] *= 0.25f;
      modes.im[k] *= 0.25f;
    }
    body.re *= 0.4f;
    body.im *= 0.4f;
    strike_amp = 1.0f;
    noise_amp = 1.0f;
    age = 0;
  }
  latched_set = false;
}

}  // namespace dobrix
