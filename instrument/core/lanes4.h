#pragma once

// Four SSE lanes of the scalar helpers of dsp_util.h, each lane the same operations in the same
// order, so that a lane gives the bits of the scalar helper (SSE2 only).

#include <emmintrin.h>

#include <cfloat>

namespace dobrix {

// MAXPS and MINPS return their second operand when either is a NaN or both compare equal, which
// is exactly clampf's `x < lo ? lo : x` then `y > hi ? hi : y`, signed zeros and NaN included.
inline __m128 clamp4(__m128 x, __m128 lo, __m128 hi) { return _mm_min_ps(hi, _mm_max_ps(lo, x)); }

// The lanes whose value is finite: |x| at most the largest float (false for NaN and infinity).
inline __m128 finite4(__m128 x) {
  return _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(FLT_MAX));
}

// flush: +0 unless |v| > 1e-15 and v is finite.
inline __m128 flush4(__m128 v) {
  const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
  const __m128 keep =
      _mm_and_ps(_mm_cmpgt_ps(a, _mm_set1_ps(1e-15f)), _mm_cmple_ps(a, _mm_set1_ps(FLT_MAX)));
  return _mm_and_ps(keep, v);
}

// sat: the rational soft clip after clamping to -3..3.
inline __m128 sat4(__m128 x) {
  const __m128 y = clamp4(x, _mm_set1_ps(-3.0f), _mm_set1_ps(3.0f));
  const __m128 y2 = _mm_mul_ps(y, y);
  const __m128 c = _mm_set1_ps(27.0f);
  return _mm_div_ps(_mm_mul_ps(y, _mm_add_ps(y2, c)),
                    _mm_add_ps(_mm_mul_ps(_mm_set1_ps(9.0f), y2), c));
}

}  // namespace dobrix
