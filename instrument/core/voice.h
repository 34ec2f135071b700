#pragma once

// One sounding instance of a drum sound: four oscillators with FM, a mixer strip per oscillator,
// four filters that may feed one another, five envelopes, four LFOs, 32 modulation slots, the
// amplitude stage, per-trigger instability and the de-click fades. The voice reads the sound it is
// handed on every sample and never writes it.

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "instrument/core/dsp_util.h"
#include "instrument/core/envelope.h"
#include "instrument/core/filter.h"
#include "instrument/core/lfo.h"
#include "instrument/core/mod_matrix.h"
#include "instrument/core/osc.h"
#include "instrument/core/patch.h"
#include "instrument/core/reverse_clock.h"

namespace dobrix {

// Below this a voice's output counts as silent: no crossfade from it, no ducking into it.
inline constexpr float kRinging = 0.02f;

// Controller, key-pressure, channel-pressure and pitch-bend values of one sub-block, shared by
// every voice.
struct ModInputs {
  std::array<float, 128> cc{};    // 0..1 by controller number
  std::array<float, 128> poly{};  // 0..1 by note
  float channel_pressure = 0.0f;  // 0..1
  float pitch_bend = 0.0f;        // -1..1
};

// A left and right sample.
using Stereo = std::array<float, 2>;

// The amplitude gain of a level setting: 0 at 0, linear up to 0.001 below 1, then -60 dB at 1
// rising linearly in decibels to 0 dB at 127.
float level_gain(float level);

// One-pole glide coefficient of the 12 ms mixer and filter smoothing.
float smooth_coeff(float sample_rate);

// Where a reversed amplitude envelope stands after its advance with `params`; phase Forward
// when it runs forward.
ReverseClock reverse_clock(const EnvState& amp, const EnvParams& params, float sample_rate);

// Whether no filter of `sound` feeds another.
inline bool filters_unchained(const Sound& sound) {
  return !(sound.filters[0].chain || sound.filters[1].chain || sound.filters[2].chain ||
           sound.filters[3].chain);
}

// Whether every chain of `sound` runs into an earlier filter (there may be none): each then
// arrives a sample late, and no filter's input waits on an output of its own sample.
inline bool chains_run_late(const Sound& sound) {
  for (std::size_t g = 0; g < kFilters; ++g)
    if (const auto& chain = sound.filters[g].chain; chain && !(*chain < g)) return false;
  return true;
}

// The engine builds its voices with the initial values below and then sizes their combs.
struct Voice {
  static constexpr uint8_t kXfadeSamples = 16;

  std::array<FilterState, kFilters> filters{};
  EnvState amp_env;
  std::array<EnvState, kEnvs> envs{};
  std::array<LfoState, kLfos> lfos{};
  std::array<OscState, kOscs> oscs{};
  // The arrays of four below are read and written a register at a time: aligned, none spans
  // two cache lines.
  alignas(16) std::array<float, kOscs> osc_out{};        // previous sample, the FM input
  alignas(16) SlotAmounts amount_off{};                  // previous sample
  alignas(16) std::array<float, kFilters> filter_out{};  // previous sample, the chained inputs
  alignas(16) std::array<float, kLfos> lfo_rate_off{}, lfo_humanise_off{}, lfo_depth_off{};
  alignas(16) std::array<float, kEnvs> env_attack_off{}, env_decay_off{}, env_sustain_off{},
      env_release_off{};
  alignas(16) std::array<float, 4> amp_off{};  // attack, decay, sustain, release
  alignas(16) std::array<float, kOscs> smooth_shape{}, smooth_dry{}, smooth_pan{};
  alignas(16) std::array<std::array<float, kFilters>, kOscs> smooth_send{};
  alignas(16) std::array<float, kFilters> smooth_cutoff{}, smooth_res{}, smooth_drive{},
      smooth_gain{}, smooth_filter_pan{};
  alignas(16) std::array<float, kOscs> inst_pitch{1.0f, 1.0f, 1.0f, 1.0f};
  alignas(16) std::array<std::array<float, kFmSlots>, kOscs> inst_fm{};
  alignas(16) std::array<float, kOscs> inst_pan{};
  alignas(16) std::array<float, kFilters> inst_cutoff{1.0f, 1.0f, 1.0f, 1.0f};
  alignas(16) std::array<float, kFilters> inst_res{}, inst_drive{}, inst_filter_pan{};
  float velocity = 0.0f;  // of the last trigger, 0..1
  float random = 0.0f;    // bipolar random value of the last trigger
  uint32_t stamp = 0;     // trigger stamp; smaller is older
  float smooth_level = 0.0f;
  float smooth_amp_pan = 0.0f;
  Rng rng{1};
  Stereo xfade_from{};
  Stereo out{};               // last output, after all fades
  Stereo pre_fade{};          // last output before the crossfade and the steal fade
  float strike_level = 0.0f;  // velocity in effect, gliding after a soft re-strike
  float glide_from = 0.0f;
  uint32_t glide_left = 0, glide_len = 0;
  uint32_t fade_left = 0, fade_len = 0;  // steal fade, written by the engine
  bool active = false;
  bool gate = false;     // the note is held; taps leave it off
  bool sounded = false;  // a sample was produced since the trigger
  uint8_t note = 60;
  uint8_t channel = 0;  // written by the engine
  uint8_t xfade_left = 0, xfade_len = 0;

  // Sizes the comb delay lines of the four filters for `sample_rate`; allocates only when a
  // buffer must grow. The engine calls it on every change of rate, off the per-sample path.
  void allocate_combs(float sample_rate);

