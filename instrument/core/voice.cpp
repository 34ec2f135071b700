#include "instrument/core/voice.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "instrument/core/tables.h"

namespace dobrix {

namespace {

// The forward release ends here (as the envelope's own release does).
constexpr float kEnvEnd = 0.0008f;
constexpr uint32_t kDuckMaxSamples = 8000;

float peak(const Stereo& s) {
  // maxf ignores a NaN operand: a NaN right value counts as the left one.
  return maxf(std::fabs(s[0]), std::fabs(s[1]));
}

void glide(float& x, float target, float k) { x += k * (target - x); }

// 2^x, exact and free at 0, where nearly every modulation offset sits.
float exp2_or_one(float x) { return x == 0.0f ? 1.0f : std::exp2(x); }

// The bits of a float, the key of the caches: equal bits give equal results.
uint32_t bits_of(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

uint32_t nonzero(uint32_t seed) { return seed == 0 ? 1u : seed; }

// Four lanes of the scalar helpers, each lane the same operations in the same order. MAXPS and
// MINPS return their second operand when either is a NaN or both compare equal, which is exactly
// clampf's `x < lo ? lo : x` then `y > hi ? hi : y`, signed zeros and NaN included.
__m128 clamp4(__m128 x, __m128 lo, __m128 hi) { return _mm_min_ps(hi, _mm_max_ps(lo, x)); }
__m128 glide4(__m128 x, __m128 target, __m128 k) {
  return _mm_add_ps(x, _mm_mul_ps(k, _mm_sub_ps(target, x)));
}

// The mixer's gains of one sample after the smoothing, per oscillator: the four send levels
// (0..127, not yet scaled), the dry level (0..1) and the pan position (-1..1).
struct MixGains {
  __m128 send[kOscs];
  __m128 dry;
  __m128 pan;
};

// Glides the mixer smoothers of every oscillator and gives the gains they set. Bank-1 (envelope)
// sends and dry levels go on after the smoothing, so that their shape stays sharp.
MixGains glide_mixer(Voice& v, const Sound& sound, const ModAccum& acc, float k) {
  const __m128 k4 = _mm_set1_ps(k);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(127.0f);
  MixGains g;
  for (std::size_t i = 0; i < kOscs; ++i) {
    const __m128i send =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(sound.mix[i].send.data()));
    const __m128 target =
        clamp4(_mm_add_ps(_mm_cvtepi32_ps(send), _mm_loadu_ps(acc.send[0][i])), zero, top);
    const __m128 s = glide4(_mm_loadu_ps(v.smooth_send[i].data()), target, k4);
    _mm_storeu_ps(v.smooth_send[i].data(), s);
    g.send[i] = clamp4(_mm_add_ps(s, _mm_loadu_ps(acc.send[1][i])), zero, top);
  }
  const auto& m = sound.mix;
  const __m128 dry =
      _mm_setr_ps(float(m[0].dry), float(m[1].dry), float(m[2].dry), float(m[3].dry));
  const __m128 d = glide4(_mm_loadu_ps(v.smooth_dry.data()),
                          clamp4(_mm_add_ps(dry, _mm_loadu_ps(acc.dry[0])), zero, top), k4);
  _mm_storeu_ps(v.smooth_dry.data(), d);
  g.dry = _mm_div_ps(clamp4(_mm_add_ps(d, _mm_loadu_ps(acc.dry[1])), zero, top), top);

  const __m128 edge = _mm_set1_ps(63.0f);
  const __m128 pan =
      _mm_setr_ps(float(m[0].pan), float(m[1].pan), float(m[2].pan), float(m[3].pan));
  const __m128 target =
      clamp4(_mm_add_ps(_mm_add_ps(pan, _mm_loadu_ps(acc.pan)), _mm_loadu_ps(v.inst_pan.data())),
             _mm_sub_ps(zero, edge), edge);
  const __m128 p = glide4(_mm_loadu_ps(v.smooth_pan.data()), target, k4);
  _mm_storeu_ps(v.smooth_pan.data(), p);
  const __m128 one = _mm_set1_ps(1.0f);
  g.pan = clamp4(_mm_div_ps(p, edge), _mm_sub_ps(zero, one), one);
  return g;
}

// Bit i: oscillator i has all-zero send and dry gains and a pan that is a number, so that any
// finite value of it adds only zeros to the mix.
uint8_t unheard_oscs(const MixGains& g) {
  const __m128 zero = _mm_setzero_ps();
  // A NaN pan lane compares unordered with itself.
  const int quiet =
      _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(g.dry, zero), _mm_cmpord_ps(g.pan, g.pan)));
  uint8_t bits = 0;
  for (std::size_t i = 0; i < kOscs; ++i)
    if ((quiet & (1 << i)) && _mm_movemask_ps(_mm_cmpeq_ps(g.send[i], zero)) == 0xF)
      bits = uint8_t(bits | (1u << i));
  return bits;
}

