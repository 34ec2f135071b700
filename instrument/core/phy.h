#pragma once

// The physical model (wave Phy): up to twelve damped modes whose frequencies spread apart
// inharmonically with the shape, struck by a short decaying noise burst.

#include <array>
#include <cstddef>
#include <cstdint>

#include "instrument/core/dsp_util.h"
#include "instrument/core/resonator.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

struct PhyState {
  static constexpr std::size_t kModes = 12;

  ModeRows<kModes> modes{};
  std::size_t count = 4;  // modes in use; 6 to 12 once the coefficients are computed
  std::array<float, kModes> latched{};
  float excite = 0.0f;  // level of the burst
  float excite_gain = 0.55f;
  float excite_decay = 0.97f;
  Rng seed{0xC0FFEE42u};
  // Increment and shape the coefficients were computed for; -1 matches no clamped increment,
  // so the first render computes them.
  float cached_inc = -1.0f;
  float cached_shape = -1.0f;
  // The shape's share of the coefficients: each mode's spread factor and loss scale, zero past
  // `count`, kept for the shape of `chain_shape_bits` so that a moving increment alone does not
  // walk the chains again.
  std::array<float, kModes> chain_r{};
  std::array<float, kModes> chain_w{};
  uint32_t chain_shape_bits = 0;
  bool chains_set = false;
  bool latched_set = false;

  // One sample. `inc` in cycles per sample (only its magnitude counts), `shape` 0..127. Inline:
  // the forward steps are taken at once, in a call that keeps little across the renewal.
  float render(float inc, float shape, const ReverseClock& clock) {
    return clock.phase == ReverseClock::Forward ? render_forward(inc, shape)
                                                : render_reversed(inc, shape, clock);
  }

  // Strikes the model: a reversed strike silences it and leaves the build-up to the clock.
  void trigger(uint32_t osc_seed, bool reversed_run);

  // Recomputes the mode coefficients unless inc and shape are close to the cached ones. Inline:
  // every sample asks, and most find them close.
  void ensure_coeffs(float inc, float shape) {
    if (!coeffs_hold(inc, shape, cached_inc, cached_shape)) renew_coeffs(inc, shape);
  }

  bool operator==(const PhyState&) const = default;

 private:
  // `ensure_coeffs` past its check.
  void renew_coeffs(float inc, float shape);
  // The part of `renew_coeffs` that depends on the shape alone.
  void renew_chains(float shape);
  float render_forward(float inc, float shape);
  float render_reversed(float inc, float shape, const ReverseClock& clock);
  float burst();
  float output() const;
};

}  // namespace dobrix
