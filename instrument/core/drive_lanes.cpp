#include "instrument/core/drive_lanes.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "instrument/core/adaa_tanh.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

using drive_lanes_detail::FrontCoeffs;
using drive_lanes_detail::FrontState;
using drive_lanes_detail::Lanes;
using drive_lanes_detail::SatState;

// The helpers' constants in memory, read as operands (see Consts4).
const Consts4 kConsts4;

// The coefficients the saturators read, lane by lane.
struct SatCoeffs {
  __m128 gain_a, gain_b, o_coeff, offset_t, dc_pole, n;
};

// `f4` on the lanes of `x`, or `f` on the one lane of `live` (the others then 0) when it is
// alone: a scalar call costs about half one of four lanes.
template <class F, class F4>
[[gnu::always_inline]] inline __m128 on_live(__m128 x, unsigned live, F f, F4 f4) {
  if (live & (live - 1)) return f4(x);
  alignas(16) std::array<float, 4> v;
  _mm_store_ps(v.data(), x);
  alignas(16) std::array<float, 4> r{};
  const std::size_t j = std::size_t(__builtin_ctz(live));
  r[j] = f(v[j]);
  return _mm_load_ps(r.data());
}

// DriveStage::saturate on each lane, taken apart so that chains can be interleaved: the first
// saturator's input, its log term and the tanh of the bias (waiting on no state), then the rest.
struct SatInput {
  __m128 z, lz, tanh_bias;
};
[[gnu::always_inline]] inline __m128 saturator_input(const SatCoeffs& c, __m128 s, __m128 bias) {
  return clamp4(_mm_add_ps(_mm_mul_ps(c.gain_a, s), bias), kSplat<fbits(-30.0f)>, kSplat<fbits(30.0f)>);
}
// The first saturator from its input, up to the second one's input.
[[gnu::always_inline]] inline __m128 saturate_first(SatState& st, const SatCoeffs& c,
                                                    const SatInput& in, int live) {
  const __m128 out1 = _mm_sub_ps(adaa_tanh4(in.z, in.lz, st.x1, st.l1, live), in.tanh_bias);
  const __m128 h1 =
      flush4_bits(_mm_add_ps(_mm_sub_ps(out1, st.dc_in1), _mm_mul_ps(c.dc_pole, st.dc_out1)));
  st.dc_in1 = out1;
  st.dc_out1 = h1;
  st.o = follow4_bits(st.o, h1, c.o_coeff);
  return clamp4(_mm_sub_ps(_mm_mul_ps(c.gain_b, st.o), _mm_mul_ps(kSplat<fbits(0.1f)>, c.n)),
                kSplat<fbits(-30.0f)>, kSplat<fbits(30.0f)>);
}
// The second saturator from its input `z2` and log term, giving its output.
[[gnu::always_inline]] inline __m128 saturate_second(SatState& st, const SatCoeffs& c, __m128 z2,
                                                     __m128 lz2, int live) {
  const __m128 out2 = _mm_sub_ps(adaa_tanh4(z2, lz2, st.x2, st.l2, live), c.offset_t);
  const __m128 h2 =
      flush4_bits(_mm_add_ps(_mm_sub_ps(out2, st.dc_in2), _mm_mul_ps(c.dc_pole, st.dc_out2)));
  st.dc_in2 = out2;
  st.dc_out2 = h2;
  return h2;
}

// The values `front` hands on, lane by lane (those of DriveStage::Drive).
struct FrontOut {
  __m128 s, bias, e1, e2, sub_value;
};

[[gnu::always_inline]] inline __m128 as_float(__m128i v) { return _mm_castsi128_ps(v); }
[[gnu::always_inline]] inline __m128i as_int(__m128 v) { return _mm_castps_si128(v); }
[[gnu::always_inline]] inline __m128i blend_i(__m128 mask, __m128i a, __m128i b) {
  return as_int(lanes_detail::blend(mask, as_float(a), as_float(b)));
}
// The float of each unsigned lane, rounded once as the scalar conversion is: both halves and
// the high one's product are exact.
[[gnu::always_inline]] inline __m128 unsigned_to_float(__m128i u) {
  const __m128 hi = _mm_cvtepi32_ps(_mm_srli_epi32(u, 16));
  const __m128 lo = _mm_cvtepi32_ps(_mm_and_si128(u, _mm_set1_epi32(0xffff)));
  return _mm_add_ps(_mm_mul_ps(hi, kSplat<fbits(65536.0f)>), lo);
}

// The rows of DriveStage: four fields of four bytes each, one after the other.
constexpr bool row(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
  return b == a + 4 && c == a + 8 && d == a + 12;
}
static_assert(std::is_standard_layout_v<DriveStage> && std::is_trivially_copyable_v<DriveStage>);
static_assert(row(offsetof(DriveStage, x1), offsetof(DriveStage, l1), offsetof(DriveStage, x2),
                  offsetof(DriveStage, l2)));
static_assert(row(offsetof(DriveStage, dc_in1), offsetof(DriveStage, dc_out1),
                  offsetof(DriveStage, dc_in2), offsetof(DriveStage, dc_out2)));
static_assert(sizeof(DriveStage::follow) == 16 && sizeof(DriveStage::rise) == 16 &&
              sizeof(DriveStage::fall) == 16);
static_assert(row(offsetof(DriveStage, hold), offsetof(DriveStage, zc_counter),
                  offsetof(DriveStage, period), offsetof(DriveStage, crackle_counter)));
static_assert(row(offsetof(DriveStage, slow_counter), offsetof(DriveStage, zc_sign),
                  offsetof(DriveStage, sub_sign), offsetof(DriveStage, sub_coeff)));
static_assert(sizeof(DriveStage::c_sub) == 8 &&
              row(offsetof(DriveStage, c_sub), offsetof(DriveStage, c_sub) + 4,
                  offsetof(DriveStage, crackle_value), offsetof(DriveStage, crackle_smooth)));
static_assert(row(offsetof(DriveStage, slow_value), offsetof(DriveStage, slow_smooth),
                  offsetof(DriveStage, t), offsetof(DriveStage, o)));
static_assert(row(offsetof(DriveStage, c_rise), offsetof(DriveStage, c_fall),
                  offsetof(DriveStage, low_cut_amount), offsetof(DriveStage, o_coeff)));
static_assert(row(offsetof(DriveStage, dc_pole), offsetof(DriveStage, crackle_coeff),
                  offsetof(DriveStage, slow_coeff), offsetof(DriveStage, gain_a)));
static_assert(row(offsetof(DriveStage, gain_b), offsetof(DriveStage, offset_t),
                  offsetof(DriveStage, crackle_amount), offsetof(DriveStage, sub_amount)));
