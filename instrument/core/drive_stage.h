#pragma once

// The output character of a filter at high drive: envelope followers, a sub-octave that follows
// the input's pitch, crackle, compression and two anti-aliased tanh saturators with a tone
// low-pass. Coefficients are cached and recomputed only when the rate or the amount moves.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "instrument/core/patch.h"

namespace dobrix {

struct DriveStage {
  // The fields come in rows of four floats (or counters), so that the lanes of several stages
  // load and store them a row at a time (drive_lanes.cpp); a row holds either state or
  // coefficients.

  // Saturator pairs: last input and its log term ln(1 + e^(-2|z|)), ln 2 at z = 0.
  float x1 = 0.0f, l1 = 0.693147181f, x2 = 0.0f, l2 = 0.693147181f;
  // DC blockers after each saturator.
  float dc_in1 = 0.0f, dc_out1 = 0.0f, dc_in2 = 0.0f, dc_out2 = 0.0f;

  // Followers of the filter output, stepped side by side: the low cut's state w follows y, e1
  // (fast), e2 (peak) and e3 (held) follow |y|.
  static constexpr std::size_t kW = 0, kE1 = 1, kE2 = 2, kE3 = 3;
  std::array<float, 4> follow{};
  // e3's hold; the zero crossings of the driven input (below); the crackle's.
  uint32_t hold = 0;
  uint32_t zc_counter = 0;
  uint32_t period = 0;  // 0 while unknown
  uint32_t crackle_counter = 0;
  uint32_t slow_counter = 0;
  // The sub-octave square the zero crossings drive.
  float zc_sign = 0.0f;
  float sub_sign = 1.0f, sub_coeff = 0.04f;
  // The compression follower and the sub-octave's low-pass value, stepped side by side (both
  // follow e1): lanes kC and kSub.
  static constexpr std::size_t kC = 0, kSub = 1;
  std::array<float, 2> c_sub{};
  float crackle_value = 0.0f, crackle_smooth = 0.0f;
  float slow_value = 0.0f, slow_smooth = 0.0f;
  // The tone low-pass, and the low-pass after the first saturator.
  float t = 0.0f, o = 0.0f;

  // Coefficients of the followers above, lane by lane: the low cut, e1's attack (`rise`) or
  // release (`fall`), e2's and e3's release.
  std::array<float, 4> rise{}, fall{};
  float c_rise = 0.0f, c_fall = 0.0f;
  float low_cut_amount = 0.0f;
  float o_coeff = 0.0f;
  float dc_pole = 0.0f;
  float crackle_coeff = 0.0f, slow_coeff = 0.0f;
  float gain_a = 0.0f, gain_b = 0.0f, offset_t = 0.0f;
  float crackle_amount = 0.0f, sub_amount = 0.0f;
  float crackle_unit = 0.0f;
  // The tone low-pass's coefficient and the cutoff it was worked out for.
  float t_coeff = 0.0f, t_cutoff = 0.0f;

  // Cache key of the coefficients.
  float cached_n = 0.0f;
  float cached_rate = 0.0f;
  bool rate_known = false;  // the coefficients of the rate alone are those of `cached_rate`
  // The state is held in lane layout by a run of steps (DriveRun), which stores it back at its
  // end: a reset puts this back to false, which tells the run to start the stage again.
  bool in_lanes = false;

  void reset() { *this = DriveStage{}; }

  // `y` the filter output, `xd` the driven input, `n` the amount (0 to 1, above 0), `cutoff` the
  // filter's cutoff, `seed` the filter's crackle random state. `repeat`: the call before took
  // the same `n`, `kind`, `cutoff` and rate (the second step of an oversampled filter).
  float process(float y, float xd, float n, FilterKind kind, float cutoff, float sample_rate,
                uint32_t& seed, bool repeat = false);

  // `process` taken apart, so that the saturators of several stages can run side by side (their
  // exponentials and logarithms are one serial chain): `front` takes every step before them and
  // gives the first one's input `s` and `bias` and the followers' values `back` takes,
  // `saturate` runs both saturators and gives the second one's output, `back` the tone low-pass
  // and the blend. The saturators touch no state that `front` reads or writes.
  struct Drive {
    float s, bias, e1, e2, sub_value;
  };
  Drive front(float y, float xd, float n, FilterKind kind, float cutoff, float sample_rate,
              uint32_t& seed, bool repeat);
  float saturate(const Drive& d, float n);
  float back(float y, float n, float h2, const Drive& d);

  // Pieces of `front` that the lanes of several stages take one stage at a time, where they are
  // rare. Its coefficients are out of date for `n` and the rate `sr`.
  bool needs_refresh(float n, float sr) const {
    return sr != cached_rate || std::fabs(n - cached_n) > 0.0001f;
  }
  void refresh(float n, float sr);
  // The tone low-pass's cutoff is `factor * cutoff` for a kind's factor, the top one for 0.
  static float tone_factor(FilterKind kind) {
    switch (kind) {
      case FilterKind::Lp24:
      case FilterKind::Lp12:
      case FilterKind::Lpac:
      case FilterKind::Lpob:
      case FilterKind::Lpms:
      case FilterKind::Lppg:
        return 1.5f;
      case FilterKind::Bp12:
        return 4.0f;
      default:
        return 0.0f;
    }
  }
  void set_tone(float fc, float sr);
  // A rising zero crossing `counter` samples after the last one: the period it gives, if any.
  static void take_period(uint32_t counter, float sr, uint32_t& period, float& sub_coeff);
  // The crackle's next value and its length, and the slow wander's.
  static void draw_crackle(uint32_t& seed, float unit, float& value, uint32_t& counter);
  static void draw_slow(uint32_t& seed, float sr, float& value, uint32_t& counter);

  bool operator==(const DriveStage&) const = default;
};

}  // namespace dobrix
