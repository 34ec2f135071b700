#pragma once

// The elementary functions of the engine, of its own making so that every x86-64 machine and
// every C library gives the same bits: each in a scalar form (float) and a four-lane form
// (__m128) that give identical bits for every input, with or without flush-to-zero and
// denormals-are-zero. The four-lane form runs its doubles two by two in SSE2 registers
// (`sse2::`), or four at once in one AVX2 register (`avx2::`, engine_math_avx2.cpp) where the
// machine has AVX2: the same operations in the same order, so the same bits either way.
//
// Accuracy, in units in the last place of the single-precision result against the exact value
// (a correctly rounded result is within 0.5), measured over every float input for the
// one-argument functions and over 20 million sampled pairs for the others; in brackets, how many
// results are the neighbour of the correctly rounded one:
//   exp 0.5000 (594 of 2^32), exp2 0.5000 (806), log, log2, log10 0.5000 (at most 3),
//   tanh 0.5013 (15226), asin, acos 0.5001 (298, 163): every input.
//   sin, cos, sincos 0.5001 (about 1900), tan 0.5002 (4192): |x| < 2^23 pi/2 (about 1.3e7);
//     beyond it the result is deterministic, finite and in -1..1 (tan: finite), not accurate.
//   pow 0.5000, atan2 0.5001, hypot 0.5000: every input sampled.
// The engine's arguments lie well inside these domains.
// Exact wherever the result is representable: pow(x, 0), pow(x, 1), pow(1, y), exp2 of integers,
// log2 of powers of two, exp(0), log(1), sin(0), cos(0), tan(0), tanh(0), ...
//
// Special values follow the C library (NaN, infinities, signed zeros, pow's and atan2's cases),
// except that every NaN result is the one quiet NaN +0x7fc00000, so that the bits of a NaN do not
// depend on operand order. Under denormals-are-zero a subnormal argument counts as zero, and under
// flush-to-zero a subnormal result becomes zero, as for any arithmetic.

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "instrument/core/engine_math_avx2.h"
#include "instrument/core/engine_math_kernels.h"

namespace dobrix::emath {

namespace detail {

using Scalar = emath_detail::Kernels<emath_detail::ScalarOps>;
using Pair = emath_detail::Kernels<emath_detail::PairOps>;
using emath_detail::D2;

inline float narrow(double r) {
  const float f = float(r);
  return f != f ? std::bit_cast<float>(emath_detail::kNaNBits) : f;
}
inline __m128 narrow(D2 lo, D2 hi) {
  const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(lo.v), _mm_cvtpd_ps(hi.v));
  const __m128 nan = _mm_cmpunord_ps(f, f);
  return _mm_or_ps(_mm_andnot_ps(nan, f),
                   _mm_and_ps(nan, _mm_castsi128_ps(_mm_set1_epi32(int(emath_detail::kNaNBits)))));
}
inline D2 low(__m128 x) { return _mm_cvtps_pd(x); }
inline D2 high(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }

}  // namespace detail

// Whether the four-lane forms run in AVX2 registers: decided once, from what the C library finds
// usable (so GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2 turns it off, as for the library's own code).
bool wide_lanes_usable();
inline const bool kWideLanes = wide_lanes_usable();

#define DOBRIX_EMATH_FORMS(name, params, args, pairs) \
  namespace sse2 {                                    \
  inline __m128 name params { return pairs; }         \
  }                                                   \
  inline __m128 name params { return kWideLanes ? avx2::name args : sse2::name args; }
#define DOBRIX_EMATH_UNARY(name)                                                         \
  inline float name(float x) { return detail::narrow(detail::Scalar::name(double(x))); } \
  DOBRIX_EMATH_FORMS(                                                                    \
      name, (__m128 x), (x),                                                             \
      detail::narrow(detail::Pair::name(detail::low(x)), detail::Pair::name(detail::high(x))))
#define DOBRIX_EMATH_BINARY(name)                                                       \
  inline float name(float a, float b) {                                                 \
    return detail::narrow(detail::Scalar::name(double(a), double(b)));                  \
  }                                                                                     \
  DOBRIX_EMATH_FORMS(name, (__m128 a, __m128 b), (a, b),                                \
                     detail::narrow(detail::Pair::name(detail::low(a), detail::low(b)), \
                                    detail::Pair::name(detail::high(a), detail::high(b))))

