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

void place_modes(std::span<Mode> modes, Rng& seed, const ReverseClock& clock) {
  for (Mode& m : modes) {
    const float rho = clampf(std::sqrt(std::fabs(1.0f - m.g * m.damp)), 0.0001f, 0.999999f);
    float target = 0.35f * emath::pow(rho, float(clock.samples));
    if (clock.phase == ReverseClock::Rising && clock.decay_samples != 0)
      target *= emath::pow(rho, float(clock.decay_samples));
    seed.step();

    const float h = m.magnitude();
    if (target <= kSilent) {
      if (h > kSilent) m.re = m.im = 0.0f;
    } else if (h <= kSilent) {
      m.re = (seed.state & 1u) ? -target : target;
      m.im = 0.0f;
    } else {
      renorm_mode(m.re, m.im, target);
    }
  }
}

void latch_modes(std::span<const Mode> modes, std::span<float> latched, bool& latched_set,
                 uint32_t phase) {
  if (phase != ReverseClock::Holding) {
    latched_set = false;
    return;
  }
  if (latched_set) return;
  for (std::size_t k = 0; k < modes.size() && k < latched.size(); ++k)
    latched[k] = modes[k].magnitude();
  latched_set = true;
}

void cap_mode(Mode& m) {
  if (m.magnitude() > 1.4f) renorm_mode(m, 1.4f);
}

float step_reversed_modes(std::span<Mode> modes, std::span<const float> latched, std::size_t count,
                          float e, uint32_t phase, bool strong, float limit) {
  const float loss = reversed_loss(phase);
  float sum = 0.0f;
  for (std::size_t k = 0; k < count; ++k) {
    Mode& m = modes[k];
    m.step(e, loss, limit);
    if (phase == ReverseClock::Holding) {
      renorm_mode(m, latched[k]);
    } else if ((phase == ReverseClock::Peaking || phase == ReverseClock::Past) && strong) {
      cap_mode(m);
    }
    sum += m.re;
  }
  return sum;
}

}  // namespace dobrix