static_assert(row(offsetof(DriveStage, t_coeff), offsetof(DriveStage, t_cutoff),
                  offsetof(DriveStage, cached_n), offsetof(DriveStage, cached_rate)));

// The row at byte `at` of a stage, as the bytes of the object.
[[gnu::always_inline]] inline __m128 load_row(const DriveStage* s, std::size_t at) {
  __m128 v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(s) + at, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void store_row(DriveStage* s, std::size_t at, __m128 v) {
  std::memcpy(reinterpret_cast<unsigned char*>(s) + at, &v, sizeof v);
}

// Steps 2 to 5 of DriveStage::front on each lane (1 and 6 are the caller's): `live` the lanes
// whose rare steps may run (the others' results are dropped).
[[gnu::always_inline]] inline FrontOut front_lanes(FrontState& f, const FrontCoeffs& k, __m128 y,
                                                   __m128 xd, unsigned live) {
  const __m128 sign = kSplat<fbits(-0.0f)>;
  const __m128 live_mask = lanes_detail::lane_mask(int(live));
  // 2. Followers; e3 holds a new peak.
  const __m128 ay = _mm_andnot_ps(sign, y);
  f.w = follow4_bits(f.w, y, k.fall_w);
  f.e1 = follow4_bits(f.e1, ay, lanes_detail::blend(_mm_cmpgt_ps(ay, f.e1), k.rise_e1, k.fall_e1));
  f.e2 = lanes_detail::blend(_mm_cmpgt_ps(ay, f.e2), ay, follow4_bits(f.e2, ay, k.fall_e2));
  {
    const __m128 peak = _mm_cmpgt_ps(ay, f.e3);
    const __m128 held = _mm_castsi128_ps(
        _mm_andnot_si128(_mm_cmpeq_epi32(f.hold, _mm_setzero_si128()), _mm_set1_epi32(-1)));
    const __m128 e3_stepped = follow4_bits(f.e3, ay, k.fall_e3);
    f.e3 = lanes_detail::blend(peak, ay, lanes_detail::blend(held, f.e3, e3_stepped));
    __m128i hold_new = _mm_setzero_si128();
    if (_mm_movemask_ps(peak)) {
      const __m128 known = _mm_castsi128_ps(
          _mm_andnot_si128(_mm_cmpeq_epi32(f.period, _mm_setzero_si128()), _mm_set1_epi32(-1)));
      // minf(period, 0.03 sr): the period is never NaN, so the larger-or-NaN bound gives way.
      const __m128 h = lanes_detail::blend(
          known, _mm_min_ps(_mm_mul_ps(kSplat<fbits(0.03f)>, k.sr), unsigned_to_float(f.period)),
          _mm_mul_ps(kSplat<fbits(0.01f)>, k.sr));
      hold_new = _mm_cvttps_epi32(h);
      const __m128 in_range =
          _mm_and_ps(_mm_cmpgt_ps(h, _mm_setzero_ps()), _mm_cmplt_ps(h, kSplat<fbits(2147483648.0f)>));
      if (const int odd = _mm_movemask_ps(_mm_andnot_ps(in_range, _mm_and_ps(peak, live_mask)))) {
        alignas(16) std::array<float, 4> hv;
        alignas(16) std::array<uint32_t, 4> hold_v;
        _mm_store_ps(hv.data(), h);
        _mm_store_si128(reinterpret_cast<__m128i*>(hold_v.data()), hold_new);
        for (std::size_t j = 0; j < 4; ++j)
          if (odd & (1 << j)) hold_v[j] = sat_cast<uint32_t>(hv[j]);
        hold_new = _mm_load_si128(reinterpret_cast<const __m128i*>(hold_v.data()));
      }
    }
    // A held lane counts down: adding all ones.
    f.hold = blend_i(peak, hold_new, _mm_add_epi32(f.hold, as_int(held)));
  }

  // 3. Sub-octave.
  {
    const __m128 rising =
        _mm_andnot_ps(_mm_cmpgt_ps(f.zc_sign, _mm_setzero_ps()), _mm_cmpgt_ps(xd, kSplat<fbits(0.1f)>));
    if (const int r = _mm_movemask_ps(rising) & int(live)) {
      alignas(16) std::array<uint32_t, 4> counter, period;
      alignas(16) std::array<float, 4> sub_coeff;
      _mm_store_si128(reinterpret_cast<__m128i*>(counter.data()), f.zc_counter);
      _mm_store_si128(reinterpret_cast<__m128i*>(period.data()), f.period);
      _mm_store_ps(sub_coeff.data(), f.sub_coeff);
      for (std::size_t j = 0; j < 4; ++j)
        if (r & (1 << j))
          DriveStage::take_period(counter[j], k.calls[j]->sample_rate, period[j], sub_coeff[j]);
      f.period = _mm_load_si128(reinterpret_cast<const __m128i*>(period.data()));
      f.sub_coeff = _mm_load_ps(sub_coeff.data());
    }
    const __m128 falling = _mm_cmplt_ps(xd, kSplat<fbits(-0.1f)>);
    f.zc_sign = lanes_detail::blend(rising, kSplat<fbits(1.0f)>,
                                    lanes_detail::blend(falling, kSplat<fbits(-1.0f)>, f.zc_sign));
    f.zc_counter = _mm_andnot_si128(as_int(rising), f.zc_counter);
    f.sub_sign = _mm_xor_ps(f.sub_sign, _mm_and_ps(rising, sign));
  }
  const __m128i top = _mm_cmpeq_epi32(f.zc_counter, _mm_set1_epi32(-1));
  f.zc_counter = _mm_add_epi32(f.zc_counter, _mm_andnot_si128(top, _mm_set1_epi32(1)));
  // period > 0 and counter <= 2 period, in 64 bits: always below from 2^31 on.
  const __m128i bias_bit = _mm_set1_epi32(int32_t(0x80000000u));
  const __m128i beyond =
      _mm_cmpgt_epi32(_mm_xor_si128(f.zc_counter, bias_bit),
                      _mm_xor_si128(_mm_add_epi32(f.period, f.period), bias_bit));
  const __m128i within =
      _mm_or_si128(_mm_srai_epi32(f.period, 31), _mm_andnot_si128(beyond, _mm_set1_epi32(-1)));
  const __m128 crossing =
      as_float(_mm_andnot_si128(_mm_cmpeq_epi32(f.period, _mm_setzero_si128()), within));
  const __m128 sub_in = _mm_and_ps(crossing, _mm_mul_ps(f.e1, f.sub_sign));

  // 4. Crackle in the lanes that have it.
  __m128 crackle = _mm_setzero_ps();
  const __m128 active = _mm_and_ps(_mm_cmpgt_ps(k.crackle_amount, _mm_setzero_ps()), live_mask);
  if (_mm_movemask_ps(active)) {
    const __m128 c_due = as_float(_mm_cmpeq_epi32(f.crackle_counter, _mm_setzero_si128()));
    const __m128 s_due = as_float(_mm_cmpeq_epi32(f.slow_counter, _mm_setzero_si128()));
    // Counting down: adding all ones.
    f.crackle_counter = _mm_add_epi32(f.crackle_counter, as_int(_mm_andnot_ps(c_due, active)));
    f.slow_counter = _mm_add_epi32(f.slow_counter, as_int(_mm_andnot_ps(s_due, active)));
    const int c_draw = _mm_movemask_ps(_mm_and_ps(c_due, active));
    const int s_draw = _mm_movemask_ps(_mm_and_ps(s_due, active));
    if (c_draw | s_draw) {
      alignas(16) std::array<float, 4> cv, sv;
      alignas(16) std::array<uint32_t, 4> cc, sc;
      _mm_store_ps(cv.data(), f.crackle_value);
      _mm_store_ps(sv.data(), f.slow_value);
      _mm_store_si128(reinterpret_cast<__m128i*>(cc.data()), f.crackle_counter);
      _mm_store_si128(reinterpret_cast<__m128i*>(sc.data()), f.slow_counter);
      for (std::size_t j = 0; j < 4; ++j) {
        if (c_draw & (1 << j))
          DriveStage::draw_crackle(*k.calls[j]->seed, k.crackle_unit[j], cv[j], cc[j]);
        if (s_draw & (1 << j))
          DriveStage::draw_slow(*k.calls[j]->seed, k.calls[j]->sample_rate, sv[j], sc[j]);
      }
      f.crackle_value = _mm_load_ps(cv.data());
      f.slow_value = _mm_load_ps(sv.data());
      f.crackle_counter = _mm_load_si128(reinterpret_cast<const __m128i*>(cc.data()));
      f.slow_counter = _mm_load_si128(reinterpret_cast<const __m128i*>(sc.data()));
    }
    f.crackle_smooth = lanes_detail::blend(
        active, follow4_bits(f.crackle_smooth, f.crackle_value, k.crackle_coeff), f.crackle_smooth);
    f.slow_smooth = lanes_detail::blend(
        active, follow4_bits(f.slow_smooth, f.slow_value, k.slow_coeff), f.slow_smooth);
    const __m128 wander = _mm_add_ps(kSplat<fbits(1.0f)>, _mm_mul_ps(kSplat<fbits(0.6f)>, f.slow_smooth));
    crackle = _mm_and_ps(active, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(f.crackle_smooth, wander), f.e3),
                                            k.crackle_amount));
  }

  // 5. Compression with the sub-octave's low-pass, and low cut.
  const __m128 c_target =
      _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(kSplat<fbits(0.9f)>, k.n), k.n),
                 sat4(_mm_mul_ps(_mm_mul_ps(kSplat<fbits(0.35f)>, k.gain_a), f.e1), kConsts4));
  const __m128 c_coeff = lanes_detail::blend(_mm_cmpgt_ps(c_target, f.c), k.c_rise, k.c_fall);
  f.c = follow4_bits(f.c, c_target, c_coeff);
  f.sub = follow4_bits(f.sub, sub_in, f.sub_coeff);
  const __m128 s = _mm_add_ps(_mm_sub_ps(y, _mm_mul_ps(k.low_cut_amount, f.w)), crackle);
  const __m128 bias =
      _mm_add_ps(_mm_sub_ps(_mm_add_ps(kSplat<fbits(0.2f)>, _mm_mul_ps(kSplat<fbits(0.25f)>, k.n)), f.c),
                 _mm_mul_ps(_mm_mul_ps(kSplat<fbits(3.0f)>, k.crackle_amount), f.slow_smooth));
  return {s, bias, f.e1, f.e2, f.sub};
}