DOBRIX_EMATH_EACH_UNARY(DOBRIX_EMATH_UNARY)
DOBRIX_EMATH_EACH_BINARY(DOBRIX_EMATH_BINARY)

#undef DOBRIX_EMATH_FORMS
#undef DOBRIX_EMATH_UNARY
#undef DOBRIX_EMATH_BINARY

// 2^(a / 32) for a = 32 x worked out exactly and within exp2's clamp (|a| <= 5120), with the
// bits exp2(x) has before it is narrowed (`Kernels::exp2_steps_of_32nds`), of one double.
inline double exp2_steps_of_32nds(double a) { return detail::Scalar::exp2_steps_of_32nds(a); }

// 2^(a / 32) with the bits of exp2(x), for a = 32 x worked out exactly: 32 x clamped to 32
// (+-160), then exp2's steps in 32nds.
inline float exp2_of_32nds(double a) {
  namespace k = emath_detail;
  a = k::ScalarOps::min(5120.0, k::ScalarOps::max(-5120.0, a));
  return detail::narrow(exp2_steps_of_32nds(a));
}

namespace detail {

// log2 x with the bits of log2(double(x)) for the bits `xb` of a normal float x > 0: the parts of
// `log_parts` (the mantissa, halved above sqrt(2), its exponent and its table index) worked out
// from the float's bits by integer steps without a branch, so that a caller waiting on the result
// starts the series sooner; a normal float is none of the logarithm's special values.
inline double log2_of_normal(uint32_t xb) {
  const uint32_t f = xb & 0x7FFFFFu;
  // 1 + f 2^-23 > sqrt(2) (in double) exactly from this fraction up.
  const uint32_t high = f >= 3474676u ? 1u : 0u;
  const double m = std::bit_cast<double>((uint64_t(f) << 29) | (uint64_t(0x3FFu - high) << 52));
  const double e = double(int32_t(xb >> 23) - 127 + int32_t(high));
  // round(32 m) - 23 as `log_parts` rounds it (a tie to the odd neighbour): 32 m is 32 + f 2^-18,
  // or 16 + f 2^-19 for a halved mantissa.
  const uint32_t shift = 18u + high;
  const uint32_t half = (1u << (shift - 1u)) - 1u;
  const uint32_t q = (f + half + (((f >> shift) & 1u) ^ 1u)) >> shift;
  const uint32_t i = q + 9u - 16u * high;
  return Scalar::log2_of_parts(e, Scalar::log_of_mantissa(m, i));
}

}  // namespace detail

// pow(|x|, y) to the bit, without pow's cases of a negative base (a magnitude has none). 32 y is
// exact, and so is 32 (y log2 |x|) as (32 y) log2 |x|. A normal |x| with |y| <= 1 (a saw's
// bend) takes the logarithm's integer start and leaves out exp2's clamp, within which
// 32 y log2 |x| (at most 4096 in size) lies.
inline float pow_abs(float x, float y) {
  const uint32_t xb = std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu;
  if (xb == 0x3F800000u || y == 0.0f) return 1.0f;
  if (xb - 0x00800000u < 0x7F000000u && (std::bit_cast<uint32_t>(y) & 0x7FFFFFFFu) <= 0x3F800000u)
    return detail::narrow(exp2_steps_of_32nds((double(y) * 32.0) * detail::log2_of_normal(xb)));
  return exp2_of_32nds((double(y) * 32.0) * detail::Scalar::log2(detail::Scalar::abs(double(x))));
}

// A constant base as `pow_of` takes it: pow's own logarithm of it (log2, one double), times 32
// (exactly).
inline double pow_base(float b) { return detail::Scalar::log2(double(b)) * 32.0; }
// b^x with the bits of pow(b, x) for a base b > 1 given as `pow_base(b)`, without pow's logarithm
// of the base: such a base takes none of pow's special cases but x = 0, where it gives 1.
inline float pow_of(double base, float x) {
  if (x == 0.0f) return 1.0f;
  return exp2_of_32nds(double(x) * base);
}

