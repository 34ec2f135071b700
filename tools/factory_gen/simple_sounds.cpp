// The "1 simple" sound of each drum category: the built-in kit is made of these six.

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

// A low sine whose pitch falls from about 19 semitones above its rest.
Sound simple_kick() {
  Sound s = base("kick", {230, 84, 60}, 36);
  s.voices = 2;
  s.level = 127;
  s.surface = Surface::Tom;
  s.amp = {0, 70, 0, 50};
  s.osc[0] = {Wave::Sin, -12, 0, 30, nullptr};
  s.mix[0].dry = 127;
  s.env[0] = {0, 32, 0, 20};
  s.mods[0] =
      route(ModSource::of(ModSourceKind::Env, 0), ModDest::of(ModDestKind::OscPitch, 0), 100);
  return s;
}

// A short tone under high-passed noise.
Sound simple_snare() {
  Sound s = base("snare", {240, 200, 120}, 38);
  s.level = 127;
  s.amp = {0, 56, 0, 40};
  s.osc[0] = {Wave::Sin, 7, 0, 40, nullptr};
  s.osc[1] = {Wave::White, 0, 0, 0, nullptr};
  s.mix[0].dry = 100;
  s.mix[1].send[0] = 127;
  s.filters[0].kind = FilterKind::Hp12;
  s.filters[0].freq_hz = 1500.0f;
  s.filters[0].res = 20;
  return s;
}

// A pitched body with a little FM from a higher sine.
Sound simple_perc() {
  Sound s = base("perc", {120, 220, 140}, 39);
  s.level = 127;
  s.surface = Surface::Rim;
  s.amp = {0, 46, 0, 30};
  s.osc[0] = {Wave::Tri, 12, 0, 40, nullptr};
  s.osc[1] = {Wave::Sin, 31, 0, 0, nullptr};
  s.fm[0].slots[0] = {FmSource::osc(1, FmLaw::Linear), 40};
  s.mix[0].dry = 127;
  return s;
}

// A rounder body than the kick, with a gentler pitch fall.
Sound simple_tom() {
  Sound s = base("tom", {110, 150, 240}, 45);
  s.level = 127;
  s.surface = Surface::Tom;
  s.amp = {0, 80, 0, 60};
  s.osc[0] = {Wave::Sin, -3, 0, 45, nullptr};
  s.mix[0].dry = 127;
  s.env[0] = {0, 45, 0, 30};
  s.mods[0] =
      route(ModSource::of(ModSourceKind::Env, 0), ModDest::of(ModDestKind::OscPitch, 0), 30);
  return s;
}

// Short high-passed noise.
Sound simple_hat() {
  Sound s = base("hat", {200, 200, 210}, 42);
  s.level = 127;
  s.surface = Surface::Hat;
  s.amp = {0, 36, 0, 30};
  s.osc[0] = {Wave::White, 0, 0, 0, nullptr};
  s.mix[0].send[0] = 127;
  s.filters[0].kind = FilterKind::Hp24;
  s.filters[0].freq_hz = 7000.0f;
  s.filters[0].res = 30;
  return s;
}

// A long metallic FM tone with a band of noise over it.
Sound simple_ride() {
  Sound s = base("ride", {250, 170, 60}, 59);
  s.level = 127;
  s.surface = Surface::Pad;
  s.amp = {0, 110, 0, 100};
  s.osc[0] = {Wave::Sin, 36, 0, 60, nullptr};
  s.osc[1] = {Wave::Sin, 43, 30, 0, nullptr};
  s.osc[2] = {Wave::White, 0, 0, 0, nullptr};
  s.fm[0].slots[0] = {FmSource::osc(1, FmLaw::Exp), 80};
  s.mix[0].dry = 110;
  s.mix[2].send[0] = 70;
  s.filters[0].kind = FilterKind::Bp12;
  s.filters[0].freq_hz = 9000.0f;
  s.filters[0].res = 40;
  return s;
}

}  // namespace dobrix::factory
