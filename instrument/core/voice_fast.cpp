// The fast per-sample tick: the steps of voice_reference.cpp with caches keyed on the exact bits
// of their inputs, the mixer and the unchained filters four lanes at a time, and the values
// nobody reads left to `settle`. Every output bit equals the plain tick's.

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "instrument/core/engine_math.h"
#include "instrument/core/filter_steps.h"
#include "instrument/core/lanes4.h"
#include "instrument/core/phase_lanes.h"
#include "instrument/core/voice.h"
#include "instrument/core/voice_steps.h"

namespace dobrix {

namespace {

using vstep::exp2_or_one;

// The bits of a float, the key of the caches: equal bits give equal results.
uint32_t bits_of(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// `step_env` of a step that leaves the attack, decay or release, or of any other stage. Out of
// line: the ticks' loop is shorter without the stage dispatch of each envelope.
[[gnu::noinline]] float step_env_across(EnvState& env, const EnvTimes& times, const EnvSteps& steps,
                                        float sr, bool gate, bool& rests) {
  const float out = env.advance_steps(times, steps, sr);
  env.gate_rule(gate);
  rests = !env.reversed && (env.stage == EnvState::Sustain ||
                            (env.stage == EnvState::Idle && bits_of(env.level) == 0));
  return out;
}

// One envelope step and the gate rule. `rests` is set to whether a step would leave the envelope
// as it is and give clampf(level) again while its times stay the same: a forward envelope idle
// at +0, or sustaining with the gate held (a forward step leaves a sustain at its sustain level,
// and a sustain that the gate rule leaves in place has the gate held).
[[gnu::always_inline]] inline float step_env(EnvState& env, const EnvTimes& times,
                                             const EnvSteps& steps, float sr, bool gate,
                                             bool& rests) {
  // Most steps stay within the attack, decay or release; such a step never rests.
  if (float within; env.advance_within(times, steps, within)) [[likely]] {
    rests = false;
    return within;
  }
  // Through a flag of its own: the caller's stays out of memory, and its test folds away on the
  // usual path.
  bool across_rests;
  const float out = step_env_across(env, times, steps, sr, gate, across_rests);
  rests = across_rests;
  return out;
}

// Whether every offset a voice keeps for the next sample already holds the bits `keep_offsets`
// would store from `acc`.
bool carried_same(const Voice& v, const ModAccum& acc) {
  uint32_t diff = 0;
  const auto add = [&diff](const float* x, const float* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) diff |= bits_of(x[i]) ^ bits_of(y[i]);
  };
  add(v.lfo_rate_off.data(), acc.lfo_rate, kLfos);
  add(v.lfo_humanise_off.data(), acc.lfo_humanise, kLfos);
  add(v.lfo_depth_off.data(), acc.lfo_depth, kLfos);
  add(v.env_attack_off.data(), acc.env_attack, kEnvs);
  add(v.env_decay_off.data(), acc.env_decay, kEnvs);
  add(v.env_sustain_off.data(), acc.env_sustain, kEnvs);
  add(v.env_release_off.data(), acc.env_release, kEnvs);
  const float amp[4] = {acc.amp_attack, acc.amp_decay, acc.amp_sustain, acc.amp_release};
  add(v.amp_off.data(), amp, 4);
  add(v.amount_off.data(), acc.amount.data(), kModSlots);
  return diff == 0;
}

// Four lanes of the scalar helpers, each lane the same operations in the same order.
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

// Which of the targets a smoother may come to rest at alone a listed slot writes: bit i the
// shape of oscillator i, bit kOscs the amplitude stage's pan.
uint8_t smoothed_writes(const SlotLanes& listed) {
  constexpr std::size_t shape = offsetof(ModAccum, shape) / sizeof(float);
  constexpr std::size_t pan = offsetof(ModAccum, amp_pan) / sizeof(float);
  uint8_t bits = 0;
  for (std::size_t i = 0; i < listed.count; ++i) {
    const std::size_t f = listed.field[i];
    if (f >= shape && f < shape + kOscs) bits = uint8_t(bits | (1u << (f - shape)));
    if (f == pan) bits = uint8_t(bits | (1u << kOscs));
  }
  return bits;
}

// Which of the gains a listed slot moves through the targets the mixer takes as they are or
// smooths: bit 0 the sends, bit 1 the dry levels (of the envelope bank), bit 2 a target the
// smoothers read (a send or dry level of bank 0, or a mixer pan).
constexpr uint8_t kMovesSends = 1;
constexpr uint8_t kMovesDry = 2;
constexpr uint8_t kMovesSmoothed = 4;
uint8_t mixer_moves(const SlotLanes& listed) {
  constexpr std::size_t kFloat = sizeof(float);
  const auto within = [](std::size_t f, std::size_t from, std::size_t n) {
    return f >= from && f < from + n;
  };
  constexpr std::size_t send = offsetof(ModAccum, send) / kFloat;
  constexpr std::size_t dry = offsetof(ModAccum, dry) / kFloat;
  uint8_t moves = 0;
  for (std::size_t i = 0; i < listed.count; ++i) {
    const std::size_t f = listed.field[i];
    if (within(f, send, kOscs * kFilters) || within(f, dry, kOscs) ||
        within(f, offsetof(ModAccum, pan) / kFloat, kOscs))
      moves |= kMovesSmoothed;
    if (within(f, send + kOscs * kFilters, kOscs * kFilters)) moves |= kMovesSends;
    if (within(f, dry + kOscs, kOscs)) moves |= kMovesDry;
  }
  return moves;
}

// The plan's gains brought up to date for mixer smoothers that rest: the envelope bank's sends
// and dry levels that `moves` names are added to the resting values again, as `glide_mixer`
// adds them after a step that leaves the smoothers as they are.
template <typename Plan>
void hold_gains(const Voice& v, const ModAccum& acc, uint8_t moves, Plan& plan) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(127.0f);
  if (moves & kMovesSends)
    for (std::size_t i = 0; i < kOscs; ++i)
      _mm_store_ps(plan.send[i], clamp4(_mm_add_ps(_mm_loadu_ps(v.smooth_send[i].data()),
                                                   _mm_loadu_ps(acc.send[1][i])),
                                        zero, top));
  if (moves & kMovesDry)
    _mm_store_ps(plan.dry, _mm_div_ps(clamp4(_mm_add_ps(_mm_loadu_ps(v.smooth_dry.data()),
                                                        _mm_loadu_ps(acc.dry[1])),
                                             zero, top),
                                      top));
}

// The mixer's gains kept in a run's plan, and back.
template <typename Plan>
void plan_gains(Plan& plan, const MixGains& g) {
  for (std::size_t i = 0; i < kOscs; ++i) _mm_store_ps(plan.send[i], g.send[i]);
  _mm_store_ps(plan.dry, g.dry);
  _mm_store_ps(plan.pan, g.pan);
}
template <typename Plan>
MixGains planned_gains(const Plan& plan) {
  MixGains g;
  for (std::size_t i = 0; i < kOscs; ++i) g.send[i] = _mm_load_ps(plan.send[i]);
  g.dry = _mm_load_ps(plan.dry);
  g.pan = _mm_load_ps(plan.pan);
  return g;
}

// The oscillators of `lanes` (bit i: oscillator i) with all-zero send gains and a pan that is a
// number.
uint8_t sendless_oscs(const MixGains& g, int lanes = 0xF) {
  const __m128 zero = _mm_setzero_ps();
  // A NaN pan lane compares unordered with itself.
  const int quiet = lanes & _mm_movemask_ps(_mm_cmpord_ps(g.pan, g.pan));
  uint8_t bits = 0;
  for (std::size_t i = 0; i < kOscs; ++i)
    if ((quiet & (1 << i)) && _mm_movemask_ps(_mm_cmpeq_ps(g.send[i], zero)) == 0xF)
      bits = uint8_t(bits | (1u << i));
  return bits;
}

// Bit i: oscillator i has all-zero send and dry gains and a pan that is a number, so that any
// finite value of it adds only zeros to the mix; with `sendless`, for gains whose sends and
// pans gave `sendless_oscs` that.
uint8_t unheard_oscs(const MixGains& g, std::optional<uint8_t> sendless) {
  const int dry_off = _mm_movemask_ps(_mm_cmpeq_ps(g.dry, _mm_setzero_ps()));
  return sendless ? uint8_t(dry_off & *sendless) : sendless_oscs(g, dry_off);
}

// The oscillators' outputs in one register. Built from the values rather than loaded from the
// array they were stored to one by one: a wide load of narrow stores stalls until they retire.
__m128 osc_lanes(const std::array<float, kOscs>& o) { return _mm_setr_ps(o[0], o[1], o[2], o[3]); }

// Adds the four lanes of `l` to `sum_l` and those of `r` to `sum_r`, lane by lane in order, both
// sums side by side in the two low lanes.
[[gnu::always_inline]] inline void add_in_order(__m128 l, __m128 r, float& sum_l, float& sum_r) {
  const __m128 lr01 = _mm_unpacklo_ps(l, r);
  const __m128 lr23 = _mm_unpackhi_ps(l, r);
  __m128 sums = _mm_add_ps(_mm_setr_ps(sum_l, sum_r, 0.0f, 0.0f), lr01);
  sums = _mm_add_ps(sums, _mm_movehl_ps(lr01, lr01));
  sums = _mm_add_ps(sums, lr23);
  sums = _mm_add_ps(sums, _mm_movehl_ps(lr23, lr23));
  sum_l = _mm_cvtss_f32(sums);
  sum_r = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 0x55));
}

// Adds the oscillators `o` (one per lane) into the filter inputs and the dry sum, oscillator by
// oscillator.
// Inline: a call would pass the gains through memory.
[[gnu::always_inline]] inline void mix_oscs(const MixGains& g, __m128 o,
                                            std::array<float, kFilters>& filter_in, float& dry_l,
                                            float& dry_r) {
  const __m128 top = _mm_set1_ps(127.0f);
  __m128 in = _mm_setzero_ps();
  in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(_mm_shuffle_ps(o, o, 0x00), g.send[0]), top));
  in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(_mm_shuffle_ps(o, o, 0x55), g.send[1]), top));
  in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(_mm_shuffle_ps(o, o, 0xAA), g.send[2]), top));
  in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(_mm_shuffle_ps(o, o, 0xFF), g.send[3]), top));
  static_assert(kOscs == 4);
  _mm_storeu_ps(filter_in.data(), in);

  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_mul_ps(_mm_mul_ps(o, g.dry), _mm_set1_ps(0.5f));
  add_in_order(_mm_mul_ps(half, _mm_sub_ps(one, g.pan)), _mm_mul_ps(half, _mm_add_ps(one, g.pan)),
               dry_l, dry_r);
}

// `mix_oscs` leaving out the unheard oscillators whose outputs `o4` are finite: each adds zeros (a
// finite value times zero gains, with a pan that is a number), and the sums start at +0 and never
// become -0, so that adding a zero leaves their bits. Most sounds hear one or two oscillators,
// whose dry terms are then cheaper one by one.
[[gnu::always_inline]] inline void mix_heard(const MixGains& g, __m128 o4, uint8_t unheard,
                                             std::array<float, kFilters>& filter_in, float& dry_l,
                                             float& dry_r) {
  const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), o4),
                                     _mm_set1_ps(std::numeric_limits<float>::infinity()));
  const unsigned zeros = unheard & unsigned(_mm_movemask_ps(finite));
  if (zeros == 0) {
    mix_oscs(g, o4, filter_in, dry_l, dry_r);
    return;
  }
  alignas(16) float dry[kOscs];
  alignas(16) float pan[kOscs];
  _mm_store_ps(dry, g.dry);
  _mm_store_ps(pan, g.pan);
  const __m128 top = _mm_set1_ps(127.0f);
  __m128 in = _mm_setzero_ps();
  // Oscillator i's terms, as `mix_oscs` adds them lane by lane.
  const auto add = [&](std::size_t i, __m128 oi) {
    in = _mm_add_ps(in, _mm_div_ps(_mm_mul_ps(oi, g.send[i]), top));
    const float half = _mm_cvtss_f32(oi) * dry[i] * 0.5f;
    dry_l += half * (1.0f - pan[i]);
    dry_r += half * (1.0f + pan[i]);
  };
  static_assert(kOscs == 4);
  if (!(zeros & 1)) add(0, _mm_shuffle_ps(o4, o4, 0x00));
  if (!(zeros & 2)) add(1, _mm_shuffle_ps(o4, o4, 0x55));
  if (!(zeros & 4)) add(2, _mm_shuffle_ps(o4, o4, 0xAA));
  if (!(zeros & 8)) add(3, _mm_shuffle_ps(o4, o4, 0xFF));
  _mm_storeu_ps(filter_in.data(), in);
}

// The steps of a voice's filters in `run` (bit f for filter f), none of whose inputs waits on
// another's output (see `step_filters_side_by_side`).
[[gnu::always_inline]] inline void step_filters(std::array<FilterState, kFilters>& filters,
                                                const std::array<Filter, kFilters>& fl,
                                                unsigned run, unsigned calm, const float* in,
                                                const float* cutoff, const float* res,
                                                const float* drive, float sr,
                                                std::array<float, kFilters>& y) {
  static_assert(kFilters == 4, "one filter per lane");
  FilterState* const fs[4] = {&filters[0], &filters[1], &filters[2], &filters[3]};
  const FilterKind kinds[4] = {fl[0].kind, fl[1].kind, fl[2].kind, fl[3].kind};
  step_filters_side_by_side(fs, kinds, run, calm, in, cutoff, res, drive, sr, y.data());
}

}  // namespace

