// The four-lane forms of the engine's elementary functions with the four doubles in one AVX2
// register. This file alone is compiled for AVX2 (not FMA: a fused multiply-add would round
// differently), and is called only where the machine has it (kWideLanes). Everything but the
// forms themselves stays in an anonymous namespace, so that no inline code compiled here for
// AVX2 can stand in for the same code elsewhere at link time, and engine_math.h stays out: its
// constants worked out at start would be worked out here too, by AVX2 code, on every machine.

#include "instrument/core/engine_math_avx2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "instrument/core/engine_math_kernels.h"

#if !defined(__AVX2__) || defined(__FMA__)
#error "engine_math_avx2.cpp must be compiled with -mavx2 and without FMA"
#endif

namespace dobrix::emath {

namespace {

// Four doubles, a mask of four lanes (all ones or all zeros in each) and four 64-bit patterns,
// with the operations of engine_math_ops.h's PairOps.
struct D4 {
  __m256d v;
  D4() = default;
  D4(__m256d x) : v(x) {}
  D4(double x) : v(_mm256_set1_pd(x)) {}
};
struct M4 {
  __m256d v;
};
struct U4 {
  __m256i v;
  U4() = default;
  U4(__m256i x) : v(x) {}
  U4(uint64_t x) : v(_mm256_set1_epi64x(int64_t(x))) {}
};

D4 operator+(D4 a, D4 b) { return _mm256_add_pd(a.v, b.v); }
D4 operator-(D4 a, D4 b) { return _mm256_sub_pd(a.v, b.v); }
D4 operator*(D4 a, D4 b) { return _mm256_mul_pd(a.v, b.v); }
D4 operator/(D4 a, D4 b) { return _mm256_div_pd(a.v, b.v); }
// The predicates of SSE2's CMPLTPD, CMPEQPD and CMPNEQPD (ordered and signalling, ordered and
// quiet, unordered and quiet).
M4 operator<(D4 a, D4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OS)}; }
M4 operator>(D4 a, D4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OS)}; }
M4 operator>=(D4 a, D4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OS)}; }
M4 operator==(D4 a, D4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
M4 operator!=(D4 a, D4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
M4 operator&&(M4 a, M4 b) { return {_mm256_and_pd(a.v, b.v)}; }
M4 operator||(M4 a, M4 b) { return {_mm256_or_pd(a.v, b.v)}; }
M4 operator!(M4 a) { return {_mm256_xor_pd(a.v, _mm256_castsi256_pd(_mm256_set1_epi32(-1)))}; }

U4 operator+(U4 a, U4 b) { return _mm256_add_epi64(a.v, b.v); }
U4 operator&(U4 a, U4 b) { return _mm256_and_si256(a.v, b.v); }
U4 operator|(U4 a, U4 b) { return _mm256_or_si256(a.v, b.v); }
U4 operator^(U4 a, U4 b) { return _mm256_xor_si256(a.v, b.v); }
U4 operator<<(U4 a, int n) { return _mm256_sll_epi64(a.v, _mm_cvtsi32_si128(n)); }
U4 operator>>(U4 a, int n) { return _mm256_srl_epi64(a.v, _mm_cvtsi32_si128(n)); }

struct QuadOps {
  using D = D4;
  using M = M4;
  using U = U4;

  static D real(U u) { return _mm256_castsi256_pd(u.v); }
  static U bits(D d) { return _mm256_castpd_si256(d.v); }
  static D select(M m, D a, D b) { return _mm256_blendv_pd(b.v, a.v, m.v); }
  static D min(D a, D b) { return _mm256_min_pd(a.v, b.v); }
  static D max(D a, D b) { return _mm256_max_pd(a.v, b.v); }
  static D sqrt(D a) { return _mm256_sqrt_pd(a.v); }
  static M top_bit(U u) {
    return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), u.v))};
  }
  static D lookup(const double* table, U i) {
    const __m128i lo = _mm256_castsi256_si128(i.v);
    const __m128i hi = _mm256_extracti128_si256(i.v, 1);
    const __m128d a =
        _mm_loadh_pd(_mm_load_sd(table + _mm_cvtsi128_si32(lo)), table + _mm_extract_epi32(lo, 2));
    const __m128d b =
        _mm_loadh_pd(_mm_load_sd(table + _mm_cvtsi128_si32(hi)), table + _mm_extract_epi32(hi, 2));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
  }
};

using Quad = emath_detail::Kernels<QuadOps>;

