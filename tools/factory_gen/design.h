#pragma once

// Building blocks of the factory designs: every sound starts from a blank sound and is changed
// only by the calls below, so a design reads as the list of what it sets.

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/core/patch.h"

namespace dobrix::factory {

// A factory sound starts as a blank sound whose macros carry no names: the pad that loads it
// gives them its own.
Sound base(std::string_view name, Rgb color, uint8_t note);

ModSlot route(ModSource source, ModDest dest, int32_t amount);

// Sources and targets of modulation rows, by the names the designs use.
inline ModSource env(int i) { return ModSource::of(ModSourceKind::Env, uint8_t(i)); }
inline ModSource lfo(int i) { return ModSource::of(ModSourceKind::Lfo, uint8_t(i)); }
inline constexpr ModSource kVelocity = ModSource::of(ModSourceKind::Velocity);
inline constexpr ModSource kRandom = ModSource::of(ModSourceKind::Random);
inline constexpr ModSource kAmpEnv = ModSource::of(ModSourceKind::AmpEnv);
inline ModDest pitch(int o) { return ModDest::of(ModDestKind::OscPitch, uint8_t(o)); }
inline ModDest cutoff(int f) { return ModDest::of(ModDestKind::FilterFreq, uint8_t(f)); }
inline ModDest dry_of(int o) { return ModDest::of(ModDestKind::MixerDry, uint8_t(o)); }
inline ModDest fm_of(int o, int slot) { return ModDest::fm_amount(uint8_t(o), uint8_t(slot)); }
inline ModDest env_decay(int e) { return ModDest::of(ModDestKind::EnvDecay, uint8_t(e)); }
inline ModDest amount_of(int slot) { return ModDest::of(ModDestKind::ModAmount, uint8_t(slot)); }
inline constexpr ModDest kAmpDecay = ModDest::of(ModDestKind::AmpDecay);
inline constexpr ModDest kAmpLevel = ModDest::of(ModDestKind::AmpLevel);
inline constexpr ModDest kAmpPan = ModDest::of(ModDestKind::AmpPan);

// A chain of settings on one sound; converts to the finished, clamped sound.
class Design {
 public:
  Design(std::string_view name, Rgb color, uint8_t note) : s_(base(name, color, note)) {}

  Design& level(int32_t v) { return set(s_.level, v); }
  Design& voices(uint8_t v) { return set(s_.voices, v); }
  Design& pan(int32_t v) { return set(s_.pan, v); }
  Design& instability(int32_t v) { return set(s_.instability, v); }
  Design& surface(Surface v) { return set(s_.surface, v); }
  Design& amp(int32_t a, int32_t d, int32_t s, int32_t r) { return set(s_.amp, Adsr{a, d, s, r}); }
  Design& osc(int i, Wave wave, int32_t semitones, int32_t cents = 0, int32_t shape = 0);
  Design& dry(int i, int32_t v, int32_t pan = 0);
  Design& send(int i, int f, int32_t v);
  Design& filter(int f, FilterKind kind, float hz, int32_t res = 0, int32_t drive = 0);
  // Filter f feeds filter `to`, scaled by `gain`, instead of the output.
  Design& chain(int f, int to, int32_t gain = 127);
  // FM slot `slot` of oscillator `dst` takes oscillator `src`.
  Design& fm(int dst, int slot, int src, FmLaw law, int32_t amount);
  Design& env(int i, int32_t a, int32_t d, int32_t s, int32_t r);
  Design& lfo(int i, LfoShape shape, int32_t rate);
  // The next free modulation row.
  Design& mod(ModSource source, ModDest dest, int32_t amount);
  // The strike's velocity moves `dest`: how a harder hit brightens or lengthens the sound.
  Design& vel(ModDest dest, int32_t amount) { return mod(kVelocity, dest, amount); }
  // The velocity deepens the row added last.
  Design& vel_deepens_last(int32_t amount) {
    return mod(kVelocity, amount_of(next_mod_ - 1), amount);
  }
  // Envelope `e` bends the pitch of oscillator `o`.
  Design& pitch_env(int e, int o, int32_t amount) {
    return mod(ModSource::of(ModSourceKind::Env, uint8_t(e)),
               ModDest::of(ModDestKind::OscPitch, uint8_t(o)), amount);
  }

  operator Sound() const;

 private:
  Sound s_;
  int next_mod_ = 0;

  template <typename T, typename V>
  Design& set(T& field, V v) {
    field = T(v);
    return *this;
  }
};

// One row of the factory table.
struct FactoryRow {
  std::string_view category;
  std::string_view name;
  std::function<Sound()> design;
};

// The starting points of the drum categories, which most of their rows change further.
Design kick_design(std::string_view name, Rgb color, int32_t semitones, int32_t shape,
                   int32_t sweep, int32_t sweep_decay, int32_t decay);
Design snare_design(std::string_view name, Rgb color, int32_t body_semitones, int32_t body_decay,
                    float noise_hz, int32_t decay);
Design tom_design(std::string_view name, Rgb color, uint8_t note, int32_t semitones,
                  int32_t sweep, int32_t decay);
Design hat_design(std::string_view name, Rgb color, uint8_t note, float hz, int32_t decay);
Design ride_design(std::string_view name, Rgb color, uint8_t note, int32_t semitones,
                   int32_t ratio_semitones, int32_t fm, int32_t decay);

// The six "1 simple" sounds, kick to ride: the built-in kit is made of them.
Sound simple_kick();
Sound simple_snare();
Sound simple_perc();
Sound simple_tom();
Sound simple_hat();
Sound simple_ride();

// The init sound and the 80 factory rows in menu order.
Sound init_sound();
std::vector<FactoryRow> factory_rows();

// The six demo kits.
std::vector<Patch> demo_kits();

// The two demo samples, as WAV bytes, and the names under which demo kit 3 plays them.
inline constexpr std::string_view kKick1 = "dbq-demo-1-kit-3-kick-1.wav";
inline constexpr std::string_view kKick2 = "dbq-demo-1-kit-3-kick-2.wav";
std::vector<uint8_t> demo_kick_1();
std::vector<uint8_t> demo_kick_2();

}  // namespace dobrix::factory
