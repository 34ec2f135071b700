#pragma once

// The phase step of four sines side by side, each lane the bits of `OscState::skip_sine`.

#include <emmintrin.h>

#include "instrument/core/lanes4.h"

namespace dobrix {

// Whether `skip_sines4` takes the steps of a phase and increment.
inline bool skips_in_lanes(float phase, float inc) {
  return phase >= 0.0f && phase <= 1.0f && inc >= -0.5f && inc <= 0.5f;
}

// `OscState::skip_sine` of four phases within 0..1 by increments of at most half a cycle: the
// sum v stays within -1..2, where `skip_sine` gives v - 1 at or above 1, v + 0 below, and moves
// that up by 1 when negative, which only v below 0 is (v + 0 then being v, and v + 0 + 0 being
// v + 0): v + -1, v + 1 or v + 0, as v is at least 1, below 0 or neither (or a NaN). Both tests
// of v pick the term at once, so that a chain of steps waits on two sums and a pick each.
inline __m128 skip_sines4(__m128 phase, __m128 inc) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 v = _mm_add_ps(phase, inc);
  const __m128 down = _mm_and_ps(_mm_cmpge_ps(v, one), _mm_set1_ps(-1.0f));
  const __m128 up = _mm_and_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), one);
  return _mm_add_ps(v, _mm_or_ps(down, up));
}

}  // namespace dobrix