// Out of line: the usual path of `move_offsets` then keeps to a few registers.
[[gnu::noinline]] void Voice::EnvCache::round_settings(unsigned round) {
  bool moved = false;
  for (; round != 0; round &= round - 1) {
    const auto i = std::size_t(std::countr_zero(round));
    const int32_t n = env_param(fields[i], offsets[i]);
    moved = moved || n != params[i];
    params[i] = n;
  }
  if (moved) {
    times = env_times(params, sample_rate);
    steps = env_steps(times, sample_rate);
  }
}

void Voice::EnvCache::renew(const Adsr& adsr, __m128 offs, float sr) {
  _mm_storeu_ps(offsets.data(), offs);
  params = env_params(adsr, offsets);
  times = env_times(params, sr);
  steps = env_steps(times, sr);
  fields = {adsr.attack, adsr.decay, adsr.sustain, adsr.release};
  sample_rate = sr;
  filled = true;
}

void Voice::know_run(const Sound& sound) {
  plan_.chained = !filters_unchained(sound);
  plan_.late_chains = plan_.chained && chains_run_late(sound);
  plan_.chain_targets = 0;
  plan_.chain_sources = 0;
  for (std::size_t f = 0; f < kFilters; ++f) {
    const auto& chain = sound.filters[f].chain;
    if (!chain) continue;
    plan_.chain_sources = uint8_t(plan_.chain_sources | (1u << f));
    if (*chain < kFilters) plan_.chain_targets = uint8_t(plan_.chain_targets | (1u << *chain));
  }
  plan_.fm_inputs = 0;
  plan_.fm_fed = 0;
  for (std::size_t f = 0; f < kFilters; ++f) {
    const Filter& flt = sound.filters[f];
    plan_.filter_gain[f] = float(flt.gain);
    plan_.filter_freq[f] = flt.freq_hz;
    plan_.filter_res[f] = float(flt.res);
    plan_.filter_drive[f] = float(flt.drive);
    plan_.filter_pan[f] = float(flt.pan);
  }
  plan_.sines = 0;
  for (std::size_t i = 0; i < kOscs; ++i) {
    const Osc& osc = sound.osc[i];
    if (osc.wave == Wave::Sin) plan_.sines = uint8_t(plan_.sines | (1u << i));
    plan_.osc_pitch[i] = float(osc.semitones) + float(osc.cents) / 100.0f;
    for (const FmSlot& slot : sound.fm[i].slots)
      if (slot.source.kind == FmSource::Kind::Osc && slot.source.index < kOscs) {
        plan_.fm_inputs = uint8_t(plan_.fm_inputs | (1u << slot.source.index));
        plan_.fm_fed = uint8_t(plan_.fm_fed | (1u << i));
      }
  }
}

Stereo Voice::tick(const Sound& sound, const ModInputs& inputs,
                   std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                   float mpe_pressure, const ActiveSlots* slots) {
  const Stereo x = tick_one(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, slots);
  take_owed_sines();
  return x;
}

[[gnu::always_inline]] inline void Voice::take_left_steps(const Sound& sound, TickTail& t,
                                                          float sr) {
  if (!t.steps_left) return;
  if (plan_.chained) chain_late(sound, t.job);
  run_filters(sound, t.job, sr, t.y, t.wet_l, t.wet_r);
}

Stereo Voice::tick_one(const Sound& sound, const ModInputs& inputs,
                       std::span<const float, kKitMacros> kit_macros, float sr, float tempo_bpm,
                       float mpe_pressure, const ActiveSlots* slots) {
  if (!active) return {0.0f, 0.0f};
  if (plan_.parts & RunPlan::kWhole) {
    Stereo x{};
    run_planned(sound, sr, 1, &x);
    return x;
  }
  TickTail t;
  if (!tick_front(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, slots, t))
    return {0.0f, 0.0f};
  take_left_steps(sound, t, sr);
  return tick_back(sound, t);
}

Stereo Voice::tick_rest(const Sound& sound, TickTail& t, float sr) {
  take_left_steps(sound, t, sr);
  return tick_back(sound, t);
}

Stereo Voice::tick_back(const Sound& sound, const TickTail& t) {
  filter_out = t.y;
  // Ticks side by side take their control steps ahead: the factors are those of this sample.
  level_gain_ = t.level_gain;
  pan_cos_ = t.pan_cos;
  pan_sin_ = t.pan_sin;
  return amp_stage(sound, t.amp, t.wet_l + t.dry_l, t.wet_r + t.dry_r, t.p);
}

inline const SlotLanes& Voice::held_slots_list(const ActiveSlots& slots,
                                               const std::array<float, kEnvs>& env, float amp) {
  static_assert(kEnvs == 4, "one lane per envelope");
  HeldSlots& h = held_slots_;
  const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(env.data()));
  const __m128i seen = _mm_load_si128(reinterpret_cast<const __m128i*>(h.env));
  const int same_envs = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(now, seen)));
  const bool same_amp = bits_of(amp) == bits_of(h.amp);
  _mm_store_si128(reinterpret_cast<__m128i*>(h.env), now);
  h.amp = amp;
  if (h.full_ticks < 2) {
    ++h.full_ticks;
    return slots;
  }
  // What may have changed since the slots last ran: LFOs, oscillators and the amount offsets
  // that slots write always, the envelopes whose outputs differ. Every other source holds
  // within the plan.
  auto changes =
      uint8_t(ActiveSlots::kMovesAlways | ActiveSlots::kMovesAmount | (~same_envs & 0xF));
  if (!same_amp) changes = uint8_t(changes | ActiveSlots::kMovesAmpEnv);
  if (changes != h.changes) {
    moving_mod_slots(slots, changes, h.list);
    h.changes = changes;
  }
  return h.list;
}

