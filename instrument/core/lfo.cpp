#include "instrument/core/lfo.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "instrument/core/dsp_util.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/value_maps.h"

namespace dobrix {

namespace {

float beats_per_second(float tempo_bpm) {
  // A missing or stopped clock must not stop synced LFOs: fall back to 120 BPM.
  return (std::isfinite(tempo_bpm) && tempo_bpm > 1.0f) ? tempo_bpm / 60.0f : 2.0f;
}

float free_rate_hz(float setting, LfoState::RateCache* cache) {
  if (!cache) return rate_hz(setting);
  uint32_t bits;
  std::memcpy(&bits, &setting, sizeof bits);
  if (bits != cache->rate_bits) {
    cache->rate_bits = bits;
    cache->hz = rate_hz(setting);
  }
  return cache->hz;
}

// The shapes that are a plain function of the phase, or the held value for S&H.
float plain_shape(LfoShape shape, float x, float hold) {
  switch (shape) {
    case LfoShape::Sqr:
      return x < 0.5f ? 1.0f : -1.0f;
    case LfoShape::Ramp:
      return 1.0f - 2.0f * x;
    case LfoShape::Saw:
      return 2.0f * x - 1.0f;
    case LfoShape::Tri:
      return 1.0f - 4.0f * std::fabs(x - 0.5f);
    default:
      return hold;
  }
}

}  // namespace

float LfoState::step(const Lfo& lfo, const LfoOffsets& offsets, float sr, float tempo_bpm) {
  return step_with(lfo, offsets, sr, tempo_bpm, nullptr);
}

float LfoState::step(const Lfo& lfo, const LfoOffsets& offsets, float sr, float tempo_bpm,
                     RateCache& cache) {
  return step_with(lfo, offsets, sr, tempo_bpm, &cache);
}

bool LfoState::step_unread(const Lfo& lfo, const LfoOffsets& offsets, float sr, float tempo_bpm,
                           RateCache& cache, float& sine_x) {
  if (lfo.shape != LfoShape::Sin) {
    step_with(lfo, offsets, sr, tempo_bpm, &cache);
    return false;
  }
  step_with(lfo, offsets, sr, tempo_bpm, &cache, &sine_x);
  return true;
}

float LfoState::step_with(const Lfo& lfo, const LfoOffsets& offsets, float sr, float tempo_bpm,
                          RateCache* cache, float* sine_x) {
  const float rate = float(lfo.rate) + offsets.rate;
  const float humanise = clampf(float(lfo.humanise) + offsets.humanise, 0.0f, 127.0f);

  float m = 1.0f;
  if (humanise > 0.0f) {
    float u = seed.next_u();
    drift = clampf(drift + (2.0f * u - 1.0f) * 0.01f, -1.0f, 1.0f);
    m = 1.0f + drift * (humanise / 127.0f) * 0.2f;
  }

  const float f = lfo.sync ? beats_per_second(tempo_bpm) / division_quarters(lfo.division)
                           : free_rate_hz(clampf(rate, 0.0f, 127.0f), cache);
  const float inc = clampf(f * m / sr, -0.5f, 0.5f);

  const float old = phase;
  // p - trunc(p), to the bit.
  float p = frac_near(old + inc);
  if (p < 0.0f) p += 1.0f;
  phase = p;

  if ((inc > 0.0f && p < old) || (inc < 0.0f && p > old) || fresh) {
    origin = glide;
    hold = seed.next_bipolar();
    fresh = false;
  }

  const float x = old;
  float v = 0.0f;
  switch (lfo.shape) {
    case LfoShape::Sin:
      if (sine_x) {
        *sine_x = x;
        return 0.0f;
      }
      output = sine_output(x);
      return clampf(1.0f + offsets.depth, 0.0f, 4.0f) * output;
    case LfoShape::Sqr:
    case LfoShape::Ramp:
    case LfoShape::Saw:
    case LfoShape::Tri:
    case LfoShape::Sh:
      v = plain_shape(lfo.shape, x, hold);
      break;
    case LfoShape::Sg:
      // The glide follows the new phase, so that it lands on its target at the cycle's end.
      glide = sample_glide(p, origin, hold);
      v = glide;
      break;
  }

  output = clampf(v, -1.0f, 1.0f);
  return clampf(1.0f + offsets.depth, 0.0f, 4.0f) * output;
}

void LfoState::step_four(std::array<LfoState, 4>& lfos, const std::array<Lfo, 4>& settings,
                         const float* rate_off, const float* humanise_off, const float* depth_off,
                         float sr, float tempo_bpm, std::array<RateCache, 4>& caches, float* out) {
  const auto plain_steps = [&] {
    for (std::size_t l = 0; l < 4; ++l)
      out[l] = lfos[l].step_with(settings[l], {rate_off[l], humanise_off[l], depth_off[l]}, sr,
                                 tempo_bpm, &caches[l]);
  };
  bool free_sines = true;
  for (const Lfo& lfo : settings) free_sines = free_sines && lfo.shape == LfoShape::Sin && !lfo.sync;
  if (!free_sines) return plain_steps();
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 top = _mm_set1_ps(127.0f);
  const auto fields = [&settings](auto field) {
    return _mm_setr_ps(float(settings[0].*field), float(settings[1].*field),
                       float(settings[2].*field), float(settings[3].*field));
  };
  // A drifting rate draws from the seed: plain steps. (The clamped humanise is above 0 just
  // where the sum is.)
  const __m128 humanise = _mm_add_ps(fields(&Lfo::humanise), _mm_loadu_ps(humanise_off));
  if (_mm_movemask_ps(_mm_cmpgt_ps(humanise, zero)) != 0) return plain_steps();
  alignas(16) float rate[4];
  _mm_store_ps(rate, clamp4(_mm_add_ps(fields(&Lfo::rate), _mm_loadu_ps(rate_off)), zero, top));
  // The rates' caches, as the plain steps would keep them. (Put together in a register: a wide
  // load of four narrow stores would wait for them to retire.)
  const __m128 hz = _mm_setr_ps(free_rate_hz(rate[0], &caches[0]), free_rate_hz(rate[1], &caches[1]),
                                free_rate_hz(rate[2], &caches[2]), free_rate_hz(rate[3], &caches[3]));
  const __m128 inc = clamp4(_mm_div_ps(_mm_mul_ps(hz, one), _mm_set1_ps(sr)),
                            _mm_set1_ps(-0.5f), _mm_set1_ps(0.5f));
  const __m128 old = _mm_setr_ps(lfos[0].phase, lfos[1].phase, lfos[2].phase, lfos[3].phase);
  // `frac_near` in its quick range (a NaN falls outside it); outside it, plain steps.
  const __m128 v = _mm_add_ps(old, inc);
  if (_mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(v, _mm_set1_ps(-1.0f)),
                                 _mm_cmplt_ps(v, _mm_set1_ps(2.0f)))) != 0xF)
    return plain_steps();
  using lanes_detail::blend;
  __m128 p = blend(_mm_cmpge_ps(v, one), _mm_sub_ps(v, one), _mm_add_ps(v, zero));
  p = blend(_mm_cmplt_ps(p, zero), _mm_add_ps(p, one), p);
  const int wraps = _mm_movemask_ps(_mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(inc, zero), _mm_cmplt_ps(p, old)),
                                              _mm_and_ps(_mm_cmplt_ps(inc, zero), _mm_cmpgt_ps(p, old))));
  alignas(16) float phase[4];
  _mm_store_ps(phase, p);
  for (std::size_t l = 0; l < 4; ++l) lfos[l].phase = phase[l];
  const __m128 sine =
      clamp4(emath::sin(_mm_mul_ps(_mm_set1_ps(kTwoPi), old)), _mm_set1_ps(-1.0f), one);
  alignas(16) float output[4];
  _mm_store_ps(output, sine);
  // A new cycle or a fresh start is rare: one test for the four.
  bool fresh = false;
  for (std::size_t l = 0; l < 4; ++l) {
    lfos[l].output = output[l];
    fresh |= lfos[l].fresh;
  }
  if (wraps != 0 || fresh) [[unlikely]] {
    for (std::size_t l = 0; l < 4; ++l) {
      LfoState& s = lfos[l];
      if ((wraps & (1 << l)) || s.fresh) {
        s.origin = s.glide;
        s.hold = s.seed.next_bipolar();
        s.fresh = false;
      }
    }
  }
  const __m128 depth = clamp4(_mm_add_ps(one, _mm_loadu_ps(depth_off)), zero, _mm_set1_ps(4.0f));
  _mm_storeu_ps(out, _mm_mul_ps(depth, sine));
}