// `pow_of` for an x whose product with the base lies within its clamp (|x base| <= 5120): the
// same steps without the clamp, the test of x = 0 (whose steps give exactly 1 as well) and the
// test of a NaN result (there is none), which a per-sample caller would wait on.
inline float pow_of_within(double base, float x) {
  return float(exp2_steps_of_32nds(double(x) * base));
}
// The same of four values, lane by lane, two by two.
inline __m128 pow_of_within(double base, __m128 x) {
  using detail::D2;
  const D2 b(base);
  const D2 lo = detail::Pair::exp2_steps_of_32nds(D2(detail::low(x)) * b);
  const D2 hi = detail::Pair::exp2_steps_of_32nds(D2(detail::high(x)) * b);
  return _mm_movelh_ps(_mm_cvtpd_ps(lo.v), _mm_cvtpd_ps(hi.v));
}
// The same of `sets` sets of four lanes: r[i] = pow_of_within(base, x[i]) (r may be x).
namespace sse2 {
inline void pow_of_within(double base, const __m128* x, std::size_t sets, __m128* r) {
  for (std::size_t i = 0; i < sets; ++i) r[i] = emath::pow_of_within(base, x[i]);
}
}  // namespace sse2
inline void pow_of_within(double base, const __m128* x, std::size_t sets, __m128* r) {
  if (kWideLanes) {
    avx2::pow_of_within(base, x, int(sets), r);
  } else {
    sse2::pow_of_within(base, x, sets, r);
  }
}

// 10^x with the bits of pow(10, x).
inline const double kBase10 = pow_base(10.0f);
inline float pow10(float x) { return pow_of(kBase10, x); }

namespace detail {

// Whether y is neither whole nor infinite (a NaN counts as neither here, and takes `pow`), so
// that `pow_fraction` gives pow's bits: a float of 2^23 or more is whole.
inline bool fraction(float y) {
  const float a = std::bit_cast<float>(std::bit_cast<uint32_t>(y) & 0x7FFFFFFFu);
  return a < 0x1p23f && float(int32_t(a)) != a;
}

}  // namespace detail

// pow(x, y) to the bit for an exponent that a caller keeps: the tests of y done once, and for a
// y neither whole nor infinite (the drive gain's 0.75), pow's steps without them.
inline float pow_to(float x, float y) {
  if (!detail::fraction(y)) return pow(x, y);
  return detail::narrow(detail::Scalar::pow_fraction(double(x), double(y)));
}
// The four-lane form, for `sets` (1 to 4) sets of four lanes at once, one y for every lane:
// r[i] = pow(x[i], y).
namespace sse2 {
inline void pow_to(const __m128* x, std::size_t sets, float y, __m128* r) {
  const bool fraction = detail::fraction(y);
  const detail::D2 yd{double(y)};
  for (std::size_t i = 0; i < sets; ++i) {
    r[i] = fraction ? detail::narrow(detail::Pair::pow_fraction(detail::low(x[i]), yd),
                                     detail::Pair::pow_fraction(detail::high(x[i]), yd))
                    : pow(x[i], _mm_set1_ps(y));
  }
}
}  // namespace sse2
inline void pow_to(const __m128* x, std::size_t sets, float y, __m128* r) {
  if (!kWideLanes) {
    sse2::pow_to(x, sets, y, r);
  } else if (detail::fraction(y)) {
    avx2::pow_fraction(x, int(sets), double(y), r);
  } else {
    for (std::size_t i = 0; i < sets; ++i) r[i] = avx2::pow(x[i], _mm_set1_ps(y));
  }
}