template <bool kLean, bool kOwe>
[[gnu::always_inline]] inline bool Voice::tick_front_as(
    const Sound& sound, const ModInputs& inputs, std::span<const float, kKitMacros> kit_macros,
    float sr, float tempo_bpm, float mpe_pressure, const ActiveSlots* slots, TickTail& t,
    OwedWaves* owed) {
  using vstep::exp2_or_one;
  using vstep::glide;
  // The parts of a lean run hold until its plan ends: every test they answer folds away.
  // (The branches marked unlikely set a part of the plan, once per run, or end the voice: the
  // steps taken on every tick then lie together.)
  if (kLean && !slots) __builtin_unreachable();
  const auto planned = [this](uint8_t part) {
    return (kLean && (part & RunPlan::kLeanParts) == part) || (plan_.parts & part) != 0;
  };

  // What the sound fixes is worked out once per run of ticks with a list of slots (the kit and
  // the arguments hold within it); without one, on every tick.
  if (!slots || !planned(RunPlan::kKnown)) {
    know_run(sound);
    if (slots) {
      run_sources_ = vstep::sources(*this, inputs, kit_macros, mpe_pressure, {}, {}, 0.0f);
      plan_.parts = uint8_t(plan_.parts | RunPlan::kKnown);
      forget_held_slots();
    }
  }

  // Amplitude envelope and where a reversed one stands; the stage times are kept while their
  // inputs stay the same.
  // With the offsets planned, the caches' inputs are those they hold.
  const bool offsets_rest = planned(RunPlan::kOffsets);
  // The sound's stage fields hold while the plan does: a cache brought up to date under it at
  // this rate needs only its offsets checked.
  if (slots && !offsets_rest && sr != plan_.envs_rate) [[unlikely]] {
    plan_.envs_known = 0;
    plan_.envs_rate = sr;
  }
  const auto update_env = [&](EnvCache& c, uint8_t bit, const Adsr& adsr, __m128 offs) {
    if (slots && (plan_.envs_known & bit)) [[likely]] {
      c.take_offsets(offs);
      return;
    }
    c.update(adsr, offs, sr);
    if (slots) plan_.envs_known = uint8_t(plan_.envs_known | bit);
  };
  if (!offsets_rest)
    update_env(amp_cache_, uint8_t(1u << kEnvs), sound.amp, _mm_load_ps(amp_off.data()));
  // Whether each envelope rests after its step: the amplitude envelope, then bit e of
  // `env_rest` for envelope e. One that rests for good takes no more steps: they would leave it
  // as it is and give its clamped level again.
  constexpr uint8_t kAmpRests = 1u << kEnvs;
  const auto rests_for_good = [&](const EnvState& env) {
    return env.stage == EnvState::Idle || offsets_rest;
  };
  bool amp_rests = true;
  float amp;
  if (plan_.resting_envs & kAmpRests) {
    amp = plan_.amp_resting;
  } else {
    amp = step_env(amp_env, amp_cache_.times, amp_cache_.steps, sr, gate, amp_rests);
    if (amp_rests && rests_for_good(amp_env)) {
      plan_.resting_envs = uint8_t(plan_.resting_envs | kAmpRests);
      plan_.amp_resting = amp;
    }
  }
  // A forward envelope gives the forward clock.
  const ReverseClock clock =
      !kLean && amp_env.reversed ? reverse_clock(amp_env, amp_cache_.params, sr) : ReverseClock{};

  // Only the envelopes that do not rest for good step, lowest first. Their outputs go straight
  // to the sources the slots read: a resting one's entry keeps the output of the step that left
  // it resting (or the +0 of the sources' start, for an idle one), and the sources are never
  // copied out of a stack array that the steps stored to one by one, which would stall the
  // wide loads of the copy.
  std::array<float, kEnvs>& env_out = run_sources_.env;
  constexpr unsigned kAllEnvs = (1u << kEnvs) - 1;
  uint8_t env_rest = uint8_t(plan_.resting_envs & kAllEnvs);
  const unsigned live = ~unsigned(plan_.resting_envs) & kAllEnvs;
  // Each envelope's four offsets in one register, from one pass over the four arrays.
  static_assert(kEnvs == 4, "one envelope per lane");
  __m128 env_offs[kEnvs] = {_mm_load_ps(env_attack_off.data()), _mm_load_ps(env_decay_off.data()),
                            _mm_load_ps(env_sustain_off.data()),
                            _mm_load_ps(env_release_off.data())};
  _MM_TRANSPOSE4_PS(env_offs[0], env_offs[1], env_offs[2], env_offs[3]);
  // Unrolled, so that each envelope's fields sit at fixed offsets.
#pragma GCC unroll 4
  for (std::size_t e = 0; e < kEnvs; ++e) {
    const uint8_t bit = uint8_t(1u << e);
    if (!(live & bit)) continue;
    if (!offsets_rest) update_env(env_cache_[e], bit, sound.env[e], env_offs[e]);
    bool rests;
    env_out[e] = step_env(envs[e], env_cache_[e].times, env_cache_[e].steps, sr, gate, rests);
    if (rests) {
      env_rest = uint8_t(env_rest | bit);
      if (rests_for_good(envs[e])) plan_.resting_envs = uint8_t(plan_.resting_envs | bit);
    }
  }

  if (vstep::ends(*this)) [[unlikely]] {
    end_here();
    return false;
  }

  // With a list of slots, the read LFOs' values go straight to the sources the slots read, as the
  // envelopes' do: a copy out of an array stored to one float at a time would stall its wide load.
  // An entry nobody reads keeps the +0 of the sources' start.
  std::array<float, kLfos> lfo_own{};
  std::array<float, kLfos>& lfo_out = slots ? run_sources_.lfo : lfo_own;
  // Whether LFO l takes quiet steps with the offsets it carries, which the plan keeps once they
  // hold (with kOffsets).
  const auto learn_quiet = [this, &sound, &planned](std::size_t l, const LfoOffsets& offs) {
    const bool quiet = LfoState::quiet_ok(sound.lfo[l], offs);
    if (planned(RunPlan::kOffsets)) {
      const uint8_t bit = uint8_t(1u << l);
      plan_.quiet_known = uint8_t(plan_.quiet_known | bit);
      if (quiet) plan_.quiet = uint8_t(plan_.quiet | bit);
    }
    return quiet;
  };
  // With all four known to take quiet steps, the tick only counts them.
  const bool all_quiet = kLean || (offsets_rest && plan_.quiet == 0xF);
  if (all_quiet) ++plan_.quiet_ticks;
  // With every LFO read, each takes its plain step: the loop below without its questions.
  const bool all_read = !all_quiet && slots && slots->lfos_read == (1u << kLfos) - 1;
  if (all_read) {
    static_assert(kLfos == 4);
    const __m128i behind = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lfo_quiet_.data()));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(behind, _mm_setzero_si128())) != 0xFFFF) [[unlikely]]
      for (std::size_t l = 0; l < kLfos; ++l) catch_up_lfo(l, sound, sr, tempo_bpm);
    LfoState::step_four(lfos, sound.lfo, lfo_rate_off.data(), lfo_humanise_off.data(),
                        lfo_depth_off.data(), sr, tempo_bpm, lfo_rate_cache_, lfo_out.data());
    lfo_unset_ = uint8_t(lfo_unset_ & ~((1u << kLfos) - 1));
  }
  for (std::size_t l = 0; l < kLfos && !all_quiet && !all_read; ++l) {
    const LfoOffsets offs{lfo_rate_off[l], lfo_humanise_off[l], lfo_depth_off[l]};
    const uint8_t bit = uint8_t(1u << l);
    if (slots && !(slots->lfos_read & bit)) {
      // Nobody reads the value: plain steps are taken all at once by `settle`, and a sine's
      // value is worked out once.
      const bool quiet = offsets_rest && (plan_.quiet_known & bit) ? (plan_.quiet & bit) != 0
                                                                   : learn_quiet(l, offs);
      if (quiet) {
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
  }

  // One accumulator that stays zero between samples: clearing all of it every sample would
  // cost more than the few slots most sounds use.
  ModAccum& acc = acc_;
  // With the slots planned, only those whose targets can move run.
  const SlotLanes* run = planned(RunPlan::kSlots) ? &live_slots_ : slots;
  if (!slots) {
    run_mod_slots(acc, sound,
                  vstep::sources(*this, inputs, kit_macros, mpe_pressure, lfo_out, env_out, amp),
                  amount_off);
  } else if (run->count != 0) {
    ModSources& src = run_sources_;
    src.amp_env = amp;
    src.osc = osc_out;
    if (planned(RunPlan::kSlots)) {
      run_live_mod_slots(acc, sound, src, *run);
    } else {
      run_mod_slots(acc, sound, src, amount_off, held_slots_list(*slots, env_out, amp));
    }
  }
  // Bit g of `steady`: the targets of group g take the same offsets on every later sample of the
  // run. A lean run's slots and offsets hold: the groups then follow from which envelopes rest
  // alone, and are kept for the pattern seen last.
  uint8_t steady = 0;
  const uint8_t rests_seen = uint8_t(env_rest | (amp_rests ? kAmpRests : 0));
  if (kLean && rests_seen == plan_.rests_seen) [[likely]] {
    steady = plan_.steady;
  } else {
    // Groups of targets that a slot may move within the run: those read from LFOs and
    // oscillators, and from the envelopes that do not rest after this step. Every other slot
    // gives the same value on every sample of the run once the amount offsets hold.
    uint8_t moving = 0;
    if (slots && slots->count != 0) {
      moving = slots->moving_writes;
      if (!amp_rests) moving |= slots->amp_env_writes;
      moving |= slots->env_writes[~unsigned(env_rest) & ((1u << kEnvs) - 1)];
    }
    // Offsets that only resting sources write, stored with the bits they hold already, stay so
    // until the run ends (the caches above then keep their inputs).
    if (!offsets_rest) {
      if (slots && !(moving & ActiveSlots::kWriteCarried) && carried_same(*this, acc)) {
        plan_.parts = uint8_t(plan_.parts | RunPlan::kOffsets);
        // The offsets the LFOs carry hold from here: which unread ones take quiet steps is known
        // now, so that the next tick may already be a lean one.
        for (std::size_t l = 0; l < kLfos; ++l)
          if (!(slots->lfos_read & (1u << l)) && !(plan_.quiet_known & (1u << l)))
            learn_quiet(l, {lfo_rate_off[l], lfo_humanise_off[l], lfo_depth_off[l]});
      } else {
        vstep::keep_offsets(*this, acc);
      }
    }
    // No slot writes the group, or only slots whose source and amount hold.
    if (slots) {
      // `writes` has no oscillator bit: the oscillators no slot writes are told apart below.
      steady = uint8_t(~slots->writes & ~ActiveSlots::kWriteOsc);
      if (planned(RunPlan::kOffsets)) steady = uint8_t(steady | ~moving);
    }
    if (kLean) {
      plan_.rests_seen = rests_seen;
      plan_.steady = steady;
    }
  }

  // A lean run's first tick was a full one, with the same rate.
  if (!kLean && sr != k_rate_) {
    k_rate_ = sr;
    k_ = smooth_coeff(sr);
  }
  const float k = k_;

  // The mixer's gains come first (they do not depend on the oscillators), so that an oscillator
  // nobody hears can leave out its wave.
  // Every mixer step leaves its gains in the plan's, where they are read: kept across the
  // oscillators' calls, all six registers of them would go through memory.
  uint8_t unheard = 0;
  // The oscillators with no gain that no slot and no FM input reads. (The gains are passed, not
  // captured: a closure of this template may not hold a type of this file's own.)
  const auto unread_and_unheard = [&](const MixGains& g, std::optional<uint8_t> sendless) {
    return uint8_t(unheard_oscs(g, sendless) & ~(slots->oscs_read | plan_.fm_inputs));
  };
  const auto plan_mixer = [&] {
    plan_.unheard = unheard;
    plan_.parts = uint8_t(plan_.parts | RunPlan::kMixer);
  };
  if (plan_.parts & RunPlan::kMixer) {
    unheard = plan_.unheard;
  } else if (plan_.parts & RunPlan::kMixerHeld) {
    // The smoothers rest and their targets hold: a step would leave them as they are.
    hold_gains(*this, acc, plan_.mixer_moves, plan_);
    const MixGains held = planned_gains(plan_);
    // Without moving sends, those of the plan tell which oscillators send nothing.
    const bool sends_move = plan_.mixer_moves & kMovesSends;
    unheard = unread_and_unheard(held, sends_move ? std::nullopt : std::optional(plan_.sendless));
    if (steady & ActiveSlots::kWriteMixer) [[unlikely]]
      plan_mixer();
  } else [[unlikely]] {
    // Whether the step moved the smoothers matters only to the plans below.
    const bool plannable =
        (steady & ActiveSlots::kWriteMixer) || (slots && planned(RunPlan::kSlots));
    // The smoothers before the step, to see whether it moved them.
    alignas(16) float before[kOscs * (kFilters + 2)];
    if (plannable) {
      std::memcpy(before, smooth_send.data(), sizeof smooth_send);
      std::memcpy(before + kOscs * kFilters, smooth_dry.data(), sizeof smooth_dry);
      std::memcpy(before + kOscs * (kFilters + 1), smooth_pan.data(), sizeof smooth_pan);
    }
    const MixGains glided = glide_mixer(*this, sound, acc, k);
    plan_gains(plan_, glided);
    if (slots) unheard = unread_and_unheard(glided, std::nullopt);
    const bool rest =
        plannable && std::memcmp(before, smooth_send.data(), sizeof smooth_send) == 0 &&
        std::memcmp(before + kOscs * kFilters, smooth_dry.data(), sizeof smooth_dry) == 0 &&
        std::memcmp(before + kOscs * (kFilters + 1), smooth_pan.data(), sizeof smooth_pan) == 0;
    if ((steady & ActiveSlots::kWriteMixer) && rest) {
      plan_mixer();
    } else if (rest && slots && planned(RunPlan::kSlots)) {
      // The targets no listed slot writes take only sums the plan keeps in the accumulator,
      // and the smoothing coefficient holds while the rate does.
      const uint8_t moves = mixer_moves(live_slots_);
      if (!(moves & kMovesSmoothed)) {
        plan_.mixer_moves = moves;
        plan_.sendless = sendless_oscs(glided);
        plan_.parts = uint8_t(plan_.parts | RunPlan::kMixerHeld);
      }
    }
  }

  std::array<float, kOscs> o{};
  // Oscillators no slot moves; the others change with their slots from sample to sample.
  // (Asked only of the oscillators not yet planned.)
  const auto osc_plannable = [&](uint8_t bit) {
    return (steady & ActiveSlots::kWriteOsc) || (slots && !(slots->oscs_written & bit));
  };
  // The unheard sines whose steps go side by side give 0 below.
  const uint8_t lane_skips = kLean ? uint8_t(plan_.lane_sines & unheard) : uint8_t(0);
  if ((lane_skips | owed_lanes_) != 0) owe_unheard_sines(lane_skips);
  // This sample's sine is owed: its mix and filter inputs wait with it.
  bool owing = false;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kOscs; ++i) {
    const Osc& osc = sound.osc[i];
    const uint8_t bit = uint8_t(1u << i);
    if (lane_skips & bit) continue;
    float inc;
    float sample_inc;
    if (plan_.oscs & bit) {
      // Pitch, FM and shape rest: the increments of the last full step hold.
      inc = plan_.osc_inc[i];
      sample_inc = plan_.osc_sample_inc[i];
    } else {
      const FmRow& row = sound.fm[i];
      const float pitch = plan_.osc_pitch[i] + acc.pitch[i];
      // A sine or triangle that this sample does not plan, and whose steps nothing before the
      // run's end reads, is left owed: the run's increments and waves are then taken four at a
      // time.
      const bool fm_fed = plan_.fm_fed & bit;
      // A candidate not yet owable may have become so.
      if (kOwe && (owed->candidates & ~owed->owable & bit))
        owed->owable = owable_waves(owed->candidates);
      if (kOwe && wave_owable(i, bit, owed->owable, unheard) &&
          (fm_fed || !osc_plannable(bit))) {
        if (owed_count_ == 0) {
          owed_tails_ = &t;
          owed_osc_ = uint8_t(i);
        }
        ++owed_count_;
        t.pitch = pitch;
        // The FM sums read the outputs of the sample before, which are not owed.
        if (fm_fed) vstep::fm_sums(*this, row, acc, i, t.fm_lin, t.fm_ex);
        _mm_storeu_ps(t.dry.data(), _mm_load_ps(plan_.dry));
        t.unheard = unheard;
        osc_unset_ = uint8_t(osc_unset_ & ~bit);
        owing = true;
        continue;
      }
      // Its own steps follow those still owed.
      if (kOwe && owed_count_ != 0 && owed_osc_ == i) [[unlikely]] {
        Voice* self = this;
        pay_owed_waves(&self, 1, sound, sr);
      }
      IncCache& c = inc_cache_[i];
      const std::array<uint32_t, 3> key{bits_of(pitch), bits_of(inst_pitch[i]), bits_of(sr)};
      if (key != c.key) {
        c.key = key;
        c.inc = vstep::base_inc(pitch, inst_pitch[i], sr);
      }
      inc = c.inc;
      // Without an oscillator as FM source the FM sums are +0 whatever the oscillators give.
      // Their factors are then 1 + +0 and 2^+0, both 1, which leave the increment's bits as they
      // are (a NaN as well).
      float lin = 0.0f;
      float exp_fm = 1.0f;
      if (fm_fed) {
        float ex = 0.0f;
        vstep::fm_sums(*this, row, acc, i, lin, ex);
        exp_fm = exp2_or_one(ex);
        inc = inc * (1.0f + lin) * exp_fm;
      }
      // fmax of a positive number and 0 is that number: it is called only otherwise.
      if (!(inc > 0.0f) && !row.through_zero) inc = maxf(inc, 0.0f);
      inc = clampf(inc, -0.45f, 0.45f);
      bool shape_rests = plan_.shapes_rest & bit;
      if (!shape_rests) {
        const uint32_t shape_before = bits_of(smooth_shape[i]);
        glide(smooth_shape[i], clampf(float(osc.shape) + acc.shape[i], 0.0f, 127.0f), k);
        shape_rests = bits_of(smooth_shape[i]) == shape_before;
        // With the slots planned, a shape target that no listed slot writes takes only a sum
        // the plan keeps: a smoother that rests at it rests until the run ends, while the
        // oscillator's pitch or FM may still move.
        if (shape_rests && slots && planned(RunPlan::kSlots) && !(plan_.live_writes & bit))
          plan_.shapes_rest = uint8_t(plan_.shapes_rest | bit);
      }
      const Sample* sample = osc.sample.get();
      sample_inc = vstep::sample_inc(sample, osc.wave, row, pitch, inst_pitch[i], sr, lin, exp_fm);
      if (!fm_fed && shape_rests && osc_plannable(bit)) [[unlikely]] {
        plan_.osc_inc[i] = inc;
        plan_.osc_sample_inc[i] = sample_inc;
        plan_.oscs = uint8_t(plan_.oscs | bit);
        // A sine within the lanes' range stays there, whichever way its steps are taken; its
        // shape rests as long as the plan lasts.
        if ((plan_.sines & bit) && !std::isnan(smooth_shape[i]) &&
            skips_in_lanes(oscs[i].phase, inc)) {
          plan_.lane_sines = uint8_t(plan_.lane_sines | bit);
          osc_sine_shape_[i] = smooth_shape[i];
        }
      }
    }

    o[i] = osc_sample<kLean>(osc, i, inc, sample_inc, unheard, clock);
  }
  // An unset output keeps its stale value until `settle`: nothing reads it before.
  const __m128 o4 = osc_lanes(o);
  _mm_storeu_ps(osc_out.data(), o4);

  std::array<float, kFilters> filter_in{};
  float dry_l = 0.0f;
  float dry_r = 0.0f;
  if (kOwe && owing) {
    _mm_storeu_ps(t.osc.data(), o4);
  } else {
    mix_heard(planned_gains(plan_), o4, unheard, filter_in, dry_l, dry_r);
  }

  // Filters in order: a chain from an earlier filter arrives in the same sample, one from the
  // same or a later filter a sample late.
  std::array<float, kFilters> y{};
  float wet_l = 0.0f;
  float wet_r = 0.0f;
  const bool unchained = kLean || !plan_.chained;
  // Their steps are left to the caller (`run_filters`, after `chain_late` with chains), which
  // may take them side by side with other voices'.
  const bool steps_left = unchained || plan_.late_chains;
  if (unchained) {
    filter_setup(acc, filter_in, k, sr, (steady & ActiveSlots::kWriteFilter) != 0, t.job,
                 kOwe && owing);
  } else if (steps_left) {
    late_chain_setup(acc, filter_in, k, t.job);
  } else {
    // With every chain from the same or a later filter, no input waits on this sample's
    // outputs: the steps are taken together after the settings.
    bool late = true;
    for (std::size_t g = 0; g < kFilters; ++g)
      if (const auto& chain = sound.filters[g].chain; chain && *chain > g) late = false;
    unsigned stepped = 0;
    std::array<float, kFilters> filter_input{}, filter_cutoff{};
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
      if (late) {
        stepped |= 1u << f;
        filter_input[f] = input;
        filter_cutoff[f] = cutoff;
        continue;
      }
      y[f] = filters[f].process_cached(flt.kind, input, cutoff, smooth_res[f], smooth_drive[f], sr);
    }
    if (stepped)
      step_filters(filters, sound.filters, stepped, 0, filter_input.data(), filter_cutoff.data(),
                   smooth_res.data(), smooth_drive.data(), sr, y);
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
  }

  // Amplitude stage; the level gain and the pan law's factors are kept while the bits of their
  // inputs stay the same.
  float p;

  if (plan_.parts & RunPlan::kAmp) {
    // The smoothers rest: the level gain, the pan and its factors are those of the last step.
    p = plan_.amp_pan;
  } else {
    const uint32_t level_before = bits_of(smooth_level);
    glide(smooth_level, clampf(float(sound.level) + acc.amp_level, 0.0f, 127.0f), k);
    const float level = clampf(smooth_level, 0.0f, 127.0f);
    if (const uint32_t key = bits_of(level); key != level_key_) {
      level_key_ = key;
      // Inline from 1 up; below it (or a NaN) the call. A run of ticks into tails leaves the
      // gains from 1 up to work out four at a time after it: nothing reads them before, and
      // each one's steps would hold up the tick.
      level_owed_ = kOwe && level >= 1.0f;
      if (level_owed_) {
        level_gain_ = level;
      } else {
        level_gain_ = level >= 1.0f ? vstep::level_gain_within(level) : level_gain(level);
      }
    }
    bool pan_rests = true;
    if (plan_.pan_held) {
      // The pan smoother rests while the level still moves: the pan and its factors hold.
      p = plan_.amp_pan;
    } else {
      const uint32_t pan_before = bits_of(smooth_amp_pan);
      glide(smooth_amp_pan, clampf(float(sound.pan) + acc.amp_pan, -63.0f, 63.0f), k);
      p = clampf(smooth_amp_pan / 63.0f, -1.0f, 1.0f);
      const float angle = (p > 0.0f ? p : -p) * kPi * 0.5f;
      if (const uint32_t key = bits_of(angle); key != angle_key_) {
        angle_key_ = key;
        // One reduction for both factors, the bits of emath::cos and emath::sin apart.
        if (angle == 0.0f) {
          pan_cos_ = 1.0f;
          pan_sin_ = 0.0f;
        } else {
          emath::sincos(angle, pan_sin_, pan_cos_);
        }
      }
      pan_rests = bits_of(smooth_amp_pan) == pan_before;
      // With the slots planned, a pan target that no listed slot writes takes only a sum the
      // plan keeps: a smoother that rests at it rests until the run ends.
      if (pan_rests && slots && planned(RunPlan::kSlots) && !(plan_.live_writes & (1u << kOscs)))
          [[unlikely]] {
        plan_.amp_pan = p;
        plan_.pan_held = true;
      }
    }
    if ((steady & ActiveSlots::kWriteAmp) && bits_of(smooth_level) == level_before && pan_rests)
        [[unlikely]] {
      plan_.amp_pan = p;
      plan_.parts = uint8_t(plan_.parts | RunPlan::kAmp);
    }
  }
  if (slots) {
    // The listed slots store into their fields afresh on the next sample (the first to write a
    // field adds to +0): nothing to clear.
    if (!planned(RunPlan::kSlots) && slots->count != 0 && (plan_.parts & RunPlan::kOffsets))
        [[unlikely]] {
      // The amount offsets and the envelopes' times hold until the run ends, and with them the
      // value of every slot whose source holds: the targets only such slots write keep their
      // sums, and the listed slots store into theirs afresh on every later sample.
      // Bit e of the sources is envelope e.
      uint8_t sources_moving =
          uint8_t(ActiveSlots::kMovesAlways | (~env_rest & ((1u << kEnvs) - 1)));
      if (!amp_rests) sources_moving |= ActiveSlots::kMovesAmpEnv;
      live_mod_slots(*slots, sources_moving, sound, amount_off, live_slots_);
      plan_.live_writes = smoothed_writes(live_slots_);
      plan_.parts = uint8_t(plan_.parts | RunPlan::kSlots);
    }
  } else [[unlikely]] {
    acc_ = ModAccum{};
    forget_held_slots();
    plan_.parts = uint8_t(plan_.parts & ~RunPlan::kSlots);
  }

  // Every part planned, with quiet LFOs, envelopes that rest with the gate held (so the voice
  // cannot end but by a fade) and unchained filters: nothing left reads the accumulator, and
  // the next ticks of the run need only the planned steps.
  // (The envelopes first: while one still moves, nothing else need be asked.)
  if (env_rest == (1u << kEnvs) - 1 && amp_rests && slots && unchained && gate &&
      plan_.oscs == 0xF && (kLean || plan_.quiet == 0xF) && (plan_.parts & 0xF) == 0xF)
    plan_.parts = uint8_t(plan_.parts | RunPlan::kWhole);

  t.steps_left = steps_left;
  t.y = y;
  t.wet_l = wet_l;
  t.wet_r = wet_r;
  t.dry_l = dry_l;
  t.dry_r = dry_r;
  t.amp = amp;
  t.p = p;
  t.level_gain = level_gain_;
  if (kOwe) t.level_owed = level_owed_;
  t.pan_cos = pan_cos_;
  t.pan_sin = pan_sin_;
  return true;
}

