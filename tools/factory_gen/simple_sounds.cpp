// The starting designs of the drum categories and the "1 simple" sound of each: the built-in kit
// is made of these six. Each row sets its own level afterwards, matched by measurement.

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

using enum Wave;
using enum FilterKind;

// Hertz of an oscillator `semitones` from its rest pitch (C3).
float hz_of(int32_t semitones) { return 130.8128f * std::exp2(float(semitones) / 12.0f); }

}  // namespace

Design kick_design(std::string_view name, Rgb color, int32_t semitones, int32_t shape,
                   int32_t sweep, int32_t sweep_decay, int32_t decay) {
  // A sine whose pitch falls onto its rest, heard dry and through two low-passes, one resonating
  // a little above the rest pitch, which gives the body its weight. The level follows the
  // amplitude as well, so the body falls away faster than it fades, as a struck skin does, and
  // jumps for the first tens of milliseconds, the beater's punch. A harder hit sweeps further and
  // rings longer.
  return Design(name, color, 36)
      .level(104)
      .voices(2)
      .surface(Surface::Tom)
      .amp(0, decay, 0, 40)
      .osc(0, Sin, semitones, 0, shape)
      .dry(0, 127)
      .send(0, 0, 127)
      .filter(0, Lp12, 1.2f * hz_of(semitones), 60)
      .send(0, 1, 127)
      .filter(1, Lp12, 2.0f * hz_of(semitones), 30)
      .mod(kAmpEnv, kAmpLevel, 16)
      .env(3, 0, 56, 0, 10)
      .mod(env(3), kAmpLevel, 26)
      .env(0, 0, sweep_decay, 0, 20)
      .pitch_env(0, 0, sweep)
      .vel_deepens_last(24)
      .vel(kAmpDecay, 16);
}

Design snare_design(std::string_view name, Rgb color, int32_t body_semitones, int32_t body_decay,
                    float noise_hz, int32_t decay) {
  // A tuned body that dies early under a longer burst of noise through three resonant bands and
  // a little air above them; a harder hit opens the bands and lets the noise ring on.
  return Design(name, color, 38)
      .level(120)
      .amp(0, decay, 0, 40)
      .osc(0, Sin, body_semitones, 0, 40)
      .env(1, 0, body_decay, 0, 10)
      .mod(env(1), dry_of(0), 127)
      .env(0, 0, 30, 0, 10)
      .pitch_env(0, 0, 12)
      .osc(1, White, 0)
      .send(1, 0, 127)
      .filter(0, Bp12, 0.6f * noise_hz, 56, 20)
      .send(1, 1, 127)
      .filter(1, Bp12, 1.1f * noise_hz, 50, 20)
      .send(1, 2, 30)
      .filter(2, Hp12, 1.5f * noise_hz, 0)
      .send(1, 3, 127)
      .filter(3, Bp12, 0.35f * noise_hz, 40, 20)
      .vel(cutoff(0), 20)
      .vel(cutoff(1), 20)
      .vel(kAmpDecay, 12);
}

Design tom_design(std::string_view name, Rgb color, uint8_t note, int32_t semitones,
                  int32_t sweep, int32_t decay) {
  // Like a kick, higher and rounder: a short fall onto a sine that a resonant low-pass holds up.
  return Design(name, color, note)
      .level(106)
      .voices(3)
      .surface(Surface::Tom)
      .amp(0, decay, 0, 50)
      .osc(0, Sin, semitones, 0, 30)
      .dry(0, 127)
      .send(0, 0, 127)
      .filter(0, Lp12, 1.2f * hz_of(semitones), 60)
      .send(0, 1, 127)
      .filter(1, Lp12, 2.0f * hz_of(semitones), 30)
      .mod(kAmpEnv, kAmpLevel, 16)
      .env(3, 0, 56, 0, 10)
      .mod(env(3), kAmpLevel, 26)
      .env(0, 0, 45, 0, 20)
      .pitch_env(0, 0, sweep)
      .vel_deepens_last(20)
      .vel(kAmpDecay, 16);
}