// N sets of four doubles, each operation on every set: the kernels' chains of the sets run
// interleaved, so that one computes while another waits.
template <int N>
struct DN {
  D4 v[N];
  DN() = default;
  DN(double x) {
    for (D4& d : v) d = D4(x);
  }
};
template <int N>
struct MN {
  M4 v[N];
};
template <int N>
struct UN {
  U4 v[N];
  UN() = default;
  UN(uint64_t x) {
    for (U4& u : v) u = U4(x);
  }
};

// r.v[i] = f(x.v[i]) (or of x.v[i] and y.v[i]) for every set.
template <class R, class X, class F>
inline R each(const X& x, F f) {
  R r;
  for (std::size_t i = 0; i < std::size(x.v); ++i) r.v[i] = f(x.v[i]);
  return r;
}
template <class R, class X, class Y, class F>
inline R each(const X& x, const Y& y, F f) {
  R r;
  for (std::size_t i = 0; i < std::size(x.v); ++i) r.v[i] = f(x.v[i], y.v[i]);
  return r;
}

#define DOBRIX_EMATH_EACH(R, op, X, Y)                              \
  template <int N>                                                  \
  inline R<N> operator op(X<N> x, Y<N> y) {                         \
    return each<R<N>>(x, y, [](auto a, auto b) { return a op b; }); \
  }
DOBRIX_EMATH_EACH(DN, +, DN, DN)
DOBRIX_EMATH_EACH(DN, -, DN, DN)
DOBRIX_EMATH_EACH(DN, *, DN, DN)
DOBRIX_EMATH_EACH(DN, /, DN, DN)
DOBRIX_EMATH_EACH(MN, <, DN, DN)
DOBRIX_EMATH_EACH(MN, >, DN, DN)
DOBRIX_EMATH_EACH(MN, >=, DN, DN)
DOBRIX_EMATH_EACH(MN, ==, DN, DN)
DOBRIX_EMATH_EACH(MN, !=, DN, DN)
DOBRIX_EMATH_EACH(MN, &&, MN, MN)
DOBRIX_EMATH_EACH(MN, ||, MN, MN)
DOBRIX_EMATH_EACH(UN, +, UN, UN)
DOBRIX_EMATH_EACH(UN, &, UN, UN)
DOBRIX_EMATH_EACH(UN, |, UN, UN)
DOBRIX_EMATH_EACH(UN, ^, UN, UN)
#undef DOBRIX_EMATH_EACH
template <int N>
inline MN<N> operator!(MN<N> x) {
  return each<MN<N>>(x, [](M4 a) { return !a; });
}
template <int N>
inline UN<N> operator<<(UN<N> x, int n) {
  return each<UN<N>>(x, [n](U4 a) { return a << n; });
}
template <int N>
inline UN<N> operator>>(UN<N> x, int n) {
  return each<UN<N>>(x, [n](U4 a) { return a >> n; });
}

template <int N>
struct SetOps {
  using D = DN<N>;
  using M = MN<N>;
  using U = UN<N>;

  static D real(U u) {
    return each<D>(u, [](U4 a) { return QuadOps::real(a); });
  }
  static U bits(D d) {
    return each<U>(d, [](D4 a) { return QuadOps::bits(a); });
  }
  static D select(M m, D x, D y) {
    D r;
    for (int i = 0; i < N; ++i) r.v[i] = QuadOps::select(m.v[i], x.v[i], y.v[i]);
    return r;
  }
  static D min(D x, D y) {
    return each<D>(x, y, [](D4 a, D4 b) { return QuadOps::min(a, b); });
  }
  static D max(D x, D y) {
    return each<D>(x, y, [](D4 a, D4 b) { return QuadOps::max(a, b); });
  }
  static D sqrt(D x) {
    return each<D>(x, [](D4 a) { return QuadOps::sqrt(a); });
  }
  static M top_bit(U u) {
    return each<M>(u, [](U4 a) { return QuadOps::top_bit(a); });
  }
  static D lookup(const double* table, U i) {
    return each<D>(i, [table](U4 j) { return QuadOps::lookup(table, j); });
  }
};

D4 wide(__m128 x) { return _mm256_cvtps_pd(x); }
// Rounded once to single, every NaN the one quiet NaN (as detail::narrow).
__m128 narrow(D4 d) {
  const __m128 f = _mm256_cvtpd_ps(d.v);
  const __m128 nan = _mm_cmpunord_ps(f, f);
  return _mm_or_ps(_mm_andnot_ps(nan, f),
                   _mm_and_ps(nan, _mm_castsi128_ps(_mm_set1_epi32(int(emath_detail::kNaNBits)))));
}

