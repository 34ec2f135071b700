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

namespace adaa_detail {

// ln(1 + e^x) for x at most 0 or NaN, with the bits of log(1 + exp(x)) in single precision: in
// AVX2 registers the two in one call (emath::avx2::log1p_exp), else the two calls.
inline __m128 log1p_exp(__m128 x) {
  if (emath::kWideLanes) return emath::avx2::log1p_exp(x);
  return emath::log(_mm_add_ps(kSplat<fbits(1.0f)>, emath::exp(x)));
}
inline void log1p_exp(__m128 x, __m128 y, __m128& rx, __m128& ry) {
  if (emath::kWideLanes) {
    emath::avx2::log1p_exp(x, y, rx, ry);
  } else {
    rx = log1p_exp(x);
    ry = log1p_exp(y);
  }
}
inline void log1p_exp(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) {
  if (emath::kWideLanes) {
    emath::avx2::log1p_exp(x, y, z, rx, ry, rz);
  } else {
    rx = log1p_exp(x);
    ry = log1p_exp(y);
    rz = log1p_exp(z);
  }
}

// -2|z|, and whether |z| is beyond 9.
inline __m128 log_term_arg(__m128 z, __m128& far) {
  const __m128 a = _mm_andnot_ps(kSplat<fbits(-0.0f)>, z);
  far = _mm_cmpgt_ps(a, kSplat<fbits(9.0f)>);
  return _mm_mul_ps(kSplat<fbits(-2.0f)>, a);
}

}  // namespace adaa_detail

// The lanes of log_term: ln(1 + e^(-2|z|)), 0 beyond |z| = 9.
inline __m128 log_term4(__m128 z) {
  __m128 far;
  const __m128 x = adaa_detail::log_term_arg(z, far);
  return _mm_andnot_ps(far, adaa_detail::log1p_exp(x));
}

// log_term4 of x and of y (and z) at once, their chains interleaved.
inline void log_term4(__m128 x, __m128 y, __m128& lx, __m128& ly) {
  __m128 far_x, far_y;
  const __m128 ax = adaa_detail::log_term_arg(x, far_x);
  const __m128 ay = adaa_detail::log_term_arg(y, far_y);
  __m128 nx, ny;
  adaa_detail::log1p_exp(ax, ay, nx, ny);
  lx = _mm_andnot_ps(far_x, nx);
  ly = _mm_andnot_ps(far_y, ny);
}
inline void log_term4(__m128 x, __m128 y, __m128 z, __m128& lx, __m128& ly, __m128& lz) {
  __m128 far_x, far_y, far_z;
  const __m128 ax = adaa_detail::log_term_arg(x, far_x);
  const __m128 ay = adaa_detail::log_term_arg(y, far_y);
  const __m128 az = adaa_detail::log_term_arg(z, far_z);
  __m128 nx, ny, nz;
  adaa_detail::log1p_exp(ax, ay, az, nx, ny, nz);
  lx = _mm_andnot_ps(far_x, nx);
  ly = _mm_andnot_ps(far_y, ny);
  lz = _mm_andnot_ps(far_z, nz);
}

// The lanes of adaa_tanh, `lz` being log_term4(z); only `live` lanes (a lane mask) need the tanh
// of the mean where the inputs nearly meet.
inline __m128 adaa_tanh4(__m128 z, __m128 lz, __m128& x, __m128& l, int live) {
  const __m128 sign = kSplat<fbits(-0.0f)>;
  const __m128 d = _mm_sub_ps(z, x);
  const __m128 close = _mm_cmplt_ps(_mm_andnot_ps(sign, d), kSplat<fbits(0.001f)>);
  const __m128 slope = _mm_div_ps(
      _mm_sub_ps(_mm_add_ps(_mm_andnot_ps(sign, z), lz), _mm_add_ps(_mm_andnot_ps(sign, x), l)), d);
  __m128 out = slope;
  if (_mm_movemask_ps(close) & live) {
    const __m128 mean = _mm_div_ps(_mm_add_ps(z, x), kSplat<fbits(2.0f)>);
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
