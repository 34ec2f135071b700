#include "instrument/core/drive_lanes.h"

#include <emmintrin.h>

#include "instrument/core/adaa_tanh.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

// The state the saturators step, lane by lane.
struct SatState {
  __m128 x1, l1, x2, l2, dc_in1, dc_out1, o, dc_in2, dc_out2;
};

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
__m128 log_term_live(__m128 z, unsigned live) {
  return on_live(
      z, live, [](float v) { return log_term(v); }, [](__m128 v) { return log_term4(v); });
}
__m128 tanh_live(__m128 x, unsigned live) {
  return on_live(
      x, live, [](float v) { return emath::tanh(v); }, [](__m128 v) { return emath::tanh(v); });
}

// DriveStage::saturate on each lane, taken in halves so that two chains can be interleaved: the
// first saturator's input and log term (waiting on no state), then the rest.
struct SatInput {
  __m128 z, lz, tanh_bias;
};
[[gnu::always_inline]] inline SatInput saturate_input(const SatCoeffs& c, __m128 s, __m128 bias,
                                                      unsigned live) {
  const __m128 z =
      clamp4(_mm_add_ps(_mm_mul_ps(c.gain_a, s), bias), _mm_set1_ps(-30.0f), _mm_set1_ps(30.0f));
  return {z, log_term_live(z, live), tanh_live(bias, live)};
}
// The first saturator from its input, up to the second one's input.
[[gnu::always_inline]] inline __m128 saturate_first(SatState& st, const SatCoeffs& c,
                                                    const SatInput& in, int live) {
  const __m128 out1 = _mm_sub_ps(adaa_tanh4(in.z, in.lz, st.x1, st.l1, live), in.tanh_bias);
  const __m128 h1 =
      flush4(_mm_add_ps(_mm_sub_ps(out1, st.dc_in1), _mm_mul_ps(c.dc_pole, st.dc_out1)));
  st.dc_in1 = out1;
  st.dc_out1 = h1;
  st.o = flush4(_mm_add_ps(st.o, _mm_mul_ps(_mm_sub_ps(h1, st.o), c.o_coeff)));
  return clamp4(_mm_sub_ps(_mm_mul_ps(c.gain_b, st.o), _mm_mul_ps(_mm_set1_ps(0.1f), c.n)),
                _mm_set1_ps(-30.0f), _mm_set1_ps(30.0f));
}
// The second saturator from its input `z2` and log term, giving its output.
[[gnu::always_inline]] inline __m128 saturate_second(SatState& st, const SatCoeffs& c, __m128 z2,
                                                     __m128 lz2, int live) {
  const __m128 out2 = _mm_sub_ps(adaa_tanh4(z2, lz2, st.x2, st.l2, live), c.offset_t);
  const __m128 h2 =
      flush4(_mm_add_ps(_mm_sub_ps(out2, st.dc_in2), _mm_mul_ps(c.dc_pole, st.dc_out2)));
  st.dc_in2 = out2;
  st.dc_out2 = h2;
  return h2;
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
  // Lanes that do not run read a resting stage and write nothing.
  static const DriveStage idle{};
  std::array<const DriveStage*, 4> st{&idle, &idle, &idle, &idle};
  std::array<DriveStage::Drive, 4> d1{}, d2{};
  alignas(16) std::array<float, 4> s1{}, bias1{}, s2{}, bias2{}, n{};
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(mask & (1u << j))) continue;
    const DriveCall& c = calls[j];
    d1[j] = c.stage->front(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, *c.seed, c.repeat);
    // The second call's front touches nothing the first call's saturators read.
    if (again & (1u << j))
      d2[j] =
          c.stage->front((*y_again)[j], c.xd, c.n, c.kind, c.cutoff, c.sample_rate, *c.seed, true);
    st[j] = c.stage;
    s1[j] = d1[j].s;
    bias1[j] = d1[j].bias;
    s2[j] = d2[j].s;
    bias2[j] = d2[j].bias;
    n[j] = c.n;
  }
  const auto get = [&](float DriveStage::*m) {
    return _mm_setr_ps(st[0]->*m, st[1]->*m, st[2]->*m, st[3]->*m);
  };
  const SatCoeffs c{get(&DriveStage::gain_a),  get(&DriveStage::gain_b),
                    get(&DriveStage::o_coeff), get(&DriveStage::offset_t),
                    get(&DriveStage::dc_pole), _mm_load_ps(n.data())};
  SatState a{get(&DriveStage::x1), get(&DriveStage::l1),     get(&DriveStage::x2),
             get(&DriveStage::l2), get(&DriveStage::dc_in1), get(&DriveStage::dc_out1),
             get(&DriveStage::o),  get(&DriveStage::dc_in2), get(&DriveStage::dc_out2)};
  // The first calls; the second ones (lanes `again`) from the state the first leave. The second
  // chain waits on the first only through sums and products: each saturator's log terms and
  // tanh of the bias are taken side by side with the first chain's.
  const SatInput in1 = saturate_input(c, _mm_load_ps(s1.data()), _mm_load_ps(bias1.data()), mask);
  alignas(16) std::array<float, 4> h2s, h2s_again{};
  if (!again) {
    const __m128 z2 = saturate_first(a, c, in1, int(mask));
    _mm_store_ps(h2s.data(), saturate_second(a, c, z2, log_term4(z2), int(mask)));
  } else {
    const SatInput in2 =
        saturate_input(c, _mm_load_ps(s2.data()), _mm_load_ps(bias2.data()), again);
    const __m128 z2 = saturate_first(a, c, in1, int(mask));
    SatState b = a;
    const __m128 z2_again = saturate_first(b, c, in2, int(again));
    const __m128 lz2 = log_term4(z2);
    const __m128 lz2_again = log_term_live(z2_again, again);
    _mm_store_ps(h2s.data(), saturate_second(a, c, z2, lz2, int(mask)));
    b.x2 = a.x2;
    b.l2 = a.l2;
    b.dc_in2 = a.dc_in2;
    b.dc_out2 = a.dc_out2;
    _mm_store_ps(h2s_again.data(), saturate_second(b, c, z2_again, lz2_again, int(again)));
    const __m128 take = lanes_detail::lane_mask(int(again));
    a.x1 = lanes_detail::blend(take, b.x1, a.x1);
    a.l1 = lanes_detail::blend(take, b.l1, a.l1);
    a.x2 = lanes_detail::blend(take, b.x2, a.x2);
    a.l2 = lanes_detail::blend(take, b.l2, a.l2);
    a.dc_in1 = lanes_detail::blend(take, b.dc_in1, a.dc_in1);
    a.dc_out1 = lanes_detail::blend(take, b.dc_out1, a.dc_out1);
    a.o = lanes_detail::blend(take, b.o, a.o);
    a.dc_in2 = lanes_detail::blend(take, b.dc_in2, a.dc_in2);
    a.dc_out2 = lanes_detail::blend(take, b.dc_out2, a.dc_out2);
  }

  const auto put = [&](float DriveStage::*m, __m128 v) {
    alignas(16) std::array<float, 4> w;
    _mm_store_ps(w.data(), v);
    for (std::size_t j = 0; j < 4; ++j)
      if (mask & (1u << j)) calls[j].stage->*m = w[j];
  };
  put(&DriveStage::x1, a.x1);
  put(&DriveStage::l1, a.l1);
  put(&DriveStage::x2, a.x2);
  put(&DriveStage::l2, a.l2);
  put(&DriveStage::dc_in1, a.dc_in1);
  put(&DriveStage::dc_out1, a.dc_out1);
  put(&DriveStage::o, a.o);
  put(&DriveStage::dc_in2, a.dc_in2);
  put(&DriveStage::dc_out2, a.dc_out2);

  for (std::size_t j = 0; j < 4; ++j) {
    if (!(mask & (1u << j))) continue;
    const DriveCall& cj = calls[j];
    out[j] = cj.stage->back(cj.y, cj.n, h2s[j], d1[j]);
    if (again & (1u << j))
      (*out_again)[j] = cj.stage->back((*y_again)[j], cj.n, h2s_again[j], d2[j]);
  }
}

}  // namespace dobrix
