// Block rendering: sub-blocks of at most 64 frames that end exactly where a strike hit falls, every
// active voice ticked a whole sub-block at a time, the sounds mixed with their mutes, the master
// stage, the meters and the clock.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/lanes4.h"

namespace dobrix {

namespace {

constexpr float kMeterSeconds = 0.2f;

// The largest magnitude of the values taken, four at a time; 0 when one is not finite, so that a
// fault resets the meter rather than sticking in it. Magnitudes are never -0, so over finite
// values the largest does not depend on the order they are taken in (and any other value gives
// 0), and zeros that pad a register change nothing.
struct PeakOf {
  // Held, so that a loop that takes values keeps them at hand.
  Consts4 k{};
  __m128 p4 = _mm_setzero_ps();
  __m128 finite4 = _mm_castsi128_ps(_mm_set1_epi32(-1));
  void take(__m128 x) {
    const __m128 a = _mm_andnot_ps(k.sign, x);
    finite4 = _mm_and_ps(finite4, _mm_cmple_ps(a, k.largest));
    p4 = _mm_max_ps(p4, a);
  }
  float value() const {
    __m128 p = _mm_max_ps(p4, _mm_movehl_ps(p4, p4));
    p = _mm_max_ps(p, _mm_shuffle_ps(p, p, 0x55));
    return _mm_movemask_ps(finite4) == 0xF ? _mm_cvtss_f32(p) : 0.0f;
  }
};

// The first `n` floats from `x` on (1 to 4) in the low lanes, the rest +0.
__m128 load_padded(const float* x, std::size_t n) {
  // Two floats need not be aligned as a double: the 64-bit integer load takes any address.
  const auto pair = [](const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  };
  switch (n) {
    case 1:
      return _mm_load_ss(x);
    case 2:
      return pair(x);
    case 3:
      return _mm_movelh_ps(pair(x), _mm_load_ss(x + 2));
    default:
      return _mm_loadu_ps(x);
  }
}

// The largest magnitude of a stretch, as `PeakOf` takes it.
float stretch_peak(const float* x, std::size_t n) {
  PeakOf peak;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) peak.take(_mm_loadu_ps(x + i));
  if (i < n) peak.take(load_padded(x + i, n - i));
  return peak.value();
}

// fmax: a peak that is not a number gives way to the new one.
float meter(float peak, float k, float p) { return maxf(peak * k, p); }

// meter(p, k, 0) of both sides without the library call: a product that is not above +0 (a NaN
// among them) gives +0, as fmax does.
void fall(Stereo& peak, float k) {
  for (float& p : peak) {
    const float x = p * k;
    p = x > 0.0f ? x : 0.0f;
  }
}

}  // namespace

float Engine::tempo_in_force() const {
  float bpm = 120.0f;
  if (clock_override) {
    bpm = kit_tempo;
  } else if (host_tempo > 1.0f) {
    bpm = host_tempo;
  }
  return maxf(bpm, 1.0f);
}

void Engine::render(const Patch& kit, std::span<float> left, std::span<float> right) {
  render(kit, left, right, std::min(left.size(), right.size()));
}

void Engine::render(const Patch& kit, std::span<float> left, std::span<float> right,
                    std::size_t frames) {
  follow_pressure_sources(kit);
  const std::size_t n = std::min({frames, left.size(), right.size()});
  if (n == 0) return;
  hold_plans(kit);
  // What the voices read of the controllers and pressures holds through the call: only the
  // handlers between calls change it.
  ModInputs in;
  in.cc = controllers;
  in.poly = poly_pressure;
  in.channel_pressure = channel_pressure_value;
  in.pitch_bend = pitch_bend_value;

  for (std::size_t pos = 0; pos < n;) {
    fire_due_hits(kit);
    // In double, so that the hit distance and the clock use the same step to the last bit.
    const double b = double(tempo_in_force()) / 60.0 / double(maxf(sample_rate, 1.0f));
    std::size_t len = frames_to_next_hit(std::min(n - pos, kSubBlock), b);
    if (len == 0) len = 1;
    if (!any_voice_active()) {
      render_silent_sub_block(kit, left.data() + pos, right.data() + pos, len, b);
    } else {
      render_sub_block(kit, in, plan_grounds_.mpe, plan_grounds_.macros, left.data() + pos,
                       right.data() + pos, len, b);
    }
    pos += len;
  }
}