// DriveStage::back on each lane: the tone low-pass `t` and the blend.
[[gnu::always_inline]] inline __m128 back_lanes(__m128& t, const FrontCoeffs& k, __m128 y,
                                                __m128 h2, const FrontOut& d) {
  // maxf(e1, 0.0001f) keeps the bound where e1 is not above it (NaN included).
  const __m128 ratio = _mm_div_ps(d.sub_value, _mm_max_ps(d.e1, kSplat<fbits(0.0001f)>));
  const __m128 sub = _mm_mul_ps(k.sub_amount, clamp4(ratio, kSplat<fbits(-1.0f)>, kSplat<fbits(1.0f)>));
  t = follow4_bits(t, _mm_add_ps(h2, sub), k.t_coeff);
  // minf(5 n, 1) keeps 1 where 5 n is not below it.
  const __m128 mix = _mm_min_ps(_mm_mul_ps(kSplat<fbits(5.0f)>, k.n), kSplat<fbits(1.0f)>);
  const __m128 level =
      _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(kSplat<fbits(1.0f)>, _mm_mul_ps(kSplat<fbits(0.1f)>, k.n)), kSplat<fbits(0.5f)>),
                 _mm_add_ps(d.e2, _mm_sqrt_ps(d.e2)));
  return _mm_add_ps(y, _mm_mul_ps(mix, _mm_sub_ps(_mm_mul_ps(level, t), y)));
}

// Lanes without a stage read a resting one, and write nothing.
const DriveStage kIdle{};

// The states of the lanes in `take` from `from`.
[[gnu::always_inline]] inline void blend_front(FrontState& to, __m128 take,
                                               const FrontState& from) {
  const auto pick = [&](__m128& t, __m128 v) { t = lanes_detail::blend(take, v, t); };
  const auto pick_i = [&](__m128i& t, __m128i v) { t = blend_i(take, v, t); };
  pick(to.w, from.w);
  pick(to.e1, from.e1);
  pick(to.e2, from.e2);
  pick(to.e3, from.e3);
  pick_i(to.hold, from.hold);
  pick(to.zc_sign, from.zc_sign);
  pick_i(to.zc_counter, from.zc_counter);
  pick_i(to.period, from.period);
  pick(to.sub_sign, from.sub_sign);
  pick(to.sub_coeff, from.sub_coeff);
  pick(to.c, from.c);
  pick(to.sub, from.sub);
  pick(to.crackle_value, from.crackle_value);
  pick(to.crackle_smooth, from.crackle_smooth);
  pick(to.slow_value, from.slow_value);
  pick(to.slow_smooth, from.slow_smooth);
  pick_i(to.crackle_counter, from.crackle_counter);
  pick_i(to.slow_counter, from.slow_counter);
  pick(to.t, from.t);
}
[[gnu::always_inline]] inline void blend_sat(SatState& to, __m128 take, const SatState& from) {
  const auto pick = [&](__m128& t, __m128 v) { t = lanes_detail::blend(take, v, t); };
  pick(to.x1, from.x1);
  pick(to.l1, from.l1);
  pick(to.x2, from.x2);
  pick(to.l2, from.l2);
  pick(to.dc_in1, from.dc_in1);
  pick(to.dc_out1, from.dc_out1);
  pick(to.o, from.o);
  pick(to.dc_in2, from.dc_in2);
  pick(to.dc_out2, from.dc_out2);
}