// Adds the oscillators into the filter inputs and the dry sum, oscillator by oscillator.
void mix_oscs(const MixGains& g, const std::array<float, kOscs>& o,
              std::array<float, kFilters>& filter_in, float& dry_l, float& dry_r) {
  const __m128 top = _mm_set1_ps(127.0f);
  __m128 in = _mm_setzero_ps();
  for (std::size_t i = 0; i < kOscs; ++i)
    in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(o[i]), g.send[i]), top));
  _mm_storeu_ps(filter_in.data(), in);

  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(o.data()), g.dry), _mm_set1_ps(0.5f));
  alignas(16) float l[kOscs];
  alignas(16) float r[kOscs];
  _mm_store_ps(l, _mm_mul_ps(half, _mm_sub_ps(one, g.pan)));
  _mm_store_ps(r, _mm_mul_ps(half, _mm_add_ps(one, g.pan)));
  // The sums stay in oscillator order, in registers.
  float sum_l = dry_l;
  float sum_r = dry_r;
  for (std::size_t i = 0; i < kOscs; ++i) {
    sum_l += l[i];
    sum_r += r[i];
  }
  dry_l = sum_l;
  dry_r = sum_r;
}

// Seconds a mirrored release needs to climb from its end (0.0008) to x, R being the release
// time: linear below 0.001, exponential above.
float mirrored_release_seconds(float x, float r) {
  if (x <= kEnvEnd || r <= 0.0f) return 0.0f;
  if (x <= 0.001f) return r * (x - kEnvEnd) / 0.001f;
  return 0.2f * r + r * std::log(x / 0.001f);
}

}  // namespace

float level_gain(float lv) {
  if (lv <= 0.0f) return 0.0f;
  if (lv < 1.0f) return lv * 0.001f;
  return std::pow(10.0f, -3.0f * (1.0f - (lv - 1.0f) / 126.0f));
}

float smooth_coeff(float sr) { return 1.0f - std::exp(-1.0f / (maxf(sr, 1.0f) * 0.012f)); }

ReverseClock reverse_clock(const EnvState& amp, const EnvParams& params, float sr) {
  ReverseClock c;
  if (!amp.reversed) return c;
  switch (amp.stage) {
    case EnvState::Release:
      c.phase = ReverseClock::Rising;
      break;
    case EnvState::Sustain:
      c.phase = ReverseClock::Holding;
      break;
    case EnvState::Decay:
      c.phase = ReverseClock::Peaking;
      break;
    default:
      c.phase = ReverseClock::Past;
      break;
  }

  const auto& lut = adsr_seconds_lut();
  const float k = maxf(sr, 1.0f);
  const float s = sustain_level(params[2]);
  const float d = lut[std::size_t(params[1])];
  const float r = lut[std::size_t(params[3])];
  const float decay = maxf(d, 1.0f / k);

  if (amp.stage == EnvState::Decay) {
    const float step = maxf(1.0f - s, 0.0f) / (k * decay);
    if (step > 1e-8f)
      c.samples = sat_cast<uint32_t>(std::round(maxf((1.0f - amp.level) / step, 0.0f)));
  } else if (amp.stage == EnvState::Release) {
    const float t =
        mirrored_release_seconds(s, r) - mirrored_release_seconds(clampf(amp.level, 0.0f, 1.0f), r);
    c.samples = sat_cast<uint32_t>(std::round(k * maxf(t, 0.0f)));
    c.decay_samples = sat_cast<uint32_t>(std::round(k * decay));
  }
  return c;
}

void Voice::allocate_combs(float sample_rate) {
  for (FilterState& f : filters) {
    if (!f.comb) f.comb.emplace();
    f.comb->prepare(sample_rate);
  }
}

void Voice::trigger(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp, bool reversed,
                    float vel) {
  const bool was_ringing = active && peak(out) > kRinging;
  active = true;
  gate = true;
  note = note_number;
  velocity = strike_level = clampf(vel, 0.0f, 1.0f);
  stamp = trigger_stamp;
  glide_left = 0;
  fade_left = fade_len = 0;
  sounded = false;
  pre_fade = {0.0f, 0.0f};
  if (was_ringing) {
    xfade_from = out;
    xfade_left = xfade_len = kXfadeSamples;
  } else {
    out = {0.0f, 0.0f};
    xfade_left = xfade_len = 0;
  }
  restart(note_number, sound, trigger_stamp, reversed);
}

// Everything a fresh start renews: the random values, oscillators, LFOs, filters, offsets,
// instability, smoothed values and envelopes.
void Voice::restart(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp,
                    bool reversed) {
  rng.state = nonzero((trigger_stamp + rng.state) * 0x9E3779B9u + note_number);
  random = rng.next_bipolar();
  const uint32_t r = rng.state;

  for (uint32_t i = 0; i < kOscs; ++i) oscs[i].trigger(r + i, sound.osc[i].wave, reversed);
  for (uint32_t l = 0; l < kLfos; ++l) lfos[l].restart(sound.lfo[l], r, l);
  for (uint32_t f = 0; f < kFilters; ++f) {
    filters[f].reset();
    filters[f].seed = nonzero(r * 0x85EBCA6Bu + (f + 1) * 0x9E3779B9u);
  }

  osc_out = {};
  amount_off = {};
  filter_out = {};
  lfo_rate_off = {};
  lfo_humanise_off = {};
  lfo_depth_off = {};

  roll_instability(sound);
  snap_smooth(sound);
  open_envelopes(sound, reversed);
}

void Voice::bounce_oscs(const Sound& sound, bool reversed) {
  for (uint32_t i = 0; i < kOscs; ++i) oscs[i].bounce(rng.state + i, sound.osc[i].wave, reversed);
}

