#pragma once

// Four SSE lanes of the scalar helpers of dsp_util.h, each lane the same operations in the same
// order, so that a lane gives the bits of the scalar helper (SSE2 only).

#include <emmintrin.h>

#include <bit>
#include <cfloat>
#include <cstdint>

namespace dobrix {

// MAXPS and MINPS return their second operand when either is a NaN or both compare equal, which
// is exactly clampf's `x < lo ? lo : x` then `y > hi ? hi : y`, signed zeros and NaN included.
inline __m128 clamp4(__m128 x, __m128 lo, __m128 hi) { return _mm_min_ps(hi, _mm_max_ps(lo, x)); }

// The constants of the helpers below, as vectors in memory: a loop that steps them keeps one in
// an object of its own and, short of registers, reads them as operands, where constants built in
// place would cost two instructions each in every pass.
struct Consts4 {
  __m128 sign = _mm_set1_ps(-0.0f);
  __m128 largest = _mm_set1_ps(FLT_MAX);
  __m128 tiny = _mm_set1_ps(1e-15f);
  __m128 three = _mm_set1_ps(3.0f);
  __m128 minus_three = _mm_set1_ps(-3.0f);
  __m128 nine = _mm_set1_ps(9.0f);
  __m128 twenty_seven = _mm_set1_ps(27.0f);
};

// The vector of four floats of bits `B` in memory, read as an operand: a constant built in place
// (_mm_set1_ps(v)) costs a scalar load and a shuffle at every use. Set at start-up. Keyed by the
// bits rather than the float, since clang takes no float template argument: kSplat<fbits(1.0f)>.
consteval uint32_t fbits(float v) { return std::bit_cast<uint32_t>(v); }
template <uint32_t B>
const __m128 kSplat = _mm_castsi128_ps(_mm_set1_epi32(int32_t(B)));
template <uint32_t B>
const __m128i kBits = _mm_set1_epi32(int32_t(B));

// The lanes whose value is finite: |x| at most the largest float (false for NaN and infinity).
inline __m128 finite4(__m128 x, const Consts4& k) {
  return _mm_cmple_ps(_mm_andnot_ps(k.sign, x), k.largest);
}

// flush: +0 unless |v| > 1e-15 and v is finite.
inline __m128 flush4(__m128 v, const Consts4& k) {
  const __m128 a = _mm_andnot_ps(k.sign, v);
  const __m128 keep = _mm_and_ps(_mm_cmpgt_ps(a, k.tiny), _mm_cmple_ps(a, k.largest));
  return _mm_and_ps(keep, v);
}
// The same with constants built in place, for steps that have registers to spare.
inline __m128 flush4(__m128 v) { return flush4(v, Consts4{}); }

// The same from integer steps on the bits of |v|, with its constants in memory (fewer
// instructions): 1e-15 < |v| <= FLT_MAX is one range of the bits (NaN and infinity above it),
// moved down so that it ends at the bottom of the signed ints, where one compare tells it.
inline __m128 flush4_bits(__m128 v) {
  constexpr uint32_t kTinyBits = std::bit_cast<uint32_t>(1e-15f);
  constexpr uint32_t kLargestBits = std::bit_cast<uint32_t>(FLT_MAX);
  const __m128i a = _mm_and_si128(_mm_castps_si128(v), kBits<0x7fffffffu>);
  const __m128i moved = _mm_add_epi32(a, kBits<0x80000000u - (kTinyBits + 1u)>);
  const __m128i out =
      _mm_cmpgt_epi32(moved, kBits<(kLargestBits - (kTinyBits + 1u)) ^ 0x80000000u>);
  return _mm_andnot_ps(_mm_castsi128_ps(out), v);
}

// A one-pole step in each lane: flush(x + (target - x) * k).
inline __m128 follow4(__m128 x, __m128 target, __m128 k) {
  return flush4(_mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(target, x), k)));
}
inline __m128 follow4_bits(__m128 x, __m128 target, __m128 k) {
  return flush4_bits(_mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(target, x), k)));
}

// sat: the rational soft clip after clamping to -3..3.
inline __m128 sat4(__m128 x, const Consts4& k) {
  const __m128 y = clamp4(x, k.minus_three, k.three);
  const __m128 y2 = _mm_mul_ps(y, y);
  return _mm_div_ps(_mm_mul_ps(y, _mm_add_ps(y2, k.twenty_seven)),
                    _mm_add_ps(_mm_mul_ps(k.nine, y2), k.twenty_seven));
}

namespace lanes_detail {

// All-ones in lane j for bit j of `bits`.
[[gnu::always_inline]] inline __m128 lane_mask(int bits) {
  const __m128i each = _mm_setr_epi32(1, 2, 4, 8);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), each), each));
}
// `a` in the lanes of `mask`, `b` in the others (SSE2 has no blend instruction).
[[gnu::always_inline]] inline __m128 blend(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The two floats at `low` in lanes 0 and 1 and the two at `high` in lanes 2 and 3, and back.
[[gnu::always_inline]] inline __m128 load_pairs(const float* low, const float* high) {
  return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(low)),
                      reinterpret_cast<const __m64*>(high));
}
[[gnu::always_inline]] inline void store_pairs(float* low, float* high, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(low), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(high), v);
}

}  // namespace lanes_detail

// v[j] = f(v[j]) for the lanes j of `moved` (v 16-byte aligned), where `f` takes a float or an
// __m128 and its lane form gives each lane the bits of its scalar form: one lane call for two
// lanes or more (it costs about two scalar calls), else scalar calls. The other lanes keep their
// values.
template <class F>
inline void map_moved_lanes(unsigned moved, float* v, const F& f) {
  if ((moved & (moved - 1)) != 0) {
    const __m128 x = _mm_load_ps(v);
    _mm_store_ps(v, lanes_detail::blend(lanes_detail::lane_mask(int(moved)), f(x), x));
    return;
  }
  for (unsigned j = 0; j < 4; ++j)
    if (moved & (1u << j)) v[j] = f(v[j]);
}

}  // namespace dobrix