// The stage of each lane, a resting one where there is none.
[[gnu::always_inline]] inline std::array<const DriveStage*, 4> sources(const Lanes& l) {
  std::array<const DriveStage*, 4> from;
  for (std::size_t j = 0; j < 4; ++j) from[j] = l.st[j] ? l.st[j] : &kIdle;
  return from;
}

// A row of the four stages, field i of it in lanes r[i].
[[gnu::always_inline]] inline void get_row(const std::array<const DriveStage*, 4>& from,
                                           std::size_t at, __m128& r0, __m128& r1, __m128& r2,
                                           __m128& r3) {
  r0 = load_row(from[0], at);
  r1 = load_row(from[1], at);
  r2 = load_row(from[2], at);
  r3 = load_row(from[3], at);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}
[[gnu::always_inline]] inline __m128 get(const std::array<const DriveStage*, 4>& from,
                                         float DriveStage::*m) {
  return _mm_setr_ps(from[0]->*m, from[1]->*m, from[2]->*m, from[3]->*m);
}

// The coefficients of every lane's stage (the structs keep them).
void get_coeffs(Lanes& l) {
  const std::array<const DriveStage*, 4> from = sources(l);
  FrontCoeffs& k = l.k;
  k.rise_e1 = _mm_setr_ps(from[0]->rise[DriveStage::kE1], from[1]->rise[DriveStage::kE1],
                          from[2]->rise[DriveStage::kE1], from[3]->rise[DriveStage::kE1]);
  get_row(from, offsetof(DriveStage, fall), k.fall_w, k.fall_e1, k.fall_e2, k.fall_e3);
  get_row(from, offsetof(DriveStage, c_rise), k.c_rise, k.c_fall, k.low_cut_amount, l.o_coeff);
  get_row(from, offsetof(DriveStage, dc_pole), l.dc_pole, k.crackle_coeff, k.slow_coeff, k.gain_a);
  get_row(from, offsetof(DriveStage, gain_b), l.gain_b, l.offset_t, k.crackle_amount, k.sub_amount);
  get_row(from, offsetof(DriveStage, t_coeff), k.t_coeff, l.t_cutoff, l.cached_n, l.cached_rate);
  for (std::size_t j = 0; j < 4; ++j) k.crackle_unit[j] = from[j]->crackle_unit;
}

// The coefficients `DriveStage::refresh` works out from the amount, of every lane's stage, after
// refreshes that kept the rate's: a field at a time, each lane's read as it was stored (a row
// read whole would wait for the refresh's narrow stores to leave, on the chain to the
// saturators).
void get_amount_coeffs(Lanes& l) {
  const std::array<const DriveStage*, 4> from = sources(l);
  FrontCoeffs& k = l.k;
  k.low_cut_amount = get(from, &DriveStage::low_cut_amount);
  l.o_coeff = get(from, &DriveStage::o_coeff);
  k.gain_a = get(from, &DriveStage::gain_a);
  l.gain_b = get(from, &DriveStage::gain_b);
  l.offset_t = get(from, &DriveStage::offset_t);
  k.crackle_amount = get(from, &DriveStage::crackle_amount);
  k.sub_amount = get(from, &DriveStage::sub_amount);
  l.cached_n = get(from, &DriveStage::cached_n);
  l.cached_rate = get(from, &DriveStage::cached_rate);
}

// The states of the stages of lanes `load` into the lanes; those of the other lanes in `held`
// stay.
void get_state(Lanes& l, unsigned load) {
  const std::array<const DriveStage*, 4> from = sources(l);
  FrontState f;
  SatState a;
  get_row(from, offsetof(DriveStage, follow), f.w, f.e1, f.e2, f.e3);
  __m128 hold, zc_counter, period, crackle_counter, slow_counter;
  get_row(from, offsetof(DriveStage, hold), hold, zc_counter, period, crackle_counter);
  f.hold = as_int(hold);
  f.zc_counter = as_int(zc_counter);
  f.period = as_int(period);
  f.crackle_counter = as_int(crackle_counter);
  get_row(from, offsetof(DriveStage, slow_counter), slow_counter, f.zc_sign, f.sub_sign,
          f.sub_coeff);
  f.slow_counter = as_int(slow_counter);
  get_row(from, offsetof(DriveStage, c_sub), f.c, f.sub, f.crackle_value, f.crackle_smooth);
  get_row(from, offsetof(DriveStage, slow_value), f.slow_value, f.slow_smooth, f.t, a.o);
  get_row(from, offsetof(DriveStage, x1), a.x1, a.l1, a.x2, a.l2);
  get_row(from, offsetof(DriveStage, dc_in1), a.dc_in1, a.dc_out1, a.dc_in2, a.dc_out2);
  if ((l.held & ~load) == 0) {
    l.f = f;
    l.a = a;
    return;
  }
  const __m128 take = lanes_detail::lane_mask(int(load));
  blend_front(l.f, take, f);
  blend_sat(l.a, take, a);
}

// The states of lanes `which` back into their stages.
void put_state(const Lanes& l, unsigned which) {
  const FrontState& f = l.f;
  const SatState& a = l.a;
  const auto put_row = [&](std::size_t at, __m128 r0, __m128 r1, __m128 r2, __m128 r3) {
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    if (which & 1u) store_row(l.st[0], at, r0);
    if (which & 2u) store_row(l.st[1], at, r1);
    if (which & 4u) store_row(l.st[2], at, r2);
    if (which & 8u) store_row(l.st[3], at, r3);
  };
  put_row(offsetof(DriveStage, x1), a.x1, a.l1, a.x2, a.l2);
  put_row(offsetof(DriveStage, dc_in1), a.dc_in1, a.dc_out1, a.dc_in2, a.dc_out2);
  put_row(offsetof(DriveStage, follow), f.w, f.e1, f.e2, f.e3);
  put_row(offsetof(DriveStage, hold), as_float(f.hold), as_float(f.zc_counter), as_float(f.period),
          as_float(f.crackle_counter));
  put_row(offsetof(DriveStage, slow_counter), as_float(f.slow_counter), f.zc_sign, f.sub_sign,
          f.sub_coeff);
  put_row(offsetof(DriveStage, c_sub), f.c, f.sub, f.crackle_value, f.crackle_smooth);
  put_row(offsetof(DriveStage, slow_value), f.slow_value, f.slow_smooth, f.t, a.o);
}