float LfoState::quiet_inc(const Lfo& lfo, float sr, float tempo_bpm, RateCache& cache) {
  // `step` with a zero rate offset and no drift (m = 1): one increment for every step.
  const float f = lfo.sync ? beats_per_second(tempo_bpm) / division_quarters(lfo.division)
                           : free_rate_hz(clampf(float(lfo.rate), 0.0f, 127.0f), &cache);
  const float m = 1.0f;
  return clampf(f * m / sr, -0.5f, 0.5f);
}

void LfoState::quiet_output(const Lfo& lfo, float x) {
  // The last step's shape value.
  float v = 0.0f;
  switch (lfo.shape) {
    case LfoShape::Sin:
      output = sine_output(x);
      return;
    case LfoShape::Sqr:
    case LfoShape::Ramp:
    case LfoShape::Saw:
    case LfoShape::Tri:
    case LfoShape::Sh:
      v = plain_shape(lfo.shape, x, hold);
      break;
    case LfoShape::Sg:
      return;
  }
  output = clampf(v, -1.0f, 1.0f);
}

void LfoState::run_quiet(const Lfo& lfo, uint32_t steps, float sr, float tempo_bpm,
                         RateCache& cache) {
  if (steps == 0) return;
  const float inc = quiet_inc(lfo, sr, tempo_bpm, cache);
  // The phase stays in a register; a new cycle is rare.
  float x = phase;
  float ph = phase;
  for (uint32_t i = 0; i < steps; ++i) x = quiet_step(inc, ph);
  phase = ph;
  quiet_output(lfo, x);
}

