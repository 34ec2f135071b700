#pragma once

// Steps of a voice's sample that the plain tick and the fast tick share, each written once so
// that the two cannot drift apart. Only voice sources include this.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/voice.h"

namespace dobrix::vstep {

// The forward release ends here (as the envelope's own release does).
inline constexpr float kEnvEnd = 0.0008f;

// The 12 ms one-pole smoothing: x moves toward the target by k of the distance.
inline void glide(float& x, float target, float k) { x += k * (target - x); }

// emath::exp2(x) to the bit, by its steps in 32nds of x (32 x is exact): two dependent steps
// fewer on the chains of pitch and FM that each tick waits on.
inline float exp2_in_32nds(float x) { return emath::exp2_of_32nds(double(x) * 32.0); }

// 2^x, exact and free at 0, where nearly every modulation offset sits.
inline float exp2_or_one(float x) { return x == 0.0f ? 1.0f : exp2_in_32nds(x); }

// `level_gain` of a level from 1 to 127, where its power lies in -3..0 (`level_gain` takes the
// others). Inline: the ticks wait on it, and a call would pass their values through memory.
[[gnu::always_inline]] inline float level_gain_within(float lv) {
  return emath::pow_of_within(emath::kBase10, -3.0f * (1.0f - (lv - 1.0f) / 126.0f));
}
// The power of `level_gain_within` of four levels, lane by lane.
inline __m128 level_powers(__m128 lv) {
  const __m128 one = _mm_set1_ps(1.0f);
  return _mm_mul_ps(_mm_set1_ps(-3.0f),
                    _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(lv, one), _mm_set1_ps(126.0f))));
}
// `level_gain_within` of `sets` sets of four levels, lane by lane, in place: one call for all.
inline void level_gains_within(__m128* lv, std::size_t sets) {
  for (std::size_t i = 0; i < sets; ++i) lv[i] = level_powers(lv[i]);
  emath::pow_of_within(emath::kBase10, lv, sets, lv);
}

// Sources every voice reads for its modulation slots.
inline ModSources sources(const Voice& v, const ModInputs& inputs,
                          std::span<const float, kKitMacros> kit_macros, float mpe_pressure,
                          const std::array<float, kLfos>& lfo_out,
                          const std::array<float, kEnvs>& env_out, float amp) {
  ModSources src;
  src.velocity = v.velocity;
  src.note = v.note;
  src.aftertouch = inputs.channel_pressure;
  src.poly = inputs.poly[v.note & 127u];
  src.mpe = mpe_pressure;
  src.pitch_bend = inputs.pitch_bend;
  src.gate = v.gate;
  src.cc = inputs.cc;
  src.random = v.random;
  src.lfo = lfo_out;
  src.env = env_out;
  src.amp_env = amp;
  src.osc = v.osc_out;
  src.kit_macros = kit_macros;
  return src;
}

// End of the voice, after the envelopes. A tap never holds the gate, and the first samples of a
// slow attack are below the end level: the level test waits until the attack is over.
inline bool ends(const Voice& v) {
  const EnvState& a = v.amp_env;
  return !v.gate && v.fade_left == 0 &&
         (a.stage == EnvState::Idle ||
          (a.stage != EnvState::Attack && a.level <= kEnvEnd && !a.reversed));
}

// The offsets that act from the next sample.
inline void keep_offsets(Voice& v, const ModAccum& acc) {
  for (std::size_t l = 0; l < kLfos; ++l) {
    v.lfo_rate_off[l] = acc.lfo_rate[l];
    v.lfo_humanise_off[l] = acc.lfo_humanise[l];
    v.lfo_depth_off[l] = acc.lfo_depth[l];
  }
  for (std::size_t e = 0; e < kEnvs; ++e) {
    v.env_attack_off[e] = acc.env_attack[e];
    v.env_decay_off[e] = acc.env_decay[e];
    v.env_sustain_off[e] = acc.env_sustain[e];
    v.env_release_off[e] = acc.env_release[e];
  }
  v.amp_off = {acc.amp_attack, acc.amp_decay, acc.amp_sustain, acc.amp_release};
  v.amount_off = acc.amount;
}