// Inline: a dispatch that the ticks of a run take on every sample.
[[gnu::always_inline]] inline bool Voice::tick_front(const Sound& sound, const ModInputs& inputs,
                                                     std::span<const float, kKitMacros> kit_macros,
                                                     float sr, float tempo_bpm, float mpe_pressure,
                                                     const ActiveSlots* slots, TickTail& t) {
  if (slots && lean_run())
    return tick_front_as<true>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, slots, t);
  return tick_front_as<false>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, slots, t);
}

std::size_t Voice::front_run(const Sound& sound, const ModInputs& inputs,
                             std::span<const float, kKitMacros> kit_macros, float sr,
                             float tempo_bpm, float mpe_pressure, const ActiveSlots& slots,
                             std::size_t m, TickTail* tails, FrontStop& stop) {
  stop = FrontStop::kRan;
  aim_run_sources(inputs, kit_macros);
  // Resting smoothers stay so until the plan ends: every job of this run takes their bits.
  using Rest = RunPlan::SmootherRest;
  constexpr uint8_t kSettings = Rest::kRes | Rest::kDrive;
  settings_rest_ = (plan_.smoothers_rest & kSettings) == kSettings;
  const auto planned_whole = [this] { return (plan_.parts & RunPlan::kWhole) != 0; };
  std::size_t i = 0;
  for (; i < m && !planned_whole(); ++i) {
    if (lean_run()) {
      // A lean run stays lean until its plan ends: no tick takes back a part of its plan or
      // turns its envelope around, so the question is asked once. Its ticks may leave a sine
      // owed, paid by the caller.
      OwedWaves owed = owed_waves(sound, slots);
      const std::size_t lean_from = i;
      for (; i < m && !planned_whole(); ++i) {
        if (!tick_front_as<true, true>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure,
                                       &slots, tails[i], &owed)) {
          stop = FrontStop::kEnded;
          break;
        }
      }
      pay_owed_levels(tails + lean_from, i - lean_from);
      if (stop == FrontStop::kEnded) return i;
      break;
    }
    if (!tick_front_as<false>(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, &slots,
                              tails[i])) {
      stop = FrontStop::kEnded;
      return i;
    }
    // (A lean run has no chains.)
    if (plan_.chained && tails[i].job.pending != 0) {
      stop = FrontStop::kPending;
      return i;
    }
  }
  if (i < m) stop = FrontStop::kWhole;
  return i;
}

void Voice::pay_owed_levels(TickTail* tails, std::size_t n) {
  // The levels of the tails from the first owed one on, side by side (the last set's spare lanes
  // take the first): a tail owes its gain from the first change of the level to the end of the
  // run but where the level fell below 1, so the few others' gains are worked out and dropped.
  std::size_t from = 0;
  while (from < n && !tails[from].level_owed) ++from;
  if (from != n) {
    const std::size_t k = n - from;
    alignas(16) float lv[LaneScratch::kSamples + 3];
    for (std::size_t j = 0; j < k; ++j) lv[j] = tails[from + j].level_gain;
    for (std::size_t j = k; j % kLanes != 0; ++j) lv[j] = lv[0];
    // (__m128 may alias floats.)
    vstep::level_gains_within(reinterpret_cast<__m128*>(lv), (k + 3) / 4);
    for (std::size_t j = 0; j < k; ++j)
      if (tails[from + j].level_owed) tails[from + j].level_gain = lv[j];
  }
  // The last tail took the level that `level_gain_` holds, and now its gain.
  if (level_owed_) {
    level_gain_ = tails[n - 1].level_gain;
    level_owed_ = false;
  }
}

Voice::OwedWaves Voice::owed_waves(const Sound& sound, const ActiveSlots& slots) const {
  uint8_t waves = 0;
  for (std::size_t i = 0; i < kOscs; ++i)
    if (sound.osc[i].wave == Wave::Sin || sound.osc[i].wave == Wave::Tri)
      waves = uint8_t(waves | (1u << i));
  const uint8_t candidates = uint8_t(waves & ~(plan_.fm_inputs | slots.oscs_read));
  return {candidates, owable_waves(candidates)};
}

uint8_t Voice::owable_waves(uint8_t candidates) const {
  using Rest = RunPlan::SmootherRest;
  // The mixer's sends are the plan's (its dry gains may still move).
  const bool sends_kept =
      (plan_.parts & RunPlan::kMixer) ||
      ((plan_.parts & RunPlan::kMixerHeld) && !(plan_.mixer_moves & kMovesSends));
  if (!sends_kept || !(plan_.smoothers_rest & Rest::kGain) ||
      _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(smooth_gain.data()), _mm_setzero_ps())) != 0xF)
    return 0;
  return uint8_t(candidates & plan_.shapes_rest);
}

namespace {

// The mix, filter inputs and dry sums of owed samples four at a time, lane by sample, from
// the outputs of `owed` (oscillator `owed_osc`) and the other oscillators' in the tails; gives
// the samples done (a multiple of four). Each sample takes `mix_heard`'s terms in their order:
// an oscillator that is unheard with a finite output in every one of the four is left out, as
// `mix_heard` leaves it out; one left out in some of them only adds zeros there, which leaves
// the sums' bits (they start at +0 and never become -0).
template <class Tail>
std::size_t mix_owed_fours(const MixGains& g, std::size_t owed_osc, const float* owed,
                           Tail* tails, std::size_t n) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(127.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
  const __m128 sign = _mm_set1_ps(-0.0f);
  // Each send and pan factor in every lane.
  alignas(16) float sends[kOscs][kFilters];
  alignas(16) float pans[kOscs];
  for (std::size_t i = 0; i < kOscs; ++i) _mm_store_ps(sends[i], g.send[i]);
  _mm_store_ps(pans, g.pan);
  const auto each = [](float x) { return _mm_set1_ps(x); };
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Tail* const t = tails + k;
    // The oscillators unheard with finite outputs in all four samples (the owed one, whose
    // outputs are not in the tails, is taken in any case).
    const __m128 finite = _mm_and_ps(
        _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(t[0].osc.data())), inf),
                   _mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(t[1].osc.data())), inf)),
        _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(t[2].osc.data())), inf),
                   _mm_cmplt_ps(_mm_andnot_ps(sign, _mm_loadu_ps(t[3].osc.data())), inf)));
    const unsigned left_out = t[0].unheard & t[1].unheard & t[2].unheard & t[3].unheard &
                              unsigned(_mm_movemask_ps(finite)) & ~(1u << owed_osc);
    __m128 in[kFilters] = {zero, zero, zero, zero};
    __m128 dry_l = zero;
    __m128 dry_r = zero;
    for (std::size_t i = 0; i < kOscs; ++i) {
      if (left_out & (1u << i)) continue;
      // Oscillator i's outputs and dry gains of the four samples.
      const __m128 o = i == owed_osc ? _mm_load_ps(owed + k)
                                     : _mm_setr_ps(t[0].osc[i], t[1].osc[i], t[2].osc[i],
                                                   t[3].osc[i]);
      const __m128 d = _mm_setr_ps(t[0].dry[i], t[1].dry[i], t[2].dry[i], t[3].dry[i]);
      for (std::size_t f = 0; f < kFilters; ++f)
        in[f] = _mm_add_ps(in[f], _mm_div_ps(_mm_mul_ps(o, each(sends[i][f])), top));
      const __m128 h = _mm_mul_ps(_mm_mul_ps(o, d), half);
      dry_l = _mm_add_ps(dry_l, _mm_mul_ps(h, _mm_sub_ps(one, each(pans[i]))));
      dry_r = _mm_add_ps(dry_r, _mm_mul_ps(h, _mm_add_ps(one, each(pans[i]))));
    }
    // `filter_inputs` by sample (adding its +0 to a sum that is never -0 leaves its bits).
    _MM_TRANSPOSE4_PS(in[0], in[1], in[2], in[3]);
    for (std::size_t m = 0; m < 4; ++m) {
      _mm_store_ps(t[m].job.input, in[m]);
      t[m].job.calm &= _mm_movemask_ps(_mm_cmpeq_ps(in[m], zero));
    }
    static_assert(offsetof(Tail, dry_r) == offsetof(Tail, dry_l) + sizeof(float));
    const __m128 lo = _mm_unpacklo_ps(dry_l, dry_r);
    const __m128 hi = _mm_unpackhi_ps(dry_l, dry_r);
    _mm_storel_pi(reinterpret_cast<__m64*>(&t[0].dry_l), lo);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&t[1].dry_l), lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(&t[2].dry_l), hi);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&t[3].dry_l), hi);
  }
  return k;
}

}  // namespace

