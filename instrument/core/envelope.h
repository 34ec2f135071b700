#pragma once

// One envelope of a voice: a per-sample state machine over the four 0..127 stage settings, run
// forwards for a played note or backwards for a reversed one.

#include <array>
#include <cstdint>

#include "instrument/core/dsp_util.h"
#include "instrument/core/patch.h"

namespace dobrix {

namespace env_limits {
// A sustain this low counts as none: the envelope ends instead of holding it.
inline constexpr float kNoSustain = 0.0001f;
// The release ends here; below 0.001 it falls linearly so that it reaches it in finite time.
inline constexpr float kReleaseEnd = 0.0008f;
inline constexpr float kReleaseKnee = 0.001f;
}  // namespace env_limits

// Stage settings as `EnvState::advance` reads them: attack, decay, sustain, release, each 0..127.
using EnvParams = std::array<int32_t, 4>;

// A stage setting plus its modulation offset, rounded with halves away from zero and clamped to
// 0..127.
inline int32_t env_param(int32_t field, float offset) {
  return sat_cast<int32_t>(clampf(round_half_away(float(field) + offset), 0.0f, 127.0f));
}
// The four settings of `adsr` plus their offsets (attack, decay, sustain, release).
EnvParams env_params(const Adsr& adsr, const std::array<float, 4>& offsets);
// The sustain level of a sustain setting, 0 to 1.
float sustain_level(int32_t sustain);

// What `EnvState::advance` derives from its settings: attack, decay and release in seconds (at
// least one sample) and the sustain level.
struct EnvTimes {
  float attack = 0.0f;
  float decay = 0.0f;
  float sustain = 0.0f;
  float release = 0.0f;
};
EnvTimes env_times(const EnvParams& params, float sample_rate);

// What a forward step derives from the times and the rate alone, with the bits
// `EnvState::advance_times` computes: the attack and decay steps and the release divisor.
struct EnvSteps {
  float attack = 0.0f;   // 1 / (sr * A)
  float decay = 0.0f;    // max(1 - S, 0) / (sr * D)
  float release = 0.0f;  // sr * R
};
EnvSteps env_steps(const EnvTimes& times, float sample_rate);

struct EnvState {
  enum Stage : uint8_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

  float level = 0.0f;
  uint8_t stage = Idle;
  bool reversed = false;

  // One sample; returns the level after the step, clamped to 0..1.
  float advance(const EnvParams& params, float sample_rate);
  // The same step from settings already derived with `env_times`.
  float advance_times(const EnvTimes& times, float sample_rate);
  // The same step with `steps = env_steps(times, sample_rate)` given: a forward envelope does
  // not work them out again.
  float advance_steps(const EnvTimes& times, const EnvSteps& steps, float sample_rate);

  // `advance_steps` of a forward envelope in its attack, decay or release whose step leaves it
  // in that stage: the step's arithmetic alone, without the stage dispatch; the gate rule
  // would leave such a step as it is. False, with the envelope untouched, for any other step.
  bool advance_within(const EnvTimes& times, const EnvSteps& steps, float& out);

  // Starts the envelope at a trigger; `sustain` is the setting with its offset applied.
  void open(bool reversed_run, int32_t sustain);
  // Note off.
  void release(int32_t sustain);
  // After each advance: a sustain without a held gate moves on at once.
  void gate_rule(bool gate);

  bool operator==(const EnvState&) const = default;

 private:
  template <typename Steps>
  float forward_step(float sustain, const Steps& steps);
};

inline void EnvState::gate_rule(bool gate) {
  if (!gate && stage == Sustain) stage = reversed ? Attack : Release;
}

// The forward stages of a step. `steps` gives the attack step, the decay step and the release
// divisor (`attack()`, `decay()`, `release()`), each asked for only by the stage that needs it, so
// that the plain step works out just that one and the cached step reads it.
template <typename Steps>
float EnvState::forward_step(float s, const Steps& steps) {
  using env_limits::kNoSustain;
  using env_limits::kReleaseEnd;
  using env_limits::kReleaseKnee;
  switch (stage) {
    case Attack:
      level += steps.attack();
      if (level >= 1.0f) {
        level = 1.0f;
        stage = Decay;
      }
      break;
    case Decay: {
      const float step = steps.decay();
      level -= step;
      if (step <= 0.0f || level <= s) {
        level = s;
        stage = s > kNoSustain ? Sustain : Idle;
      }
      break;
    }
    case Sustain:
      level = s;
      break;
    case Release:
      level -= maxf(level, kReleaseKnee) / steps.release();
      if (level <= kReleaseEnd) {
        level = 0.0f;
        stage = Idle;
      }
      break;
    default:
      level = 0.0f;
      break;
  }
  return clampf(level, 0.0f, 1.0f);
}

inline float EnvState::advance_steps(const EnvTimes& times, const EnvSteps& steps, float sr) {
  if (reversed) return advance_times(times, sr);
  struct Kept {
    const EnvSteps& k;
    float attack() const { return k.attack; }
    float decay() const { return k.decay; }
    float release() const { return k.release; }
  };
  return forward_step(times.sustain, Kept{steps});
}

// The same operations as the stages of `forward_step`, with their stage tests turned into the
// test that the step stays: a NaN, a step that is not positive or a level that reaches the end
// of the stage leaves the work to the full step, which takes it from the same state.
inline bool EnvState::advance_within(const EnvTimes& times, const EnvSteps& steps, float& out) {
  if (reversed) return false;
  float next;
  if (stage == Attack) {
    next = level + steps.attack;
    if (!(next < 1.0f)) return false;
  } else if (stage == Decay) {
    next = level - steps.decay;
    if (!(steps.decay > 0.0f && next > times.sustain)) return false;
  } else if (stage == Release) {
    next = level - maxf(level, env_limits::kReleaseKnee) / steps.release;
    if (!(next > env_limits::kReleaseEnd)) return false;
  } else {
    return false;
  }
  level = next;
  out = clampf(next, 0.0f, 1.0f);
  return true;
}

}  // namespace dobrix