  // A played note.
  void trigger(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp, bool reversed,
               float vel);
  // A strike hit: starts the voice or re-excites it; the gate stays off.
  void trigger_tap(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp, bool reversed,
                   float strength, float sample_rate);
  // Note off.
  void release(const Sound& sound);

  void open_envelopes(const Sound& sound, bool reversed);
  void roll_instability(const Sound& sound);
  void snap_smooth(const Sound& sound);

  // One sample. `kit_macros` are the 16 kit macro values, 0..1.
  // `slots`, when given, lists the sound's slots that can act (see `active_mod_slots`), so the
  // others are not visited, and the values of LFOs that none of them reads, and of sine
  // oscillators that nothing reads or hears, are left to `settle`: call it after the last tick
  // of a run, before reading `lfos` or `osc_out`. The ticks of a run take the same arguments.
  Stereo tick(const Sound& sound, const ModInputs& inputs,
              std::span<const float, kKitMacros> kit_macros, float sample_rate, float tempo_bpm,
              float mpe_pressure, const ActiveSlots* slots = nullptr);
  // Up to `n` ticks with the same arguments into `samples`, ending after the tick in which the
  // voice ends; returns how many were taken. Once the run's plan holds every part, the ticks run
  // without the per-sample control steps.
  std::size_t tick_run(const Sound& sound, const ModInputs& inputs,
                       std::span<const float, kKitMacros> kit_macros, float sample_rate,
                       float tempo_bpm, float mpe_pressure, const ActiveSlots& slots, std::size_t n,
                       Stereo* samples);
  // `tick_run` of `count` (up to kLanes) voices of one sound whose chains all run late
  // (`chains_run_late`), with the same arguments but each voice's `mpe_pressure[j]`, for `n`
  // samples (at most LaneScratch::kSamples), into `samples[j]`, the number taken into `taken[j]`.
  // Each voice takes its control steps over the run, then the filters of the voices step side by
  // side, then each voice its amplitude stage; each voice ends as its own `tick_run` leaves it.
  static constexpr std::size_t kLanes = 4;
  struct LaneScratch;
  static void tick_run_lanes(LaneScratch& scratch, Voice* const* voices, std::size_t count,
                             const Sound& sound, const ModInputs& inputs,
                             std::span<const float, kKitMacros> kit_macros, float sample_rate,
                             float tempo_bpm, const float* mpe_pressure, const ActiveSlots& slots,
                             std::size_t n, Stereo* const* samples, std::size_t* taken);
  // Brings the values and steps left out by `tick` up to date; the arguments are those of the
  // ticks. The run's plan holds on into the next ticks: whoever changes the sound, inputs or
  // macros they read ends it first (`forget_plan`), as the engine does between render calls.
  void settle(const Sound& sound, float sample_rate, float tempo_bpm);
  // Ends the run's plan: the next tick starts from the full steps. The engine calls it when
  // the sound or the inputs the plan was made from may have changed.
  void forget_plan() {
    take_owed_sines();
    // The sums the listed slots left: another sound's list may not write the same fields.
    acc_ = ModAccum{};
    forget_held_slots();
    owe_quiet_ticks();
    plan_.parts = 0;
    plan_.oscs = 0;
    plan_.lane_sines = 0;
    plan_.shapes_rest = 0;
    plan_.quiet = 0;
    plan_.quiet_known = 0;
    plan_.resting_envs = 0;
    plan_.envs_known = 0;
    plan_.pan_held = false;
    plan_.targets_held = false;
    plan_.smoothers_rest = 0;
    plan_.rests_seen = 0xFF;
    plan_.settled_calm_rate = std::numeric_limits<float>::quiet_NaN();
  }
  // The same sample computed plainly, without any of the caches and shortcuts of `tick`; the
  // two give the same bits, and tests and benchmarks hold `tick` to that.
  Stereo tick_reference(const Sound& sound, const ModInputs& inputs,
                        std::span<const float, kKitMacros> kit_macros, float sample_rate,
                        float tempo_bpm, float mpe_pressure);

 private:
  // An envelope's settings and derived times with the exact inputs they came from: the stage
  // fields, the offsets (compared bit for bit) and the rate.
  struct EnvCache {
    std::array<int32_t, 4> fields{-1, -1, -1, -1};
    std::array<float, 4> offsets{};
    float sample_rate = -1.0f;
    bool filled = false;  // `params` are those of `fields` and `offsets`
    EnvParams params{};
    EnvTimes times{};
    EnvSteps steps{};  // of `times` and `sample_rate`

