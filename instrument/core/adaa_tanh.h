#pragma once

// The drive stage's anti-aliased tanh saturator, in a scalar form and a four-lane form that
// gives each lane the scalar form's bits.

#include <emmintrin.h>

#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

// ln(1 + e^(-2|z|)): with |z| it gives ln cosh z + ln 2; negligible beyond |z| = 9.
inline float log_term(float z) {
  float a = std::fabs(z);
  return a > 9.0f ? 0.0f : emath::log(1.0f + emath::exp(-2.0f * a));
}

// tanh with first-order antiderivative anti-aliasing: the mean of tanh between the last input and
// this one, from the difference of its antiderivative.
inline float adaa_tanh(float z, float& x, float& l) {
  const float lz = log_term(z);
  float out;
  if (std::fabs(z - x) < 0.001f) {
    out = emath::tanh((z + x) / 2.0f);
  } else {
    out = ((std::fabs(z) + lz) - (std::fabs(x) + l)) / (z - x);
  }
  x = z;
  l = lz;
  return out;
}

// The lanes of log_term: ln(1 + e^(-2|z|)), 0 beyond |z| = 9.
inline __m128 log_term4(__m128 z) {
  const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), z);
  const __m128 far = _mm_cmpgt_ps(a, _mm_set1_ps(9.0f));
  const __m128 near_value =
      emath::log(_mm_add_ps(_mm_set1_ps(1.0f), emath::exp(_mm_mul_ps(_mm_set1_ps(-2.0f), a))));
  return _mm_andnot_ps(far, near_value);
}

// log_term4 of x and of y at once, their chains interleaved.
inline void log_term4(__m128 x, __m128 y, __m128& lx, __m128& ly) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 ax = _mm_andnot_ps(sign, x);
  const __m128 ay = _mm_andnot_ps(sign, y);
  __m128 ex, ey;
  emath::exp(_mm_mul_ps(_mm_set1_ps(-2.0f), ax), _mm_mul_ps(_mm_set1_ps(-2.0f), ay), ex, ey);
  __m128 nx, ny;
  emath::log(_mm_add_ps(_mm_set1_ps(1.0f), ex), _mm_add_ps(_mm_set1_ps(1.0f), ey), nx, ny);
  lx = _mm_andnot_ps(_mm_cmpgt_ps(ax, _mm_set1_ps(9.0f)), nx);
  ly = _mm_andnot_ps(_mm_cmpgt_ps(ay, _mm_set1_ps(9.0f)), ny);
}

inline void log_term4(__m128 x, __m128 y, __m128 z, __m128& lx, __m128& ly, __m128& lz) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 ax = _mm_andnot_ps(sign, x);
  const __m128 ay = _mm_andnot_ps(sign, y);
  const __m128 az = _mm_andnot_ps(sign, z);
  const __m128 m2 = _mm_set1_ps(-2.0f);
  __m128 ex, ey, ez;
  emath::exp(_mm_mul_ps(m2, ax), _mm_mul_ps(m2, ay), _mm_mul_ps(m2, az), ex, ey, ez);
  const __m128 one = _mm_set1_ps(1.0f);
  __m128 nx, ny, nz;
  emath::log(_mm_add_ps(one, ex), _mm_add_ps(one, ey), _mm_add_ps(one, ez), nx, ny, nz);
  const __m128 nine = _mm_set1_ps(9.0f);
  lx = _mm_andnot_ps(_mm_cmpgt_ps(ax, nine), nx);
  ly = _mm_andnot_ps(_mm_cmpgt_ps(ay, nine), ny);
  lz = _mm_andnot_ps(_mm_cmpgt_ps(az, nine), nz);
}

// The lanes of adaa_tanh, `lz` being log_term4(z); only `live` lanes (a lane mask) need the tanh
// of the mean where the inputs nearly meet.
inline __m128 adaa_tanh4(__m128 z, __m128 lz, __m128& x, __m128& l, int live) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 d = _mm_sub_ps(z, x);
  const __m128 close = _mm_cmplt_ps(_mm_andnot_ps(sign, d), _mm_set1_ps(0.001f));
  const __m128 slope = _mm_div_ps(
      _mm_sub_ps(_mm_add_ps(_mm_andnot_ps(sign, z), lz), _mm_add_ps(_mm_andnot_ps(sign, x), l)), d);
  __m128 out = slope;
  if (_mm_movemask_ps(close) & live) {
    const __m128 mean = _mm_div_ps(_mm_add_ps(z, x), _mm_set1_ps(2.0f));
    out = lanes_detail::blend(close, emath::tanh(mean), slope);
  }
  x = z;
  l = lz;
  return out;
}
inline __m128 adaa_tanh4(__m128 z, __m128& x, __m128& l, int live) {
  return adaa_tanh4(z, log_term4(z), x, l, live);
}

}  // namespace dobrix