// DriveStage::refresh of the stages of the lanes `fresh` (two or more), each for its lane's
// amount k.n (a number) at the rate its coefficients were worked out for (a positive number):
// the coefficients of the amount, their elementary functions four lanes at a time, into the
// lanes and the stages.
void refresh_amounts(Lanes& l, unsigned fresh) {
  FrontCoeffs& k = l.k;
  const __m128 n = k.n;
  const __m128 sr = k.sr;
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = kSplat<fbits(1.0f)>;
  // maxf((n - 0.144) / 0.856, 0): MAXPS gives its second operand for a NaN, and the quotient is
  // never -0 (n - 0.144 is +0 where they meet).
  const __m128 p = _mm_max_ps(_mm_div_ps(_mm_sub_ps(n, kSplat<fbits(0.144f)>), kSplat<fbits(0.856f)>), zero);
  const __m128 q =
      clamp4(_mm_div_ps(_mm_sub_ps(n, kSplat<fbits(0.379921f)>), kSplat<fbits(0.620079f)>), zero, one);
  // minf(n / 0.3, 1) and minf(0.45 sr, 16000 - 11500 n): MINPS gives its second operand for a
  // NaN (n is a number, so 16000 - 11500 n is too), and a tie is between equal bits (0.45 sr is
  // above 0).
  const __m128 r = _mm_min_ps(_mm_div_ps(n, kSplat<fbits(0.3f)>), one);
  const __m128 hz = _mm_min_ps(_mm_sub_ps(kSplat<fbits(16000.0f)>, _mm_mul_ps(kSplat<fbits(11500.0f)>, n)),
                               _mm_mul_ps(kSplat<fbits(0.45f)>, sr));
  const __m128 o_arg = _mm_div_ps(_mm_mul_ps(kSplat<fbits(-kTwoPi)>, hz), sr);
  __m128 pow_a, pow_b, pow_c = zero;
  const __m128 crackling = _mm_cmpgt_ps(p, zero);
  emath::pow_to(n, 1.2f, 1.5f, pow_a, pow_b);
  if (_mm_movemask_ps(crackling) & int(fresh)) emath::pow_to(&p, 1, 1.5f, &pow_c);
  const __m128 o_exp = emath::exp(o_arg);
  const __m128 t = emath::tanh(_mm_mul_ps(kSplat<fbits(-0.1f)>, n));

  const __m128 take = lanes_detail::lane_mask(int(fresh));
  const auto put = [&](__m128& to, __m128 v) { to = lanes_detail::blend(take, v, to); };
  put(k.low_cut_amount, _mm_div_ps(r, kSplat<fbits(2.0f)>));
  put(l.o_coeff, _mm_sub_ps(one, o_exp));
  put(k.gain_a, _mm_add_ps(one, _mm_mul_ps(kSplat<fbits(5.0f)>, pow_a)));
  put(l.gain_b, _mm_add_ps(one, _mm_mul_ps(kSplat<fbits(7.0f)>, pow_b)));
  put(l.offset_t, t);
  put(k.crackle_amount, _mm_and_ps(crackling, _mm_mul_ps(kSplat<fbits(0.02f)>, pow_c)));
  put(k.sub_amount, _mm_mul_ps(kSplat<fbits(0.2f)>, q));
  put(l.cached_n, n);
  put(l.cached_rate, sr);
  // The stages keep their coefficients.
  alignas(16) float v[9][4];
  _mm_store_ps(v[0], k.low_cut_amount);
  _mm_store_ps(v[1], l.o_coeff);
  _mm_store_ps(v[2], k.gain_a);
  _mm_store_ps(v[3], l.gain_b);
  _mm_store_ps(v[4], l.offset_t);
  _mm_store_ps(v[5], k.crackle_amount);
  _mm_store_ps(v[6], k.sub_amount);
  _mm_store_ps(v[7], l.cached_n);
  _mm_store_ps(v[8], l.cached_rate);
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(fresh & (1u << j))) continue;
    DriveStage& st = *l.st[j];
    st.low_cut_amount = v[0][j];
    st.o_coeff = v[1][j];
    st.gain_a = v[2][j];
    st.gain_b = v[3][j];
    st.offset_t = v[4][j];
    st.crackle_amount = v[5][j];
    st.sub_amount = v[6][j];
    st.cached_n = v[7][j];
    st.cached_rate = v[8][j];
  }
}

// DriveStage::tone_factor of each kind.
const std::array<float, 256> kToneFactor = [] {
  std::array<float, 256> f{};
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = DriveStage::tone_factor(FilterKind(i));
  return f;
}();

// Lanes without a call read a resting one: +0 in every argument.
const DriveCall kNoCall{nullptr, 0.0f, 0.0f, 0.0f, FilterKind{}, 0.0f, 0.0f, nullptr, false};

// The cutoff and rate of a call.
static_assert(std::is_standard_layout_v<DriveCall> && std::is_trivially_copyable_v<DriveCall>);
static_assert(offsetof(DriveCall, sample_rate) == offsetof(DriveCall, cutoff) + 4);
[[gnu::always_inline]] inline __m128 load_call_pair(const DriveCall* c) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(
      reinterpret_cast<const unsigned char*>(c) + offsetof(DriveCall, cutoff))));
}

// The calls of one step on four lanes: `calls[j]` that of lane j (`kNoCall` where it has none),
// lanes 0 and 1 of its outputs (and its second calls' inputs) at the first pointer of each pair,
// lanes 2 and 3 at the second: the calls of one `DriveRun::Step`, or of two sharing the lanes.
struct LaneStep {
  std::array<const DriveCall*, 4> calls;
  unsigned mask, again;
  std::array<float*, 2> out, out_again;
  std::array<const float*, 2> y_again;
};

// One call of `step_lanes` in flight: what its start hands on to its saturators, and they to
// its end.
struct Flight {
  const LaneStep* s;
  unsigned mask, again, keep;
  __m128 y1v, y2v;
  FrontOut d1, d2;
  SatCoeffs c;
  SatInput in1, in2;
  __m128 z2, z2_again, lz2, lz2_again;
  SatState b;
  FrontState f_kept;
  SatState a_kept;
};