void Voice::pay_owed_waves(Voice* const* voices, std::size_t count, const Sound& sound,
                           float sr) {
  count = std::min(count, kLanes);
  // Each voice's base increments, four pitches at a time (past its owed samples, +0).
  alignas(16) float base[kLanes][kMostOwed + 4];
  // The base increments of each voice's last four, for its increment cache.
  __m128 last_base[kLanes];
  std::size_t n[kLanes] = {};
  std::size_t longest = 0;
  bool in_lanes = true;
  for (std::size_t j = 0; j < count; ++j) {
    const Voice& v = *voices[j];
    n[j] = v.owed_count_;
    if (n[j] == 0) continue;
    longest = std::max(longest, n[j]);
    const std::size_t i = v.owed_osc_;
    // A field of the four owed samples from k on, `past` in the lanes past the last one.
    const TickTail* const owed = v.owed_tails_;
    const auto four = [&](std::size_t k, float TickTail::*field, float past) {
      if (k + 4 <= n[j])
        return _mm_setr_ps(owed[k].*field, owed[k + 1].*field, owed[k + 2].*field,
                           owed[k + 3].*field);
      const auto at = [&](std::size_t q) { return q < n[j] ? owed[q].*field : past; };
      return _mm_setr_ps(at(k), at(k + 1), at(k + 2), at(k + 3));
    };
    // Pitches of the increment cache's bits take its increment.
    const IncCache& cache = v.inc_cache_[i];
    const bool cache_fits = cache.key[1] == bits_of(v.inst_pitch[i]) && cache.key[2] == bits_of(sr);
    const __m128i cached_pitch = _mm_set1_epi32(int32_t(cache.key[0]));
    const bool fm_fed = v.plan_.fm_fed & (1u << i);
    for (std::size_t k = 0; k < n[j]; k += 4) {
      // Past its owed samples, the last one's pitch (its increments are not read).
      const __m128 p = four(k, &TickTail::pitch, owed[n[j] - 1].pitch);
      const bool cached = cache_fits && _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(
                                            _mm_castps_si128(p), cached_pitch))) == 0xF;
      __m128 inc = cached ? _mm_set1_ps(cache.inc) : vstep::base_incs(p, v.inst_pitch[i], sr);
      if (k + 4 >= n[j]) last_base[j] = inc;
      if (fm_fed) {
        const __m128 lin = four(k, &TickTail::fm_lin, 0.0f);
        const __m128 ex = four(k, &TickTail::fm_ex, 0.0f);
        // Linear FM alone leaves the exponential sums at +0, whose factors are 1.
        const __m128 ex_fm = _mm_movemask_ps(_mm_cmpeq_ps(ex, _mm_setzero_ps())) == 0xF
                                 ? _mm_set1_ps(1.0f)
                                 : vstep::exp2_or_ones(ex);
        inc = _mm_mul_ps(_mm_mul_ps(inc, _mm_add_ps(_mm_set1_ps(1.0f), lin)), ex_fm);
      }
      _mm_store_ps(base[j] + k, inc);
      // A NaN increment stays a NaN through the clamp, outside the lanes' range.
      if (_mm_movemask_ps(_mm_cmpunord_ps(inc, inc)) != 0) in_lanes = false;
    }
    // Clamped below, the increments but a NaN stay within the lanes' range; the phase must
    // start there.
    in_lanes = in_lanes && skips_in_lanes(v.oscs[v.owed_osc_].phase, 0.0f);
  }
  if (longest == 0) return;
  // The increment of each sample, lane by voice, clamped as the tick clamps it; +0 past a
  // voice's owed samples.
  alignas(16) int32_t ends[kLanes] = {};
  alignas(16) int32_t through_zero[kLanes] = {};
  for (std::size_t j = 0; j < count; ++j) {
    ends[j] = int32_t(n[j]);
    if (n[j] != 0 && sound.fm[voices[j]->owed_osc_].through_zero) through_zero[j] = -1;
    // Past its owed samples, a voice's base increments are not read; they are set all the same.
    for (std::size_t k = (n[j] + 3) / 4 * 4; k < longest + 3; ++k) base[j][k] = 0.0f;
  }
  for (std::size_t j = count; j < kLanes; ++j)
    for (std::size_t k = 0; k < longest + 3; ++k) base[j][k] = 0.0f;
  const __m128i len4 = _mm_load_si128(reinterpret_cast<const __m128i*>(ends));
  const __m128 tz = _mm_load_ps(reinterpret_cast<const float*>(through_zero));
  alignas(16) float step[kMostOwed + 4][kLanes];
  for (std::size_t k = 0; k < longest; k += 4) {
    __m128 rows[4] = {_mm_load_ps(base[0] + k), _mm_load_ps(base[1] + k),
                      _mm_load_ps(base[2] + k), _mm_load_ps(base[3] + k)};
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    for (std::size_t m = 0; m < 4; ++m) {
      const __m128 x = rows[m];
      const __m128 within =
          _mm_castsi128_ps(_mm_cmpgt_epi32(len4, _mm_set1_epi32(int(k + m))));
      // Without through-zero FM, an increment not above 0 is held at 0: below 0 it gives +0;
      // a zero or a NaN takes the scalar steps.
      const __m128 held = _mm_andnot_ps(_mm_or_ps(tz, _mm_cmpgt_ps(x, _mm_setzero_ps())), within);
      if (_mm_movemask_ps(_mm_andnot_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), held)) != 0) {
        alignas(16) float xs[kLanes];
        _mm_store_ps(xs, x);
        for (std::size_t j = 0; j < kLanes; ++j) {
          float y = 0.0f;
          if (j < count && k + m < n[j]) {
            y = xs[j];
            if (!(y > 0.0f) && !through_zero[j]) y = maxf(y, 0.0f);
            y = clampf(y, -0.45f, 0.45f);
          }
          step[k + m][j] = y;
        }
        continue;
      }
      const __m128 kept = _mm_andnot_ps(held, x);
      _mm_store_ps(step[k + m], _mm_and_ps(within, clamp4(kept, _mm_set1_ps(-0.45f),
                                                          _mm_set1_ps(0.45f))));
    }
  }
  for (std::size_t k = (longest + 3) / 4 * 4; k < longest + 3; ++k)
    for (std::size_t j = 0; j < kLanes; ++j) step[k][j] = 0.0f;
  // The phase of each sample before its step, sample by sample, lane by voice: the voices'
  // chains of steps side by side.
  alignas(16) float phase[kMostOwed + 3][kLanes];
  if (in_lanes) {
    alignas(16) float start[kLanes] = {};
    for (std::size_t j = 0; j < count; ++j)
      if (n[j] != 0) start[j] = voices[j]->oscs[voices[j]->owed_osc_].phase;
    // Past its owed samples a lane steps on by +0 (its phases there are not read): the phase
    // after a voice's last step is that of the sample after its last.
    __m128 t = _mm_load_ps(start);
    for (std::size_t k = 0; k < longest; ++k) {
      _mm_store_ps(phase[k], t);
      t = skip_sines4(t, _mm_load_ps(step[k]));
    }
    _mm_store_ps(phase[longest], t);
    for (std::size_t j = 0; j < count; ++j)
      if (n[j] != 0) voices[j]->oscs[voices[j]->owed_osc_].phase = phase[n[j]][j];
  } else {
    std::memset(phase, 0, sizeof phase);
    for (std::size_t j = 0; j < count; ++j) {
      if (n[j] == 0) continue;
      OscState& osc = voices[j]->oscs[voices[j]->owed_osc_];
      for (std::size_t k = 0; k < longest; ++k) {
        phase[k][j] = osc.phase;
        if (k < n[j]) osc.skip_sine(step[k][j]);
      }
    }
  }
  for (std::size_t k = longest; k < longest + 3; ++k)
    for (std::size_t j = 0; j < kLanes; ++j) phase[k][j] = 0.0f;
  // Each voice's waves four samples at a time (a triangle's with its increments, in lanes from
  // phases within the lanes' range).
  alignas(16) float waves[kLanes][kMostOwed];
  bool sine[kLanes] = {};
  float shape[kLanes] = {};
  for (std::size_t j = 0; j < count; ++j) {
    if (n[j] == 0) continue;
    const std::size_t i = voices[j]->owed_osc_;
    sine[j] = sound.osc[i].wave == Wave::Sin;
    shape[j] = voices[j]->smooth_shape[i];
  }
  for (std::size_t k = 0; k < longest; k += 4) {
    __m128 t[4] = {_mm_load_ps(phase[k]), _mm_load_ps(phase[k + 1]), _mm_load_ps(phase[k + 2]),
                   _mm_load_ps(phase[k + 3])};
    __m128 inc[4] = {_mm_load_ps(step[k]), _mm_load_ps(step[k + 1]), _mm_load_ps(step[k + 2]),
                     _mm_load_ps(step[k + 3])};
    _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
    _MM_TRANSPOSE4_PS(inc[0], inc[1], inc[2], inc[3]);
    // The sines of the voices that owe one (`OscState::sines`), up to three sets to a call.
    __m128 arg[kLanes], sn[kLanes];
    std::size_t of[kLanes];
    std::size_t sines = 0;
    for (std::size_t j = 0; j < count; ++j) {
      if (k >= n[j] || !sine[j]) continue;
      arg[sines] = OscState::sine_args(t[j]);
      of[sines++] = j;
    }
    std::size_t done = 0;
    if (sines >= 3) {
      emath::sin(arg[0], arg[1], arg[2], sn[0], sn[1], sn[2]);
      done = 3;
    } else if (sines == 2) {
      emath::sin(arg[0], arg[1], sn[0], sn[1]);
      done = 2;
    }
    for (; done < sines; ++done) sn[done] = emath::sin(arg[done]);
    for (std::size_t s = 0; s < sines; ++s)
      _mm_store_ps(waves[of[s]] + k, OscState::driven_sines(sn[s], shape[of[s]]));
    for (std::size_t j = 0; j < count; ++j) {
      if (k >= n[j] || sine[j]) continue;
      if (in_lanes) {
        _mm_store_ps(waves[j] + k, OscState::tris(t[j], inc[j], shape[j]));
      } else {
        for (std::size_t m = 0; m < 4; ++m)
          waves[j][k + m] = OscState::tri(phase[k + m][j], step[k + m][j], shape[j]);
      }
    }
  }
  // Then each sample's mix and filter job, from the planned gains and filters.
  for (std::size_t j = 0; j < count; ++j) {
    if (n[j] == 0) continue;
    Voice& v = *voices[j];
    const std::size_t i = v.owed_osc_;
    TickTail* const tails = v.owed_tails_;
    v.owed_count_ = 0;
    MixGains gains = planned_gains(v.plan_);
    std::size_t k = mix_owed_fours(gains, i, waves[j], tails, n[j]);
    const __m128 lane = lanes_detail::lane_mask(1 << i);
    for (; k < n[j]; ++k) {
      TickTail& t = tails[k];
      // The outputs in a register first: a wide load of a narrow store would wait on it.
      const __m128 o4 =
          lanes_detail::blend(lane, _mm_set1_ps(waves[j][k]), _mm_loadu_ps(t.osc.data()));
      std::array<float, kFilters> filter_in{};
      float dry_l = 0.0f;
      float dry_r = 0.0f;
      gains.dry = _mm_loadu_ps(t.dry.data());
      mix_heard(gains, o4, t.unheard, filter_in, dry_l, dry_r);
      // Every filter runs on its gain alone: only the calm lanes wait on the inputs.
      int loud, silent;
      filter_inputs(filter_in, t.job, loud, silent);
      t.job.calm &= silent;
      t.dry_l = dry_l;
      t.dry_r = dry_r;
    }
    v.osc_out[i] = waves[j][n[j] - 1];
    IncCache& c = v.inc_cache_[i];
    c.key = {bits_of(tails[n[j] - 1].pitch), bits_of(v.inst_pitch[i]), bits_of(sr)};
    alignas(16) float last[kLanes];
    _mm_store_ps(last, last_base[j]);
    c.inc = last[(n[j] - 1) % 4];
  }
}

float Voice::wave_sample(const Osc& osc, std::size_t i, float inc, float sample_inc,
                         const ReverseClock& clock) {
  // The triangle goes straight to its own steps.
  if (osc.wave == Wave::Tri) return oscs[i].render_tri(inc, smooth_shape[i]);
  const Sample* sample = osc.sample.get();
  return oscs[i].render(osc.wave, sample ? &sample->frames : nullptr, inc, smooth_shape[i],
                        sample_inc, clock);
}

[[gnu::always_inline]] inline void Voice::owe_unheard_sines(uint8_t lanes) {
  if (lanes != owed_lanes_) {
    take_owed_sines();
    owed_lanes_ = lanes;
  }
  if (lanes == 0) return;
  ++sines_owed_;
  osc_unset_ = uint8_t(osc_unset_ | lanes);
}