// An oscillator's base increment in cycles per sample. Pitch 0 is note 48 whatever the note
// played: drums are tuned by their sound, not by their key.
inline float base_inc(float pitch, float inst_pitch, float sr) {
  return 440.0f * exp2_in_32nds((pitch + 48.0f - 69.0f) / 12.0f) * inst_pitch / sr;
}
// `exp2_or_one` of four values, lane by lane.
inline __m128 exp2_or_ones(__m128 x) {
  return lanes_detail::blend(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f),
                             emath::exp2(x));
}
// `base_inc` of four pitches, lane by lane.
inline __m128 base_incs(__m128 pitch, float inst_pitch, float sr) {
  const __m128 octaves =
      _mm_div_ps(_mm_sub_ps(_mm_add_ps(pitch, _mm_set1_ps(48.0f)), _mm_set1_ps(69.0f)),
                 _mm_set1_ps(12.0f));
  const __m128 hz = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(440.0f), emath::exp2(octaves)),
                               _mm_set1_ps(inst_pitch));
  return _mm_div_ps(hz, _mm_set1_ps(sr));
}

// The FM sums of oscillator i from the previous sample's outputs: linear and exponential.
inline void fm_sums(const Voice& v, const FmRow& row, const ModAccum& acc, std::size_t i,
                    float& lin, float& ex) {
  lin = 0.0f;
  ex = 0.0f;
  for (std::size_t j = 0; j < kFmSlots; ++j) {
    const FmSlot& slot = row.slots[j];
    if (slot.source.kind != FmSource::Kind::Osc || slot.source.index >= kOscs) continue;
    const float m = clampf(float(slot.amount) + acc.fm[i][j] + v.inst_fm[i][j], 0.0f, 127.0f) /
                    127.0f * v.osc_out[slot.source.index];
    if (slot.source.law == FmLaw::Linear) {
      lin += 4.0f * m;
    } else {
      ex += 2.0f * m;
    }
  }
}

// The sample increment of a Wav oscillator (only that wave reads it).
inline float sample_inc(const Sample* sample, Wave wave, const FmRow& row, float pitch,
                        float inst_pitch, float sr, float lin, float exp_fm) {
  if (!sample || wave != Wave::Wav) return 1.0f;
  float s = emath::exp2(pitch / 12.0f) * inst_pitch * (sample->rate / sr) * (1.0f + lin) * exp_fm;
  if (!row.through_zero) s = maxf(s, 0.0f);
  return s;
}

// Velocity in effect: a raised-cosine glide after a soft re-strike, else the velocity.
inline void strike_step(Voice& v) {
  if (v.glide_left != 0 && v.glide_len != 0) {
    const float t = 1.0f - float(v.glide_left) / float(v.glide_len);
    const float c = 0.5f - 0.5f * emath::cos(kPi * t);
    --v.glide_left;
    v.strike_level = v.glide_from + c * (v.velocity - v.glide_from);
  } else {
    v.strike_level = v.velocity;
  }
}

// The amplitude stage's gain from the velocity in effect, the envelope and the level gain.
inline float amp_gain(const Voice& v, const Sound& sound, float amp, float level_gain) {
  const float vl = clampf(float(sound.vel_level) / 127.0f, 0.0f, 1.0f);
  return (1.0f - vl + vl * v.strike_level) * amp * level_gain * 0.22f;
}

// The pan law keeps the near side and spills the far side into it; `cs` and `sn` are the cosine
// and sine of the angle of p.
inline Stereo pan_law(float l0, float r0, float p, float cs, float sn) {
  if (p > 0.0f) return {l0 * cs, r0 + l0 * sn};
  return {l0 + r0 * sn, r0 * cs};
}
// The same of four samples, one to a lane.
inline void pan_law(__m128& l, __m128& r, float p, float cs, float sn) {
  if (p > 0.0f) {
    r = _mm_add_ps(r, _mm_mul_ps(l, _mm_set1_ps(sn)));
    l = _mm_mul_ps(l, _mm_set1_ps(cs));
  } else {
    l = _mm_add_ps(l, _mm_mul_ps(r, _mm_set1_ps(sn)));
    r = _mm_mul_ps(r, _mm_set1_ps(cs));
  }
}

// The re-trigger crossfade and the steal fade, after the amplitude stage.
inline Stereo fades(Voice& v, float l, float r) {
  if (v.xfade_left > 0) {
    const float t = 1.0f - float(v.xfade_left) / float(std::max<uint8_t>(v.xfade_len, 1));
    l = v.xfade_from[0] + t * (l - v.xfade_from[0]);
    r = v.xfade_from[1] + t * (r - v.xfade_from[1]);
    --v.xfade_left;
  }
  if (v.fade_left > 0) {
    const float f = float(v.fade_left) / float(std::max<uint32_t>(v.fade_len, 1));
    l *= f;
    r *= f;
    if (--v.fade_left == 0) v.active = v.gate = false;
  }
  return {l, r};
}

}  // namespace dobrix::vstep
