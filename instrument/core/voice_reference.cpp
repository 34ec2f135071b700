// The plain per-sample tick: every step of a voice's sample in order, without caches or
// shortcuts. It is the yardstick of the fast tick (voice_fast.cpp), which must give the same bits.

#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/voice.h"
#include "instrument/core/voice_steps.h"

namespace dobrix {

Stereo Voice::tick_reference(const Sound& sound, const ModInputs& inputs,
                             std::span<const float, kKitMacros> kit_macros, float sr,
                             float tempo_bpm, float mpe_pressure) {
  using vstep::exp2_or_one;
  using vstep::glide;
  if (!active) return {0.0f, 0.0f};

  // Amplitude envelope and where a reversed one stands.
  const EnvParams amp_params = env_params(sound.amp, amp_off);
  const float amp = amp_env.advance(amp_params, sr);
  amp_env.gate_rule(gate);
  const ReverseClock clock = reverse_clock(amp_env, amp_params, sr);

  std::array<float, kEnvs> env_out{};
  for (std::size_t e = 0; e < kEnvs; ++e) {
    const std::array<float, 4> offs{env_attack_off[e], env_decay_off[e], env_sustain_off[e],
                                    env_release_off[e]};
    env_out[e] = envs[e].advance(env_params(sound.env[e], offs), sr);
    envs[e].gate_rule(gate);
  }

  if (vstep::ends(*this)) {
    active = false;
    out = {0.0f, 0.0f};
    return {0.0f, 0.0f};
  }

  std::array<float, kLfos> lfo_out{};
  for (std::size_t l = 0; l < kLfos; ++l) {
    const LfoOffsets offs{lfo_rate_off[l], lfo_humanise_off[l], lfo_depth_off[l]};
    lfo_out[l] = lfos[l].step(sound.lfo[l], offs, sr, tempo_bpm);
  }

  // Modulation slots; some of their offsets act from the next sample.
  ModAccum acc;
  run_mod_slots(acc, sound,
                vstep::sources(*this, inputs, kit_macros, mpe_pressure, lfo_out, env_out, amp),
                amount_off);
  vstep::keep_offsets(*this, acc);

  if (sr != k_rate_) {
    k_rate_ = sr;
    k_ = smooth_coeff(sr);
  }
  const float k = k_;

  // Oscillators, with FM from the previous sample's outputs.
  std::array<float, kOscs> o{};
  for (std::size_t i = 0; i < kOscs; ++i) {
    const Osc& osc = sound.osc[i];
    const FmRow& row = sound.fm[i];
    const float pitch = float(osc.semitones) + float(osc.cents) / 100.0f + acc.pitch[i];
    float inc = vstep::base_inc(pitch, inst_pitch[i], sr);
    float lin;
    float ex;
    vstep::fm_sums(*this, row, acc, i, lin, ex);
    const float exp_fm = exp2_or_one(ex);
    inc = inc * (1.0f + lin) * exp_fm;
    if (!row.through_zero) inc = maxf(inc, 0.0f);
    glide(smooth_shape[i], clampf(float(osc.shape) + acc.shape[i], 0.0f, 127.0f), k);
    const Sample* sample = osc.sample.get();
    const float sample_inc =
        vstep::sample_inc(sample, osc.wave, row, pitch, inst_pitch[i], sr, lin, exp_fm);
    o[i] = oscs[i].render(osc.wave, sample ? &sample->frames : nullptr, clampf(inc, -0.45f, 0.45f),
                          smooth_shape[i], sample_inc, clock);
  }
  osc_out = o;

  // Mixer. Bank-1 (envelope) sends and dry levels go on after the smoothing, so that their
  // shape stays sharp.
  std::array<float, kFilters> filter_in{};
  float dry_l = 0.0f;
  float dry_r = 0.0f;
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

  // Filters in order: a chain from an earlier filter arrives in the same sample, one from the
  // same or a later filter a sample late.
  std::array<float, kFilters> y{};
  for (std::size_t f = 0; f < kFilters; ++f) {
    const Filter& flt = sound.filters[f];
    float chained = 0.0f;
    for (std::size_t g = 0; g < kFilters; ++g) {
      const auto& chain = sound.filters[g].chain;
      if (chain && *chain == f) chained += (g < f ? y[g] : filter_out[g]) * smooth_gain[g] / 127.0f;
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
    y[f] = filters[f].process(flt.kind, input, cutoff, smooth_res[f], smooth_drive[f], sr);
  }
  filter_out = y;

  // The end filters' output mix.
  float wet_l = 0.0f;
  float wet_r = 0.0f;
  for (std::size_t f = 0; f < kFilters; ++f) {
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
  const float lg = level_gain(clampf(smooth_level, 0.0f, 127.0f));
  vstep::strike_step(*this);
  const float gain = vstep::amp_gain(*this, sound, amp, lg);

  const float p = clampf(smooth_amp_pan / 63.0f, -1.0f, 1.0f);
  const float angle = (p > 0.0f ? p : -p) * kPi * 0.5f;
  // cos 0 and sin 0 are exactly 1 and 0: the centred case needs no trigonometry.
  const float cs = angle == 0.0f ? 1.0f : emath::cos(angle);
  const float sn = angle == 0.0f ? 0.0f : emath::sin(angle);
  const Stereo panned = vstep::pan_law(wet_l + dry_l, wet_r + dry_r, p, cs, sn);
  const float l = panned[0] * gain;
  const float r = panned[1] * gain;
  pre_fade = {l, r};

  out = vstep::fades(*this, l, r);
  sounded = true;
  return out;
}

}  // namespace dobrix
