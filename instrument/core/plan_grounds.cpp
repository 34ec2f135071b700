/*
 * Builds two bit masks that `Engine::hold_plans` ANDs together: what moved since the last render
 * call, and what a sound reads. A common bit ends that sound's plans.
 */
#include "instrument/core/plan_grounds.h"

#include <cstring>

namespace dobrix {

namespace {

// Compares bytes, not values: an unchanged NaN counts as the same, while 0 and -0 differ.
template <typename T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr uint32_t bit(ModSourceKind k) { return 1u << unsigned(k); }

}  // namespace

uint32_t moved_grounds(const PlanGrounds& a, const PlanGrounds& b) {
  uint32_t moved = 0;
  if (!same_bits(a.cc, b.cc)) moved |= bit(ModSourceKind::Cc);
  if (!same_bits(a.poly, b.poly)) moved |= bit(ModSourceKind::Poly);
  if (!same_bits(a.mpe, b.mpe)) moved |= bit(ModSourceKind::Mpe);
  if (!same_bits(a.macros, b.macros)) moved |= bit(ModSourceKind::Global);
  if (!same_bits(a.channel_pressure, b.channel_pressure)) moved |= bit(ModSourceKind::Aftertouch);
  if (!same_bits(a.pitch_bend, b.pitch_bend)) moved |= bit(ModSourceKind::PitchBend);
  if (!same_bits(a.tempo, b.tempo) || !same_bits(a.sample_rate, b.sample_rate))
    moved |= kGroundsOfEveryPlan;
  return moved;
}

// Every slot counts, and a kind `moved_grounds` does not report adds a bit that never matches.
uint32_t grounds_read(const Sound& sound) {
  uint32_t read = kGroundsOfEveryPlan;
  for (const ModSlot& slot : sound.mods) read |= bit(slot.source.kind);
  return read;
}

}  // namespace dobrix