// The calls of `drive_lanes` on the lanes `l` up to the first saturators' log terms: the lanes
// in `mask` not yet held take their stages' states first, and in a `run` (`DriveRun`) so do
// those whose stage was reset since its last call (its filter's new kind, a non-finite output);
// the other held lanes keep theirs.
[[gnu::always_inline]] inline void start_lanes(Lanes& l, const LaneStep& s, bool run, Flight& fl) {
  const unsigned mask = s.mask;
  const unsigned again = s.again;
  fl.s = &s;
  fl.mask = mask;
  fl.again = again;
  unsigned load = 0;
  unsigned tone = 0;
  FrontCoeffs& k = l.k;
  const std::array<const DriveCall*, 4>& args = s.calls;
  k.calls = args;
  float factor[4];
  for (std::size_t j = 0; j < 4; ++j) {
    factor[j] = 0.0f;
    if (!(mask & (1u << j))) continue;
    const DriveCall& c = *args[j];
    factor[j] = kToneFactor[std::size_t(c.kind)];
    if (!(l.held & (1u << j)) || (run && !c.stage->in_lanes)) {
      load |= 1u << j;
      l.st[j] = c.stage;
      if (run) c.stage->in_lanes = true;
    }
    if (!c.repeat) tone |= 1u << j;
  }
  if (load) {
    get_coeffs(l);
    get_state(l, load);
  }
  l.held |= load;
  // The calls' arguments lane by lane, +0 in the other lanes (they read `kNoCall`), each float
  // read alone: the calls were just written field by field, and a read wider than one of those
  // stores would wait for them to leave, at the head of the chains.
  const __m128 y1v = _mm_setr_ps(args[0]->y, args[1]->y, args[2]->y, args[3]->y);
  const __m128 xdv = _mm_setr_ps(args[0]->xd, args[1]->xd, args[2]->xd, args[3]->xd);
  k.n = _mm_setr_ps(args[0]->n, args[1]->n, args[2]->n, args[3]->n);
  __m128 cutoffs;
  {
    const __m128 a = _mm_unpacklo_ps(load_call_pair(args[0]), load_call_pair(args[1]));
    const __m128 b = _mm_unpacklo_ps(load_call_pair(args[2]), load_call_pair(args[3]));
    cutoffs = _mm_movelh_ps(a, b);
    k.sr = _mm_movehl_ps(b, a);
  }
  // 1. Coefficients, a stage at a time where n or the rate moved: needs_refresh of each lane.
  {
    const __m128 moved = _mm_or_ps(
        _mm_cmpneq_ps(k.sr, l.cached_rate),
        _mm_cmpgt_ps(_mm_andnot_ps(kSplat<fbits(-0.0f)>, _mm_sub_ps(k.n, l.cached_n)), kSplat<fbits(0.0001f)>));
    if (const unsigned fresh = unsigned(_mm_movemask_ps(moved)) & tone) {
      // Those of the rate move only with it, or on a stage's first refresh; a rate that is not
      // a positive number takes the stage's own steps too. (An amount that is not a number
      // moves only with the rate.)
      bool plain = (fresh & (fresh - 1)) != 0;
      bool rate = false;
      for (std::size_t j = 0; j < 4; ++j) {
        if (!(fresh & (1u << j))) continue;
        const DriveStage& st = *args[j]->stage;
        const float sr = args[j]->sample_rate;
        rate = rate || !st.rate_known || sr != st.cached_rate;
        plain = plain && sr > 0.0f && sr <= FLT_MAX;
      }
      if (plain && !rate) {
        refresh_amounts(l, fresh);
      } else {
        for (std::size_t j = 0; j < 4; ++j)
          if (fresh & (1u << j)) args[j]->stage->refresh(args[j]->n, args[j]->sample_rate);
        if (rate)
          get_coeffs(l);
        else
          get_amount_coeffs(l);
      }
    }
  }

  // 6. The tone low-pass's coefficient (it waits on nothing of steps 2 to 5), a stage at a time
  // where its cutoff moved.
  if (tone) {
    const __m128 top = _mm_sub_ps(kSplat<fbits(18000.0f)>, _mm_mul_ps(kSplat<fbits(12500.0f)>, k.n));
    const __m128 fv = _mm_setr_ps(factor[0], factor[1], factor[2], factor[3]);
    const __m128 scaled = _mm_mul_ps(fv, cutoffs);
    const __m128 fc = clamp4(lanes_detail::blend(_mm_cmpgt_ps(fv, _mm_setzero_ps()), scaled, top),
                             kSplat<fbits(70.0f)>, top);
    const __m128 moved =
        _mm_or_ps(_mm_cmpeq_ps(k.t_coeff, _mm_setzero_ps()),
                  _mm_cmpgt_ps(_mm_andnot_ps(kSplat<fbits(-0.0f)>, _mm_sub_ps(fc, l.t_cutoff)),
                               _mm_mul_ps(kSplat<fbits(0.02f)>, l.t_cutoff)));
    if (const unsigned due = unsigned(_mm_movemask_ps(moved)) & tone) {
      alignas(16) std::array<float, 4> fcs;
      _mm_store_ps(fcs.data(), fc);
      for (std::size_t j = 0; j < 4; ++j)
        if (due & (1u << j)) l.st[j]->set_tone(fcs[j], args[j]->sample_rate);
      const std::array<const DriveStage*, 4> from = sources(l);
      k.t_coeff = get(from, &DriveStage::t_coeff);
      l.t_cutoff = get(from, &DriveStage::t_cutoff);
    }
  }

  // Held lanes without a call this time step along with the others, then take back their state.
  fl.keep = l.held & ~mask;
  if (fl.keep) {
    fl.f_kept = l.f;
    fl.a_kept = l.a;
  }

  FrontState& f = l.f;
  fl.y1v = y1v;
  fl.d1 = front_lanes(f, k, fl.y1v, xdv, mask);
  // The second calls go on from the state the first leave; the other lanes keep that state.
  fl.y2v = _mm_setzero_ps();
  if (again) {
    // Read one by one, as they were stored.
    fl.y2v =
        _mm_and_ps(lanes_detail::lane_mask(int(again)),
                   _mm_setr_ps(s.y_again[0][0], s.y_again[0][1], s.y_again[1][0], s.y_again[1][1]));
    // Where every call has a second one, the other lanes' states are those of `keep`, taken
    // back at the end, or of no stage: the second calls step the state itself.
    FrontState g;
    FrontState& second = again == mask ? f : g;
    if (again != mask) g = f;
    fl.d2 = front_lanes(second, k, fl.y2v, xdv, again);
    // The first calls leave t as it was: the second calls' state in full.
    if (again != mask) blend_front(f, lanes_detail::lane_mask(int(again)), g);
  }

  fl.c = SatCoeffs{k.gain_a, l.gain_b, l.o_coeff, l.offset_t, l.dc_pole, k.n};
  // The first saturators' inputs, of the first calls and the second ones; the caller takes
  // their log terms and the tanh of the biases. The second chain waits on the first only through
  // sums and products: its log terms and tanh go side by side with the first chain's.
  fl.in1.z = saturator_input(fl.c, fl.d1.s, fl.d1.bias);
  if (again) fl.in2.z = saturator_input(fl.c, fl.d2.s, fl.d2.bias);
}