void Voice::trigger_tap(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp,
                        bool reversed, float strength, float sample_rate) {
  const float s = clampf(strength, 0.0f, 1.0f);
  // A soft hit into a loudly ringing voice only lowers its level: restarting would cut the ring.
  const bool duck = active && sounded && fade_left == 0 && strike_level > s + 0.2f &&
                    peak(pre_fade) > kRinging && strike_level * 0.5f > s;
  const bool was_active = active;
  active = true;
  gate = false;
  note = note_number;
  velocity = s;
  stamp = trigger_stamp;
  fade_left = fade_len = 0;

  if (duck) {
    // A 25 ms raised-cosine glide of the velocity down to the new strength.
    glide_from = strike_level;
    uint32_t n = sat_cast<uint32_t>(std::round(maxf(sample_rate, 1.0f) * 0.025f));
    n = std::min(n, kDuckMaxSamples);
    glide_left = glide_len = n == 0 ? 1 : n;
    if (reversed) open_envelopes(sound, true);
    bounce_oscs(sound, reversed);
    return;
  }

  sounded = false;
  pre_fade = {0.0f, 0.0f};
  glide_left = 0;
  strike_level = s;
  if (was_active) {
    // A re-strike: the envelopes and oscillators start again, everything else runs on.
    if (peak(out) > kRinging) {
      xfade_from = out;
      xfade_left = xfade_len = kXfadeSamples;
    }
    open_envelopes(sound, reversed);
    bounce_oscs(sound, reversed);
  } else {
    restart(note_number, sound, trigger_stamp, reversed);
  }
}

void Voice::release(const Sound& sound) {
  gate = false;
  amp_env.release(env_param(sound.amp.sustain, amp_off[2]));
  for (std::size_t e = 0; e < kEnvs; ++e)
    envs[e].release(env_param(sound.env[e].sustain, env_sustain_off[e]));
}

void Voice::open_envelopes(const Sound& sound, bool reversed) {
  amp_env.open(reversed, env_param(sound.amp.sustain, amp_off[2]));
  for (std::size_t e = 0; e < kEnvs; ++e)
    envs[e].open(reversed, env_param(sound.env[e].sustain, env_sustain_off[e]));
}

void Voice::roll_instability(const Sound& sound) {
  inst_pitch.fill(1.0f);
  inst_fm = {};
  inst_pan = {};
  inst_cutoff.fill(1.0f);
  inst_res = {};
  inst_drive = {};
  inst_filter_pan = {};

  const float a = float(sound.instability) / 127.0f * 0.05f;
  if (!(a > 0.0f)) return;
  // One draw per item, in a fixed order, skipping items that would not be heard, so that a
  // sound varies the same way from the same trigger.
  for (std::size_t i = 0; i < kOscs; ++i) {
    inst_pitch[i] = 1.0f + a * rng.next_bipolar();
    for (std::size_t j = 0; j < kFmSlots; ++j) {
      const FmSlot& slot = sound.fm[i].slots[j];
      if (slot.source.kind != FmSource::Kind::Off)
        inst_fm[i][j] = a * rng.next_bipolar() * float(slot.amount);
    }
    if (sound.mix[i].dry != 0) inst_pan[i] = a * rng.next_bipolar() * 63.0f;
  }
  for (std::size_t f = 0; f < kFilters; ++f) {
    const Filter& flt = sound.filters[f];
    inst_cutoff[f] = 1.0f + a * rng.next_bipolar();
    inst_res[f] = a * rng.next_bipolar() * float(flt.res);
    if (flt.drive != 0) inst_drive[f] = a * rng.next_bipolar() * float(flt.drive);
    if (flt.gain != 0 && !flt.chain) inst_filter_pan[f] = a * rng.next_bipolar() * 63.0f;
  }
}

void Voice::snap_smooth(const Sound& sound) {
  // Only sound macros are known before the first sample; every other source starts at 0.
  ModAccum acc;
  SlotAmounts amounts{};
  const ModSources none;
  for (std::size_t k = 0; k < kModSlots; ++k) {
    const ModSlot& slot = sound.mods[k];
    if (slot.source.kind != ModSourceKind::Sound || slot.dest.kind == ModDestKind::Off) continue;
    if (slot.dest.kind == ModDestKind::ModAmount && slot.dest.index == k) continue;
    const float value = float(slot.amount) / 127.0f * mod_source_value(slot, sound, none);
    apply_dest(acc, amounts, slot.dest, false, value);
  }
  acc.amount = amounts;

  for (std::size_t i = 0; i < kOscs; ++i) {
    const OscMix& mix = sound.mix[i];
    smooth_shape[i] = clampf(float(sound.osc[i].shape) + acc.shape[i], 0.0f, 127.0f);
    smooth_dry[i] = clampf(float(mix.dry) + acc.dry[0][i], 0.0f, 127.0f);
    smooth_pan[i] = clampf(float(mix.pan) + acc.pan[i], -63.0f, 63.0f);
    for (std::size_t j = 0; j < kFilters; ++j)
      smooth_send[i][j] = clampf(float(mix.send[j]) + acc.send[0][i][j], 0.0f, 127.0f);
  }
  for (std::size_t f = 0; f < kFilters; ++f) {
    const Filter& flt = sound.filters[f];
    smooth_cutoff[f] = clampf(flt.freq_hz * exp2_or_one(acc.cutoff[f]), 20.0f, 20000.0f);
    smooth_res[f] = clampf(float(flt.res) + acc.res[f], 0.0f, 127.0f);
    smooth_drive[f] = clampf(float(flt.drive) + acc.drive[f], 0.0f, 127.0f);
    smooth_gain[f] = clampf(float(flt.gain) + acc.gain[f], 0.0f, 127.0f);
    smooth_filter_pan[f] = clampf(float(flt.pan) + acc.filter_pan[f], -63.0f, 63.0f);
  }
  smooth_level = clampf(float(sound.level) + acc.amp_level, 0.0f, 127.0f);
  smooth_amp_pan = clampf(float(sound.pan) + acc.amp_pan, -63.0f, 63.0f);

  amp_off = {acc.amp_attack, acc.amp_decay, acc.amp_sustain, acc.amp_release};
  for (std::size_t e = 0; e < kEnvs; ++e) {
    env_attack_off[e] = acc.env_attack[e];
    env_decay_off[e] = acc.env_decay[e];
    env_sustain_off[e] = acc.env_sustain[e];
    env_release_off[e] = acc.env_release[e];
  }
  amount_off = acc.amount;
}