void Voice::take_sines_ahead(std::size_t i, float phase, float inc) {
  SinesAhead& a = sines_ahead_[i];
  static_assert(kLanes == 4);
  const float t1 = wrap(phase + inc);
  const float t2 = wrap(t1 + inc);
  const float t3 = wrap(t2 + inc);
  // The phases put together in a register: a wide load of narrow stores would wait on them.
  const __m128 t = _mm_setr_ps(phase, t1, t2, t3);
  _mm_store_ps(a.out.data(), OscState::sines(t, smooth_shape[i]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a.phase.data()), _mm_castps_si128(t));
  a.shape = bits_of(smooth_shape[i]);
  a.next = 0;
}

void Voice::take_owed_sines() {
  if (sines_owed_ == 0) return;
  const __m128 start = _mm_setr_ps(oscs[0].phase, oscs[1].phase, oscs[2].phase, oscs[3].phase);
  const __m128 inc = _mm_loadu_ps(plan_.osc_inc.data());
  __m128 t = start;
  __m128 last = start;
  for (uint32_t n = sines_owed_; n > 0; --n) {
    last = t;
    t = skip_sines4(t, inc);
  }
  put_owed_sines(start, t, last);
}

void Voice::take_owed_sines(Voice* const* voices, std::size_t count) {
  count = std::min(count, kLanes);
  // The steps all owe go side by side, the owed lanes of every voice packed four to a register
  // (the other lanes' steps would be dropped); each voice's further ones on their own.
  uint32_t common = 0;
  bool first = true;
  alignas(16) float start[kLanes][kOscs];
  alignas(16) float inc[kLanes][kOscs];
  alignas(16) float packed_t[kLanes * kOscs] = {};
  alignas(16) float packed_inc[kLanes * kOscs] = {};
  alignas(16) float packed_last[kLanes * kOscs];
  std::size_t q = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const Voice& v = *voices[j];
    if (v.sines_owed_ == 0) continue;
    common = first ? v.sines_owed_ : std::min(common, v.sines_owed_);
    first = false;
    for (std::size_t i = 0; i < kOscs; ++i) {
      start[j][i] = v.oscs[i].phase;
      inc[j][i] = v.plan_.osc_inc[i];
      if (!(v.owed_lanes_ & (1u << i))) continue;
      packed_t[q] = start[j][i];
      packed_inc[q] = inc[j][i];
      ++q;
    }
  }
  if (first) return;
  // Lanes of no owed sine step from +0 by +0.
  const auto steps = [&]<std::size_t kRegs>() {
    __m128 t[kRegs], by[kRegs], last[kRegs];
    for (std::size_t r = 0; r < kRegs; ++r) {
      t[r] = last[r] = _mm_load_ps(packed_t + 4 * r);
      by[r] = _mm_load_ps(packed_inc + 4 * r);
    }
    for (uint32_t n = common; n > 0; --n) {
      for (std::size_t r = 0; r < kRegs; ++r) {
        last[r] = t[r];
        t[r] = skip_sines4(t[r], by[r]);
      }
    }
    for (std::size_t r = 0; r < kRegs; ++r) {
      _mm_store_ps(packed_t + 4 * r, t[r]);
      _mm_store_ps(packed_last + 4 * r, last[r]);
    }
  };
  switch ((q + 3) / 4) {
    case 1:
      steps.template operator()<1>();
      break;
    case 2:
      steps.template operator()<2>();
      break;
    case 3:
      steps.template operator()<3>();
      break;
    default:
      steps.template operator()<4>();
      break;
  }
  q = 0;
  for (std::size_t j = 0; j < count; ++j) {
    Voice& v = *voices[j];
    if (v.sines_owed_ == 0) continue;
    // The lanes of no owed sine keep their start: `put_owed_sines` keeps them as they are.
    alignas(16) float t_of[kOscs], last_of[kOscs];
    for (std::size_t i = 0; i < kOscs; ++i) {
      t_of[i] = last_of[i] = start[j][i];
      if (!(v.owed_lanes_ & (1u << i))) continue;
      t_of[i] = packed_t[q];
      last_of[i] = packed_last[q];
      ++q;
    }
    __m128 t = _mm_load_ps(t_of);
    __m128 last = _mm_load_ps(last_of);
    const __m128 by = _mm_load_ps(inc[j]);
    for (uint32_t n = v.sines_owed_ - common; n > 0; --n) {
      last = t;
      t = skip_sines4(t, by);
    }
    v.put_owed_sines(_mm_load_ps(start[j]), t, last);
  }
}

void Voice::put_owed_sines(__m128 start, __m128 t, __m128 last) {
  sines_owed_ = 0;
  const __m128 mask = lanes_detail::lane_mask(owed_lanes_);
  const auto blend = [mask](__m128 a, __m128 b) { return lanes_detail::blend(mask, a, b); };
  // The phase the last step began from gives the output in `settle`; the other lanes keep
  // their phases.
  _mm_storeu_ps(osc_sine_t_.data(), blend(last, _mm_loadu_ps(osc_sine_t_.data())));
  alignas(16) float after[kOscs];
  _mm_store_ps(after, blend(t, start));
  for (std::size_t i = 0; i < kOscs; ++i) oscs[i].phase = after[i];
}

[[gnu::always_inline]] inline Stereo Voice::amp_stage(const Sound& sound, float amp, float sum_l,
                                                      float sum_r, float p) {
  vstep::strike_step(*this);
  const float gain = vstep::amp_gain(*this, sound, amp, level_gain_);
  const Stereo panned = vstep::pan_law(sum_l, sum_r, p, pan_cos_, pan_sin_);
  const float l = panned[0] * gain;
  const float r = panned[1] * gain;
  pre_fade = {l, r};
  out = vstep::fades(*this, l, r);
  sounded = true;
  return out;
}

std::size_t Voice::tick_run(const Sound& sound, const ModInputs& inputs,
                            std::span<const float, kKitMacros> kit_macros, float sr,
                            float tempo_bpm, float mpe_pressure, const ActiveSlots& slots,
                            std::size_t n, Stereo* samples) {
  aim_run_sources(inputs, kit_macros);
  std::size_t k = 0;
  while (k < n && active) {
    if (plan_.parts & RunPlan::kWhole) {
      k += run_planned(sound, sr, n - k, samples + k);
    } else {
      samples[k++] = tick_one(sound, inputs, kit_macros, sr, tempo_bpm, mpe_pressure, &slots);
    }
  }
  take_owed_sines();
  return k;
}

std::size_t Voice::run_planned(const Sound& sound, float sr, std::size_t n, Stereo* samples) {
  if (n == 0) return 0;
  take_owed_sines();
  // The envelopes rest: their steps would change nothing and give their levels again.
  const float amp = clampf(amp_env.level, 0.0f, 1.0f);
  const MixGains gains = planned_gains(plan_);
  // A resting forward envelope gives the forward clock.
  const ReverseClock clock{};
  // Sines whose phase and increment are finite stay so: the unheard ones only move their phase
  // and the heard ones render, on every sample of the run, as `osc_sample` would decide.
  uint8_t skip = 0;
  uint8_t sine = 0;
  for (std::size_t i = 0; i < kOscs; ++i) {
    const uint8_t bit = uint8_t(1u << i);
    if (sound.osc[i].wave != Wave::Sin || !std::isfinite(plan_.osc_inc[i]) ||
        !std::isfinite(oscs[i].phase))
      continue;
    if ((plan_.unheard & bit) && !std::isnan(smooth_shape[i])) {
      skip = uint8_t(skip | bit);
    } else {
      sine = uint8_t(sine | bit);
    }
  }
  osc_unset_ = uint8_t(osc_unset_ & ~sine);

  // Every oscillator a sine within the phase range of `run_steady_sines`.
  bool steady_sines = (skip | sine) == 0xF;
  for (std::size_t i = 0; i < kOscs; ++i)
    steady_sines = steady_sines && skips_in_lanes(oscs[i].phase, plan_.osc_inc[i]);

  std::array<float, kOscs> o{};
  std::array<float, kFilters> y{};
  std::size_t k = 0;
  // Nothing within the run starts a glide or a fade: once the amplitude stage has none left, the
  // steady loop takes the rest.
  while (k < n && !(steady_sines && (glide_left == 0 || glide_len == 0) && xfade_left == 0 &&
                    fade_left == 0)) {
    o = {};
    // Unrolled: with the sine inline the loop is too long for the compiler to unroll on its own,
    // and each oscillator's masks and fields are then known where they are read.
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kOscs; ++i) {
      const uint8_t bit = uint8_t(1u << i);
      if (skip & bit) {
        osc_sine_t_[i] = oscs[i].phase;
        oscs[i].skip_sine(plan_.osc_inc[i]);
      } else if (sine & bit) {
        o[i] = oscs[i].render_sine(plan_.osc_inc[i], smooth_shape[i]);
      } else {
        o[i] = osc_sample(sound.osc[i], i, plan_.osc_inc[i], plan_.osc_sample_inc[i], plan_.unheard,
                          clock);
      }
    }
    std::array<float, kFilters> filter_in{};
    float dry_l = 0.0f;
    float dry_r = 0.0f;
    mix_oscs(gains, osc_lanes(o), filter_in, dry_l, dry_r);
    y = {};
    float wet_l = 0.0f;
    float wet_r = 0.0f;
    // The planned filters do not read the accumulator.
    filter_unchained(sound, acc_, filter_in, k_, sr, false, y, wet_l, wet_r);
    samples[k++] = amp_stage(sound, amp, wet_l + dry_l, wet_r + dry_r, plan_.amp_pan);
    if (!active) break;
  }
  if (k < n && active) {
    run_steady_sines(sound, sr, amp, sine, n - k, samples + k, o, y);
    k = n;
  }
  for (std::size_t i = 0; i < kOscs; ++i)
    if (skip & (1u << i)) osc_sine_shape_[i] = smooth_shape[i];
  osc_unset_ = uint8_t(osc_unset_ | skip);
  plan_.quiet_ticks += uint32_t(k);
  osc_out = o;
  filter_out = y;
  return k;
}