Design hat_design(std::string_view name, Rgb color, uint8_t note, float hz, int32_t decay) {
  // Noise driven into four high filters that sound together: a steep high-pass, two resonant
  // bands above it and a gentle high-pass for air. A harder hit opens them.
  return Design(name, color, note)
      .level(120)
      .surface(Surface::Hat)
      .amp(0, decay, 0, 30)
      .osc(0, White, 0)
      .send(0, 0, 127)
      .filter(0, Hp24, hz, 30, 25)
      .send(0, 1, 127)
      .filter(1, Bp12, 1.4f * hz, 50, 25)
      .send(0, 2, 127)
      .filter(2, Bp12, 1.15f * hz, 40, 25)
      .send(0, 3, 127)
      .filter(3, Hp12, 1.2f * hz, 0, 25)
      .vel(cutoff(0), 16)
      .vel(cutoff(1), 16)
      .vel(kAmpDecay, 10);
}

Design ride_design(std::string_view name, Rgb color, uint8_t note, int32_t semitones,
                   int32_t ratio_semitones, int32_t fm, int32_t decay) {
  // A bright FM tone for the bell of the cymbal, heard dry and through a band at its pitch,
  // under a wash of high noise, all long; the stick's accent lifts the first moments.
  return Design(name, color, note)
      .level(106)
      .surface(Surface::Pad)
      .amp(0, decay, 0, 100)
      .osc(0, Sin, semitones, 0, 30)
      .osc(1, Sin, semitones + ratio_semitones, 30)
      .fm(0, 0, 1, FmLaw::Exp, fm)
      .dry(0, 110)
      .send(0, 2, 127)
      .filter(2, Bp12, 2.0f * hz_of(semitones), 40)
      .osc(2, White, 0)
      .send(2, 0, 127)
      .filter(0, Hp24, 6000.0f, 30, 20)
      .send(2, 1, 127)
      .filter(1, Bp12, 9000.0f, 40, 20)
      .env(3, 0, 52, 0, 10)
      .mod(env(3), kAmpLevel, 20)
      .vel(fm_of(0, 0), 30)
      .vel(cutoff(0), -12);
}

Sound simple_kick() { return kick_design("kick", {230, 84, 60}, -12, 30, 90, 36, 78).level(92); }

Sound simple_snare() { return snare_design("snare", {240, 200, 120}, 7, 50, 4000.0f, 72).level(127); }

// A pitched body with a little FM from a higher sine, like a small hand drum.
Sound simple_perc() {
  return Design("perc", {120, 220, 140}, 39)
      .level(113)
      .surface(Surface::Rim)
      .amp(0, 66, 0, 30)
      .osc(0, Tri, 12, 0, 0)
      .dry(0, 70)
      .send(0, 0, 127)
      .filter(0, Bp12, hz_of(12), 50)
      .send(0, 1, 127)
      .filter(1, Lp12, 800.0f, 20)
      .env(3, 0, 46, 0, 10)
      .mod(env(3), dry_of(0), 57)
      .mod(env(3), kAmpLevel, 30)
      .osc(1, Sin, 31, 0, 0)
      .fm(0, 0, 1, FmLaw::Linear, 20)
      .env(0, 0, 30, 0, 10)
      .mod(env(0), fm_of(0, 0), 40)
      .vel(fm_of(0, 0), 30)
      .vel(kAmpDecay, 12);
}

Sound simple_tom() { return tom_design("tom", {110, 150, 240}, 45, -3, 40, 82).level(90); }

Sound simple_hat() { return hat_design("hat", {200, 200, 210}, 42, 7500.0f, 66).level(125); }

Sound simple_ride() { return ride_design("ride", {250, 170, 60}, 59, 40, 17, 60, 106).level(118); }

}  // namespace dobrix::factory