// The first saturators, of the first calls and then of the second ones (lanes `again`) from
// the state the first leave; the caller takes the second saturators' log terms.
[[gnu::always_inline]] inline void saturate_first_lanes(Lanes& l, Flight& fl) {
  SatState& a = l.a;
  fl.z2 = saturate_first(a, fl.c, fl.in1, int(fl.mask));
  if (fl.again) {
    fl.b = a;
    fl.z2_again = saturate_first(fl.b, fl.c, fl.in2, int(fl.again));
  }
}

// The second saturators, then the tone low-pass and the blend, into the outputs.
[[gnu::always_inline]] inline void end_lanes(Lanes& l, Flight& fl) {
  SatState& a = l.a;
  FrontState& f = l.f;
  const unsigned again = fl.again;
  const __m128 h2s = saturate_second(a, fl.c, fl.z2, fl.lz2, int(fl.mask));
  __m128 h2s_again = _mm_setzero_ps();
  if (again) {
    SatState& b = fl.b;
    b.x2 = a.x2;
    b.l2 = a.l2;
    b.dc_in2 = a.dc_in2;
    b.dc_out2 = a.dc_out2;
    h2s_again = saturate_second(b, fl.c, fl.z2_again, fl.lz2_again, int(again));
    // As in `start_lanes`: where every call has a second one, its state in full.
    if (again == fl.mask)
      a = b;
    else
      blend_sat(a, lanes_detail::lane_mask(int(again)), b);
  }

  // 9 and 10: the tone low-pass and the blend, the second calls after the first; the outputs
  // of the lanes without a call stay as they are.
  const LaneStep& s = *fl.s;
  const __m128 o1 = back_lanes(f.t, l.k, fl.y1v, h2s, fl.d1);
  lanes_detail::store_pairs(s.out[0], s.out[1],
                            lanes_detail::blend(lanes_detail::lane_mask(int(fl.mask)), o1,
                                                lanes_detail::load_pairs(s.out[0], s.out[1])));
  if (again) {
    __m128 t2 = f.t;
    const __m128 o2 = back_lanes(t2, l.k, fl.y2v, h2s_again, fl.d2);
    const __m128 second = lanes_detail::lane_mask(int(again));
    lanes_detail::store_pairs(
        s.out_again[0], s.out_again[1],
        lanes_detail::blend(second, o2, lanes_detail::load_pairs(s.out_again[0], s.out_again[1])));
    f.t = again == fl.mask ? t2 : lanes_detail::blend(second, t2, f.t);
  }
  if (fl.keep) {
    const __m128 take = lanes_detail::lane_mask(int(fl.keep));
    blend_front(l.f, take, fl.f_kept);
    blend_sat(l.a, take, fl.a_kept);
  }
}

// f(x) of each job (its lanes `live`; the others' results mean nothing), the jobs of two lanes
// or more two or three at a time so that their chains overlap; a job of one lane takes
// `on_live`'s scalar call.
struct LaneJob {
  __m128 x;
  unsigned live;
  __m128* out;
};
template <class F, class F4, class F4Twice, class F4Thrice>
[[gnu::always_inline]] inline void run_jobs(LaneJob* jobs, std::size_t n, F f, F4 f4,
                                            F4Twice f4_twice, F4Thrice f4_thrice) {
  std::array<LaneJob*, 2 * DriveRun::kMostTogether> wide;
  std::size_t w = 0;
  for (std::size_t i = 0; i < n; ++i) {
    LaneJob& job = jobs[i];
    if (!(job.live & (job.live - 1)))
      *job.out = on_live(job.x, job.live, f, f4);
    else
      wide[w++] = &job;
  }
  std::size_t i = 0;
  while (w - i >= 5 || w - i == 3) {
    f4_thrice(wide[i]->x, wide[i + 1]->x, wide[i + 2]->x, *wide[i]->out, *wide[i + 1]->out,
              *wide[i + 2]->out);
    i += 3;
  }
  for (; w - i >= 2; i += 2) f4_twice(wide[i]->x, wide[i + 1]->x, *wide[i]->out, *wide[i + 1]->out);
  if (i < w) *wide[i]->out = f4(wide[i]->x);
}
void log_terms(LaneJob* jobs, std::size_t n) {
  run_jobs(
      jobs, n, [](float v) { return log_term(v); }, [](__m128 v) { return log_term4(v); },
      [](__m128 x, __m128 y, __m128& rx, __m128& ry) { log_term4(x, y, rx, ry); },
      [](__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) {
        log_term4(x, y, z, rx, ry, rz);
      });
}
void tanhs(LaneJob* jobs, std::size_t n) {
  run_jobs(
      jobs, n, [](float v) { return emath::tanh(v); }, [](__m128 v) { return emath::tanh(v); },
      [](__m128 x, __m128 y, __m128& rx, __m128& ry) { emath::tanh(x, y, rx, ry); },
      [](__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz) {
        emath::tanh(x, y, z, rx, ry, rz);
      });
}

// The calls of `drive_lanes` of each step i on the lanes `*l[i]` (`steps[i].mask` not 0), in a
// `run` as `DriveRun` takes them (see `start_lanes`); their log terms and tanh go two or three
// calls at once, so that the chains of the steps (and of a step's second calls) overlap.
void step_lanes(Lanes* const* l, const LaneStep* steps, std::size_t count, bool run) {
  std::array<Flight, DriveRun::kMostTogether> fl;
  std::array<LaneJob, 2 * DriveRun::kMostTogether> logs, tanh_jobs;
  std::size_t n_logs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Flight& f = fl[i];
    start_lanes(*l[i], steps[i], run, f);
    logs[n_logs] = {f.in1.z, f.mask, &f.in1.lz};
    tanh_jobs[n_logs++] = {f.d1.bias, f.mask, &f.in1.tanh_bias};
    if (f.again) {
      logs[n_logs] = {f.in2.z, f.again, &f.in2.lz};
      tanh_jobs[n_logs++] = {f.d2.bias, f.again, &f.in2.tanh_bias};
    }
  }
  log_terms(logs.data(), n_logs);
  tanhs(tanh_jobs.data(), n_logs);
  n_logs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Flight& f = fl[i];
    saturate_first_lanes(*l[i], f);
    logs[n_logs++] = {f.z2, 15u, &f.lz2};
    if (f.again) logs[n_logs++] = {f.z2_again, f.again, &f.lz2_again};
  }
  log_terms(logs.data(), n_logs);
  for (std::size_t i = 0; i < count; ++i) end_lanes(*l[i], fl[i]);
}