void Voice::run_steady_sines(const Sound& sound, float sr, float amp, uint8_t heard, std::size_t n,
                             Stereo* samples, std::array<float, kOscs>& o,
                             std::array<float, kFilters>& y) {
  const MixGains g = planned_gains(plan_);
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  // The filters neither run nor sound, and the heard oscillators send nothing: every filter
  // input is a zero or a NaN, never loud, and the planned filters would leave y and the wet sums
  // at +0.
  bool filters_idle = (plan_.gain_on | plan_.sounding) == 0;
  // The heard oscillators in order; the others give 0.
  std::array<std::size_t, kOscs> list{};
  std::size_t heard_n = 0;
  for (std::size_t i = 0; i < kOscs; ++i) {
    if (!(heard & (1u << i))) continue;
    list[heard_n++] = i;
    filters_idle = filters_idle && _mm_movemask_ps(_mm_cmpeq_ps(g.send[i], zero)) == 0xF;
  }
  // Per oscillator, in all four lanes: the drive of its resting shape and the dry factors of
  // `mix_oscs`.
  __m128 drive[kOscs];
  __m128 dry[kOscs];
  __m128 left[kOscs];
  __m128 right[kOscs];
  {
    alignas(16) float d[kOscs];
    alignas(16) float l[kOscs];
    alignas(16) float r[kOscs];
    _mm_store_ps(d, g.dry);
    _mm_store_ps(l, _mm_sub_ps(one, g.pan));
    _mm_store_ps(r, _mm_add_ps(one, g.pan));
    for (std::size_t i = 0; i < kOscs; ++i) {
      drive[i] = _mm_set1_ps(OscState::sine_drive(smooth_shape[i]));
      dry[i] = _mm_set1_ps(d[i]);
      left[i] = _mm_set1_ps(l[i]);
      right[i] = _mm_set1_ps(r[i]);
    }
  }
  // Without a glide the velocity is in effect on every tick, and the gain holds.
  vstep::strike_step(*this);
  const float gain = vstep::amp_gain(*this, sound, amp, level_gain_);
  const float p = plan_.amp_pan;
  const float cs = pan_cos_;
  const float sn = pan_sin_;

  // The phase steps of all four, in lanes.
  const __m128 inc = _mm_loadu_ps(plan_.osc_inc.data());
  __m128 phase = _mm_setr_ps(oscs[0].phase, oscs[1].phase, oscs[2].phase, oscs[3].phase);
  // A stretch of the run at a time, each oscillator's phases and waves in a row of its own,
  // padded to whole registers.
  constexpr std::size_t kStretch = 64;
  alignas(16) float from[kOscs][kStretch];
  alignas(16) float wave[kOscs][kStretch];
  std::array<float, kFilters> out_y{};
  // The stretch's length and its samples.
  std::size_t len = 0;
  Stereo* x = samples;
  // The phases each sample of the stretch begins from, four samples to a register. Apart from the
  // rest of the run, whose calls would otherwise leave the compiler rebuilding its constants.
  const auto take_phases = [&phase, inc, &from](std::size_t m_all) __attribute__((noinline)) {
    __m128 now = phase;
    // Four samples from sample k on, `m` of them steps of the run: past its end a lane takes
    // the last phase again.
    const auto four = [&](std::size_t k, std::size_t m) __attribute__((always_inline)) {
      __m128 t[4];
      for (std::size_t s = 0; s < 4; ++s) {
        t[s] = now;
        if (s < m) now = skip_sines4(now, inc);
      }
      _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
      for (std::size_t i = 0; i < kOscs; ++i) _mm_store_ps(from[i] + k, t[i]);
    };
    std::size_t k = 0;
    for (; k + 4 <= m_all; k += 4) four(k, 4);
    if (k < m_all) four(k, m_all - k);
    phase = now;
  };
  // Samples k to k + m - 1 (m at most 4) from their waves, in one lane each: the dry sums of
  // `mix_oscs` from the heard oscillators alone, in order (an unheard one adds a zero, a zero
  // times a zero dry gain and a pan that is a number, and a sum that starts at +0 never becomes
  // -0, so that adding a zero to it, the idle wet sums as well, leaves its bits), `pan_law` and
  // the gain.
  const auto idle_samples = [&](std::size_t k, std::size_t m) __attribute__((always_inline)) {
    __m128 dry_l = zero;
    __m128 dry_r = zero;
    for (std::size_t j = 0; j < heard_n; ++j) {
      const std::size_t i = list[j];
      const __m128 half =
          _mm_mul_ps(_mm_mul_ps(_mm_load_ps(wave[i] + k), dry[i]), _mm_set1_ps(0.5f));
      dry_l = _mm_add_ps(dry_l, _mm_mul_ps(half, left[i]));
      dry_r = _mm_add_ps(dry_r, _mm_mul_ps(half, right[i]));
    }
    vstep::pan_law(dry_l, dry_r, p, cs, sn);
    const __m128 l = _mm_mul_ps(dry_l, _mm_set1_ps(gain));
    const __m128 r = _mm_mul_ps(dry_r, _mm_set1_ps(gain));
    const __m128 low = _mm_unpacklo_ps(l, r);
    const __m128 high = _mm_unpackhi_ps(l, r);
    static_assert(sizeof(Stereo) == 2 * sizeof(float));
    float* const to = x[k].data();
    if (m == 4) {
      _mm_storeu_ps(to, low);
      _mm_storeu_ps(to + 4, high);
    } else {
      alignas(16) float lr[2 * 4];
      _mm_store_ps(lr, low);
      _mm_store_ps(lr + 4, high);
      for (std::size_t j = 0; j < 2 * m; ++j) to[j] = lr[j];
    }
  };
  for (std::size_t c = 0; c < n; c += len) {
    x = samples + c;
    len = std::min(n - c, kStretch);
    take_phases(len);
    // Each heard sine four samples to a register, three registers to a call where the lanes are
    // wide enough to take them at once: the lane forms give the bits of `driven_sine`.
    const std::size_t regs = (len + 3) / 4;
    for (std::size_t j = 0; j < heard_n; ++j) {
      const std::size_t i = list[j];
      const auto arg = [&](std::size_t v) {
        return OscState::sine_args(_mm_load_ps(from[i] + 4 * v));
      };
      const auto put = [&](std::size_t v, __m128 sin) {
        _mm_store_ps(wave[i] + 4 * v, OscState::driven_sines_by(sin, drive[i]));
      };
      std::size_t v = 0;
      for (; v + 3 <= regs; v += 3) {
        __m128 a, b, d;
        emath::sin(arg(v), arg(v + 1), arg(v + 2), a, b, d);
        put(v, a);
        put(v + 1, b);
        put(v + 2, d);
      }
      for (; v < regs; ++v) put(v, emath::sin(arg(v)));
    }
    if (filters_idle) {
      std::size_t k = 0;
      for (; k + 4 <= len; k += 4) idle_samples(k, 4);
      if (k < len) idle_samples(k, len - k);
      continue;
    }
    for (std::size_t i = 0; i < kOscs; ++i)
      if (!(heard & (1u << i))) std::fill_n(wave[i], len, 0.0f);
    for (std::size_t k = 0; k < len; ++k) {
      float dry_l = 0.0f;
      float dry_r = 0.0f;
      float wet_l = 0.0f;
      float wet_r = 0.0f;
      std::array<float, kFilters> filter_in{};
      mix_oscs(g, _mm_setr_ps(wave[0][k], wave[1][k], wave[2][k], wave[3][k]), filter_in, dry_l,
               dry_r);
      out_y = {};
      filter_unchained(sound, acc_, filter_in, k_, sr, false, out_y, wet_l, wet_r);
      const Stereo panned = vstep::pan_law(wet_l + dry_l, wet_r + dry_r, p, cs, sn);
      x[k] = {panned[0] * gain, panned[1] * gain};
    }
  }
  // The last sample's waves and the phases it began from.
  o = {};
  for (std::size_t j = 0; j < heard_n; ++j) o[list[j]] = wave[list[j]][len - 1];
  y = out_y;
  alignas(16) float after[kOscs];
  _mm_store_ps(after, phase);
  for (std::size_t i = 0; i < kOscs; ++i) {
    oscs[i].phase = after[i];
    // An unheard phase is left to `settle` from where its last step began.
    if (!(heard & (1u << i))) osc_sine_t_[i] = from[i][len - 1];
  }
  // No fade: the last output is the one before the fades as well.
  pre_fade = x[len - 1];
  out = x[len - 1];
  sounded = true;
}

void Voice::catch_up_lfo(std::size_t l, const Sound& sound, float sr, float tempo_bpm) {
  if (lfo_quiet_[l] == 0) return;
  lfos[l].run_quiet(sound.lfo[l], lfo_quiet_[l], sr, tempo_bpm, lfo_rate_cache_[l]);
  lfo_quiet_[l] = 0;
  lfo_unset_ = uint8_t(lfo_unset_ & ~(1u << l));
}

void Voice::settle(const Sound& sound, float sr, float tempo_bpm) {
  take_owed_sines();
  owe_quiet_ticks();
  static_assert(kLfos == 4);
  LfoState::run_quiet(lfos, sound.lfo, lfo_quiet_, sr, tempo_bpm, lfo_rate_cache_, lfo_quiet_incs_);
  // Quiet steps set the output of their LFO: only those that took none may be unset.
  const __m128i owed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lfo_quiet_.data()));
  lfo_unset_ = uint8_t(
      lfo_unset_ & _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(owed, _mm_setzero_si128()))));
  lfo_quiet_ = {};
  if (lfo_unset_ != 0) {
    for (std::size_t l = 0; l < kLfos; ++l)
      if (lfo_unset_ & (1u << l)) lfos[l].output = LfoState::sine_output(lfo_sine_x_[l]);
    lfo_unset_ = 0;
  }
  // Unheard sines of one pitch that started together share their phases and shapes: a run of
  // equal ones takes the sine once.
  uint32_t t_bits = 0;
  uint32_t shape_bits = 0;
  float sine = 0.0f;
  bool known = false;
  for (std::size_t i = 0; i < kOscs; ++i) {
    if (!(osc_unset_ & (1u << i))) continue;
    const uint32_t t = bits_of(osc_sine_t_[i]);
    const uint32_t shape = bits_of(osc_sine_shape_[i]);
    if (!known || t != t_bits || shape != shape_bits) {
      sine = OscState::sine(osc_sine_t_[i], osc_sine_shape_[i]);
      t_bits = t;
      shape_bits = shape;
      known = true;
    }
    osc_out[i] = sine;
  }
  osc_unset_ = 0;
}

void Voice::filter_unchained(const Sound& sound, const ModAccum& acc,
                             const std::array<float, kFilters>& filter_in, float k, float sr,
                             bool plannable, std::array<float, kFilters>& y, float& wet_l,
                             float& wet_r) {
  FilterJob job;
  filter_setup(acc, filter_in, k, sr, plannable, job);
  run_filters(sound, job, sr, y, wet_l, wet_r);
}

[[gnu::always_inline]] inline void Voice::run_filters(const Sound& sound, const FilterJob& job,
                                                      float sr, std::array<float, kFilters>& y,
                                                      float& wet_l, float& wet_r) {
  // No filter runs and none is heard: every y stays +0 and the sums as they are.
  if ((job.running | job.heard) == 0) return;
  step_filters(filters, sound.filters, unsigned(job.running), unsigned(job.calm), job.input,
               job.cutoff, job.res, job.drive, sr, y);
  wet_sums(job, y, wet_l, wet_r);
}

void Voice::wet_sums(const FilterJob& job, const std::array<float, kFilters>& y, float& wet_l,
                     float& wet_r) {
  const __m128 ys = _mm_loadu_ps(y.data());
  // The filters not heard give +0 instead of being left out: a sum from +0 is never -0, and
  // adding +0 leaves any other value as it is.
  const __m128 heard = lanes_detail::lane_mask(job.heard);
  const __m128 l = _mm_and_ps(heard, _mm_mul_ps(_mm_load_ps(job.fac_l), ys));
  const __m128 r = _mm_and_ps(heard, _mm_mul_ps(_mm_load_ps(job.fac_r), ys));
  add_in_order(l, r, wet_l, wet_r);
}

[[gnu::always_inline]] inline void Voice::filter_inputs(
    const std::array<float, kFilters>& filter_in, FilterJob& job, int& loud, int& silent) {
  const __m128 zero = _mm_setzero_ps();
  // Without chains every chained sum is +0.
  const __m128 in = _mm_add_ps(_mm_loadu_ps(filter_in.data()), zero);
  _mm_store_ps(job.input, in);
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), in);
  loud = _mm_movemask_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(1e-8f)));
  silent = _mm_movemask_ps(_mm_cmpeq_ps(in, zero));
}

[[gnu::always_inline]] inline void Voice::planned_filter_job(int loud, int silent,
                                                             FilterJob& job) const {
  job.running = loud | plan_.gain_on;
  job.heard = plan_.sounding;
  job.planned_factors = true;
  job.calm = plan_.calm & silent;
  if ((job.running | job.heard) == 0) return;
  std::memcpy(job.res, smooth_res.data(), sizeof job.res);
  std::memcpy(job.drive, smooth_drive.data(), sizeof job.drive);
  std::memcpy(job.cutoff, plan_.cutoff, sizeof job.cutoff);
  std::memcpy(job.fac_l, plan_.wet_l, sizeof job.fac_l);
  std::memcpy(job.fac_r, plan_.wet_r, sizeof job.fac_r);
}