// log1p_exp of N sets of four lanes, their chains interleaved. The exponential's result is
// rounded to single as `narrow` does but for its NaN (the sum passes any NaN on, and the
// logarithm gives the one NaN for it), and the logarithm skips the cases of 0 and infinity,
// which a sum in 1..2 never meets.
template <int N>
[[gnu::always_inline]] inline void log1p_exp_sets(const __m128* x, __m128* r) {
  using K = emath_detail::Kernels<SetOps<N>>;
  DN<N> a;
  for (int i = 0; i < N; ++i) a.v[i] = wide(x[i]);
  const DN<N> e = K::exp(a);
  DN<N> sum;
  for (int i = 0; i < N; ++i)
    sum.v[i] = wide(_mm_add_ps(_mm_set1_ps(1.0f), _mm256_cvtpd_ps(e.v[i].v)));
  DN<N> ex;
  const DN<N> l = K::log_parts(sum, ex);
  const DN<N> ln = ex * DN<N>(emath_detail::kLn2) + l;
  for (int i = 0; i < N; ++i) {
    const D4 v = QuadOps::select(sum.v[i] >= D4(0.0), ln.v[i], D4(emath_detail::kNaN));
    r[i] = _mm256_cvtpd_ps(v.v);
  }
}

}  // namespace

namespace avx2 {

#define DOBRIX_EMATH_UNARY(name) \
  __m128 name(__m128 x) { return narrow(Quad::name(wide(x))); }
#define DOBRIX_EMATH_BINARY(name) \
  __m128 name(__m128 a, __m128 b) { return narrow(Quad::name(wide(a), wide(b))); }

DOBRIX_EMATH_EACH_UNARY(DOBRIX_EMATH_UNARY)
DOBRIX_EMATH_EACH_BINARY(DOBRIX_EMATH_BINARY)

#undef DOBRIX_EMATH_UNARY
#undef DOBRIX_EMATH_BINARY

// The kernels inlined whole (flatten), so that the sets' chains interleave in registers.
#define DOBRIX_EMATH_UNARY_AT_ONCE(name)                                                         \
  [[gnu::flatten]] void name(__m128 x, __m128 y, __m128& rx, __m128& ry) {                       \
    DN<2> a;                                                                                     \
    a.v[0] = wide(x);                                                                            \
    a.v[1] = wide(y);                                                                            \
    const DN<2> r = emath_detail::Kernels<SetOps<2>>::name(a);                                   \
    rx = narrow(r.v[0]);                                                                         \
    ry = narrow(r.v[1]);                                                                         \
  }                                                                                              \
  [[gnu::flatten]] void name(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) { \
    DN<3> a;                                                                                     \
    a.v[0] = wide(x);                                                                            \
    a.v[1] = wide(y);                                                                            \
    a.v[2] = wide(z);                                                                            \
    const DN<3> r = emath_detail::Kernels<SetOps<3>>::name(a);                                   \
    rx = narrow(r.v[0]);                                                                         \
    ry = narrow(r.v[1]);                                                                         \
    rz = narrow(r.v[2]);                                                                         \
  }
DOBRIX_EMATH_UNARY_AT_ONCE(exp)
DOBRIX_EMATH_UNARY_AT_ONCE(log)
DOBRIX_EMATH_UNARY_AT_ONCE(tanh)
DOBRIX_EMATH_UNARY_AT_ONCE(sin)
DOBRIX_EMATH_UNARY_AT_ONCE(tan)
#undef DOBRIX_EMATH_UNARY_AT_ONCE

namespace {

// r[i] = name(x[i], a[i]) for N sets of four lanes, the kernel's chains interleaved.
#define DOBRIX_EMATH_BINARY_SETS(name)                                                 \
  template <int N>                                                                     \
  [[gnu::always_inline]] inline void name##_sets(const __m128* x, const __m128* a,     \
                                                 __m128* r) {                          \
    DN<N> first, second;                                                               \
    for (int i = 0; i < N; ++i) {                                                      \
      first.v[i] = wide(x[i]);                                                         \
      second.v[i] = wide(a[i]);                                                        \
    }                                                                                  \
    const DN<N> p = emath_detail::Kernels<SetOps<N>>::name(first, second);             \
    for (int i = 0; i < N; ++i) r[i] = narrow(p.v[i]);                                 \
  }
DOBRIX_EMATH_BINARY_SETS(pow)
DOBRIX_EMATH_BINARY_SETS(atan2)
#undef DOBRIX_EMATH_BINARY_SETS

template <int N>
[[gnu::always_inline]] inline void pow_fraction_sets(const __m128* x, double y, __m128* r) {
  DN<N> base;
  for (int i = 0; i < N; ++i) base.v[i] = wide(x[i]);
  const DN<N> p = emath_detail::Kernels<SetOps<N>>::pow_fraction(base, DN<N>(y));
  for (int i = 0; i < N; ++i) r[i] = narrow(p.v[i]);
}

}  // namespace