void Voice::EnvCache::update(const Adsr& adsr, const std::array<float, 4>& offs, float sr) {
  const std::array<int32_t, 4> f{adsr.attack, adsr.decay, adsr.sustain, adsr.release};
  if (f == fields && std::memcmp(offs.data(), offsets.data(), sizeof offsets) == 0 &&
      sr == sample_rate)
    return;
  fields = f;
  offsets = offs;
  sample_rate = sr;
  params = env_params(adsr, offs);
  times = env_times(params, sr);
}

Stereo Voice::tick(const Sound& sound, const ModInputs& inputs,
                   std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                   float mpe_pressure, const ActiveSlots* slots) {
  return tick_impl<true>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, slots);
}

Stereo Voice::tick_reference(const Sound& sound, const ModInputs& inputs,
                             std::span<const float, kKitMacros> kit_macros, float sr,
                             float tempo_bpm, float mpe_pressure) {
  return tick_impl<false>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, nullptr);
}

void Voice::catch_up_lfo(std::size_t l, const Sound& sound, float sr, float tempo_bpm) {
  if (lfo_quiet_[l] == 0) return;
  lfos[l].run_quiet(sound.lfo[l], lfo_quiet_[l], sr, tempo_bpm, lfo_rate_cache_[l]);
  lfo_quiet_[l] = 0;
  lfo_unset_ = uint8_t(lfo_unset_ & ~(1u << l));
}

void Voice::settle(const Sound& sound, float sr, float tempo_bpm) {
  for (std::size_t l = 0; l < kLfos; ++l) catch_up_lfo(l, sound, sr, tempo_bpm);
  for (std::size_t l = 0; l < kLfos; ++l)
    if (lfo_unset_ & (1u << l)) lfos[l].output = LfoState::sine_output(lfo_sine_x_[l]);
  lfo_unset_ = 0;
  for (std::size_t i = 0; i < kOscs; ++i)
    if (osc_unset_ & (1u << i)) osc_out[i] = OscState::sine(osc_sine_t_[i], osc_sine_shape_[i]);
  osc_unset_ = 0;
}