// pow(x, 0.75) to the bit (pow_to's bits), from square roots: sqrt(x sqrt x) in double lies
// within a few units in its last place of the exact power, as pow's own double result does, so
// the two round to the same float unless the power lies near the midpoint of two floats. Those
// lanes (their 29 bits below a float's within 2^16 of half way, about one in four thousand) and
// NaN results take pow_to; every float was compared with pow_to when this was written, and the
// widest gap where the two round apart is 9381 units. A fraction of pow's cost, and no table.
namespace detail {
// sqrt(d sqrt d) of two doubles.
inline __m128d three_quarters(__m128d d) { return _mm_sqrt_pd(_mm_mul_pd(d, _mm_sqrt_pd(d))); }
// All ones in the 32-bit lanes whose double (its low half in that lane) lies near a float midpoint.
inline __m128i near_midpoint(__m128i low_halves) {
  const __m128i from = _mm_sub_epi32(low_halves, _mm_set1_epi32((1 << 28) - (1 << 16)));
  return _mm_cmplt_epi32(_mm_and_si128(from, _mm_set1_epi32((1 << 29) - 1)),
                         _mm_set1_epi32(1 << 17));
}
}  // namespace detail
inline float pow_three_quarters(float x) {
  const __m128d r = detail::three_quarters(_mm_set_sd(double(x)));
  const float f = float(_mm_cvtsd_f64(r));
  if (_mm_cvtsi128_si32(detail::near_midpoint(_mm_castpd_si128(r))) || f != f)
    return pow_to(x, 0.75f);
  return f;
}
// The four-lane form, for `sets` (1 to 4) sets of four lanes: r[i] = pow(x[i], 0.75).
inline void pow_three_quarters(const __m128* x, std::size_t sets, __m128* r) {
  for (std::size_t i = 0; i < sets; ++i) {
    const __m128d lo = detail::three_quarters(detail::low(x[i]).v);
    const __m128d hi = detail::three_quarters(detail::high(x[i]).v);
    const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    const __m128i low_halves = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128 odd =
        _mm_or_ps(_mm_castsi128_ps(detail::near_midpoint(low_halves)), _mm_cmpunord_ps(f, f));
    r[i] = f;
    if (_mm_movemask_ps(odd)) {
      __m128 p;
      pow_to(&x[i], 1, 0.75f, &p);
      r[i] = _mm_or_ps(_mm_and_ps(odd, p), _mm_andnot_ps(odd, f));
    }
  }
}

// r1 = pow(x, y1) and r2 = pow(x, y2) to the bit, one base taken to two kept exponents (in the
// four-lane forms each lane its own x): for exponents neither whole nor infinite, one logarithm
// of x for both.
inline void pow_to(float x, float y1, float y2, float& r1, float& r2) {
  if (!detail::fraction(y1) || !detail::fraction(y2)) {
    r1 = pow(x, y1);
    r2 = pow(x, y2);
    return;
  }
  const double xd = double(x);
  const double l = detail::Scalar::pow_log(xd);
  r1 = detail::narrow(detail::Scalar::pow_fraction_of_log(xd, l, double(y1)));
  r2 = detail::narrow(detail::Scalar::pow_fraction_of_log(xd, l, double(y2)));
}
namespace sse2 {
inline void pow_to(__m128 x, float y1, float y2, __m128& r1, __m128& r2) {
  if (!detail::fraction(y1) || !detail::fraction(y2)) {
    r1 = pow(x, _mm_set1_ps(y1));
    r2 = pow(x, _mm_set1_ps(y2));
    return;
  }
  const detail::D2 lo = detail::low(x), hi = detail::high(x);
  const detail::D2 l_lo = detail::Pair::pow_log(lo), l_hi = detail::Pair::pow_log(hi);
  const auto power = [&](float y) {
    const detail::D2 yd{double(y)};
    return detail::narrow(detail::Pair::pow_fraction_of_log(lo, l_lo, yd),
                          detail::Pair::pow_fraction_of_log(hi, l_hi, yd));
  };
  r1 = power(y1);
  r2 = power(y2);
}
}  // namespace sse2
inline void pow_to(__m128 x, float y1, float y2, __m128& r1, __m128& r2) {
  if (!kWideLanes) {
    sse2::pow_to(x, y1, y2, r1, r2);
  } else if (detail::fraction(y1) && detail::fraction(y2)) {
    avx2::pow_fraction(x, double(y1), double(y2), r1, r2);
  } else {
    r1 = avx2::pow(x, _mm_set1_ps(y1));
    r2 = avx2::pow(x, _mm_set1_ps(y2));
  }
}