void Engine::hold_plans(const Patch& kit) {
  PlanGrounds now;
  now.cc = controllers;
  now.poly = poly_pressure;
  for (std::size_t c = 0; c < now.mpe.size(); ++c) now.mpe[c] = mpe.pressure_of(uint8_t(c));
  for (std::size_t k = 0; k < now.macros.size(); ++k)
    now.macros[k] = clampf(float(kit.macros[k].value) / 127.0f, 0.0f, 1.0f);
  now.channel_pressure = channel_pressure_value;
  now.pitch_bend = pitch_bend_value;
  now.tempo = tempo;
  now.sample_rate = sample_rate;
  // The reference path leaves the plans as they were while the voices move on.
  const uint32_t moved =
      grounds_known_ && !reference_path ? moved_grounds(plan_grounds_, now) : ~0u;
  plan_grounds_ = now;
  grounds_known_ = !reference_path;
  for (std::size_t s = 0; s < kSounds; ++s) {
    // A sound with no voice active and no train live has no plans to end, and nothing of it
    // ticks before the next call, which looks at it again: a voice starts with no plan.
    bool live = strikes[s].live;
    for (int k = 0; k < kSlotsPerSound && !live; ++k) live = slot(int(s), k).active;
    if (!live) continue;
    const Sound& sound = kit.sounds[s];
    const bool same = sound_keys_[s].matches(sound);
    if (!same) {
      sound_keys_[s].take(sound);
      active_slots_[s] = active_mod_slots(sound);
      grounds_read_[s] = grounds_read(sound);
    }
    if (same && (moved & grounds_read_[s]) == 0) continue;
    for (int k = 0; k < kSlotsPerSound; ++k) slot(int(s), k).forget_plan();
  }
}

float Engine::meter_fall(std::size_t len) {
  // Sub-blocks cut at events are mostly of a few lengths: the last answer is kept.
  if (len != fall_.len || sample_rate != fall_.rate) {
    const float k = emath::exp(-float(len) / (kMeterSeconds * sample_rate));
    fall_ = {len, sample_rate, std::isfinite(k) ? k : 1.0f};
  }
  return fall_.k;
}

bool Engine::any_voice_active() {
  // A voice starts only through a trigger, which draws a stamp first: once a scan found every
  // slot silent, the engine stays silent until the trigger counter moves.
  if (silent_at_ == trigger_counter) return false;
  const bool any = std::any_of(slots.begin(), slots.end(), [](const Voice& v) { return v.active; });
  if (any) {
    silent_at_.reset();
  } else {
    silent_at_ = trigger_counter;
  }
  return any;
}

// What a sub-block leaves when no voice sounds, without the inputs and sums only voices use: a
// host block cut at every event's frame renders many short sub-blocks, mostly silent ones.
void Engine::render_silent_sub_block(const Patch& kit, float* left, float* right, std::size_t len,
                                     double b) {
  ++stats_.sub_blocks;
  std::fill(left, left + len, 0.0f);
  std::fill(right, right + len, 0.0f);
  const float k = meter_fall(len);
  for (Stereo& peak : sound_peak) fall(peak, k);
  finish_sub_block(kit, left, right, len, k, b);
}

std::size_t Engine::frames_to_next_hit(std::size_t limit, double b) const {
  // Counted by adding the step as the clock will, rather than by ceil(d / b): the division may
  // come out one frame away from the accumulated clock, and then the hit's frame would depend on
  // where a block began.
  std::size_t len = limit;
  for (const StrikeState& t : strikes) {
    if (!t.live) continue;
    double c = clock;
    std::size_t k = 0;
    while (k < len && c < t.next_at) {
      c += b;
      ++k;
    }
    len = k;
  }
  return len;
}