    // Inline: most samples find the settings, the offsets' bits and the rate held, and the
    // test costs less than a call. `offs` holds the attack, decay, sustain and release offsets.
    void update(const Adsr& adsr, __m128 offs, float sr) {
      if (filled && adsr.attack == fields[0] && adsr.decay == fields[1] &&
          adsr.sustain == fields[2] && adsr.release == fields[3] && sr == sample_rate) {
        take_offsets(offs);
        return;
      }
      renew(adsr, offs, sr);
    }
    // `update` of a cache whose stage fields and rate are known to hold.
    void take_offsets(__m128 offs) {
      const __m128i same =
          _mm_cmpeq_epi32(_mm_castps_si128(offs),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets.data())));
      if (_mm_movemask_epi8(same) != 0xFFFF) move_offsets(offs, same);
    }
    // `update` with only the offsets moved; `same` marks the lanes whose bits held. Moving
    // offsets mostly round to the same settings, which give the same times: only the settings
    // whose offset moved are rounded again, and the four are checked side by side. Inline, with
    // the rounding out of line: most moves need none.
    void move_offsets(__m128 offs, __m128i same) {
      // Strictly within half a step of the setting held, the sum rounds to it (a clamped
      // setting or a NaN fails the test and is rounded as usual).
      const __m128 x = _mm_add_ps(
          _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fields.data()))), offs);
      const __m128 held =
          _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(params.data())));
      const __m128 half = _mm_set1_ps(0.5f);
      const __m128 near = _mm_and_ps(_mm_cmpgt_ps(x, _mm_sub_ps(held, half)),
                                     _mm_cmplt_ps(x, _mm_add_ps(held, half)));
      // An offset of the same bits is the same value: storing all four changes none of them.
      _mm_storeu_ps(offsets.data(), offs);
      const unsigned round =
          unsigned(_mm_movemask_ps(_mm_or_ps(_mm_castsi128_ps(same), near))) ^ 0xFu;
      if (round != 0) [[unlikely]]
        round_settings(round);
    }
    // The settings of bits `round` rounded again from `offsets`, and the times and steps worked
    // out again if one of them moved.
    void round_settings(unsigned round);
    // `update` from nothing kept.
    void renew(const Adsr& adsr, __m128 offs, float sr);
  };
  // An oscillator's base increment with the exact pitch, instability factor and rate it came
  // from (compared bit for bit).
  struct IncCache {
    std::array<uint32_t, 3> key{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float inc = 0.0f;
  };
  std::array<IncCache, kOscs> inc_cache_{};
  std::array<LfoState::RateCache, kLfos> lfo_rate_cache_{};
  LfoState::QuietIncs lfo_quiet_incs_{};
  // Bit l: the output of LFO l is still to be set from the sine phase in `lfo_sine_x_[l]`.
  uint8_t lfo_unset_ = 0;
  std::array<float, kLfos> lfo_sine_x_{};
  // Steps of LFO l that nobody read and that `run_quiet` still has to take.
  std::array<uint32_t, kLfos> lfo_quiet_{};
  // Bit i: `osc_out[i]` is still to be set from the sine phase and shape below.
  uint8_t osc_unset_ = 0;
  std::array<float, kOscs> osc_sine_t_{}, osc_sine_shape_{};
  // Sines of a heard oscillator taken ahead (see `sine_ahead`): the bits of the phases and the
  // shape they are for, and the next one to give.
  struct SinesAhead {
    alignas(16) std::array<float, kLanes> out{};
    std::array<uint32_t, kLanes> phase{};
    uint32_t shape = 0;
    uint32_t next = kLanes;
  };
  std::array<SinesAhead, kOscs> sines_ahead_{};
  // Steps of the unheard sines `owed_lanes_` (of `plan_.lane_sines`) that a run of ticks left
  // to take all at once (see `owe_unheard_sines`).
  uint32_t sines_owed_ = 0;
  uint8_t owed_lanes_ = 0;
  struct TickTail;
  // Within a run of ticks (`front_run`): the `owed_count_` samples from `owed_tails_` on whose
  // wave of oscillator `owed_osc_` (a Sin or a Tri) is owed (see `wave_owable`).
  static constexpr std::size_t kMostOwed = 64;
  TickTail* owed_tails_ = nullptr;
  uint32_t owed_count_ = 0;
  uint8_t owed_osc_ = 0;
  // Level gain and pan-law factors with the exact bits of the level and angle they came from.
  uint32_t level_key_ = 0xFFFFFFFFu;
  float level_gain_ = 0.0f;
  // Within a lean `front_run`: `level_gain_` holds the level from 1 up whose gain is still to
  // work out (`pay_owed_levels`).
  bool level_owed_ = false;
  uint32_t angle_key_ = 0xFFFFFFFFu;
  float pan_cos_ = 1.0f;
  float pan_sin_ = 0.0f;
  EnvCache amp_cache_;
  std::array<EnvCache, kEnvs> env_cache_{};

  // The plan of the current run of ticks, until a `settle` that does not keep it (the kit does
  // not change within it): parts found at a fixed point whose inputs cannot move before the run
  // ends, so that their results are reused instead of computed again. A part is planned only
  // after one full step left its state bit for bit as it was with inputs that stay the same.
  struct RunPlan {
    static constexpr uint8_t kOffsets = 1;  // the carried offsets are +0 and stay so
    static constexpr uint8_t kMixer = 2;    // the mixer's smoothers rest
    static constexpr uint8_t kFilters = 4;  // the unchained filters' smoothers rest
    static constexpr uint8_t kAmp = 8;      // the level and pan smoothers rest
    // All of the above, every oscillator's increments, quiet LFOs, resting envelopes with the
    // gate held and unchained filters: no step reads the modulation slots, and the ticks take
    // only the oscillators, the mixer, the filters and the amplitude stage (`run_planned`).
    static constexpr uint8_t kWhole = 16;
    // With kOffsets: only the slots of `live_slots_` run; the sums of the targets that no slot
    // with a moving source writes stay in `acc_`.
    static constexpr uint8_t kSlots = 32;
    // With kSlots: the mixer's smoothers rest at targets that no slot of `live_slots_` moves;
    // only the envelope banks added after the smoothing still move the gains.
    static constexpr uint8_t kMixerHeld = 64;
    // The fields below that the sound alone fixes, and `run_sources_`, are worked out.
    static constexpr uint8_t kKnown = 128;
    // The parts of a lean run (see `lean_run`).
    static constexpr uint8_t kLeanParts = kKnown | kOffsets | kSlots;
    uint8_t parts = 0;
    uint8_t quiet = 0;        // bit l: LFO l takes quiet steps (known with kOffsets)
    uint8_t quiet_known = 0;  // bit l: `quiet` holds for LFO l
    // Ticks in which all four LFOs took a quiet step, not yet added to `lfo_quiet_`.
    uint32_t quiet_ticks = 0;
    uint8_t unheard = 0;      // with kMixer: the oscillators nobody hears
    bool chained = false;     // with kKnown: a filter feeds another
    // With kKnown and `chained`: every chain runs into an earlier filter (`chains_run_late`);
    // bit f of `chain_sources` says that filter f chains, of `chain_targets` that one runs
    // into filter f.
    bool late_chains = false;
    uint8_t chain_sources = 0;
    uint8_t chain_targets = 0;
    uint8_t fm_inputs = 0;    // with kKnown: bit i, oscillator i is an FM input
    uint8_t fm_fed = 0;       // with kKnown: bit i, oscillator i has an oscillator as FM input
    std::array<float, kOscs> osc_pitch{};  // with kKnown: each oscillator's semitones and cents
    // With kKnown: each filter's gain, cutoff, resonance, drive and pan as the sound sets them.
    alignas(16) float filter_gain[kFilters];
    alignas(16) float filter_freq[kFilters];
    alignas(16) float filter_res[kFilters];
    alignas(16) float filter_drive[kFilters];
    alignas(16) float filter_pan[kFilters];
    uint8_t mixer_moves = 0;  // with kMixerHeld: which gains the listed slots still move
    // With kMixerHeld: the oscillators whose planned sends are all zero and pans numbers.
    uint8_t sendless = 0;
    // With kSlots: bit i, a listed slot writes oscillator i's shape; bit kOscs, the amplitude
    // stage's pan.
    uint8_t live_writes = 0;
    // Bit e: envelope e runs forward and rests until a trigger or a release (which end the
    // plan), idle at +0 or, with kOffsets, sustaining with the gate held; its steps are left
    // out. Bit kEnvs: the amplitude envelope, likewise.
    uint8_t resting_envs = 0;
    // Bit e: envelope e's cache was brought up to date under this plan, at `envs_rate`, so
    // that its stage fields and rate hold; bit kEnvs: the amplitude envelope's.
    uint8_t envs_known = 0;
    float envs_rate = 0.0f;
    // With bit kEnvs of `resting_envs`: the amplitude envelope's clamped level, which its steps
    // would give again.
    float amp_resting = 0.0f;
    uint8_t oscs = 0;         // bit i: oscillator i's pitch, FM and shape rest
    // Bit i: oscillator i of `oscs` is a sine whose shape is a number and whose phase and
    // increment stay where `skip_sines4` takes their steps: whenever nobody hears it, its step
    // is taken beside the others' (see `skip_unheard_sines`).
    uint8_t lane_sines = 0;
    uint8_t sines = 0;        // with kKnown: bit i, oscillator i is a sine
    // In a lean run: the groups of targets that hold (see `tick_front_as`) while the envelopes
    // rest as `rests_seen` says (bit e envelope e, bit kEnvs the amplitude envelope; 0xFF none).
    uint8_t rests_seen = 0xFF;
    uint8_t steady = 0;
    // Bit i: oscillator i's shape smoother rests at a target that no listed slot moves (with
    // kSlots), while its pitch or FM may still move.
    uint8_t shapes_rest = 0;
    // For the oscillators of `oscs`: the clamped increment and the sample increment.
    std::array<float, kOscs> osc_inc{};
    std::array<float, kOscs> osc_sample_inc{};
    // The gains of the last mixer step: with kMixer, those the mixer gives; with kMixerHeld,
    // those the listed slots leave, which move only where `mixer_moves` says.
    alignas(16) float send[kOscs][kFilters];
    alignas(16) float dry[kOscs];
    alignas(16) float pan[kOscs];
    // With kFilters: the clamped cutoffs, the lanes whose settings let a silent filter rest,
    // the lanes of positive gain and of positive level, and the wet factors of each side (the
    // last two also with SmootherRest::kFactors).
    alignas(16) float cutoff[kFilters];
    alignas(16) float wet_l[kFilters];
    alignas(16) float wet_r[kFilters];
    int calm = 0;
    int gain_on = 0;
    int sounding = 0;
    // The unchained filters' smoothing targets of gain, cutoff, resonance, drive and pan, as
    // the last step before kFilters took them; with `targets_held`, no slot moves them until the
    // run ends, and the steps take them from here.
    struct FilterTargets {
      alignas(16) float gain[kFilters];
      alignas(16) float cutoff[kFilters];
      alignas(16) float res[kFilters];
      alignas(16) float drive[kFilters];
      alignas(16) float pan[kFilters];
    };
    FilterTargets filter_targets{};
    bool targets_held = false;
    // With `targets_held`: the groups of the unchained filters' smoothers that rest for good.
    struct SmootherRest {
      static constexpr uint8_t kGain = 1;
      static constexpr uint8_t kCutoff = 2;
      static constexpr uint8_t kRes = 4;
      static constexpr uint8_t kDrive = 8;
      static constexpr uint8_t kPan = 16;
      // With kGain and kPan: the wet factors and the lanes heard are in `wet_l`, `wet_r` and
      // `sounding`.
      static constexpr uint8_t kFactors = 32;
    };
    uint8_t smoothers_rest = 0;
    // With kRes and kDrive at rest: the lanes whose resonance, drive and rate (`settled_calm_rate`,
    // NaN while unknown) let a silent filter rest, as far as they go.
    int settled_calm = 0;
    float settled_calm_rate = std::numeric_limits<float>::quiet_NaN();
    // With kAmp or `pan_held`: the pan position.
    float amp_pan = 0.0f;
    // The amplitude stage's pan smoother rests at a target that no listed slot moves (with
    // kSlots), while its level may still move.
    bool pan_held = false;
  };
  RunPlan plan_{};
  // With RunPlan::kKnown: the modulation sources of the run's ticks with a list of slots; those
  // that hold within the run are set once, the LFOs and oscillators by every tick. The envelope
  // entries are written by every tick's envelope steps, with or without a list: each holds the
  // output of its envelope's last step (+0 for an idle one, which takes no steps).
  ModSources run_sources_{};
  // Points the planned sources at the inputs and macros of this run: those of the run the plan
  // began in may be gone.
  void aim_run_sources(const ModInputs& inputs, std::span<const float, kKitMacros> kit_macros) {
    run_sources_.cc = inputs.cc;
    run_sources_.kit_macros = kit_macros;
  }
  // Works out what RunPlan::kKnown says is known.
  void know_run(const Sound& sound);
  // Adds the ticks in which every LFO took a quiet step to the steps each one owes.
  void owe_quiet_ticks() {
    for (uint32_t& steps : lfo_quiet_) steps += plan_.quiet_ticks;
    plan_.quiet_ticks = 0;
  }
  // The modulation accumulator of the fast path, all zero between samples but for the sums the
  // run's plan keeps (RunPlan::kSlots) and those of the fields its listed slots store into.
  // (Aligned, as the arrays above: its groups of four are read a register at a time.)
  alignas(16) ModAccum acc_{};
  SlotLanes live_slots_{};
  // Without RunPlan::kSlots: the sums of the listed slots stay in `acc_` from one sample to the
  // next, so that a sample need run only the slots of the targets that a slot whose source or
  // amount may have changed since the last run of the slots writes (`list`, made for the
  // changes `changes`, 0 while none is made). The envelopes' outputs as the slots last read
  // them tell which changed. The first two ticks of a plan run every slot: the first may take
  // amount offsets that an earlier plan's slots left.
  struct HeldSlots {
    SlotLanes list{};
    uint8_t changes = 0;
    uint8_t full_ticks = 0;
    alignas(16) float env[kEnvs]{};
    float amp = 0.0f;
  };
  HeldSlots held_slots_{};
  void forget_held_slots() {
    held_slots_.changes = 0;
    held_slots_.full_ticks = 0;
  }
  // The slots a tick without RunPlan::kSlots runs, of the sound's `slots`, with the envelopes'
  // outputs `env` and `amp` that they read now.
  const SlotLanes& held_slots_list(const ActiveSlots& slots, const std::array<float, kEnvs>& env,
                                   float amp);

  // `front_run`: the resonance and drive smoothers rested from the run's first tick on, so that
  // every job of the run holds their bits.
  bool settings_rest_ = false;

  // Smoothing coefficient, cached for the rate it was computed at.
  float k_rate_ = -1.0f;
  float k_ = 0.0f;

  // The filters' step of one sample as their smoothing leaves it: the inputs, the lanes that
  // run, the calm lanes (silent, with settings that let a resting filter rest), the clamped
  // cutoffs, smoothed resonances and drives, the lanes heard and their wet factors of each side.
  // With chains that all run late (`late_chain_setup`), the chained inputs are still to add
  // (`chain_late`): the targets' inputs hold only what the mixer sends them, and `chain_gain`
  // each chain's gain as the chained sum reads it.
  struct FilterJob {
    alignas(16) float input[kFilters];
    alignas(16) float cutoff[kFilters];
    alignas(16) float res[kFilters];
    alignas(16) float drive[kFilters];
    alignas(16) float fac_l[kFilters];
    alignas(16) float fac_r[kFilters];
    alignas(16) float chain_gain[kFilters];
    // Of the `pending` targets: the cutoff smoother's value after its glide.
    alignas(16) float glided_cutoff[kFilters];
    int running = 0;
    int calm = 0;
    int heard = 0;
    // Targets whose running test waits on their chained input (their gain is not above 0 and
    // they chain nowhere): their smoothers' glides, which `cutoff`, `glided_cutoff`, `res` and
    // `drive` hold, are taken only if they run.
    int pending = 0;
    // The wet factors and the lanes heard are the run's plan's `wet_l`, `wet_r` and `sounding`
    // (the factors may be left out when no lane is heard), and stay so until the plan ends.
    bool planned_factors = false;
  };
  // What a sample's control steps leave for its filter steps and its amplitude stage. With
  // `steps_left` the filters' steps are still to take (`job`), else `y` and the wet sums hold.
  struct TickTail {
    FilterJob job;
    bool steps_left = false;
    std::array<float, kFilters> y{};
    float wet_l = 0.0f;
    float wet_r = 0.0f;
    float dry_l = 0.0f;
    float dry_r = 0.0f;
    float amp = 0.0f;
    float p = 0.0f;
    // The amplitude stage's level gain and pan-law factors of this sample.
    float level_gain = 0.0f;
    float pan_cos = 1.0f;
    float pan_sin = 0.0f;
    // Of a sample whose wave is owed (see `wave_owable`): the oscillators' outputs but the owed
    // one's, and that one's pitch. Its mix, filter inputs and dry sums are still to come.
    std::array<float, kOscs> osc{};
    float pitch = 0.0f;
    float fm_lin = 0.0f;  // with FM: the owed one's FM sums, linear and exponential
    float fm_ex = 0.0f;
    // The mixer's dry gains and unheard oscillators of the sample (the sends are planned).
    std::array<float, kOscs> dry{};
    uint8_t unheard = 0;
    // Of a lean `front_run`'s sample: `level_gain` holds the level whose gain is still to work
    // out (see `level_owed_`).
    bool level_owed = false;
  };
  // `tick` of a voice that is active and not planned whole, up to the filter steps of a sound
  // whose chains all run late; false when the voice ends in this sample (it then gave +0).
  inline bool tick_front(const Sound& sound, const ModInputs& inputs,
                         std::span<const float, kKitMacros> kit_macros, float sample_rate,
                         float tempo_bpm, float mpe_pressure, const ActiveSlots* slots,
                         TickTail& t);
  // Why a `front_run` stopped short of its `m` samples: it did not (kRan); the voice ends in the
  // next sample (kEnded); the plan holds whole before it (kWhole); the next sample's control
  // steps are taken into its tail, but a chain target's running test waits on its chained
  // input (kPending, see FilterJob::pending).
  enum class FrontStop : uint8_t { kRan, kEnded, kWhole, kPending };
  // `tick_front` of up to `m` samples with a list of slots into `tails`, until `stop` says
  // otherwise; returns the samples taken, without the one that stopped it. The unheard sines'
  // steps may be left owed (`take_owed_sines`).
  std::size_t front_run(const Sound& sound, const ModInputs& inputs,
                        std::span<const float, kKitMacros> kit_macros, float sample_rate,
                        float tempo_bpm, float mpe_pressure, const ActiveSlots& slots,
                        std::size_t m, TickTail* tails, FrontStop& stop);
  // Whether the run's plan has fixed the sound's fields, the offsets and the live slots, with
  // quiet LFOs, unchained filters and a forward amplitude envelope: all hold until the plan
  // ends, and the ticks may leave out the tests they answer, whatever their envelopes still do.
  bool lean_run() const {
    return (plan_.parts & RunPlan::kLeanParts) == RunPlan::kLeanParts && plan_.quiet == 0xF &&
           !plan_.chained && !amp_env.reversed;
  }
  // What a run of ticks into consecutive tails knows of the waves it may leave owed
  // (`wave_owable`): the sines and triangles whose output and phase nothing before the run's
  // end reads but their own mix (`candidates`), and of those the ones that may be owed
  // (`owable`): their shape rests, the mixer's sends are planned and every filter's gain rests
  // above 0, so that every filter runs whatever its input: of their samples' steps, only the
  // mix, the filter inputs and which filters are silent follow from the oscillators' outputs.
  // Each of these holds until the plan ends once it does.
  struct OwedWaves {
    uint8_t candidates = 0;
    uint8_t owable = 0;
  };
  // `tick_front`; with `kLean`, of a voice whose `lean_run` holds and a list of slots. With
  // `kOwe`, of a run of ticks into consecutive tails, whose caller pays what it owes
  // (`pay_owed_waves`): a sine or triangle whose pitch moves may be left owed (`wave_owable`),
  // as the run's `owed` says, which its ticks keep up to date.
  template <bool kLean, bool kOwe = false>
  bool tick_front_as(const Sound& sound, const ModInputs& inputs,
                     std::span<const float, kKitMacros> kit_macros, float sample_rate,
                     float tempo_bpm, float mpe_pressure, const ActiveSlots* slots, TickTail& t,
                     OwedWaves* owed = nullptr);
  // The level gains owed by the `n` tails from `tails` on, four at a time, and `level_gain_`.
  void pay_owed_levels(TickTail* tails, std::size_t n);
  // The `OwedWaves` of a run of ticks of `sound` with the list `slots`, as the plan now stands.
  OwedWaves owed_waves(const Sound& sound, const ActiveSlots& slots) const;
  // `OwedWaves::owable` of `candidates` as the plan now stands.
  uint8_t owable_waves(uint8_t candidates) const;
  // Whether oscillator i (bit `bit`) of `owable`, whose increment is not planned, may be left
  // owed in this sample: heard, and the one owed so far if any.
  bool wave_owable(std::size_t i, uint8_t bit, uint8_t owable, uint8_t unheard) const {
    return (owable & ~unheard & bit) && owed_count_ < kMostOwed &&
           (owed_count_ == 0 || owed_osc_ == i);
  }
  // The samples owed so far by `count` (up to kLanes) voices of `sound`: each voice's
  // increments four at a time, the phase steps of the voices side by side, each voice's waves
  // four at a time, then each sample's mix, filter inputs and dry sums, as their ticks would
  // have taken them; the outputs, phases and increment caches end as the last ticks leave them.
  static void pay_owed_waves(Voice* const* voices, std::size_t count, const Sound& sound,
                             float sr);
  // The voice ends in this sample: it gives +0 and is active no more.
  void end_here() {
    active = false;
    out = {0.0f, 0.0f};
  }
  // The rest of the sample once the filters have stepped: the amplitude stage and the fades.
  Stereo tick_back(const Sound& sound, const TickTail& t);
  // The filter steps that `tick_front` left in `t` (`steps_left`), with their wet sums.
  void take_left_steps(const Sound& sound, TickTail& t, float sr);
  // The rest of the sample after `tick_front` into `t`: `take_left_steps`, then `tick_back`.
  Stereo tick_rest(const Sound& sound, TickTail& t, float sr);
  // The unchained filters' inputs of one sample into `job`, with the lanes loud enough to run
  // and the silent ones (bit f for filter f).
  static void filter_inputs(const std::array<float, kFilters>& filter_in, FilterJob& job,
                            int& loud, int& silent);
  // The rest of `filter_setup` while the filters' smoothers rest (RunPlan::kFilters): only
  // the inputs decide which filters run.
  void planned_filter_job(int loud, int silent, FilterJob& job) const;
  // The unchained filters' smoothing and settings of one sample, four lanes at a time, from
  // the sound's filter settings that the run's plan holds (RunPlan::kKnown). With
  // `inputs_owed` (see `wave_owable`), the inputs are still to come: the job's calm lanes are
  // those calm if silent.
  void filter_setup(const ModAccum& acc, const std::array<float, kFilters>& filter_in, float k,
                    float sr, bool plannable, FilterJob& job, bool inputs_owed = false);
  // The filters' smoothing and settings of one sample of a sound whose chains all run late
  // (RunPlan::late_chains), as the plain tick takes them, leaving the chained inputs to add: the
  // targets' inputs wait on their sources' outputs of the previous sample.
  void late_chain_setup(const ModAccum& acc, const std::array<float, kFilters>& filter_in, float k,
                        FilterJob& job);
  // The smoothing targets of the four filters' gain, cutoff, resonance, drive and pan, from the
  // sound's settings the run's plan holds (RunPlan::kKnown).
  void aim_filters(const ModAccum& acc, RunPlan::FilterTargets& aim) const;
  // Adds the chained inputs of a `late_chain_setup` job from the sources' outputs of the
  // previous sample (`filter_out`), and takes the glides of the pending targets that run.
  void chain_late(const Sound& sound, FilterJob& job);
  // The steps of `job`'s filters, into `y`, and the wet sums.
  void run_filters(const Sound& sound, const FilterJob& job, float sr,
                   std::array<float, kFilters>& y, float& wet_l, float& wet_r);
  // Adds the heard filters' outputs `y`, filter by filter, to the wet sums, which start at +0.
  static void wet_sums(const FilterJob& job, const std::array<float, kFilters>& y, float& wet_l,
                       float& wet_r);
  // The filter steps of the runs of the voices of `lanes` (bit j: voices[j] with the len[j]
  // samples of tails[j]) of a sound whose chains all run late: each filter through the run in
  // turn, from the last to the first, so that a chain's target steps after its source (its
  // chained inputs then added from the source's outputs); the state-variable steps side by
  // side, the other kinds voice by voice with their character stages side by side. The outputs
  // of sample i go to the scratch's y_lanes[i], filter by filter, four lanes each (as
  // `back_lanes` reads them), and to the tails only of the voices whose stage is not plain
  // (`plain_stage`). Gives the filters whose outputs are +0 in every lane and sample.
  static int run_filter_lanes(const Sound& sound, Voice* const* voices, TickTail* const* tails,
                              const std::size_t* len, int lanes, float sr, LaneScratch& scratch);
  // The wet sums and amplitude stages of the runs of the voices of `lanes` side by side, one
  // voice per lane, into samples[j]: voices with no strike glide, crossfade or steal fade to
  // run, whose stage only scales and pans. Each voice ends as its `tick_back`s would leave it.
  // The filters' outputs come from `y_lanes`, those of `silent` +0 throughout.
  static void back_lanes(const Sound& sound, Voice* const* voices, TickTail* const* tails,
                         const std::size_t* len, int lanes, int silent,
                         const std::array<float, kFilters * kLanes>* y_lanes,
                         Stereo* const* samples);
  // Whether the amplitude stage of the next samples has no strike glide and no fade to run.
  bool plain_stage() const {
    return !(glide_left != 0 && glide_len != 0) && xfade_left == 0 && fade_left == 0;
  }

  // The filters of a sound none of whose filters chains, four lanes at a time: smoothing, the
  // filters themselves and the wet sum.
  // `plannable`: no slot writes a filter target, so the smoothers may be planned around.
  void filter_unchained(const Sound& sound, const ModAccum& acc,
                        const std::array<float, kFilters>& filter_in, float k, float sr,
                        bool plannable, std::array<float, kFilters>& y, float& wet_l, float& wet_r);

  // Up to `n` ticks of a voice whose plan has every part (RunPlan::kWhole) into `samples`; returns
  // how many were taken (fewer when a fade ends the voice).
  std::size_t run_planned(const Sound& sound, float sr, std::size_t n, Stereo* samples);
  // `n` ticks of `run_planned` when every oscillator is a sine whose phase lies within 0..1 and
  // the amplitude stage has no glide or fade to run: the sines of `heard` sound, the others only
  // move their phase. `o` and `y` get the oscillators' and filters' last outputs.
  void run_steady_sines(const Sound& sound, float sr, float amp, uint8_t heard, std::size_t n,
                        Stereo* samples, std::array<float, kOscs>& o,
                        std::array<float, kFilters>& y);
  // Oscillator i's sample with its clamped increment `inc` and sample increment; an oscillator
  // of `unheard` may leave its output to `settle` and give 0.
  // Inline for sines and white noise, the oscillators of most sounds, and for saws and pink
  // noise, whose steps a call would hold up; the struck models go straight to their own calls,
  // each from its own place (one dispatch shared by both would be mispredicted as they take
  // turns).
  // With `kAhead`, a heard sine whose increment is planned takes its sines ahead.
  template <bool kAhead = false>
  [[gnu::always_inline]] float osc_sample(const Osc& osc, std::size_t i, float inc,
                                          float sample_inc, uint8_t unheard,
                                          const ReverseClock& clock) {
    if (osc.wave == Wave::Sin) return sine_sample<kAhead>(i, inc, unheard);
    osc_unset_ = uint8_t(osc_unset_ & ~(1u << i));
    if (osc.wave == Wave::White) return oscs[i].render_white(inc);
    if (osc.wave == Wave::Pink) return oscs[i].render_pink(inc);
    if (osc.wave == Wave::Saw) return oscs[i].render_saw(inc, smooth_shape[i]);
    if (osc.wave == Wave::Phy) return oscs[i].phy.render(inc, smooth_shape[i], clock);
    if (osc.wave == Wave::Phx) return oscs[i].phx.render(inc, smooth_shape[i], clock);
    return wave_sample(osc, i, inc, sample_inc, clock);
  }
  // `osc_sample` of the waves but Sin, White, Pink, Saw, Phy and Phx.
  float wave_sample(const Osc& osc, std::size_t i, float inc, float sample_inc,
                    const ReverseClock& clock);
  // `osc_sample` of a Sin oscillator, kept inline: most oscillators are sines.
  template <bool kAhead = false>
  [[gnu::always_inline]] float sine_sample(std::size_t i, float inc, uint8_t unheard) {
    const uint8_t bit = uint8_t(1u << i);
    // A finite value times zero gains adds only zeros, which leave every sum as it is.
    if ((unheard & bit) && !std::isnan(smooth_shape[i]) && std::isfinite(oscs[i].phase)) {
      osc_sine_t_[i] = oscs[i].phase;
      osc_sine_shape_[i] = smooth_shape[i];
      osc_unset_ = uint8_t(osc_unset_ | bit);
      oscs[i].skip_sine(inc);
      return 0.0f;
    }
    osc_unset_ = uint8_t(osc_unset_ & ~bit);
    // With the increment planned, the next phases are known: their sines are taken ahead.
    if (kAhead && (plan_.oscs & bit)) {
      const float sine = sine_ahead(i, inc);
      oscs[i].skip_sine(inc);
      return sine;
    }
    return oscs[i].render_sine(inc, smooth_shape[i]);
  }
  // OscState::sine of oscillator i's phase and shape, from the sines taken ahead when their
  // phase and shape have the same bits, else from a lane call for this phase and the next
  // three that steps of `inc` give.
  float sine_ahead(std::size_t i, float inc) {
    SinesAhead& a = sines_ahead_[i];
    if (a.next < kLanes && a.phase[a.next] == std::bit_cast<uint32_t>(oscs[i].phase) &&
        a.shape == std::bit_cast<uint32_t>(smooth_shape[i])) {
      const float sine = a.out[a.next++];
      // The next four are taken a sample before they are needed.
      if (a.next == kLanes) take_sines_ahead(i, wrap(oscs[i].phase + inc), inc);
      return sine;
    }
    take_sines_ahead(i, oscs[i].phase, inc);
    return a.out[a.next++];
  }
  void take_sines_ahead(std::size_t i, float phase, float inc);
  // One tick's steps of the unheard sines `lanes` (of `plan_.lane_sines`), each as
  // `sine_sample` takes it: the phase moves and the output is left to `settle`, with the shape
  // the sine had when it joined the lanes. The steps are owed while the lanes stay the same,
  // and taken side by side, phases in a register, when they change or the ticks stop.
  inline void owe_unheard_sines(uint8_t lanes);
  // Takes the steps owed: nothing may read the phases of `owed_lanes_` before.
  void take_owed_sines();
  // `take_owed_sines` of `count` (up to kLanes) voices, their steps side by side.
  static void take_owed_sines(Voice* const* voices, std::size_t count);
  // The end of `take_owed_sines`: the phases `t` after the steps owed from `start`, the last
  // step having begun from `last`.
  void put_owed_sines(__m128 start, __m128 t, __m128 last);
  // `tick` leaving the owed sine steps to the run it is part of.
  Stereo tick_one(const Sound& sound, const ModInputs& inputs,
                  std::span<const float, kKitMacros> kit_macros, float sample_rate,
                  float tempo_bpm, float mpe_pressure, const ActiveSlots* slots);
  // The amplitude stage and the fades from the mixed sums, with the level gain and the pan-law
  // factors in `level_gain_`, `pan_cos_` and `pan_sin_` for the pan position p.
  // Inline (defined with the fast tick, its only user): each side-by-side sample takes it.
  inline Stereo amp_stage(const Sound& sound, float amp, float sum_l, float sum_r, float p);

  // Takes the quiet steps of LFO l still owed.
  void catch_up_lfo(std::size_t l, const Sound& sound, float sr, float tempo_bpm);

  void restart(uint8_t note_number, const Sound& sound, uint32_t trigger_stamp, bool reversed);
  void bounce_oscs(const Sound& sound, bool reversed);
};

// What `tick_run_lanes` keeps of each voice's samples between its phases; its owner sizes it once.
struct Voice::LaneScratch {
  static constexpr std::size_t kSamples = 64;
  std::array<std::array<TickTail, kSamples>, kLanes> tails{};
  alignas(16) std::array<std::array<float, kFilters * kLanes>, kSamples> y_lanes{};
  // The coefficients `run_filter_lanes` works out ahead of a group's steps: of its first ladder
  // and of its first state-variable filters.
  static constexpr std::size_t kSvfAhead = 2;
  std::array<FilterState::LadderLanes, kSamples> ladder_ahead{};
  std::array<std::array<FilterState::SvfAhead, kSamples>, kSvfAhead> svf_ahead{};
  // And the rows of its first comb (`Comb::ahead_rows`).
  std::array<Comb::Ahead, kSamples> comb_ahead{};
};

}  // namespace dobrix
