#pragma once

// The output character of a filter at high drive: envelope followers, a sub-octave that follows
// the input's pitch, crackle, compression and two anti-aliased tanh saturators with a tone
// low-pass. Coefficients are cached and recomputed only when the rate or the amount moves.

#include <array>
#include <cstddef>
#include <cstdint>

#include "instrument/core/patch.h"

namespace dobrix {

struct DriveStage {
  // Saturator pairs: last input and its log term ln(1 + e^(-2|z|)), ln 2 at z = 0.
  float x1 = 0.0f, l1 = 0.693147181f, x2 = 0.0f, l2 = 0.693147181f;
  // DC blockers after each saturator.
  float dc_in1 = 0.0f, dc_out1 = 0.0f, dc_in2 = 0.0f, dc_out2 = 0.0f;

  // Cache key and the coefficients derived from it.
  float cached_rate = 0.0f;
  bool rate_known = false;  // the coefficients of the rate alone are those of `cached_rate`
  float cached_n = 0.0f;
  // Coefficients of the followers below, lane by lane: the low cut, e1's attack (`rise`) or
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

  // Zero crossings of the driven input and the sub-octave square they drive.
  float zc_sign = 0.0f;
  uint32_t zc_counter = 0;
  uint32_t period = 0;  // 0 while unknown
  float sub_sign = 1.0f, sub_coeff = 0.04f;

  // Followers of the filter output, stepped side by side: the low cut's state w follows y, e1
  // (fast), e2 (peak) and e3 (held) follow |y|.
  static constexpr std::size_t kW = 0, kE1 = 1, kE2 = 2, kE3 = 3;
  std::array<float, 4> follow{};
  uint32_t hold = 0;
  // The compression follower and the sub-octave's low-pass value, stepped side by side (both
  // follow e1): lanes kC and kSub.
  static constexpr std::size_t kC = 0, kSub = 1;
  std::array<float, 2> c_sub{};

  // Low-pass after the first saturator, and the tone low-pass with its cached cutoff.
  float o = 0.0f, t = 0.0f, t_coeff = 0.0f, t_cutoff = 0.0f;

  float crackle_value = 0.0f, crackle_smooth = 0.0f;
  uint32_t crackle_counter = 0;
  float slow_value = 0.0f, slow_smooth = 0.0f;
  uint32_t slow_counter = 0;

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

  bool operator==(const DriveStage&) const = default;
};

}  // namespace dobrix
