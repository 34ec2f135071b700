#pragma once

// Strike trains: a sound's trigger note plus 12 starts a train of hits that models a stick
// bouncing on a surface, pressed into it by the player's pressure. Times are in beats of the
// engine clock, so a train follows the tempo. The engine owns one train per sound and plays its
// hits in the sound's two strike slots.

#include <array>
#include <cstdint>

#include "instrument/core/patch.h"

namespace dobrix {

// How a surface bounces: E is the energy kept per bounce (the square of its restitution), T the
// time scale of an interval in beats.
struct SurfaceBounce {
  float energy;
  float time;
};

inline constexpr std::array<SurfaceBounce, 5> kSurfaceBounce{{
    {0.9025f, 0.35f},  // Rim
    {0.7396f, 1.0f},   // Snare
    {0.6084f, 1.35f},  // Tom
    {0.8464f, 0.45f},  // Hat
    {0.81f, 0.8f},     // Pad
}};

inline const SurfaceBounce& surface_bounce(Surface s) {
  const auto i = static_cast<std::size_t>(s);
  return kSurfaceBounce[i < kSurfaceBounce.size() ? i : 1];
}

// The energies of a train before its first start.
inline constexpr float kIdleEnergy = 0.04f;

struct StrikeState {
  double next_at = 0.0;  // clock time of the next hit, beats
  float energy = kIdleEnergy;
  float energy0 = kIdleEnergy;  // given at the (re)start; ceiling of the pressed energy
  float peak = 0.0f;            // highest pressure since the (re)start
  float velocity = 0.0f;        // of the starting note
  float pressure = 0.0f;        // latest pressure taken
  // Press: the lowest pressure since the last pressure re-strike; Rise: the latest pressure.
  float pressure_low = 0.0f;
  uint8_t note = 0;                              // trigger note + 12
  uint8_t channel = 0;                           // channel byte of that note
  uint8_t hits = 0;                              // since the start, staying at 255
  PressureSource source = PressureSource::chan;  // the pressure the train follows
  bool live = false;
  bool held = false;           // follows pressure; set with `live`
  bool pressure_seen = false;  // pressure was taken since the start
  bool fresh = false;          // the energy was just set by a note; the next hit keeps it

  bool operator==(const StrikeState&) const = default;
};

// Beats between two bounces at energy `e` on a surface of time scale `t`: t at energy 1, t / 16
// without energy.
float interval(float e, float t);

// The bounce energy of hand Press: pressing harder shortens the bounces, easing off after a
// peak lengthens them again toward the starting energy and beyond.
float press_energy(float peak, float energy0, float p);

}  // namespace dobrix
