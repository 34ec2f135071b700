// Writes the factory content of the program from the design tables below: the "1 simple" sound
// of each of six categories, as compact version-2 sound files. The outputs are committed under
// assets/; a test runs this program and checks that they are byte for byte what it writes.
//
// Usage: factory_gen <assets folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"

namespace {

using namespace dobrix;

// A factory sound starts as a blank sound whose macros carry no names: the pad that loads it
// gives them its own.
Sound base(std::string_view name, Rgb color, uint8_t note) {
  Sound s = Sound::blank(0);
  s.name = Name::capped(name, Name::kMaxChars);
  s.color = color;
  s.note = note;
  for (Macro& m : s.macros) m.name = Name{};
  return s;
}

ModSlot route(ModSource source, ModDest dest, int32_t amount) {
  ModSlot slot;
  slot.source = source;
  slot.dest = dest;
  slot.amount = amount;
  return slot;
}

// A low sine whose pitch falls from about 19 semitones above its rest.
Sound kick() {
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
Sound snare() {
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
Sound perc() {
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
Sound tom() {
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
Sound hat() {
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
Sound ride() {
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

struct Output {
  std::string file;
  std::function<Sound()> design;
};

// Factory texts are version-2 sound files in today's form.
std::string factory_text(const Sound& s) {
  std::string text = Sound::to_json(s);
  const std::string v3 = "{\"version\":3,";
  if (text.rfind(v3, 0) == 0) text.replace(0, v3.size(), "{\"version\":2,");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: factory_gen <assets folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::vector<Output> outputs = {
      {"factory/kick-1.json", kick}, {"factory/snare-1.json", snare}, {"factory/perc-1.json", perc},
      {"factory/tom-1.json", tom},   {"factory/hat-1.json", hat},     {"factory/ride-1.json", ride},
  };
  for (const Output& o : outputs) {
    const std::filesystem::path path = root / o.file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << factory_text(o.design());
    if (!out) {
      std::fprintf(stderr, "factory_gen: could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