#define DOBRIX_EMATH_BINARY_AT_ONCE(name)                                                      \
  [[gnu::flatten]] void name(__m128 x, __m128 a, __m128 y, __m128 b, __m128& rx, __m128& ry) { \
    const __m128 first[] = {x, y}, second[] = {a, b};                                          \
    __m128 r[2];                                                                               \
    name##_sets<2>(first, second, r);                                                          \
    rx = r[0];                                                                                 \
    ry = r[1];                                                                                 \
  }                                                                                            \
  [[gnu::flatten]] void name(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c,       \
                             __m128& rx, __m128& ry, __m128& rz) {                             \
    const __m128 first[] = {x, y, z}, second[] = {a, b, c};                                    \
    __m128 r[3];                                                                               \
    name##_sets<3>(first, second, r);                                                          \
    rx = r[0];                                                                                 \
    ry = r[1];                                                                                 \
    rz = r[2];                                                                                 \
  }
DOBRIX_EMATH_BINARY_AT_ONCE(pow)
DOBRIX_EMATH_BINARY_AT_ONCE(atan2)
#undef DOBRIX_EMATH_BINARY_AT_ONCE

[[gnu::flatten]] void pow(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c, __m128 w,
                          __m128 d, __m128& rx, __m128& ry, __m128& rz, __m128& rw) {
  const __m128 first[] = {x, y, z, w}, second[] = {a, b, c, d};
  __m128 r[4];
  pow_sets<4>(first, second, r);
  rx = r[0];
  ry = r[1];
  rz = r[2];
  rw = r[3];
}

[[gnu::flatten]] void pow_fraction(const __m128* x, int sets, double y, __m128* r) {
  switch (sets) {
    case 1:
      pow_fraction_sets<1>(x, y, r);
      break;
    case 2:
      pow_fraction_sets<2>(x, y, r);
      break;
    case 3:
      pow_fraction_sets<3>(x, y, r);
      break;
    default:
      pow_fraction_sets<4>(x, y, r);
  }
}

[[gnu::flatten]] void pow_fraction(__m128 x, double y1, double y2, __m128& r1, __m128& r2) {
  DN<2> base, l, y;
  base.v[0] = base.v[1] = wide(x);
  l.v[0] = l.v[1] = Quad::pow_log(base.v[0]);
  y.v[0] = D4(y1);
  y.v[1] = D4(y2);
  const DN<2> p = emath_detail::Kernels<SetOps<2>>::pow_fraction_of_log(base, l, y);
  r1 = narrow(p.v[0]);
  r2 = narrow(p.v[1]);
}

// Not narrowed: a result within the clamp is a finite positive number.
[[gnu::flatten]] void pow_of_within(double base, const __m128* x, int sets, __m128* r) {
  const D4 b(base);
  for (int i = 0; i < sets; ++i)
    r[i] = _mm256_cvtpd_ps(Quad::exp2_steps_of_32nds(wide(x[i]) * b).v);
}

[[gnu::flatten]] __m128 log1p_exp(__m128 x) {
  __m128 r;
  log1p_exp_sets<1>(&x, &r);
  return r;
}
[[gnu::flatten]] void log1p_exp(__m128 x, __m128 y, __m128& rx, __m128& ry) {
  const __m128 in[] = {x, y};
  __m128 r[2];
  log1p_exp_sets<2>(in, r);
  rx = r[0];
  ry = r[1];
}
[[gnu::flatten]] void log1p_exp(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) {
  const __m128 in[] = {x, y, z};
  __m128 r[3];
  log1p_exp_sets<3>(in, r);
  rx = r[0];
  ry = r[1];
  rz = r[2];
}

void sincos(__m128 x, __m128& s, __m128& c) {
  D4 sd, cd;
  Quad::sincos(wide(x), sd, cd);
  s = narrow(sd);
  c = narrow(cd);
}

}  // namespace avx2

}  // namespace dobrix::emath