// The calls of `one` on the four lanes of `s`, whose outputs' halves with no call go to `none`.
void set_calls(LaneStep& s, const DriveRun::Step& one, float* none) {
  const unsigned mask = one.mask & 15u;
  for (std::size_t j = 0; j < 4; ++j) s.calls[j] = mask & (1u << j) ? &(*one.calls)[j] : &kNoCall;
  s.mask = mask;
  s.again = one.again & mask;
  float* const out = one.out->data();
  s.out = {out, out + 2};
  if (s.again) {
    float* const out_again = one.out_again->data();
    const float* const y_again = one.y_again->data();
    s.out_again = {out_again, out_again + 2};
    s.y_again = {y_again, y_again + 2};
  } else {
    s.out_again = {none, none};
    s.y_again = {none, none};
  }
}

// A step of two runs sharing lanes, with no calls yet.
void set_shared(LaneStep& s, float* none) {
  s.calls.fill(&kNoCall);
  s.mask = 0;
  s.again = 0;
  s.out = s.out_again = {none, none};
  s.y_again = {none, none};
}

// The calls of `one` (on lanes 0 and 1 at most) on lanes 2 h and 2 h + 1 of `s`.
void set_half(LaneStep& s, const DriveRun::Step& one, std::size_t h) {
  const unsigned mask = one.mask & 3u;
  const unsigned again = one.again & mask;
  s.calls[2 * h] = mask & 1u ? &(*one.calls)[0] : &kNoCall;
  s.calls[2 * h + 1] = mask & 2u ? &(*one.calls)[1] : &kNoCall;
  s.mask |= mask << (2 * h);
  s.again |= again << (2 * h);
  s.out[h] = one.out->data();
  if (again) {
    s.out_again[h] = one.out_again->data();
    s.y_again[h] = one.y_again->data();
  }
}

}  // namespace

void drive_lanes(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out,
                 unsigned again, const std::array<float, 4>* y_again,
                 std::array<float, 4>* out_again) {
  mask &= 15u;
  again &= mask;
  if (mask == 0) return;
  if ((mask & (mask - 1)) == 0) {
    // One lane alone: the scalar calls cost about half the four lanes'.
    const std::size_t j = std::size_t(__builtin_ctz(mask));
    const DriveCall& c = calls[j];
    out[j] = c.stage->process(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, *c.seed, c.repeat);
    if (again)
      (*out_again)[j] = c.stage->process((*y_again)[j], c.xd, c.n, c.kind, c.cutoff, c.sample_rate,
                                         *c.seed, true);
    return;
  }
  Lanes l;
  Lanes* const lanes = &l;
  std::array<float, 2> none{};
  LaneStep s;
  set_calls(s, {&calls, mask, &out, again, y_again, out_again}, none.data());
  step_lanes(&lanes, &s, 1, false);
  put_state(l, mask);
}

void DriveRun::step(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out,
                    unsigned again, const std::array<float, 4>* y_again,
                    std::array<float, 4>* out_again) {
  mask &= 15u;
  again &= mask;
  if (mask == 0) return;
  if (host_ || guest_) finish();
  Lanes* const lanes = &lanes_;
  std::array<float, 2> none{};
  LaneStep s;
  set_calls(s, {&calls, mask, &out, again, y_again, out_again}, none.data());
  step_lanes(&lanes, &s, 1, true);
}

void DriveRun::step_together(DriveRun* const* runs, const Step* steps, std::size_t count) {
  count = std::min(count, kMostTogether);
  std::array<Lanes*, kMostTogether> l;
  std::array<LaneStep, kMostTogether> called;
  std::array<float, 2> none{};
  std::size_t m = 0;
  // The runs calling only within lanes 0 and 1, and those sharing lanes.
  unsigned low = 0, shared = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned mask = steps[i].mask & 15u;
    if (mask && !(mask & ~3u)) low |= 1u << i;
    if (runs[i]->host_ || runs[i]->guest_) shared |= 1u << i;
  }
  if (!shared && !(low & (low - 1))) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!(steps[i].mask & 15u)) continue;
      l[m] = &runs[i]->lanes_;
      set_calls(called[m++], steps[i], none.data());
    }
    step_lanes(l.data(), called.data(), m, true);
    return;
  }
  // Runs sharing lanes part where one calls beyond lanes 0 and 1; two others calling within them
  // start sharing (their states stored back first: the host's lanes 2 and 3 take the guest's).
  DriveRun* waiting = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    DriveRun* const r = runs[i];
    if (!(low & (1u << i))) {
      if ((shared & (1u << i)) && (steps[i].mask & 15u)) r->finish();
      continue;
    }
    if (r->host_ || r->guest_) continue;
    if (!waiting) {
      waiting = r;
      continue;
    }
    waiting->finish();
    r->finish();
    waiting->guest_ = r;
    r->host_ = waiting;
    waiting = nullptr;
  }
  std::array<DriveRun*, kMostTogether> owner;
  for (std::size_t i = 0; i < count; ++i) {
    if (!(steps[i].mask & 15u)) continue;
    DriveRun* const r = runs[i];
    if (!r->host_ && !r->guest_) {
      owner[m] = r;
      l[m] = &r->lanes_;
      set_calls(called[m++], steps[i], none.data());
      continue;
    }
    DriveRun* const host = r->host_ ? r->host_ : r;
    std::size_t at = 0;
    while (at < m && owner[at] != host) ++at;
    if (at == m) {
      owner[m] = host;
      l[m] = &host->lanes_;
      set_shared(called[m++], none.data());
    }
    set_half(called[at], steps[i], r->host_ ? 1 : 0);
  }
  step_lanes(l.data(), called.data(), m, true);
}

void DriveRun::finish() {
  if (host_) {
    host_->finish();
    return;
  }
  if (guest_) {
    guest_->host_ = nullptr;
    guest_ = nullptr;
  }
  Lanes& l = lanes_;
  if (!l.held) return;
  unsigned live = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(l.held & (1u << j)) || !l.st[j]->in_lanes) continue;
    live |= 1u << j;
    l.st[j]->in_lanes = false;
  }
  if (live) put_state(l, live);
  l.held = 0;
}

}  // namespace dobrix