inline void sincos(float x, float& s, float& c) {
  double sd, cd;
  detail::Scalar::sincos(double(x), sd, cd);
  s = detail::narrow(sd);
  c = detail::narrow(cd);
}
namespace sse2 {
inline void sincos(__m128 x, __m128& s, __m128& c) {
  detail::D2 s_lo, c_lo, s_hi, c_hi;
  detail::Pair::sincos(detail::low(x), s_lo, c_lo);
  detail::Pair::sincos(detail::high(x), s_hi, c_hi);
  s = detail::narrow(s_lo, s_hi);
  c = detail::narrow(c_lo, c_hi);
}
}  // namespace sse2
inline void sincos(__m128 x, __m128& s, __m128& c) {
  if (kWideLanes) {
    avx2::sincos(x, s, c);
  } else {
    sse2::sincos(x, s, c);
  }
}

// Two or three four-lane calls at once (of pow also four), their chains interleaved where the
// lanes run in AVX2 registers: rx = f(x), ry = f(y) (and rz = f(z)) to the bit, for a caller that
// has independent arguments at hand (one call alone waits on its long chain of dependent steps).
#define DOBRIX_EMATH_TWICE(name)                                 \
  inline void name(__m128 x, __m128 y, __m128& rx, __m128& ry) { \
    if (kWideLanes) {                                            \
      avx2::name(x, y, rx, ry);                                  \
    } else {                                                     \
      rx = sse2::name(x);                                        \
      ry = sse2::name(y);                                        \
    }                                                            \
  }
#define DOBRIX_EMATH_THRICE(name)                                                      \
  inline void name(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) { \
    if (kWideLanes) {                                                                  \
      avx2::name(x, y, z, rx, ry, rz);                                                 \
    } else {                                                                           \
      rx = sse2::name(x);                                                              \
      ry = sse2::name(y);                                                              \
      rz = sse2::name(z);                                                              \
    }                                                                                  \
  }
DOBRIX_EMATH_THRICE(exp)
DOBRIX_EMATH_THRICE(log)
DOBRIX_EMATH_THRICE(tanh)
DOBRIX_EMATH_THRICE(sin)
DOBRIX_EMATH_THRICE(tan)
#undef DOBRIX_EMATH_THRICE
DOBRIX_EMATH_TWICE(exp)
DOBRIX_EMATH_TWICE(log)
DOBRIX_EMATH_TWICE(tanh)
DOBRIX_EMATH_TWICE(sin)
DOBRIX_EMATH_TWICE(tan)
#undef DOBRIX_EMATH_TWICE
// The two-argument forms at once: rx = name(x, a), ry = name(y, b) (and rz = name(z, c)).
#define DOBRIX_EMATH_BINARY_AT_ONCE(name)                                                  \
  inline void name(__m128 x, __m128 a, __m128 y, __m128 b, __m128& rx, __m128& ry) {       \
    if (kWideLanes) {                                                                      \
      avx2::name(x, a, y, b, rx, ry);                                                      \
    } else {                                                                               \
      rx = sse2::name(x, a);                                                               \
      ry = sse2::name(y, b);                                                               \
    }                                                                                      \
  }                                                                                        \
  inline void name(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c, __m128& rx, \
                   __m128& ry, __m128& rz) {                                               \
    if (kWideLanes) {                                                                      \
      avx2::name(x, a, y, b, z, c, rx, ry, rz);                                            \
    } else {                                                                               \
      rx = sse2::name(x, a);                                                               \
      ry = sse2::name(y, b);                                                               \
      rz = sse2::name(z, c);                                                               \
    }                                                                                      \
  }
DOBRIX_EMATH_BINARY_AT_ONCE(pow)
DOBRIX_EMATH_BINARY_AT_ONCE(atan2)
#undef DOBRIX_EMATH_BINARY_AT_ONCE
// Four powers at once: rw = pow(w, d) besides.
inline void pow(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c, __m128 w, __m128 d,
                __m128& rx, __m128& ry, __m128& rz, __m128& rw) {
  if (kWideLanes) {
    avx2::pow(x, a, y, b, z, c, w, d, rx, ry, rz, rw);
  } else {
    rx = sse2::pow(x, a);
    ry = sse2::pow(y, b);
    rz = sse2::pow(z, c);
    rw = sse2::pow(w, d);
  }
}

}  // namespace dobrix::emath
