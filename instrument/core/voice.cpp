// A voice's triggers, release, instability and the shared helpers; the per-sample step is in
// voice_reference.cpp (plain) and voice_fast.cpp (the fast path that must give the same bits).

#include "instrument/core/voice.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/engine_math.h"
#include "instrument/core/tables.h"
#include "instrument/core/voice_steps.h"

namespace dobrix {

namespace {

// 25 ms at 320 kHz; the cap takes hold only at higher rates.
constexpr uint32_t kDuckMaxSamples = 8000;

float peak(const Stereo& s) {
  // maxf ignores a NaN operand: a NaN right value counts as the left one.
  return maxf(std::fabs(s[0]), std::fabs(s[1]));
}

uint32_t nonzero(uint32_t seed) { return seed == 0 ? 1u : seed; }

// Seconds a mirrored release needs to climb from its end (0.0008) to x, R being the release
// time: linear below 0.001, exponential above.
float mirrored_release_seconds(float x, float r) {
  if (x <= vstep::kEnvEnd || r <= 0.0f) return 0.0f;
  if (x <= 0.001f) return r * (x - vstep::kEnvEnd) / 0.001f;
  // Both pieces give 0.2 × r at x = 0.001, so the time has no jump there.
  return 0.2f * r + r * emath::log(x / 0.001f);
}

}  // namespace

float level_gain(float lv) {
  if (lv <= 0.0f) return 0.0f;
  if (lv < 1.0f) return lv * 0.001f;
  if (lv <= 127.0f) return vstep::level_gain_within(lv);
  // A NaN fails the comparisons above and lands here with the levels over 127, whose gain exceeds
  // 1: level 190 gives 10^1.5, about 31.6.
  return emath::pow10(-3.0f * (1.0f - (lv - 1.0f) / 126.0f));
}

// At 48 kHz the time constant is 576 samples and the coefficient about 0.0017, the share of the
// remaining gap closed per sample. The floor of 1 keeps a zero rate from dividing by zero.
float smooth_coeff(float sr) { return 1.0f - emath::exp(-1.0f / (maxf(sr, 1.0f) * 0.012f)); }

ReverseClock reverse_clock(const EnvState& amp, const EnvParams& params, float sr) {
  ReverseClock c;
  if (!amp.reversed) return c;
  // Run backwards, the release stage comes first and climbs to the sustain level, then the decay
  // stage climbs to the peak.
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
  // At least one sample long, so that the step below divides by no zero.
  const float decay = maxf(d, 1.0f / k);

  if (amp.stage == EnvState::Decay) {
    // With sustain 0.5, a decay of 0.1 s and 48 kHz, a level of 0.75 has 0.25 / (0.5 / 4800) =
    // 2400 samples to the peak. A sustain of 1 gives no step, and `samples` keeps its initial
    // value.
    const float step = maxf(1.0f - s, 0.0f) / (k * decay);
    if (step > 1e-8f)
      c.samples = sat_cast<uint32_t>(std::round(maxf((1.0f - amp.level) / step, 0.0f)));
  } else if (amp.stage == EnvState::Release) {
    // The climb still to come is the time from the end up to the sustain level less the time up to
    // the present level; a level already above the sustain counts as zero.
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
  // Has to come before any state changes: it moves the oscillator phases by the sine steps still
  // owed, which must not land on the new strike's phases.
  forget_plan();
  // Read before `active` and `out` are overwritten. A ringing voice keeps its last output as the
  // start of a 16-sample crossfade, which hides the jump to the restarted sound.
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
  // The old state feeds the new seed, so voices with different pasts differ even for the same
  // stamp and note. The arithmetic wraps in 32 bits.
  rng.state = nonzero((trigger_stamp + rng.state) * 0x9E3779B9u + note_number);
  random = rng.next_bipolar();
  // Taken after the first draw; the oscillators, LFOs and filters each derive their own start from
  // it and their index.
  const uint32_t r = rng.state;

  for (uint32_t i = 0; i < kOscs; ++i) oscs[i].trigger(r + i, sound.osc[i].wave, reversed);
  for (uint32_t l = 0; l < kLfos; ++l) lfos[l].restart(sound.lfo[l], r, l);
  for (uint32_t f = 0; f < kFilters; ++f) {
    filters[f].reset();
    filters[f].seed = nonzero(r * 0x85EBCA6Bu + (f + 1) * 0x9E3779B9u);
  }

  // These carry the previous sample into the next; left alone, the old strike would leak into the
  // first sample through FM, filter chains and modulation.
  osc_out = {};
  amount_off = {};
  filter_out = {};
  lfo_rate_off = {};
  lfo_humanise_off = {};
  lfo_depth_off = {};

  roll_instability(sound);
  // Must run before the envelopes open, because they read the sustain offsets that this sets.
  snap_smooth(sound);
  open_envelopes(sound, reversed);
}

// Uses the generator's present state without drawing from it, so a re-strike leaves the random
// sequence where it was.
void Voice::bounce_oscs(const Sound& sound, bool reversed) {
  for (uint32_t i = 0; i < kOscs; ++i) oscs[i].bounce(rng.state + i, sound.osc[i].wave, reversed);
}

void Voice::trigger_tap(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp,
                        bool reversed, float strength, float sample_rate) {
  forget_plan();
  // Ducking wants the new strength both more than 0.2 below the level in effect and under half of
  // it. Against 0.9, a hit of 0.4 ducks and one of 0.5 does not; against 0.3, a hit of 0.12 passes
  // the half test but fails the margin.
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
    // 1200 samples at 48 kHz. The length is kept at 1 or more, since a zero length would mean no
    // glide.
    uint32_t n = sat_cast<uint32_t>(std::round(maxf(sample_rate, 1.0f) * 0.025f));
    n = std::min(n, kDuckMaxSamples);
    glide_left = glide_len = n == 0 ? 1 : n;
    // A forward envelope runs on through a duck; a reversed one has to open again to build up to
    // the new hit.
    if (reversed) open_envelopes(sound, true);
    bounce_oscs(sound, reversed);
    return;
  }

  // Until a sample has been produced, this keeps another tap from ducking into the fresh strike.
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

// The envelopes get the sustain settings with the offsets last stored. The voice stays active: its
// ticks end it later.
void Voice::release(const Sound& sound) {
  forget_plan();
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

  // Full instability gives 0.05: a draw of 1 raises pitch and cutoff factors to 1.05 and shifts a
  // pan by 3.15.
  const float a = float(sound.instability) / 127.0f * 0.05f;
  if (!(a > 0.0f)) return;
  // One draw per item, in a fixed order, skipping items that would not be heard, so that a
  // sound varies the same way from the same trigger.
  for (std::size_t i = 0; i < kOscs; ++i) {
    inst_pitch[i] = 1.0f + a * rng.next_bipolar();
    for (std::size_t j = 0; j < kFmSlots; ++j) {
      // A skipped item takes no draw, so switching a slot on moves the items after it to other
      // draws.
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

// Puts the smoothed values straight at their targets, so that a fresh start does not glide in from
// the previous strike's settings.
void Voice::snap_smooth(const Sound& sound) {
  // Only sound macros are known before the first sample; every other source starts at 0.
  ModAccum acc;
  SlotAmounts amounts{};
  const ModSources none;
  for (std::size_t k = 0; k < kModSlots; ++k) {
    const ModSlot& slot = sound.mods[k];
    if (slot.source.kind != ModSourceKind::Sound || slot.dest.kind == ModDestKind::Off) continue;
    // A slot aimed at its own amount is left out.
    if (slot.dest.kind == ModDestKind::ModAmount && slot.dest.index == k) continue;
    const float value = float(slot.amount) / 127.0f * mod_source_value(slot, sound, none);
    apply_dest(acc, amounts, slot.dest, false, value);
  }
  // Changes to slot amounts do not act on the sums made here; they are carried in `amount_off` for
  // the first sample, as if a previous one had left them.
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
    // Cutoff modulation multiplies where the others add: a sum of 1 takes 1000 Hz to 2000 Hz,
    // before the clamp to 20..20000 Hz.
    smooth_cutoff[f] = clampf(flt.freq_hz * vstep::exp2_or_one(acc.cutoff[f]), 20.0f, 20000.0f);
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

}  // namespace dobrix
