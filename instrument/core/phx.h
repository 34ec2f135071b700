#pragma once

// The modal resonator (wave Phx): two to four modes struck by a noise burst, plus a body
// resonator fed by a slower noise and, at high shapes, a five-tap click.

#include <array>
#include <cstddef>
#include <cstdint>

#include "instrument/core/dsp_util.h"
#include "instrument/core/resonator.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

// The click at `t` seconds after a strike: five decaying taps of 14 ms each, scaled by `weight`.
float phx_click(float weight, float t);

struct PhxState {
  static constexpr std::size_t kModes = 4;
  // Samples after a strike during which the click sounds (25 ms at the click's fixed clock).
  static constexpr uint32_t kClickSamples = 1200;

  ModeRows<kModes> modes{};
  std::size_t count = 4;  // modes in use: 2, 3 or 4
  Mode body{0.0f, 0.0f, 0.15f, 0.08f};
  std::array<float, kModes> latched{};
  Rng seed{0xFEEDBEEFu};
  float strike_amp = 0.0f;     // level of the noise that strikes the modes
  float noise_amp = 0.0f;      // level of the noise that feeds the body
  uint32_t age = 0xFFFFFFFFu;  // samples since the last forward strike, saturating
  float cached_inc = -1.0f;
  float cached_shape = -1.0f;
  float mode_mix = 0.85f;
  float noise_mix = 0.35f;
  float click_weight = 0.0f;
  float strike_decay = 0.992f;
  float noise_decay = 0.9992f;
  bool latched_set = false;

  // One sample. `inc` in cycles per sample (only its magnitude counts), `shape` 0..127. Inline:
  // the forward steps are taken at once.
  float render(float inc, float shape, const ReverseClock& clock) {
    return clock.phase == ReverseClock::Forward ? render_forward(inc, shape)
                                                : render_reversed(inc, shape, clock);
  }

  // Strikes the resonator: a reversed strike silences it and leaves the build-up to the clock.
  void trigger(uint32_t osc_seed, bool reversed_run);

  // Recomputes the coefficients unless inc and shape are close to the cached ones. Inline:
  // every sample asks, and most find them close.
  void ensure_coeffs(float inc, float shape) {
    if (!coeffs_hold(inc, shape, cached_inc, cached_shape)) renew_coeffs(inc, shape);
  }

  bool operator==(const PhxState&) const = default;

 private:
  // `ensure_coeffs` past its check.
  void renew_coeffs(float inc, float shape);
  float render_forward(float inc, float shape);
  float render_reversed(float inc, float shape, const ReverseClock& clock);
  bool idle() const;
  // The body and the output mix, shared by both directions.
  float finish(float x, float n, float click, float mode_sum);
};

}  // namespace dobrix
