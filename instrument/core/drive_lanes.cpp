#include "instrument/core/drive_lanes.h"

#include <emmintrin.h>

#include "instrument/core/adaa_tanh.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

void drive_lanes(const std::array<DriveCall, 4>& calls, unsigned mask, std::array<float, 4>& out) {
  mask &= 15u;
  if (mask == 0) return;
  if ((mask & (mask - 1)) == 0) {
    // One lane alone: the scalar call costs about half the four lanes'.
    const std::size_t j = std::size_t(__builtin_ctz(mask));
    const DriveCall& c = calls[j];
    out[j] = c.stage->process(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, *c.seed, c.repeat);
    return;
  }
  // Lanes that do not run read a resting stage and write nothing.
  static const DriveStage idle{};
  std::array<const DriveStage*, 4> st{&idle, &idle, &idle, &idle};
  alignas(16) std::array<float, 4> s{}, bias{}, n{};
  for (std::size_t j = 0; j < 4; ++j) {
    if (!(mask & (1u << j))) continue;
    const DriveCall& c = calls[j];
    const DriveStage::Drive d =
        c.stage->front(c.y, c.xd, c.n, c.kind, c.cutoff, c.sample_rate, *c.seed, c.repeat);
    st[j] = c.stage;
    s[j] = d.s;
    bias[j] = d.bias;
    n[j] = c.n;
  }
  const auto get = [&](float DriveStage::*m) {
    return _mm_setr_ps(st[0]->*m, st[1]->*m, st[2]->*m, st[3]->*m);
  };
  const auto put = [&](float DriveStage::*m, __m128 v) {
    alignas(16) std::array<float, 4> a;
    _mm_store_ps(a.data(), v);
    for (std::size_t j = 0; j < 4; ++j)
      if (mask & (1u << j)) calls[j].stage->*m = a[j];
  };
  const int live = int(mask);

  // The steps of DriveStage::saturate, lane by lane.
  const __m128 lo = _mm_set1_ps(-30.0f);
  const __m128 hi = _mm_set1_ps(30.0f);
  const __m128 b = _mm_load_ps(bias.data());
  const __m128 nv = _mm_load_ps(n.data());
  const __m128 dc_pole = get(&DriveStage::dc_pole);
  __m128 x1 = get(&DriveStage::x1), l1 = get(&DriveStage::l1);
  __m128 x2 = get(&DriveStage::x2), l2 = get(&DriveStage::l2);

  const __m128 z =
      clamp4(_mm_add_ps(_mm_mul_ps(get(&DriveStage::gain_a), _mm_load_ps(s.data())), b), lo, hi);
  const __m128 out1 = _mm_sub_ps(adaa_tanh4(z, x1, l1, live), emath::tanh(b));
  const __m128 dc_in1 = get(&DriveStage::dc_in1);
  const __m128 h1 =
      flush4(_mm_add_ps(_mm_sub_ps(out1, dc_in1), _mm_mul_ps(dc_pole, get(&DriveStage::dc_out1))));
  __m128 o = get(&DriveStage::o);
  o = flush4(_mm_add_ps(o, _mm_mul_ps(_mm_sub_ps(h1, o), get(&DriveStage::o_coeff))));

  const __m128 z2 =
      clamp4(_mm_sub_ps(_mm_mul_ps(get(&DriveStage::gain_b), o), _mm_mul_ps(_mm_set1_ps(0.1f), nv)),
             lo, hi);
  const __m128 out2 = _mm_sub_ps(adaa_tanh4(z2, x2, l2, live), get(&DriveStage::offset_t));
  const __m128 h2 = flush4(_mm_add_ps(_mm_sub_ps(out2, get(&DriveStage::dc_in2)),
                                      _mm_mul_ps(dc_pole, get(&DriveStage::dc_out2))));

  put(&DriveStage::x1, x1);
  put(&DriveStage::l1, l1);
  put(&DriveStage::x2, x2);
  put(&DriveStage::l2, l2);
  put(&DriveStage::dc_in1, out1);
  put(&DriveStage::dc_out1, h1);
  put(&DriveStage::o, o);
  put(&DriveStage::dc_in2, out2);
  put(&DriveStage::dc_out2, h2);

  alignas(16) std::array<float, 4> h2s;
  _mm_store_ps(h2s.data(), h2);
  for (std::size_t j = 0; j < 4; ++j)
    if (mask & (1u << j)) out[j] = calls[j].stage->back(calls[j].y, calls[j].n, h2s[j]);
}

}  // namespace dobrix