void Engine::render_sub_block(const Patch& kit, const ModInputs& in,
                              const std::array<float, kChannels>& mpe_p,
                              std::span<const float, kKitMacros> macros, float* left, float* right,
                              std::size_t len, double b) {
  ++stats_.sub_blocks;
  std::fill(left, left + len, 0.0f);
  std::fill(right, right + len, 0.0f);

  const float k = meter_fall(len);

  std::array<float, kSubBlock> acc_l, acc_r;
  std::array<Stereo, kSubBlock> xs;
  std::array<std::array<Stereo, kSubBlock>, Voice::kLanes> lane_xs;
  static_assert(kSubBlock <= Voice::LaneScratch::kSamples);
  for (std::size_t s = 0; s < kSounds; ++s) {
    const Sound& sound = kit.sounds[s];
    const bool muted = kit.mixer.mute[s];
    Stereo& peak = sound_peak[s];
    bool any = false;
    for (int slot_k = 0; slot_k < kSlotsPerSound && !any; ++slot_k)
      any = slot(int(s), slot_k).active;
    if (!any) {
      // A silent sound: its meter falls as it would over a stretch of zeros.
      fall(peak, k);
      continue;
    }
    const ActiveSlots& active = active_slots_[s];
    std::fill_n(acc_l.begin(), len, 0.0f);
    std::fill_n(acc_r.begin(), len, 0.0f);
    int newest = -1;
    // A voice's samples join the sums in slot order, four frames to a register.
    const auto add = [&](const Stereo* x, std::size_t m) {
      static_assert(sizeof(Stereo) == 2 * sizeof(float));
      const auto add_to = [](float* sum, __m128 v) {
        _mm_storeu_ps(sum, _mm_add_ps(_mm_loadu_ps(sum), v));
      };
      std::size_t i = 0;
      for (; i + 4 <= m; i += 4) {
        const __m128 a = _mm_loadu_ps(x[i].data());
        const __m128 c = _mm_loadu_ps(x[i + 2].data());
        const __m128 l = _mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 r = _mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 1, 3, 1));
        add_to(acc_l.data() + i, l);
        add_to(acc_r.data() + i, r);
        if (!muted) {
          add_to(left + i, l);
          add_to(right + i, r);
        }
      }
      for (; i < m; ++i) {
        acc_l[i] += x[i][0];
        acc_r[i] += x[i][1];
        if (!muted) {
          left[i] += x[i][0];
          right[i] += x[i][1];
        }
      }
    };
    // Without chains, or with chains that all run into earlier filters, the voices of the sound
    // go in groups of up to four in slot order, which tick in step with their filters side by
    // side.
    const bool lanes = !reference_path && chains_run_late(sound);
    std::array<Voice*, Voice::kLanes> group{};
    std::array<float, Voice::kLanes> group_mp{};
    std::size_t count = 0;
    const auto run_group = [&] {
      if (count == 1) {
        Voice& v = *group[0];
        const std::size_t m =
            v.tick_run(sound, in, macros, sample_rate, tempo, group_mp[0], active, len, xs.data());
        add(xs.data(), m);
        v.settle(sound, sample_rate, tempo);
      } else if (count > 1) {
        std::array<Stereo*, Voice::kLanes> out{};
        for (std::size_t j = 0; j < count; ++j) out[j] = lane_xs[j].data();
        std::array<std::size_t, Voice::kLanes> taken{};
        Voice::tick_run_lanes(lane_scratch_, group.data(), count, sound, in, macros, sample_rate,
                              tempo, group_mp.data(), active, len, out.data(), taken.data());
        for (std::size_t j = 0; j < count; ++j) {
          add(out[j], taken[j]);
          group[j]->settle(sound, sample_rate, tempo);
        }
      }
      count = 0;
    };
    for (int slot_k = 0; slot_k < kSlotsPerSound; ++slot_k) {
      Voice& v = slot(int(s), slot_k);
      if (!v.active) continue;
      if (newest < 0 || v.stamp >= slot(int(s), newest).stamp) newest = slot_k;
      stats_.voice_samples += len;
      const float mp = mpe_p[v.channel & 0x0Fu];
      if (lanes) {
        group[count] = &v;
        group_mp[count] = mp;
        if (++count == group.size()) run_group();
        continue;
      }
      // Voice-major: each voice renders the whole sub-block while its state is hot.
      std::size_t m = 0;
      if (reference_path) {
        for (; m < len && v.active; ++m)
          xs[m] = v.tick_reference(sound, in, macros, sample_rate, tempo, mp);
      } else {
        m = v.tick_run(sound, in, macros, sample_rate, tempo, mp, active, len, xs.data());
      }
      add(xs.data(), m);
      v.settle(sound, sample_rate, tempo);
    }
    run_group();
    peak[0] = meter(peak[0], k, stretch_peak(acc_l.data(), len));
    peak[1] = meter(peak[1], k, stretch_peak(acc_r.data(), len));
    if (newest >= 0) {
      const Voice& v = slot(int(s), newest);
      for (std::size_t e = 0; e < kEnvs; ++e) env_level[s][e] = v.envs[e].level;
    }
  }

  finish_sub_block(kit, left, right, len, k, b);
}

void Engine::finish_sub_block(const Patch& kit, float* left, float* right, std::size_t len, float k,
                              double b) {
  lfo_display(kit, len);

  // The master gain and the clip, four frames to a register (the lane form of tanh gives the
  // scalar one's bits); the last frames of a sub-block in a register of their own, padded.
  const __m128 master = _mm_set1_ps(float(kit.mixer.master) / 127.0f);
  const bool soft_clip = kit.mixer.soft_clip;
  // The meters take the frames on the way.
  PeakOf peak_l;
  PeakOf peak_r;
  const auto stage = [&](float* l, float* r, __m128 in_l, __m128 in_r) {
    __m128 gl = _mm_mul_ps(in_l, master);
    __m128 gr = _mm_mul_ps(in_r, master);
    if (soft_clip) emath::tanh(gl, gr, gl, gr);
    peak_l.take(gl);
    peak_r.take(gr);
    _mm_storeu_ps(l, gl);
    _mm_storeu_ps(r, gr);
  };
  std::size_t i = 0;
  for (; i + 4 <= len; i += 4)
    stage(left + i, right + i, _mm_loadu_ps(left + i), _mm_loadu_ps(right + i));
  if (i < len) {
    float l[4];
    float r[4];
    stage(l, r, load_padded(left + i, len - i), load_padded(right + i, len - i));
    std::copy(l, l + (len - i), left + i);
    std::copy(r, r + (len - i), right + i);
  }
  master_peak[0] = meter(master_peak[0], k, peak_l.value());
  master_peak[1] = meter(master_peak[1], k, peak_r.value());

  const float bpm = tempo_in_force();
  if (len > 0) tempo = bpm;
  // One step a frame, in turn, as the hit distances count them.
  double c = clock;
#pragma GCC unroll 8
  for (std::size_t f = 0; f < len; ++f) c += b;
  clock = c;
}

}  // namespace dobrix