namespace {

// Quiet steps of four LFOs side by side, each lane the operations of `quiet_step` in its order,
// up to `steps` of them and stopping before a step that starts a cycle in some lane, leaves the
// range where `frac_near` subtracts at most 1, or follows a fresh start; returns the steps taken.
// `x` gets the phases the last step started from.
uint32_t quiet_lanes(const std::array<LfoState, 4>& lfos, const float* inc, float* ph, float* x,
                     uint32_t steps) {
  for (const LfoState& s : lfos)
    if (s.fresh) return 0;
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 low = _mm_set1_ps(-1.0f);
  const __m128 high = _mm_set1_ps(2.0f);
  const __m128 d = _mm_loadu_ps(inc);
  const __m128 up = _mm_cmpgt_ps(d, zero);
  const __m128 down = _mm_cmplt_ps(d, zero);
  __m128 old = _mm_loadu_ps(ph);
  __m128 last = _mm_loadu_ps(x);
  uint32_t i = 0;
  // Phases in [0, 1) rising by at most half a cycle stay in range and do not wrap until one of
  // them reaches 1: until then a step is its sum alone (which is positive, so adding +0 keeps it).
  const __m128 rising = _mm_and_ps(_mm_and_ps(up, _mm_cmple_ps(d, _mm_set1_ps(0.5f))),
                                   _mm_and_ps(_mm_cmpge_ps(old, zero), _mm_cmplt_ps(old, one)));
  if (_mm_movemask_ps(rising) == 0xF) {
    // A rising sum never falls: when the last of a group of steps stays below 1, so do those
    // before it, and the whole group is taken at once; groups of eight, then the steps left.
    const auto take_group = [&](uint32_t count) {
      __m128 v = old;
      __m128 before = old;
      for (uint32_t k = 0; k < count; ++k) {
        before = v;
        v = _mm_add_ps(v, d);
      }
      if (_mm_movemask_ps(_mm_cmpge_ps(v, one)) != 0) return false;
      last = before;
      old = v;
      return true;
    };
    bool below = true;
    for (; i + 8 <= steps && (below = take_group(8)); i += 8) {
    }
    if (below && i < steps && take_group(steps - i)) i = steps;
    // A group that reached 1 is walked step by step up to that step.
    for (; i < steps; ++i) {
      const __m128 v = _mm_add_ps(old, d);
      if (_mm_movemask_ps(_mm_cmpge_ps(v, one)) != 0) break;
      last = old;
      old = v;
    }
  }
  for (; i < steps; ++i) {
    const __m128 v = _mm_add_ps(old, d);
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(v, low), _mm_cmplt_ps(v, high))) != 0xF) break;
    const __m128 ge = _mm_cmpge_ps(v, one);
    __m128 p = lanes_detail::blend(ge, _mm_sub_ps(v, one), _mm_add_ps(v, zero));
    const __m128 neg = _mm_cmplt_ps(p, zero);
    p = lanes_detail::blend(neg, _mm_add_ps(p, one), p);
    const __m128 wraps =
        _mm_or_ps(_mm_and_ps(up, _mm_cmplt_ps(p, old)), _mm_and_ps(down, _mm_cmpgt_ps(p, old)));
    if (_mm_movemask_ps(wraps) != 0) break;
    last = old;
    old = p;
  }
  _mm_storeu_ps(ph, old);
  _mm_storeu_ps(x, last);
  return i;
}

}  // namespace

