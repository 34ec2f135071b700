#pragma once

// A stand-in for the block renderer in engine tests: voices are ticked and strike hits fired
// by hand, and the kit is six audible sounds on distinct trigger notes.

#include <array>
#include <memory>

#include "instrument/core/engine.h"

namespace dobrix::test {

// Trigger notes N of the test kit; no N equals another sound's N + 12 or N + 24.
inline constexpr std::array<uint8_t, kSounds> kTrigger{36, 38, 40, 41, 43, 45};
// The first sound's trigger note.
inline constexpr uint8_t kN0 = kTrigger[0];

// Six blank sounds, oscillator 0 (a sine) at full dry level and the sound at full level.
inline Patch test_kit() {
  Patch kit;
  for (int s = 0; s < kSounds; ++s) {
    Sound& sound = kit.sounds[std::size_t(s)];
    sound = Sound::blank(s);
    sound.note = kTrigger[std::size_t(s)];
    sound.mix[0].dry = 127;
    sound.level = 127;
  }
  return kit;
}

inline std::unique_ptr<Engine> make_engine(float rate = 48000.0f) {
  return std::make_unique<Engine>(rate);
}

// Ticks every active voice `samples` times with the engine's current inputs.
inline void tick_voices(Engine& e, const Patch& kit, int samples) {
  ModInputs in;
  in.cc = e.controllers;
  in.poly = e.poly_pressure;
  in.channel_pressure = e.channel_pressure_value;
  in.pitch_bend = e.pitch_bend_value;
  std::array<float, kKitMacros> macros{};
  for (int s = 0; s < kSounds; ++s) {
    for (int k = 0; k < Engine::kSlotsPerSound; ++k) {
      Voice& v = e.slot(s, k);
      for (int i = 0; i < samples && v.active; ++i)
        v.tick(kit.sounds[std::size_t(s)], in, macros, e.sample_rate, e.tempo,
               e.mpe.pressure_of(v.channel & 0x0F));
    }
  }
}

// Moves the clock to `beats` and fires the hits due then.
inline void fire_at(Engine& e, const Patch& kit, double beats) {
  e.clock = beats;
  e.fire_due_hits(kit);
}

// Slot of the sound's voice with the largest stamp, -1 when none is active.
inline int newest_slot(const Engine& e, int s) {
  int w = -1;
  for (int k = 0; k < Engine::kSlotsPerSound; ++k) {
    const Voice& v = e.slot(s, k);
    if (v.active && (w < 0 || v.stamp >= e.slot(s, w).stamp)) w = k;
  }
  return w;
}

inline int count_active(const Engine& e, int s) {
  int n = 0;
  for (int k = 0; k < Engine::kSlotsPerSound; ++k) n += e.slot(s, k).active ? 1 : 0;
  return n;
}

}  // namespace dobrix::test
