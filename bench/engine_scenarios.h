#pragma once

// Fixed performances for timing the engine and for holding its optimised path to the reference
// path: each is a kit and a list of events at fixed frames, the same on every run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "instrument/core/engine.h"

namespace dobrix::bench {

inline constexpr float kRate = 48000.0f;

struct Event {
  enum Kind : uint8_t { On, Off, Chan, Cc, Macro };
  std::size_t frame;
  Kind kind;
  uint8_t channel = 0;
  uint8_t note = 0;  // the note, the controller number or the kit macro index
  float value = 0.0f;
};

struct Scenario {
  std::string name;
  Patch kit;
  std::size_t frames = 0;
  std::vector<Event> events;  // in frame order

  void add(std::size_t f, Event::Kind k, uint8_t ch, uint8_t n, float v) {
    if (f < frames) events.push_back({f, k, ch, n, v});
  }
  void sort() {
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
  }
};

inline void apply(Engine& e, Patch& kit, const Event& ev) {
  switch (ev.kind) {
    case Event::On:
      e.note_on_channel(kit, ev.channel, ev.note, ev.value);
      break;
    case Event::Off:
      e.note_off_channel(kit, ev.channel, ev.note);
      break;
    case Event::Chan:
      e.channel_pressure(kit, ev.channel, ev.value);
      break;
    case Event::Cc:
      e.cc_channel(kit, ev.channel, ev.note, ev.value);
      break;
    case Event::Macro:
      // What the instrument does with a controller assigned to a kit macro.
      kit.macros[ev.note].value = int32_t(ev.value * 127.0f + 0.5f);
      break;
  }
}

// Small deterministic generator for the scenarios' variation.
struct Lcg {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  float unit() { return float(next() >> 8) / 16777216.0f; }
};

// The note pattern of the full load on whatever sounds `sc.kit` holds: every sound at eight
// voices held at full sustain, one note of each released and replayed as often as a steal fade
// lasts so that the ninth pool slot always fades under its successor, and a ricochet train on
// note + 12 kept bouncing by moving pressure and re-struck twice a second, its hits alternating
// between the two strike slots.
inline void fill_every_slot(Scenario& sc, uint32_t seed) {
  Lcg rng{seed};
  for (Sound& s : sc.kit.sounds) {
    s.voices = 8;
    s.amp.sustain = 127;
    // A hit rings until the next one takes over.
    s.amp.release = std::max(s.amp.release, 90);
    s.pressure = PressureSource::chan;
  }
  for (int s = 0; s < kSounds; ++s) {
    const uint8_t n = sc.kit.sounds[std::size_t(s)].note;
    for (uint8_t ch = 0; ch < 8; ++ch) sc.add(std::size_t(s * 7 + ch * 3), Event::On, ch, n, 0.9f);
    const auto tn = uint8_t(n + 12);
    const auto tch = uint8_t(8 + s);
    for (std::size_t t = std::size_t(s) * 11; t < sc.frames; t += 24000) {
      sc.add(t, Event::On, tch, tn, 0.7f + 0.3f * rng.unit());
      sc.add(t + 23990, Event::Off, tch, tn, 0.0f);
    }
    for (std::size_t t = 100, r = 0; t < sc.frames; t += 480, ++r) {
      const float p = float(r % 40 < 20 ? r % 40 : 40 - r % 40) / 20.0f;
      sc.add(t + std::size_t(s), Event::Chan, tch, 0, p);
    }
    // A replay just before each steal fade ends: the ninth slot always fades under its successor.
    // The replays of all sounds fall on the same frames, so that they split the host blocks once.
    const std::size_t fade = steal_fade_length(kRate);
    uint8_t ch = 0;
    for (std::size_t t = 64; t < sc.frames; t += fade - 1) {
      sc.add(t, Event::Off, ch, n, 0.0f);
      sc.add(t, Event::On, ch, n, 0.5f + 0.5f * rng.unit());
      ch = uint8_t((ch + 1) % 8);
    }
  }
  sc.sort();
}

// The built-in kit with every slot it may use at once in use.
inline Scenario full_scenario(double seconds = 10.0, uint32_t seed = 1) {
  Scenario sc;
  sc.name = "full";
  sc.kit = Patch::initial();
  sc.frames = std::size_t(seconds * double(kRate));
  fill_every_slot(sc, seed);
  return sc;
}

// Four waves including both struck models, FM, sends into four filters of costly kinds with a
// chain and drive, an amplitude envelope and instability: the sound part the heavy loads share.
inline void use_every_wave_and_filter(Sound& s) {
  s.instability = 30;
  const Wave waves[kOscs] = {Wave::Phy, Wave::Phx, Wave::Saw, Wave::Pink};
  for (std::size_t o = 0; o < kOscs; ++o) {
    s.osc[o].wave = waves[o];
    s.osc[o].shape = 70;
    s.mix[o].dry = 60;
    s.mix[o].send = {50, 50, 50, 50};
  }
  s.fm[2].slots[0] = {FmSource::osc(0, FmLaw::Linear), 30};
  s.fm[0].slots[1] = {FmSource::osc(2, FmLaw::Exp), 20};
  const FilterKind kinds[kFilters] = {FilterKind::Lp24, FilterKind::Lpac, FilterKind::CmbPos,
                                      FilterKind::Bp12};
  for (std::size_t f = 0; f < kFilters; ++f) {
    s.filters[f].kind = kinds[f];
    s.filters[f].freq_hz = 2000.0f;
    s.filters[f].res = 60;
    s.filters[f].drive = 30;
  }
  s.filters[3].chain = 1;
  s.env[0] = {10, 60, 40, 50};
}

// A sound with every part in use: four waves including both struck models, FM, sends into four
// filters of costly kinds with a chain and drive, all 32 modulation slots acting (LFOs, envelopes
// and the per-voice sources on pitch, shape, FM, mixer, filters, LFOs, envelopes and the amplitude
// stage), every LFO read, and instability.
inline Sound every_part_sound(int i) {
  Sound s = Sound::blank(i);
  use_every_wave_and_filter(s);
  s.env[1] = {5, 40, 0, 30};
  for (std::size_t l = 0; l < kLfos; ++l) s.lfo[l].rate = int32_t(60 + 10 * l);
  // Sources and targets taken in turn; amounts small enough to keep the sound in range.
  const ModSource sources[8] = {
      ModSource::of(ModSourceKind::Env, 0), ModSource::of(ModSourceKind::Lfo, 0),
      ModSource::of(ModSourceKind::Lfo, 1), ModSource::of(ModSourceKind::Velocity),
      ModSource::of(ModSourceKind::Lfo, 2), ModSource::of(ModSourceKind::AmpEnv),
      ModSource::of(ModSourceKind::Lfo, 3), ModSource::of(ModSourceKind::Env, 1)};
  const ModDest dests[kModSlots] = {ModDest::of(ModDestKind::FilterFreq, 0),
                                    ModDest::of(ModDestKind::FilterFreq, 1),
                                    ModDest::of(ModDestKind::FilterFreq, 2),
                                    ModDest::of(ModDestKind::FilterFreq, 3),
                                    ModDest::of(ModDestKind::OscPitch, 0),
                                    ModDest::of(ModDestKind::OscPitch, 2),
                                    ModDest::of(ModDestKind::OscShape, 0),
                                    ModDest::of(ModDestKind::OscShape, 1),
                                    ModDest::fm_amount(2, 0),
                                    ModDest::fm_amount(0, 1),
                                    ModDest::of(ModDestKind::MixerDry, 0),
                                    ModDest::of(ModDestKind::MixerDry, 3),
                                    ModDest::of(ModDestKind::MixerPan, 1),
                                    ModDest::of(ModDestKind::MixerPan, 2),
                                    ModDest::of(ModDestKind::FilterRes, 0),
                                    ModDest::of(ModDestKind::FilterRes, 3),
                                    ModDest::of(ModDestKind::FilterDrive, 1),
                                    ModDest::of(ModDestKind::FilterGain, 2),
                                    ModDest::of(ModDestKind::FilterPan, 0),
                                    ModDest::of(ModDestKind::FilterPan, 2),
                                    ModDest::of(ModDestKind::LfoRate, 1),
                                    ModDest::of(ModDestKind::LfoDepth, 2),
                                    ModDest::of(ModDestKind::EnvDecay, 0),
                                    ModDest::of(ModDestKind::EnvAttack, 1),
                                    ModDest::of(ModDestKind::AmpDecay),
                                    ModDest::of(ModDestKind::AmpLevel),
                                    ModDest::of(ModDestKind::AmpPan),
                                    ModDest::of(ModDestKind::LfoHumanise, 3),
                                    ModDest::of(ModDestKind::FilterGain, 0),
                                    ModDest::of(ModDestKind::FilterGain, 1),
                                    ModDest::of(ModDestKind::OscShape, 2),
                                    ModDest::of(ModDestKind::ModAmount, 0)};
  for (std::size_t k = 0; k < kModSlots; ++k) {
    s.mods[k].source = sources[k % 8];
    s.mods[k].dest = dests[k];
    s.mods[k].amount = k % 3 == 0 ? -20 : 25;
  }
  return s;
}

// The full load's note pattern with every pad the sound that has every part in use.
inline Scenario heavy_scenario(double seconds = 3.0, uint32_t seed = 1) {
  Scenario sc;
  sc.name = "heavy";
  sc.kit = Patch::initial();
  for (std::size_t i = 0; i < kSounds; ++i) {
    const uint8_t note = sc.kit.sounds[i].note;
    sc.kit.sounds[i] = every_part_sound(int(i));
    sc.kit.sounds[i].note = note;
  }
  sc.frames = std::size_t(seconds * double(kRate));
  fill_every_slot(sc, seed);
  return sc;
}

// One held voice of one sine with its amplitude envelope; nothing else plays.
inline Scenario light_scenario(double seconds = 10.0) {
  Scenario sc;
  sc.name = "light";
  sc.kit = Patch::initial();
  Sound s = Sound::blank(0);
  s.note = sc.kit.sounds[0].note;
  s.amp.sustain = 127;
  s.mix[0].dry = 127;
  for (Filter& f : s.filters) f.gain = 0;
  sc.kit.sounds[0] = s;
  sc.frames = std::size_t(seconds * double(kRate));
  sc.add(0, Event::On, 0, s.note, 1.0f);
  return sc;
}

// A realistic part: 16th notes at 140 BPM over the six sounds with varied velocities, a ricochet
// note with moving pressure and a controller moving a kit macro.
inline Scenario busy_scenario(double seconds = 20.0, uint32_t seed = 7) {
  Scenario sc;
  sc.name = "busy";
  sc.kit = Patch::initial();
  sc.kit.clock_override = true;
  sc.kit.clock_bpm = 140;
  sc.frames = std::size_t(seconds * double(kRate));
  Lcg rng{seed};
  const double step = double(kRate) * 60.0 / 140.0 / 4.0;
  // Kick on the beats, snare on two and four, hats and percussion between.
  for (std::size_t i = 0; double(i) * step < double(sc.frames); ++i) {
    const auto t = std::size_t(double(i) * step);
    const std::size_t pos = i % 16;
    auto hit = [&](int s, float base) {
      const uint8_t n = sc.kit.sounds[std::size_t(s)].note;
      sc.add(t, Event::On, 0, n, std::min(1.0f, base + 0.3f * rng.unit()));
      sc.add(t + std::size_t(step * 0.5), Event::Off, 0, n, 0.0f);
    };
    if (pos % 4 == 0) hit(0, 0.7f);
    if (pos == 4 || pos == 12) hit(1, 0.6f);
    if (pos % 2 == 0) hit(4, 0.3f);
    if (rng.unit() < 0.3f) hit(2, 0.3f);
    if (pos == 14 && (i / 16) % 2 == 1) hit(3, 0.5f);
    if (pos == 0 && (i / 16) % 4 == 0) hit(5, 0.5f);
  }
  // A ricochet on the ride every two bars, its pressure rising and falling.
  const uint8_t rn = uint8_t(sc.kit.sounds[5].note + 12);
  for (std::size_t t = 24000; t < sc.frames; t += 4 * 4 * std::size_t(step)) {
    sc.add(t, Event::On, 1, rn, 0.8f);
    for (int r = 0; r < 60; ++r) {
      const float p = float(r < 30 ? r : 60 - r) / 30.0f;
      sc.add(t + std::size_t(r) * 300, Event::Chan, 1, 0, p);
    }
    sc.add(t + 18000, Event::Off, 1, rn, 0.0f);
  }
  // A controller sweeping a kit macro up and down every four seconds.
  const uint8_t cc = sc.kit.macros[0].cc.value_or(20);
  for (std::size_t t = 0, r = 0; t < sc.frames; t += 1200, ++r) {
    const float v = float(r % 160 < 80 ? r % 160 : 160 - r % 160) / 80.0f;
    sc.add(t, Event::Cc, 0, cc, v);
    sc.add(t, Event::Macro, 0, 0, v);
  }
  sc.sort();
  return sc;
}

// One held voice of sound 0: oscillator 0 of wave `w` sent wholly into filter 0 of kind `k`,
// drive off or full.
inline Scenario sweep_cell(Wave w, FilterKind k, bool drive, double seconds = 1.0) {
  Scenario sc;
  sc.name = "sweep";
  sc.kit = Patch::initial();
  Sound s = Sound::blank(0);
  s.note = sc.kit.sounds[0].note;
  s.level = 127;
  s.amp.sustain = 127;
  s.osc[0].wave = w;
  s.osc[0].shape = 64;
  s.mix[0].send = {127, 0, 0, 0};
  s.filters[0].kind = k;
  s.filters[0].freq_hz = 1500.0f;
  s.filters[0].res = 80;
  s.filters[0].drive = drive ? 127 : 0;
  s.filters[0].gain = 127;
  sc.kit.sounds[0] = s;
  sc.frames = std::size_t(seconds * double(kRate));
  sc.add(0, Event::On, 0, s.note, 1.0f);
  return sc;
}

// A kit whose every sound has instability and LFOs moving cutoff, pitch and pan, and a fourth
// LFO that nothing reads, of a different shape in each sound (synced or humanised in some), and
// envelopes that nothing reads, one of them sustaining.
inline Scenario unstable_scenario(double seconds = 2.0) {
  Scenario sc = busy_scenario(seconds, 3);
  sc.name = "unstable";
  const LfoShape unread[kSounds] = {LfoShape::Sqr, LfoShape::Sh,   LfoShape::Tri,
                                    LfoShape::Saw, LfoShape::Ramp, LfoShape::Sg};
  for (std::size_t i = 0; i < kSounds; ++i) {
    Lfo& lfo = sc.kit.sounds[i].lfo[3];
    lfo.shape = unread[i];
    lfo.rate = 100;
    lfo.sync = i == 1;
    lfo.humanise = i == 4 ? 40 : 0;
    sc.kit.sounds[i].env[2] = Adsr{10, 30, 80, 40};
    sc.kit.sounds[i].env[3] = Adsr{0, 60, 0, 20};
  }
  for (Sound& s : sc.kit.sounds) {
    s.instability = 90;
    const ModDestKind dests[3] = {ModDestKind::FilterFreq, ModDestKind::OscPitch,
                                  ModDestKind::AmpPan};
    for (std::size_t d = 0; d < 3; ++d) {
      ModSlot& m = s.mods[kModSlots - 1 - d];
      m.source = ModSource::of(ModSourceKind::Lfo, uint8_t(d));
      m.dest = ModDest::of(dests[d], 0);
      m.amount = 50;
      s.lfo[d].rate = 90;
    }
  }
  return sc;
}

// What a run gives besides the samples.
struct Played {
  std::vector<float> left, right;
  std::size_t peak_voices = 0;
};

inline std::size_t active_voices(const Engine& e) {
  std::size_t n = 0;
  for (const Voice& v : e.slots) n += v.active ? 1 : 0;
  return n;
}

// Plays `sc` into host blocks of `block` frames, each rendered in pieces split at its events;
// `timer(before, len)` runs around each render call.
template <typename Timer>
Played play(Engine& e, const Scenario& sc, std::size_t block, Timer&& timer) {
  Played out{std::vector<float>(sc.frames), std::vector<float>(sc.frames), 0};
  Patch kit = sc.kit;
  e.set_kit_tempo(float(kit.clock_bpm));
  e.set_clock_override(kit.clock_override);
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < sc.frames;) {
    while (next < sc.events.size() && sc.events[next].frame <= pos)
      apply(e, kit, sc.events[next++]);
    // Host blocks of `block` frames, split where an event falls inside one.
    std::size_t end = std::min((pos / block + 1) * block, sc.frames);
    if (next < sc.events.size()) end = std::min(end, sc.events[next].frame);
    const std::span<float> l(out.left.data() + pos, end - pos);
    const std::span<float> r(out.right.data() + pos, end - pos);
    timer(true, end - pos);
    e.render(kit, l, r);
    timer(false, end - pos);
    out.peak_voices = std::max(out.peak_voices, active_voices(e));
    pos = end;
  }
  return out;
}

// FNV-1a over the bits of the samples, left and right of each frame in turn.
inline uint64_t checksum(const Played& p) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](float x) {
    uint32_t b;
    static_assert(sizeof b == sizeof x);
    __builtin_memcpy(&b, &x, sizeof b);
    for (int i = 0; i < 4; ++i) {
      h ^= (b >> (8 * i)) & 0xFFu;
      h *= 1099511628211ull;
    }
  };
  for (std::size_t i = 0; i < p.left.size(); ++i) {
    mix(p.left[i]);
    mix(p.right[i]);
  }
  return h;
}

}  // namespace dobrix::bench