const float* LfoState::QuietIncs::renew(const std::array<Lfo, 4>& settings, float sr,
                                        float tempo_bpm, std::array<RateCache, 4>& caches) {
  for (std::size_t l = 0; l < 4; ++l) {
    rate[l] = settings[l].rate;
    sync[l] = settings[l].sync;
    division[l] = settings[l].division;
    inc[l] = quiet_inc(settings[l], sr, tempo_bpm, caches[l]);
  }
  std::memcpy(&sr_bits, &sr, sizeof sr_bits);
  std::memcpy(&tempo_bits, &tempo_bpm, sizeof tempo_bits);
  filled = true;
  return inc;
}

void LfoState::run_quiet(std::array<LfoState, 4>& lfos, const std::array<Lfo, 4>& settings,
                         const std::array<uint32_t, 4>& steps, float sr, float tempo_bpm,
                         std::array<RateCache, 4>& caches, QuietIncs& incs) {
  // Most runs owe all four the same count.
  const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps.data()));
  const auto lanes_of = [counts](uint32_t n) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(counts, _mm_set1_epi32(int(n)))));
  };
  uint32_t common = steps[0];
  // Bit l: LFO l owes more steps than all four share.
  int beyond = lanes_of(common) ^ 0xF;
  if (beyond != 0) {
    common = std::min(std::min(steps[0], steps[1]), std::min(steps[2], steps[3]));
    beyond = lanes_of(common) ^ 0xF;
  }
  if (common > 0) {
    const float* inc = incs.of(settings, sr, tempo_bpm, caches);
    float ph[4];
    float x[4];
    for (std::size_t l = 0; l < 4; ++l) ph[l] = x[l] = lfos[l].phase;
    for (uint32_t i = 0; i < common;) {
      i += quiet_lanes(lfos, inc, ph, x, common - i);
      if (i == common) break;
      // A new cycle draws from a seed, and a phase out of its usual range takes the library's
      // truncation: one plain step.
      for (std::size_t l = 0; l < 4; ++l) x[l] = lfos[l].quiet_step(inc[l], ph[l]);
      ++i;
    }
    // Steps still to take set the output themselves. LFOs of the same settings started
    // together share their phases: a sine's value is worked out once for each run of equal
    // phases.
    uint32_t sine_bits = 0;
    float sine = 0.0f;
    bool sine_known = false;
    for (std::size_t l = 0; l < 4; ++l) {
      lfos[l].phase = ph[l];
      if (beyond & (1 << l)) continue;
      if (settings[l].shape != LfoShape::Sin) {
        lfos[l].quiet_output(settings[l], x[l]);
        continue;
      }
      uint32_t bits;
      std::memcpy(&bits, &x[l], sizeof bits);
      if (!sine_known || bits != sine_bits) {
        sine = sine_output(x[l]);
        sine_bits = bits;
        sine_known = true;
      }
      lfos[l].output = sine;
    }
  }
  if (beyond == 0) return;
  for (std::size_t l = 0; l < 4; ++l)
    if (beyond & (1 << l))
      lfos[l].run_quiet(settings[l], steps[l] - common, sr, tempo_bpm, caches[l]);
}

void LfoState::restart(const Lfo& lfo, uint32_t voice_rng, uint32_t index) {
  if (lfo.reset) {
    phase = 0.0f;
    fresh = true;
  }
  seed.state ^= voice_rng + index;
  if (seed.state == 0) seed.state = 1;
}

void LfoState::start_random() {
  const float u1 = seed.next_u();
  const float u2 = seed.next_u();
  phase = u1;
  hold = glide = output = 2.0f * u2 - 1.0f;
  drift = 0.0f;
  origin = 0.0f;
  fresh = false;
}

}  // namespace dobrix