void Voice::filter_unchained(const Sound& sound, const ModAccum& acc,
                             const std::array<float, kFilters>& filter_in, float k, float sr,
                             std::array<float, kFilters>& y, float& wet_l, float& wet_r) {
  const auto& fl = sound.filters;
  const __m128 k4 = _mm_set1_ps(k);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(127.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 edge = _mm_set1_ps(63.0f);

  // Without chains every chained sum is +0.
  const __m128 in = _mm_add_ps(_mm_loadu_ps(filter_in.data()), zero);
  const __m128 gain =
      _mm_setr_ps(float(fl[0].gain), float(fl[1].gain), float(fl[2].gain), float(fl[3].gain));
  const __m128 g = glide4(_mm_loadu_ps(smooth_gain.data()),
                          clamp4(_mm_add_ps(gain, _mm_loadu_ps(acc.gain)), zero, top), k4);
  _mm_storeu_ps(smooth_gain.data(), g);
  // A silent, muted end filter is skipped, its smoothers held.
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), in);
  const __m128 run = _mm_or_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(1e-8f)), _mm_cmpgt_ps(g, zero));
  const auto held = [&](float* smoothed, __m128 target) {
    const __m128 old = _mm_loadu_ps(smoothed);
    const __m128 moved = glide4(old, target, k4);
    _mm_storeu_ps(smoothed, _mm_or_ps(_mm_and_ps(run, moved), _mm_andnot_ps(run, old)));
  };
  const __m128 freq = _mm_setr_ps(fl[0].freq_hz, fl[1].freq_hz, fl[2].freq_hz, fl[3].freq_hz);
  const __m128 octaves = _mm_setr_ps(exp2_or_one(acc.cutoff[0]), exp2_or_one(acc.cutoff[1]),
                                     exp2_or_one(acc.cutoff[2]), exp2_or_one(acc.cutoff[3]));
  const __m128 lowest = _mm_set1_ps(20.0f);
  const __m128 highest = _mm_set1_ps(20000.0f);
  held(smooth_cutoff.data(),
       clamp4(_mm_mul_ps(_mm_mul_ps(freq, _mm_loadu_ps(inst_cutoff.data())), octaves), lowest,
              highest));
  const __m128 res =
      _mm_setr_ps(float(fl[0].res), float(fl[1].res), float(fl[2].res), float(fl[3].res));
  held(smooth_res.data(),
       clamp4(_mm_add_ps(_mm_add_ps(res, _mm_loadu_ps(acc.res)), _mm_loadu_ps(inst_res.data())),
              zero, top));
  const __m128 drive =
      _mm_setr_ps(float(fl[0].drive), float(fl[1].drive), float(fl[2].drive), float(fl[3].drive));
  held(smooth_drive.data(), clamp4(_mm_add_ps(_mm_add_ps(drive, _mm_loadu_ps(acc.drive)),
                                              _mm_loadu_ps(inst_drive.data())),
                                   zero, top));

  alignas(16) float input[kFilters];
  alignas(16) float cutoff[kFilters];
  _mm_store_ps(input, in);
  _mm_store_ps(cutoff, clamp4(_mm_loadu_ps(smooth_cutoff.data()), lowest, highest));
  const int running = _mm_movemask_ps(run);
  // The settings test of a resting filter, four lanes at a time (see `calm_settings`).
  const __m128 c4 = _mm_load_ps(cutoff);
  const __m128 r4 = _mm_loadu_ps(smooth_res.data());
  const __m128 d4 = _mm_loadu_ps(smooth_drive.data());
  // A drive of at most 25 gives at most 0.19685 after the division, below the 0.2 where the
  // character stage starts: the divisions are needed only above it.
  __m128 driven = zero;
  if (_mm_movemask_ps(_mm_cmpgt_ps(d4, _mm_set1_ps(25.0f))) != 0) {
    const __m128 ds = clamp4(_mm_div_ps(d4, top), zero, one);
    driven = _mm_cmpgt_ps(_mm_div_ps(_mm_sub_ps(ds, _mm_set1_ps(0.2f)), _mm_set1_ps(0.8f)), zero);
  }
  const __m128 numbers =
      _mm_and_ps(_mm_and_ps(_mm_cmpord_ps(c4, c4), _mm_cmpord_ps(r4, r4)), _mm_cmpord_ps(d4, d4));
  const int calm = (sr > 0.0f && std::isfinite(sr))
                       ? _mm_movemask_ps(_mm_andnot_ps(driven, numbers)) &
                             _mm_movemask_ps(_mm_cmpeq_ps(in, zero))
                       : 0;
  for (std::size_t f = 0; f < kFilters; ++f) {
    if (!(running & (1 << f))) continue;
    if ((calm & (1 << f)) && filters[f].resting(fl[f].kind)) {
      y[f] = FilterState::rest_output(fl[f].kind, input[f]);
    } else {
      y[f] = filters[f].process_cached(fl[f].kind, input[f], cutoff[f], smooth_res[f],
                                       smooth_drive[f], sr);
    }
  }

  // The wet sum of the end filters, filter by filter.
  const __m128 level = _mm_div_ps(g, top);
  const __m128 sounding = _mm_cmpgt_ps(level, zero);
  const __m128 pan =
      _mm_setr_ps(float(fl[0].pan), float(fl[1].pan), float(fl[2].pan), float(fl[3].pan));
  const __m128 old_pan = _mm_loadu_ps(smooth_filter_pan.data());
  const __m128 moved_pan = glide4(old_pan,
                                  clamp4(_mm_add_ps(_mm_add_ps(pan, _mm_loadu_ps(acc.filter_pan)),
                                                    _mm_loadu_ps(inst_filter_pan.data())),
                                         _mm_sub_ps(zero, edge), edge),
                                  k4);
  const __m128 fp = _mm_or_ps(_mm_and_ps(sounding, moved_pan), _mm_andnot_ps(sounding, old_pan));
  _mm_storeu_ps(smooth_filter_pan.data(), fp);
  const __m128 p = clamp4(_mm_div_ps(fp, edge), _mm_sub_ps(zero, one), one);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 ys = _mm_loadu_ps(y.data());
  alignas(16) float l[kFilters];
  alignas(16) float r[kFilters];
  _mm_store_ps(l, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, _mm_sub_ps(one, p)), level), ys));
  _mm_store_ps(r, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, _mm_add_ps(one, p)), level), ys));
  const int heard = _mm_movemask_ps(sounding);
  // Summed in registers: the sums behind the references would go through memory.
  float sum_l = wet_l;
  float sum_r = wet_r;
  for (std::size_t f = 0; f < kFilters; ++f)
    if (heard & (1 << f)) {
      sum_l += l[f];
      sum_r += r[f];
    }
  wet_l = sum_l;
  wet_r = sum_r;
}

