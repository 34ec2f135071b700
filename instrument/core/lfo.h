#pragma once

// One LFO of a voice: phase, shapes, tempo sync and the humanise drift.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/patch.h"

namespace dobrix {

// Modulation offsets of one LFO, taken from the previous sample's slot loop.
struct LfoOffsets {
  float rate = 0.0f;
  float humanise = 0.0f;
  float depth = 0.0f;
};

struct LfoState {
  float phase = 0.0f;  // 0 to below 1
  float hold = 0.0f;   // drawn at each new cycle, -1..1: the Sh value and the Sg target
  float glide = 0.0f;  // current Sg value
  float drift = 0.0f;  // humanise random walk, -1..1
  Rng seed{0xA5A51234u};
  float origin = 0.0f;  // Sg value at the start of the cycle
  float output = 0.0f;  // last shape value, -1..1, before depth
  bool fresh = true;    // the next sample starts a new cycle

  // One sample of `lfo`; returns the LFO's value (the shape value times the depth factor).
  float step(const Lfo& lfo, const LfoOffsets& offsets, float sample_rate, float tempo_bpm);

  // The free-running rate in hertz of a clamped rate setting, kept for the setting's exact bits.
  struct RateCache {
    uint32_t rate_bits = 0xFFFFFFFFu;  // a NaN no clamped setting gives
    float hz = 0.0f;
  };
  // The same step, taking the rate from `cache` while its setting is unchanged.
  float step(const Lfo& lfo, const LfoOffsets& offsets, float sample_rate, float tempo_bpm,
             RateCache& cache);

  // The same step for an LFO whose value nobody reads: a sine's value is not computed, its
  // phase is written to `sine_x` and true returned, and `output` waits for `sine_output(x)`;
  // every other shape steps as above.
  bool step_unread(const Lfo& lfo, const LfoOffsets& offsets, float sample_rate, float tempo_bpm,
                   RateCache& cache, float& sine_x);
  // Whether `run_quiet` can stand for a step of `lfo` with `offsets`: not a Sg, zero rate and
  // humanise offsets and no humanise. Inline: a tick asks it of every LFO nobody reads.
  static bool quiet_ok(const Lfo& lfo, const LfoOffsets& offsets) {
    return lfo.shape != LfoShape::Sg && offsets.rate == 0.0f && offsets.humanise == 0.0f &&
           !(clampf(float(lfo.humanise), 0.0f, 127.0f) > 0.0f);
  }
  // `steps` such steps whose values nobody read, at once: the same states and `output` as that
  // many calls of `step`.
  void run_quiet(const Lfo& lfo, uint32_t steps, float sample_rate, float tempo_bpm,
                 RateCache& cache);
  // The quiet increments of four LFOs with the inputs they came from: each one's rate, sync and
  // division, the sample rate and the tempo (these two compared bit for bit). A voice's LFOs
  // keep their settings over many runs, and the check costs less than the four increments.
  struct QuietIncs {
    std::array<int32_t, 4> rate{};
    std::array<bool, 4> sync{};
    std::array<Division, 4> division{};
    uint32_t sr_bits = 0;
    uint32_t tempo_bits = 0;
    bool filled = false;  // `inc` is that of the fields above
    alignas(16) float inc[4] = {};

    // The increments of `settings` at `sample_rate` and `tempo_bpm`, from `caches` when renewed.
    // Inline: the inputs hold in almost every call, and the check costs less than a call.
    const float* of(const std::array<Lfo, 4>& settings, float sample_rate, float tempo_bpm,
                    std::array<RateCache, 4>& caches) {
      uint32_t sr_now;
      uint32_t tempo_now;
      std::memcpy(&sr_now, &sample_rate, sizeof sr_now);
      std::memcpy(&tempo_now, &tempo_bpm, sizeof tempo_now);
      bool same = filled && sr_now == sr_bits && tempo_now == tempo_bits;
      for (std::size_t l = 0; l < 4 && same; ++l)
        same = settings[l].rate == rate[l] && settings[l].sync == sync[l] &&
               settings[l].division == division[l];
      return same ? inc : renew(settings, sample_rate, tempo_bpm, caches);
    }
    // `of` with inputs that moved.
    const float* renew(const std::array<Lfo, 4>& settings, float sample_rate, float tempo_bpm,
                       std::array<RateCache, 4>& caches);
  };
  // `run_quiet` of four LFOs, `steps[l]` each, the steps they have in common interleaved so that
  // the four phase chains overlap; their increments come from `incs`.
  static void run_quiet(std::array<LfoState, 4>& lfos, const std::array<Lfo, 4>& settings,
                        const std::array<uint32_t, 4>& steps, float sample_rate, float tempo_bpm,
                        std::array<RateCache, 4>& caches, QuietIncs& incs);

  // One step of each of four LFOs whose values are read: LFO l takes its offsets from index l of
  // `rate_off`, `humanise_off` and `depth_off` and gives its value in `out[l]`. Four free sines
  // without humanise whose phases stay where a step subtracts at most 1 step side by side, each
  // lane the operations of `step` in their order; otherwise each takes its plain step.
  static void step_four(std::array<LfoState, 4>& lfos, const std::array<Lfo, 4>& settings,
                        const float* rate_off, const float* humanise_off, const float* depth_off,
                        float sample_rate, float tempo_bpm, std::array<RateCache, 4>& caches,
                        float* out);

  // The shape value of a sine at phase `x`. Inline: the step's call costs as much as the rest.
  static float sine_output(float x) { return clampf(emath::sin(kTwoPi * x), -1.0f, 1.0f); }

  // At a trigger: a resetting LFO starts a new cycle from phase 0; every LFO reseeds from the
  // voice's random state and its own index.
  void restart(const Lfo& lfo, uint32_t voice_rng, uint32_t index);

  // A free-running start: a random phase and a random held value, two draws from its own seed.
  void start_random();

  bool operator==(const LfoState&) const = default;

 private:
  // The phase increment of a quiet step.
  static float quiet_inc(const Lfo& lfo, float sample_rate, float tempo_bpm, RateCache& cache);
  // One quiet step from phase `ph`; returns the phase it started from.
  float quiet_step(float inc, float& ph) {
    const float old = ph;
    float p = frac_near(old + inc);
    if (p < 0.0f) p += 1.0f;
    ph = p;
    if ((inc > 0.0f && p < old) || (inc < 0.0f && p > old) || fresh) {
      origin = glide;
      hold = seed.next_bipolar();
      fresh = false;
    }
    return old;
  }
  // `output` after quiet steps, the last of which started from phase `x`.
  void quiet_output(const Lfo& lfo, float x);

  // `sine_x`, when given, takes the phase of a sine instead of its value being computed.
  float step_with(const Lfo& lfo, const LfoOffsets& offsets, float sample_rate, float tempo_bpm,
                  RateCache* cache, float* sine_x = nullptr);
};

}  // namespace dobrix
