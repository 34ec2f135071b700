#pragma once

// The two ways the engine's elementary functions run: one double at a time, or two doubles side
// by side in an SSE2 register. Both give the same operations the same IEEE semantics, so a kernel
// written once over either gives identical bits (the engine's flush-to-zero and denormals-are-zero
// mode acts on scalar and packed instructions alike).
//
// Minimum and maximum follow MINSD/MAXSD: the second operand when either is a NaN or both compare
// equal. A select takes the first value where the mask holds.

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace dobrix::emath_detail {

struct ScalarOps {
  using D = double;
  using M = bool;
  using U = uint64_t;

  static D real(U u) { return std::bit_cast<double>(u); }
  static U bits(D d) { return std::bit_cast<uint64_t>(d); }
  static D select(M m, D a, D b) { return m ? a : b; }
  static D min(D a, D b) { return a < b ? a : b; }
  static D max(D a, D b) { return a > b ? a : b; }
  static D sqrt(D a) {
    const __m128d v = _mm_set_sd(a);
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
  }
  // The mask of the lanes whose bit 63 is set.
  static M top_bit(U u) { return (u >> 63) != 0; }
  // table[i] for the index i in the low 32 bits of each lane.
  static D lookup(const double* table, U i) { return table[uint32_t(i)]; }
};

// Two doubles.
struct D2 {
  __m128d v;
  D2() = default;
  D2(__m128d x) : v(x) {}
  D2(double x) : v(_mm_set1_pd(x)) {}
};
// A mask of two lanes: all ones or all zeros in each.
struct M2 {
  __m128d v;
};
// The 64-bit patterns of two lanes.
struct U2 {
  __m128i v;
  U2() = default;
  U2(__m128i x) : v(x) {}
  U2(uint64_t x) : v(_mm_set1_epi64x(int64_t(x))) {}
};

inline D2 operator+(D2 a, D2 b) { return _mm_add_pd(a.v, b.v); }
inline D2 operator-(D2 a, D2 b) { return _mm_sub_pd(a.v, b.v); }
inline D2 operator*(D2 a, D2 b) { return _mm_mul_pd(a.v, b.v); }
inline D2 operator/(D2 a, D2 b) { return _mm_div_pd(a.v, b.v); }
inline M2 operator<(D2 a, D2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline M2 operator<=(D2 a, D2 b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline M2 operator>(D2 a, D2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline M2 operator>=(D2 a, D2 b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline M2 operator==(D2 a, D2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline M2 operator!=(D2 a, D2 b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
inline M2 operator&&(M2 a, M2 b) { return {_mm_and_pd(a.v, b.v)}; }
inline M2 operator||(M2 a, M2 b) { return {_mm_or_pd(a.v, b.v)}; }
inline M2 operator!(M2 a) { return {_mm_xor_pd(a.v, _mm_castsi128_pd(_mm_set1_epi32(-1)))}; }

inline U2 operator+(U2 a, U2 b) { return _mm_add_epi64(a.v, b.v); }
inline U2 operator&(U2 a, U2 b) { return _mm_and_si128(a.v, b.v); }
inline U2 operator|(U2 a, U2 b) { return _mm_or_si128(a.v, b.v); }
inline U2 operator^(U2 a, U2 b) { return _mm_xor_si128(a.v, b.v); }
inline U2 operator<<(U2 a, int n) { return _mm_sll_epi64(a.v, _mm_cvtsi32_si128(n)); }
inline U2 operator>>(U2 a, int n) { return _mm_srl_epi64(a.v, _mm_cvtsi32_si128(n)); }

struct PairOps {
  using D = D2;
  using M = M2;
  using U = U2;

  static D real(U u) { return _mm_castsi128_pd(u.v); }
  static U bits(D d) { return _mm_castpd_si128(d.v); }
  static D select(M m, D a, D b) {
    return _mm_or_pd(_mm_and_pd(m.v, a.v), _mm_andnot_pd(m.v, b.v));
  }
  static D min(D a, D b) { return _mm_min_pd(a.v, b.v); }
  static D max(D a, D b) { return _mm_max_pd(a.v, b.v); }
  static D sqrt(D a) { return _mm_sqrt_pd(a.v); }
  static M top_bit(U u) {
    // Spread bit 63 over the high half, then copy the high half over the low one.
    const __m128i high = _mm_srai_epi32(u.v, 31);
    return {_mm_castsi128_pd(_mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 1, 1)))};
  }
  static D lookup(const double* table, U i) {
    const int lo = _mm_cvtsi128_si32(i.v);
    const int hi = _mm_cvtsi128_si32(_mm_unpackhi_epi64(i.v, i.v));
    return _mm_loadh_pd(_mm_load_sd(table + lo), table + hi);
  }
};

}  // namespace dobrix::emath_detail
