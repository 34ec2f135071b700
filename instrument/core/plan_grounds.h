#pragma once

// What the voices' run plans read besides their sounds, as a render call finds it: controllers,
// pressures, pitch bend, kit macros, tempo and rate. A plan outlives its render call only while
// the grounds its sound's slots read stay the same, bit for bit.

#include <array>
#include <cstdint>

#include "instrument/core/mpe.h"
#include "instrument/core/patch.h"

namespace dobrix {

struct PlanGrounds {
  std::array<float, kNotes> cc{};
  std::array<float, kNotes> poly{};
  std::array<float, kChannels> mpe{};
  std::array<float, kKitMacros> macros{};
  float channel_pressure = 0.0f;
  float pitch_bend = 0.0f;
  float tempo = 0.0f;
  float sample_rate = 0.0f;
};

// Bit k of a set of grounds stands for the inputs of sources of ModSourceKind k; this bit for
// the tempo and rate, which every plan reads.
inline constexpr uint32_t kGroundsOfEveryPlan = 1u << 31;

// The grounds that differ between `a` and `b`.
uint32_t moved_grounds(const PlanGrounds& a, const PlanGrounds& b);
// The grounds the plans of `sound`'s voices read: the sources of its slots, and the tempo and rate.
uint32_t grounds_read(const Sound& sound);

}  // namespace dobrix
