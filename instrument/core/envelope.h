#pragma once

// One envelope of a voice: a per-sample state machine over the four 0..127 stage settings, run
// forwards for a played note or backwards for a reversed one.

#include <array>
#include <cstdint>

#include "instrument/core/patch.h"

namespace dobrix {

// Stage settings as `EnvState::advance` reads them: attack, decay, sustain, release, each 0..127.
using EnvParams = std::array<int32_t, 4>;

// A stage setting plus its modulation offset, rounded with halves away from zero and clamped to
// 0..127.
int32_t env_param(int32_t field, float offset);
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

struct EnvState {
  enum Stage : uint8_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

  float level = 0.0f;
  uint8_t stage = Idle;
  bool reversed = false;

  // One sample; returns the level after the step, clamped to 0..1.
  float advance(const EnvParams& params, float sample_rate);
  // The same step from settings already derived with `env_times`.
  float advance_times(const EnvTimes& times, float sample_rate);

  // Starts the envelope at a trigger; `sustain` is the setting with its offset applied.
  void open(bool reversed_run, int32_t sustain);
  // Note off.
  void release(int32_t sustain);
  // After each advance: a sustain without a held gate moves on at once.
  void gate_rule(bool gate);

  bool operator==(const EnvState&) const = default;
};

}  // namespace dobrix
