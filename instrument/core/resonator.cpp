/*
 * Sets the magnitudes of resonator modes while the amplitude envelope runs reversed, so that a
 * ring can grow, hold and then decay. place_modes picks starting magnitudes from the clock, and
 * step_reversed_modes advances the modes one sample with a loss chosen by phase. In the Holding
 * phase latch_modes has to run first, as step_reversed_modes reads latched[k] for each mode
 * without checking its size.
 */
#include "instrument/core/resonator.h"

#include <cmath>

#include "instrument/core/engine_math.h"

namespace dobrix {

namespace {

// Below this a mode counts as silent for placement.
constexpr float kSilent = 0.000001f;

}  // namespace

float Mode::magnitude() const { return emath::hypot(re, im); }

void renorm_mode(float& re, float& im, float target) {
  // Written as a negation so that a NaN target is turned away too.
  if (!(target > 0.0f)) return;
  const float h = emath::hypot(re, im);
  if (h > 1e-12f) {
    const float scale = target / h;
    re *= scale;
    im *= scale;
  }
}

float reversed_loss(uint32_t phase) {
  switch (phase) {
    case ReverseClock::Holding:
      return 0.0f;
    case ReverseClock::Past:
      return 1.0f;
    default:
      return -1.0f;
  }
}

void place_modes(ModeView modes, Rng& seed, const ReverseClock& clock) {
  for (std::size_t k = 0; k < modes.size; ++k) {
    float& re = modes.re[k];
    float& im = modes.im[k];
    // Without input or limiting, a step with loss 1 has the determinant 1 − g·damp, so its root is
    // the mean shrink per sample. With g and damp both 0.1 and samples at 100, rho is about 0.995
    // and the target about 0.35 · 0.605 = 0.21.
    const float rho =
        clampf(std::sqrt(std::fabs(1.0f - modes.g[k] * modes.damp[k])), 0.0001f, 0.999999f);
    float target = 0.35f * emath::pow(rho, float(clock.samples));
    if (clock.phase == ReverseClock::Rising && clock.decay_samples != 0)
      target *= emath::pow(rho, float(clock.decay_samples));
    // Stepped before the branches, so the number of draws depends on the mode count alone, not on
    // which modes are silent.
    seed.step();

    const float h = emath::hypot(re, im);
    if (target <= kSilent) {
      if (h > kSilent) re = im = 0.0f;
    } else if (h <= kSilent) {
      re = (seed.state & 1u) ? -target : target;
      im = 0.0f;
    } else {
      renorm_mode(re, im, target);
    }
  }
}

void latch_modes(ModeView modes, std::span<float> latched, bool& latched_set, uint32_t phase) {
  if (phase != ReverseClock::Holding) {
    latched_set = false;
    return;
  }
  if (latched_set) return;
  for (std::size_t k = 0; k < modes.size && k < latched.size(); ++k)
    latched[k] = emath::hypot(modes.re[k], modes.im[k]);
  latched_set = true;
}

void cap_mode(float& re, float& im) {
  if (emath::hypot(re, im) > 1.4f) renorm_mode(re, im, 1.4f);
}

float step_reversed_modes(ModeView modes, std::span<const float> latched, float e, uint32_t phase,
                          bool strong, float limit) {
  const float loss = reversed_loss(phase);
  float sum = 0.0f;
  for (std::size_t k = 0; k < modes.size; ++k) {
    float& re = modes.re[k];
    float& im = modes.im[k];
    step_mode(re, im, modes.g[k], modes.damp[k], e, loss, limit);
    if (phase == ReverseClock::Holding) {
      // A latched magnitude of 0 leaves the mode unscaled, since renorm_mode ignores that target.
      renorm_mode(re, im, latched[k]);
    } else if ((phase == ReverseClock::Peaking || phase == ReverseClock::Past) && strong) {
      cap_mode(re, im);
    }
    sum += re;
  }
  return sum;
}

}  // namespace dobrix