[[gnu::always_inline]] inline void Voice::filter_setup(const ModAccum& acc,
                                                       const std::array<float, kFilters>& filter_in,
                                                       float k, float sr, bool plannable,
                                                       FilterJob& job, bool inputs_owed) {
  const __m128 zero = _mm_setzero_ps();
  // Owed inputs: every filter runs on its gain alone, and is calm if silent.
  int loud_bits = 0;
  int silent = 0xF;
  if (!inputs_owed) filter_inputs(filter_in, job, loud_bits, silent);
  if (plan_.parts & RunPlan::kFilters) {
    planned_filter_job(loud_bits, silent, job);
    return;
  }
  const __m128 loud = lanes_detail::lane_mask(loud_bits);

  const __m128 k4 = _mm_set1_ps(k);
  const __m128 top = _mm_set1_ps(127.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 edge = _mm_set1_ps(63.0f);
  // Bit f of `moved`: a smoother of filter f would leave its value with this target.
  int moved = 0;
  const auto differs = [](__m128 a, __m128 b) {
    return 0xF & ~_mm_movemask_ps(
                     _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))));
  };

  const __m128 lowest = _mm_set1_ps(20.0f);
  const __m128 highest = _mm_set1_ps(20000.0f);
  // The smoothers' targets; while no slot can move them they hold for the rest of the run.
  RunPlan::FilterTargets& aim = plan_.filter_targets;
  if (!plan_.targets_held) [[unlikely]] {
    aim_filters(acc, aim);
    plan_.targets_held = plannable;
  }

  // Every smoother at a fixed point of targets that cannot move within the run: the settings,
  // factors and lanes of this step hold until it ends.
  const auto plan_filters = [&](__m128 g, int calm_settings, int heard) {
    std::memcpy(plan_.cutoff, job.cutoff, sizeof job.cutoff);
    std::memcpy(plan_.wet_l, job.fac_l, sizeof job.fac_l);
    std::memcpy(plan_.wet_r, job.fac_r, sizeof job.fac_r);
    plan_.calm = calm_settings;
    plan_.sounding = heard;
    plan_.gain_on = _mm_movemask_ps(_mm_cmpgt_ps(g, zero));
    plan_.parts = uint8_t(plan_.parts | RunPlan::kFilters);
  };

  // A group of smoothers whose step leaves all four lanes as they are, toward targets held for
  // the run, rests until it ends: its steps are left out.
  using Rest = RunPlan::SmootherRest;
  constexpr uint8_t kSettled = Rest::kRes | Rest::kDrive;
  // The usual step before the plan holds: only the cutoffs still glide, the settings' part of
  // the calm test and the wet factors are kept. The steps below with every test that the rest
  // answers left out.
  constexpr uint8_t kButCutoff = Rest::kGain | kSettled | Rest::kFactors;
  if ((plan_.smoothers_rest & (kButCutoff | Rest::kCutoff)) == kButCutoff &&
      plan_.targets_held && plan_.settled_calm_rate == sr) {
    const __m128 g = _mm_loadu_ps(smooth_gain.data());
    const __m128 run = _mm_or_ps(loud, _mm_cmpgt_ps(g, zero));
    const __m128 old = _mm_loadu_ps(smooth_cutoff.data());
    const __m128 glided = glide4(old, _mm_load_ps(aim.cutoff), k4);
    const int d = differs(glided, old);
    if (d == 0) plan_.smoothers_rest = uint8_t(plan_.smoothers_rest | Rest::kCutoff);
    const __m128 now = lanes_detail::blend(run, glided, old);
    _mm_storeu_ps(smooth_cutoff.data(), now);
    const __m128 c4 = clamp4(now, lowest, highest);
    _mm_store_ps(job.cutoff, c4);
    _mm_store_ps(job.res, _mm_loadu_ps(smooth_res.data()));
    _mm_store_ps(job.drive, _mm_loadu_ps(smooth_drive.data()));
    const int calm_settings = plan_.settled_calm & _mm_movemask_ps(_mm_cmpord_ps(c4, c4));
    job.planned_factors = true;
    std::memcpy(job.fac_l, plan_.wet_l, sizeof job.fac_l);
    std::memcpy(job.fac_r, plan_.wet_r, sizeof job.fac_r);
    job.running = _mm_movemask_ps(run);
    job.calm = calm_settings & silent;
    job.heard = plan_.sounding;
    if (plannable && d == 0) [[unlikely]]
      plan_filters(g, calm_settings, plan_.sounding);
    return;
  }
  const auto rests = [this](uint8_t group, int group_moved) {
    if (plan_.targets_held && group_moved == 0)
      plan_.smoothers_rest = uint8_t(plan_.smoothers_rest | group);
  };
  const __m128 old_g = _mm_loadu_ps(smooth_gain.data());
  __m128 g = old_g;
  if (!(plan_.smoothers_rest & Rest::kGain)) {
    g = glide4(old_g, _mm_load_ps(aim.gain), k4);
    _mm_storeu_ps(smooth_gain.data(), g);
    const int d = differs(g, old_g);
    moved |= d;
    rests(Rest::kGain, d);
  }
  // A silent, muted end filter is skipped, its smoothers held.
  const __m128 run = _mm_or_ps(loud, _mm_cmpgt_ps(g, zero));
  // The smoothers' values after the step, kept in registers (a load of what was just stored
  // would wait on the store).
  const auto held = [&](uint8_t group, float* smoothed, __m128 target) {
    const __m128 old = _mm_loadu_ps(smoothed);
    if (plan_.smoothers_rest & group) return old;
    const __m128 glided = glide4(old, target, k4);
    const int d = differs(glided, old);
    moved |= d;
    rests(group, d);
    const __m128 now = lanes_detail::blend(run, glided, old);
    _mm_storeu_ps(smoothed, now);
    return now;
  };
  const __m128 smoothed_cutoff = held(Rest::kCutoff, smooth_cutoff.data(), _mm_load_ps(aim.cutoff));
  const __m128 r4 = held(Rest::kRes, smooth_res.data(), _mm_load_ps(aim.res));
  const __m128 d4 = held(Rest::kDrive, smooth_drive.data(), _mm_load_ps(aim.drive));

  // The settings test of a resting filter, four lanes at a time (see `calm_settings`).
  const __m128 c4 = clamp4(smoothed_cutoff, lowest, highest);
  _mm_store_ps(job.cutoff, c4);
  const int running = _mm_movemask_ps(run);
  _mm_store_ps(job.res, r4);
  _mm_store_ps(job.drive, d4);
  // The part of the test that the resonances, drives and rate answer holds while their
  // smoothers rest (and the rate holds).
  int settled_calm;
  if ((plan_.smoothers_rest & kSettled) == kSettled && plan_.settled_calm_rate == sr) {
    settled_calm = plan_.settled_calm;
  } else {
    // A drive of at most 25 gives at most 0.19685 after the division, below the 0.2 where the
    // character stage starts: the divisions are needed only above it.
    __m128 driven = zero;
    if (_mm_movemask_ps(_mm_cmpgt_ps(d4, _mm_set1_ps(25.0f))) != 0) {
      const __m128 ds = clamp4(_mm_div_ps(d4, top), zero, one);
      driven = _mm_cmpgt_ps(_mm_div_ps(_mm_sub_ps(ds, _mm_set1_ps(0.2f)), _mm_set1_ps(0.8f)), zero);
    }
    const __m128 numbers = _mm_and_ps(_mm_cmpord_ps(r4, r4), _mm_cmpord_ps(d4, d4));
    settled_calm =
        (sr > 0.0f && std::isfinite(sr)) ? _mm_movemask_ps(_mm_andnot_ps(driven, numbers)) : 0;
    if ((plan_.smoothers_rest & kSettled) == kSettled) {
      plan_.settled_calm = settled_calm;
      plan_.settled_calm_rate = sr;
    }
  }
  const int calm_settings = settled_calm & _mm_movemask_ps(_mm_cmpord_ps(c4, c4));

  // The wet factors of the end filters; with the gains and pans at rest they hold, and are
  // kept with the lanes heard as the plan keeps them for kFilters.
  int heard;
  job.planned_factors = (plan_.smoothers_rest & Rest::kFactors) != 0;
  if (job.planned_factors) {
    std::memcpy(job.fac_l, plan_.wet_l, sizeof job.fac_l);
    std::memcpy(job.fac_r, plan_.wet_r, sizeof job.fac_r);
    heard = plan_.sounding;
  } else {
    const __m128 level = _mm_div_ps(g, top);
    const __m128 sounding = _mm_cmpgt_ps(level, zero);
    __m128 fp = _mm_loadu_ps(smooth_filter_pan.data());
    if (!(plan_.smoothers_rest & Rest::kPan)) {
      const __m128 old_pan = fp;
      const __m128 moved_pan = glide4(old_pan, _mm_load_ps(aim.pan), k4);
      const int d = differs(moved_pan, old_pan);
      moved |= d;
      rests(Rest::kPan, d);
      fp = lanes_detail::blend(sounding, moved_pan, old_pan);
      _mm_storeu_ps(smooth_filter_pan.data(), fp);
    }
    const __m128 p = clamp4(_mm_div_ps(fp, edge), _mm_sub_ps(zero, one), one);
    const __m128 half = _mm_set1_ps(0.5f);
    _mm_store_ps(job.fac_l, _mm_mul_ps(_mm_mul_ps(half, _mm_sub_ps(one, p)), level));
    _mm_store_ps(job.fac_r, _mm_mul_ps(_mm_mul_ps(half, _mm_add_ps(one, p)), level));
    heard = _mm_movemask_ps(sounding);
    if ((plan_.smoothers_rest & (Rest::kGain | Rest::kPan)) == (Rest::kGain | Rest::kPan)) {
      std::memcpy(plan_.wet_l, job.fac_l, sizeof job.fac_l);
      std::memcpy(plan_.wet_r, job.fac_r, sizeof job.fac_r);
      plan_.sounding = heard;
      plan_.smoothers_rest = uint8_t(plan_.smoothers_rest | Rest::kFactors);
    }
  }
  job.running = running;
  job.calm = calm_settings & silent;
  job.heard = heard;

  if (plannable && moved == 0) [[unlikely]]
    plan_filters(g, calm_settings, heard);
}

[[gnu::always_inline]] inline void Voice::aim_filters(const ModAccum& acc,
                                                      RunPlan::FilterTargets& aim) const {
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(127.0f);
  const __m128 edge = _mm_set1_ps(63.0f);
  const __m128 gain = _mm_load_ps(plan_.filter_gain);
  _mm_store_ps(aim.gain, clamp4(_mm_add_ps(gain, _mm_loadu_ps(acc.gain)), zero, top));
  const __m128 freq = _mm_load_ps(plan_.filter_freq);
  // `exp2_or_one` of each cutoff offset: 1 where it is zero, and the others' powers in one lane
  // call where there are two or more.
  const __m128 offsets = _mm_loadu_ps(acc.cutoff);
  const auto moved = unsigned(_mm_movemask_ps(_mm_cmpneq_ps(offsets, zero)));
  alignas(16) float octaves[kFilters];
  _mm_store_ps(octaves, lanes_detail::blend(lanes_detail::lane_mask(int(moved)), offsets,
                                            _mm_set1_ps(1.0f)));
  map_moved_lanes(moved, octaves, [](auto x) { return emath::exp2(x); });
  _mm_store_ps(aim.cutoff,
               clamp4(_mm_mul_ps(_mm_mul_ps(freq, _mm_loadu_ps(inst_cutoff.data())),
                                 _mm_load_ps(octaves)),
                      _mm_set1_ps(20.0f), _mm_set1_ps(20000.0f)));
  const __m128 res = _mm_load_ps(plan_.filter_res);
  _mm_store_ps(aim.res, clamp4(_mm_add_ps(_mm_add_ps(res, _mm_loadu_ps(acc.res)),
                                          _mm_loadu_ps(inst_res.data())),
                               zero, top));
  const __m128 drive = _mm_load_ps(plan_.filter_drive);
  _mm_store_ps(aim.drive, clamp4(_mm_add_ps(_mm_add_ps(drive, _mm_loadu_ps(acc.drive)),
                                            _mm_loadu_ps(inst_drive.data())),
                                 zero, top));
  const __m128 pan = _mm_load_ps(plan_.filter_pan);
  _mm_store_ps(aim.pan, clamp4(_mm_add_ps(_mm_add_ps(pan, _mm_loadu_ps(acc.filter_pan)),
                                          _mm_loadu_ps(inst_filter_pan.data())),
                               _mm_sub_ps(zero, edge), edge));
}

[[gnu::always_inline]] inline void Voice::late_chain_setup(
    const ModAccum& acc, const std::array<float, kFilters>& filter_in, float k, FilterJob& job) {
  using lanes_detail::blend;
  const __m128 zero = _mm_setzero_ps();
  const __m128 k4 = _mm_set1_ps(k);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 edge = _mm_set1_ps(63.0f);
  RunPlan::FilterTargets aim;
  aim_filters(acc, aim);
  const __m128 targets = lanes_detail::lane_mask(plan_.chain_targets);
  const __m128 chains = lanes_detail::lane_mask(plan_.chain_sources);
  // A filter no chain runs into adds a chained sum of +0.
  const __m128 raw = _mm_loadu_ps(filter_in.data());
  const __m128 in = blend(targets, raw, _mm_add_ps(raw, zero));
  _mm_store_ps(job.input, in);
  // A chain's target comes before its source: the chained sum reads the source's gain before
  // this sample's glide.
  const __m128 old_g = _mm_loadu_ps(smooth_gain.data());
  _mm_store_ps(job.chain_gain, old_g);
  const __m128 g = glide4(old_g, _mm_load_ps(aim.gain), k4);
  _mm_storeu_ps(smooth_gain.data(), g);
  // A silent, muted end filter is skipped, its smoothers held; a target's input is known only
  // once its sources have stepped.
  const __m128 loud = _mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), in), _mm_set1_ps(1e-8f));
  const __m128 decided = _mm_or_ps(_mm_cmpgt_ps(g, zero), chains);
  const __m128 run = _mm_or_ps(decided, _mm_andnot_ps(targets, loud));
  const auto step = [&](float* smoothed, const float* target) {
    const __m128 old = _mm_loadu_ps(smoothed);
    const __m128 glided = glide4(old, _mm_load_ps(target), k4);
    _mm_storeu_ps(smoothed, blend(run, glided, old));
    return glided;
  };
  const __m128 cutoff = step(smooth_cutoff.data(), aim.cutoff);
  _mm_store_ps(job.glided_cutoff, cutoff);
  _mm_store_ps(job.cutoff, clamp4(cutoff, _mm_set1_ps(20.0f), _mm_set1_ps(20000.0f)));
  _mm_store_ps(job.res, step(smooth_res.data(), aim.res));
  _mm_store_ps(job.drive, step(smooth_drive.data(), aim.drive));

  // The end filters' wet factors.
  const __m128 level = _mm_div_ps(g, _mm_set1_ps(127.0f));
  const __m128 sounding = _mm_andnot_ps(chains, _mm_cmpgt_ps(level, zero));
  const __m128 old_pan = _mm_loadu_ps(smooth_filter_pan.data());
  const __m128 fp = blend(sounding, glide4(old_pan, _mm_load_ps(aim.pan), k4), old_pan);
  _mm_storeu_ps(smooth_filter_pan.data(), fp);
  const __m128 p = clamp4(_mm_div_ps(fp, edge), _mm_sub_ps(zero, one), one);
  const __m128 half = _mm_set1_ps(0.5f);
  _mm_store_ps(job.fac_l, _mm_mul_ps(_mm_mul_ps(half, _mm_sub_ps(one, p)), level));
  _mm_store_ps(job.fac_r, _mm_mul_ps(_mm_mul_ps(half, _mm_add_ps(one, p)), level));

  job.running = _mm_movemask_ps(run);
  job.pending = _mm_movemask_ps(_mm_andnot_ps(decided, targets));
  // No filter is taken as calm: a resting filter's full step finds it resting as well.
  job.calm = 0;
  job.heard = _mm_movemask_ps(sounding);
  job.planned_factors = false;
}

void Voice::chain_late(const Sound& sound, FilterJob& job) {
  for (std::size_t f = 0; f < kFilters; ++f) {
    if (!(plan_.chain_targets & (1u << f))) continue;
    float chained = 0.0f;
    for (std::size_t g = 0; g < kFilters; ++g) {
      const auto& chain = sound.filters[g].chain;
      if (chain && *chain == f) chained += filter_out[g] * job.chain_gain[g] / 127.0f;
    }
    job.input[f] += chained;
    const int bit = 1 << f;
    if ((job.pending & bit) && std::fabs(job.input[f]) >= 1e-8f) {
      smooth_cutoff[f] = job.glided_cutoff[f];
      smooth_res[f] = job.res[f];
      smooth_drive[f] = job.drive[f];
      job.running |= bit;
    }
  }
  job.pending = 0;
}

}  // namespace dobrix
