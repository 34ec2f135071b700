/*
 * Turns stage settings into times and per-sample steps, and moves an envelope through its stages
 * sample by sample. Forward envelopes take the step template shared with the cached path; reversed
 * ones are stepped here under the same stage names but in the other direction: release and decay
 * climb, attack falls to zero and ends in idle. After `open`, a reversed sustain holds until the
 * gate rule or a note off sends it to attack.
 */
#include "instrument/core/envelope.h"

#include <algorithm>

#include "instrument/core/dsp_util.h"
#include "instrument/core/tables.h"

namespace dobrix {

namespace {

using env_limits::kNoSustain;
using env_limits::kReleaseEnd;
using env_limits::kReleaseKnee;

float stage_seconds(int32_t setting, float sample_rate) {
  const auto& lut = adsr_seconds_lut();
  return maxf(lut[std::size_t(std::clamp(setting, 0, 127))], 1.0f / sample_rate);
}

// The attack and decay steps and the release divisor of a forward step, from the times.
struct FreshSteps {
  const EnvTimes& t;
  float sr;
  float attack() const { return 1.0f / (sr * t.attack); }
  float decay() const { return maxf(1.0f - t.sustain, 0.0f) / (sr * t.decay); }
  float release() const { return sr * t.release; }
};

}  // namespace

EnvParams env_params(const Adsr& adsr, const std::array<float, 4>& offsets) {
  return {env_param(adsr.attack, offsets[0]), env_param(adsr.decay, offsets[1]),
          env_param(adsr.sustain, offsets[2]), env_param(adsr.release, offsets[3])};
}

float sustain_level(int32_t sustain) { return clampf(float(sustain) / 127.0f, 0.0f, 1.0f); }

EnvTimes env_times(const EnvParams& params, float sr) {
  return {stage_seconds(params[0], sr), stage_seconds(params[1], sr), sustain_level(params[2]),
          stage_seconds(params[3], sr)};
}

EnvSteps env_steps(const EnvTimes& t, float sr) {
  const FreshSteps f{t, sr};
  // Uses the very expressions of the uncached step: a second formula could round differently and
  // part the two paths.
  return {f.attack(), f.decay(), f.release()};
}

float EnvState::advance(const EnvParams& params, float sr) {
  return advance_times(env_times(params, sr), sr);
}

float EnvState::advance_times(const EnvTimes& times, float sr) {
  const float s = times.sustain;
  const FreshSteps steps{times, sr};
  if (!reversed) return forward_step(s, steps);

  // Without a sustain there is no mirrored release to climb: rise over the decay time instead.
  if (stage == Release && s <= kNoSustain) {
    // Reached when the sustain drops after `open` chose the release; the switch below then takes
    // the first decay step in this same sample.
    level = 0.0f;
    stage = Decay;
  }
  switch (stage) {
    case Attack:
      level -= steps.attack();
      if (level <= 0.0f) {
        level = 0.0f;
        stage = Idle;
      }
      break;
    case Decay: {
      const float step = steps.decay();
      // A full sustain makes the step zero, which would never climb, so the level jumps to the
      // top.
      if (step <= 0.0f) {
        level = 1.0f;
        stage = Attack;
      } else {
        level += step;
        if (level >= 1.0f) {
          level = 1.0f;
          stage = Attack;
        }
      }
      break;
    }
    case Sustain:
      level = s;
      break;
    case Release: {
      // The release curve run backwards: linear below the knee, exponential above it.
      const float x = maxf(steps.release(), 1.0f);
      // Undoes a forward step, which multiplies by (x - 1) / x: with x = 100, 0.5 falls to 0.495
      // and 0.495 * 100 / 99 climbs back to 0.5. At x = 1 the divisor would be zero.
      if (x > 1.0f) {
        level = level < kReleaseKnee ? level + kReleaseKnee / x : level * x / (x - 1.0f);
      } else {
        level = s;
      }
      if (level >= s) {
        level = s;
        stage = Sustain;
      }
      break;
    }
    default:
      level = 0.0f;
      break;
  }
  return clampf(level, 0.0f, 1.0f);
}

void EnvState::open(bool reversed_run, int32_t sustain) {
  reversed = reversed_run;
  if (!reversed) {
    stage = Attack;
    level = 0.0f;
  } else if (sustain_level(sustain) > kNoSustain) {
    stage = Release;
    // Starts where a forward release stops; the lowest nonzero setting, 1/127 or about 0.0079,
    // still lies above it.
    level = kReleaseEnd;
  } else {
    stage = Decay;
    level = 0.0f;
  }
}

void EnvState::release(int32_t sustain) {
  if (reversed) {
    // Idle is left out so that a finished envelope stays finished.
    if (stage == Decay || stage == Sustain || stage == Release) stage = Attack;
    return;
  }
  if (sustain_level(sustain) > kNoSustain) {
    // A decay in progress runs on and meets the gate rule at the sustain.
    if (stage == Attack || stage == Sustain) stage = Release;
  } else if (stage == Attack && level > kReleaseEnd) {
    stage = Decay;
  }
}

}  // namespace dobrix