template <bool Fast>
Stereo Voice::tick_impl(const Sound& sound, const ModInputs& inputs,
                        std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                        float mpe_pressure, const ActiveSlots* slots) {
  if (!active) return {0.0f, 0.0f};

  // Amplitude envelope and where a reversed one stands.
  float amp;
  ReverseClock clock;
  if constexpr (Fast) {
    amp_cache_.update(sound.amp, amp_off, sr);
    amp = amp_env.advance_times(amp_cache_.times, sr);
    amp_env.gate_rule(gate);
    clock = reverse_clock(amp_env, amp_cache_.params, sr);
  } else {
    const EnvParams amp_params = env_params(sound.amp, amp_off);
    amp = amp_env.advance(amp_params, sr);
    amp_env.gate_rule(gate);
    clock = reverse_clock(amp_env, amp_params, sr);
  }

  std::array<float, kEnvs> env_out{};
  for (std::size_t e = 0; e < kEnvs; ++e) {
    const std::array<float, 4> offs{env_attack_off[e], env_decay_off[e], env_sustain_off[e],
                                    env_release_off[e]};
    if constexpr (Fast) {
      env_cache_[e].update(sound.env[e], offs, sr);
      env_out[e] = envs[e].advance_times(env_cache_[e].times, sr);
    } else {
      env_out[e] = envs[e].advance(env_params(sound.env[e], offs), sr);
    }
    envs[e].gate_rule(gate);
  }

  // End of the voice. A tap never holds the gate, and the first samples of a slow attack are
  // below the end level: the level test waits until the attack is over.
  if (!gate && fade_left == 0 &&
      (amp_env.stage == EnvState::Idle ||
       (amp_env.stage != EnvState::Attack && amp_env.level <= kEnvEnd && !amp_env.reversed))) {
    active = false;
    out = {0.0f, 0.0f};
    return {0.0f, 0.0f};
  }

  std::array<float, kLfos> lfo_out{};
  for (std::size_t l = 0; l < kLfos; ++l) {
    const LfoOffsets offs{lfo_rate_off[l], lfo_humanise_off[l], lfo_depth_off[l]};
    if constexpr (Fast) {
      const uint8_t bit = uint8_t(1u << l);
      if (slots && !(slots->lfos_read & bit)) {
        // Nobody reads the value: plain steps are taken all at once by `settle`, and a sine's
        // value is worked out once.
        if (LfoState::quiet_ok(sound.lfo[l], offs)) {
          ++lfo_quiet_[l];
          continue;
        }
        catch_up_lfo(l, sound, sr, tempo_bpm);
        if (lfos[l].step_unread(sound.lfo[l], offs, sr, tempo_bpm, lfo_rate_cache_[l],
                                lfo_sine_x_[l])) {
          lfo_unset_ = uint8_t(lfo_unset_ | bit);
        } else {
          lfo_unset_ = uint8_t(lfo_unset_ & ~bit);
        }
      } else {
        catch_up_lfo(l, sound, sr, tempo_bpm);
        lfo_out[l] = lfos[l].step(sound.lfo[l], offs, sr, tempo_bpm, lfo_rate_cache_[l]);
        lfo_unset_ = uint8_t(lfo_unset_ & ~bit);
      }
    } else {
      lfo_out[l] = lfos[l].step(sound.lfo[l], offs, sr, tempo_bpm);
    }
  }

  ModSources src;
  src.velocity = velocity;
  src.note = note;
  src.aftertouch = inputs.channel_pressure;
  src.poly = inputs.poly[note & 127u];
  src.mpe = mpe_pressure;
  src.pitch_bend = inputs.pitch_bend;
  src.gate = gate;
  src.cc = inputs.cc;
  src.random = random;
  src.lfo = lfo_out;
  src.env = env_out;
  src.amp_env = amp;
  src.osc = osc_out;
  src.kit_macros = kit_macros;
  // The fast path keeps one accumulator that stays zero between samples: clearing all of it
  // every sample would cost more than the few slots most sounds use.
  struct NoAccum {};
  [[maybe_unused]] std::conditional_t<Fast, NoAccum, ModAccum> own_acc;
  ModAccum& acc = [&]() -> ModAccum& {
    if constexpr (Fast) {
      return acc_;
    } else {
      return own_acc;
    }
  }();
  if (Fast && slots) {
    run_mod_slots(acc, sound, src, amount_off, *slots);
  } else {
    run_mod_slots(acc, sound, src, amount_off);
  }
  // These act from the next sample.
  for (std::size_t l = 0; l < kLfos; ++l) {
    lfo_rate_off[l] = acc.lfo_rate[l];
    lfo_humanise_off[l] = acc.lfo_humanise[l];
    lfo_depth_off[l] = acc.lfo_depth[l];
  }
  for (std::size_t e = 0; e < kEnvs; ++e) {
    env_attack_off[e] = acc.env_attack[e];
    env_decay_off[e] = acc.env_decay[e];
    env_sustain_off[e] = acc.env_sustain[e];
    env_release_off[e] = acc.env_release[e];
  }
  amp_off = {acc.amp_attack, acc.amp_decay, acc.amp_sustain, acc.amp_release};
  amount_off = acc.amount;

  if (sr != k_rate_) {
    k_rate_ = sr;
    k_ = smooth_coeff(sr);
  }
  const float k = k_;

  // Oscillators, with FM from the previous sample's outputs. Pitch 0 is note 48 whatever the
  // note played: drums are tuned by their sound, not by their key.
  std::array<float, kOscs> o{};
  // The mixer's gains come first on the fast path (they do not depend on the oscillators), so
  // that an oscillator nobody hears can leave out its wave.
  [[maybe_unused]] MixGains gains;
  [[maybe_unused]] uint8_t unheard = 0;
  if constexpr (Fast) {
    gains = glide_mixer(*this, sound, acc, k);
    if (slots) unheard = uint8_t(unheard_oscs(gains) & ~slots->oscs_read);
    for (std::size_t j = 0; j < kFmSlots; ++j)
      for (std::size_t i = 0; i < kOscs; ++i) {
        const FmSource& src_j = sound.fm[i].slots[j].source;
        if (src_j.kind == FmSource::Kind::Osc && src_j.index < kOscs)
          unheard = uint8_t(unheard & ~(1u << src_j.index));
      }
  }
  for (std::size_t i = 0; i < kOscs; ++i) {
    const Osc& osc = sound.osc[i];
    const FmRow& row = sound.fm[i];
    const float pitch = float(osc.semitones) + float(osc.cents) / 100.0f + acc.pitch[i];
    float inc;
    if constexpr (Fast) {
      IncCache& c = inc_cache_[i];
      const std::array<uint32_t, 3> key{bits_of(pitch), bits_of(inst_pitch[i]), bits_of(sr)};
      if (key != c.key) {
        c.key = key;
        c.inc = 440.0f * std::exp2((pitch + 48.0f - 69.0f) / 12.0f) * inst_pitch[i] / sr;
      }
      inc = c.inc;
    } else {
      inc = 440.0f * std::exp2((pitch + 48.0f - 69.0f) / 12.0f) * inst_pitch[i] / sr;
    }

    float lin = 0.0f;
    float ex = 0.0f;
    for (std::size_t j = 0; j < kFmSlots; ++j) {
      const FmSlot& slot = row.slots[j];
      if (slot.source.kind != FmSource::Kind::Osc || slot.source.index >= kOscs) continue;
      const float m = clampf(float(slot.amount) + acc.fm[i][j] + inst_fm[i][j], 0.0f, 127.0f) /
                      127.0f * osc_out[slot.source.index];
      if (slot.source.law == FmLaw::Linear) {
        lin += 4.0f * m;
      } else {
        ex += 2.0f * m;
      }
    }
    const float exp_fm = exp2_or_one(ex);
    inc = inc * (1.0f + lin) * exp_fm;
    // fmax of a positive number and 0 is that number: the fast path calls it only otherwise.
    if (!row.through_zero && !(Fast && inc > 0.0f)) inc = maxf(inc, 0.0f);

    glide(smooth_shape[i], clampf(float(osc.shape) + acc.shape[i], 0.0f, 127.0f), k);

    const Sample* sample = osc.sample.get();
    float sample_inc = 1.0f;
    // Only Wav reads the sample increment.
    if (sample && osc.wave == Wave::Wav) {
      sample_inc =
          std::exp2(pitch / 12.0f) * inst_pitch[i] * (sample->rate / sr) * (1.0f + lin) * exp_fm;
      if (!row.through_zero) sample_inc = maxf(sample_inc, 0.0f);
    }
    if constexpr (Fast) {
      const uint8_t bit = uint8_t(1u << i);
      // A finite value times zero gains adds only zeros, which leave every sum as it is.
      if ((unheard & bit) && osc.wave == Wave::Sin && !std::isnan(smooth_shape[i]) &&
          std::isfinite(oscs[i].phase)) {
        osc_sine_t_[i] = oscs[i].phase;
        osc_sine_shape_[i] = smooth_shape[i];
        osc_unset_ = uint8_t(osc_unset_ | bit);
        oscs[i].skip_sine(clampf(inc, -0.45f, 0.45f));
        continue;
      }
      osc_unset_ = uint8_t(osc_unset_ & ~bit);
      if (osc.wave == Wave::Sin) {
        o[i] = oscs[i].render_sine(clampf(inc, -0.45f, 0.45f), smooth_shape[i]);
        continue;
      }
    }
    o[i] = oscs[i].render(osc.wave, sample ? &sample->frames : nullptr, clampf(inc, -0.45f, 0.45f),
                          smooth_shape[i], sample_inc, clock);
  }
  // An unset output keeps its stale value until `settle`: nothing reads it before.
  osc_out = o;

  // Mixer. Bank-1 (envelope) sends and dry levels go on after the smoothing, so that their
  // shape stays sharp.
  std::array<float, kFilters> filter_in{};
  float dry_l = 0.0f;
  float dry_r = 0.0f;
  if constexpr (Fast) {
    mix_oscs(gains, o, filter_in, dry_l, dry_r);
  } else {
    for (std::size_t i = 0; i < kOscs; ++i) {
      const OscMix& mix = sound.mix[i];
      for (std::size_t j = 0; j < kFilters; ++j) {
        glide(smooth_send[i][j], clampf(float(mix.send[j]) + acc.send[0][i][j], 0.0f, 127.0f), k);
        filter_in[j] += o[i] * clampf(smooth_send[i][j] + acc.send[1][i][j], 0.0f, 127.0f) / 127.0f;
      }
      glide(smooth_dry[i], clampf(float(mix.dry) + acc.dry[0][i], 0.0f, 127.0f), k);
      const float d = clampf(smooth_dry[i] + acc.dry[1][i], 0.0f, 127.0f) / 127.0f;
      glide(smooth_pan[i], clampf(float(mix.pan) + acc.pan[i] + inst_pan[i], -63.0f, 63.0f), k);
      const float p = clampf(smooth_pan[i] / 63.0f, -1.0f, 1.0f);
      dry_l += o[i] * d * 0.5f * (1.0f - p);
      dry_r += o[i] * d * 0.5f * (1.0f + p);
    }
  }

  // Filters in order: a chain from an earlier filter arrives in the same sample, one from the
  // same or a later filter a sample late.
  std::array<float, kFilters> y{};
  float wet_l = 0.0f;
  float wet_r = 0.0f;
  bool unchained = false;
  if constexpr (Fast)
    unchained = !(sound.filters[0].chain || sound.filters[1].chain || sound.filters[2].chain ||
                  sound.filters[3].chain);
  if (unchained) {
    if constexpr (Fast) filter_unchained(sound, acc, filter_in, k, sr, y, wet_l, wet_r);
  } else {
    for (std::size_t f = 0; f < kFilters; ++f) {
      const Filter& flt = sound.filters[f];
      float chained = 0.0f;
      for (std::size_t g = 0; g < kFilters; ++g) {
        const auto& chain = sound.filters[g].chain;
        if (chain && *chain == f)
          chained += (g < f ? y[g] : filter_out[g]) * smooth_gain[g] / 127.0f;
      }
      const float input = filter_in[f] + chained;
      glide(smooth_gain[f], clampf(float(flt.gain) + acc.gain[f], 0.0f, 127.0f), k);
      // A silent, muted end filter is skipped, its smoothers held.
      if (!(std::fabs(input) >= 1e-8f || smooth_gain[f] > 0.0f || flt.chain)) continue;
      glide(smooth_cutoff[f],
            clampf(flt.freq_hz * inst_cutoff[f] * exp2_or_one(acc.cutoff[f]), 20.0f, 20000.0f), k);
      const float cutoff = clampf(smooth_cutoff[f], 20.0f, 20000.0f);
      glide(smooth_res[f], clampf(float(flt.res) + acc.res[f] + inst_res[f], 0.0f, 127.0f), k);
      glide(smooth_drive[f], clampf(float(flt.drive) + acc.drive[f] + inst_drive[f], 0.0f, 127.0f),
            k);
      if constexpr (Fast) {
        y[f] =
            filters[f].process_cached(flt.kind, input, cutoff, smooth_res[f], smooth_drive[f], sr);
      } else {
        y[f] = filters[f].process(flt.kind, input, cutoff, smooth_res[f], smooth_drive[f], sr);
      }
    }
  }
  filter_out = y;

  for (std::size_t f = 0; f < kFilters && !unchained; ++f) {
    const Filter& flt = sound.filters[f];
    const float g = smooth_gain[f] / 127.0f;
    if (flt.chain || !(g > 0.0f)) continue;
    glide(smooth_filter_pan[f],
          clampf(float(flt.pan) + acc.filter_pan[f] + inst_filter_pan[f], -63.0f, 63.0f), k);
    const float p = clampf(smooth_filter_pan[f] / 63.0f, -1.0f, 1.0f);
    wet_l += 0.5f * (1.0f - p) * g * y[f];
    wet_r += 0.5f * (1.0f + p) * g * y[f];
  }

  // Amplitude stage.
  glide(smooth_level, clampf(float(sound.level) + acc.amp_level, 0.0f, 127.0f), k);
  glide(smooth_amp_pan, clampf(float(sound.pan) + acc.amp_pan, -63.0f, 63.0f), k);
  const float level = clampf(smooth_level, 0.0f, 127.0f);
  float lg;
  if constexpr (Fast) {
    const uint32_t key = bits_of(level);
    if (key != level_key_) {
      level_key_ = key;
      level_gain_ = level_gain(level);
    }
    lg = level_gain_;
  } else {
    lg = level_gain(level);
  }

  if (glide_left != 0 && glide_len != 0) {
    const float t = 1.0f - float(glide_left) / float(glide_len);
    const float c = 0.5f - 0.5f * std::cos(kPi * t);
    --glide_left;
    strike_level = glide_from + c * (velocity - glide_from);
  } else {
    strike_level = velocity;
  }
  const float v = clampf(float(sound.vel_level) / 127.0f, 0.0f, 1.0f);
  const float gain = (1.0f - v + v * strike_level) * amp * lg * 0.22f;

  // The pan law keeps the near side and spills the far side into it.
  const float l0 = wet_l + dry_l;
  const float r0 = wet_r + dry_r;
  const float p = clampf(smooth_amp_pan / 63.0f, -1.0f, 1.0f);
  const float angle = (p > 0.0f ? p : -p) * kPi * 0.5f;
  // cos 0 and sin 0 are exactly 1 and 0: the centred case needs no trigonometry.
  float cs;
  float sn;
  if constexpr (Fast) {
    const uint32_t key = bits_of(angle);
    if (key != angle_key_) {
      angle_key_ = key;
      pan_cos_ = angle == 0.0f ? 1.0f : std::cos(angle);
      pan_sin_ = angle == 0.0f ? 0.0f : std::sin(angle);
    }
    cs = pan_cos_;
    sn = pan_sin_;
  } else {
    cs = angle == 0.0f ? 1.0f : std::cos(angle);
    sn = angle == 0.0f ? 0.0f : std::sin(angle);
  }
  float l;
  float r;
  if (p > 0.0f) {
    l = l0 * cs;
    r = r0 + l0 * sn;
  } else {
    l = l0 + r0 * sn;
    r = r0 * cs;
  }
  l *= gain;
  r *= gain;
  pre_fade = {l, r};

  if (xfade_left > 0) {
    const float t = 1.0f - float(xfade_left) / float(std::max<uint8_t>(xfade_len, 1));
    l = xfade_from[0] + t * (l - xfade_from[0]);
    r = xfade_from[1] + t * (r - xfade_from[1]);
    --xfade_left;
  }

  if (fade_left > 0) {
    const float f = float(fade_left) / float(std::max<uint32_t>(fade_len, 1));
    l *= f;
    r *= f;
    if (--fade_left == 0) active = gate = false;
  }

  if constexpr (Fast) {
    if (slots) {
      clear_mod_slots(acc_, sound, *slots);
    } else {
      acc_ = ModAccum{};
    }
  }

  out = {l, r};
  sounded = true;
  return out;
}

}  // namespace dobrix
