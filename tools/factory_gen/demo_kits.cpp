// The six demo kits: whole kits, each six sounds of the factory designs, set apart from the
// factory sounds by their pans, a trim of their levels and a little instability (trims stay
// small: the level scale is steep in decibels, and the factory levels already match). Demo kit 3
// plays the two demo samples.

#include <memory>
#include <string>

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

struct DemoPad {
  std::string_view category;
  std::string_view row;  // the factory row whose design the pad starts from
  int32_t pan;
  int32_t trim;  // added to the design's level
};

struct DemoKit {
  int32_t bpm;
  int32_t master;
  std::array<DemoPad, kSounds> pads;
};

// A row name of "sample" plays the demo sample of that name instead of a factory design.
const std::array<DemoKit, 6> kKits = {{
    {120,
     100,
     {{{"kick", "7 punch", 0, 0},
       {"snare", "8 clap", -8, 0},
       {"hat", "6 closed", 18, -1},
       {"hat", "7 open", 22, -2},
       {"tom", "6 low", -20, 0},
       {"ride", "6 bell", 12, -2}}}},
    {128,
     104,
     {{{"kick", "3 clicky", 0, 0},
       {"snare", "9 rimshot", 6, -1},
       {"perc", "6 cowbell", -16, -1},
       {"hat", "9 zap", 20, -1},
       {"tom", "7 synth", -12, -1},
       {"fx", "2 zap", 14, -2}}}},
    {96,
     100,
     {{{"kick", "sample 1", 0, 0},
       {"kick", "sample 2", 0, 0},
       {"snare", "10 loose", -6, 0},
       {"hat", "8 shaker", 24, -1},
       {"perc", "7 conga", -18, -1},
       {"ride", "7 ping", 16, -2}}}},
    {140,
     98,
     {{{"glitch", "1 slice", -10, 0},
       {"glitch", "2 stutter", 10, 0},
       {"glitch", "3 burst", -20, -1},
       {"glitch", "4 chop", 20, -1},
       {"glitch", "5 drop", 0, 0},
       {"glitch", "6 shatter", 0, -1}}}},
    {110,
     96,
     {{{"fx", "4 impact", 0, -7},
       {"fx", "1 sweep", -14, -1},
       {"fx", "3 rise", 14, -1},
       {"fx", "7 siren", -24, -15},
       {"fx", "8 ufo", 24, -11},
       {"fx", "10 air", 0, 0}}}},
    {124,
     100,
     {{{"kick", "4 metal", 0, 0},
       {"snare", "4 metal", 4, 0},
       {"perc", "4 metal", -14, -1},
       {"tom", "4 metal", -22, 0},
       {"hat", "4 metal", 18, -1},
       {"ride", "4 metal", 12, -2}}}},
}};

Sound factory_design(std::string_view category, std::string_view row) {
  for (const FactoryRow& r : factory_rows()) {
    if (r.category == category && r.name == row) return r.design();
  }
  std::fprintf(stderr, "factory_gen: no factory row %.*s %.*s\n", int(category.size()),
               category.data(), int(row.size()), row.data());
  std::abort();
}

// A sampled kick: the demo sample on the first oscillator, heard dry and through three low-passes
// that sound together, which bring it up to the factory kicks' level.
Sound sampled_kick(std::string_view name, std::string_view file) {
  Sound s = Design(name, {235, 110, 70}, 36)
                .level(127)
                .voices(2)
                .surface(Surface::Tom)
                .amp(0, 80, 0, 50)
                .osc(0, Wave::Wav, 0)
                .dry(0, 127)
                .send(0, 0, 127)
                .filter(0, FilterKind::Lp12, 4000.0f)
                .send(0, 1, 127)
                .filter(1, FilterKind::Lp12, 200.0f, 40)
                .send(0, 2, 127)
                .filter(2, FilterKind::Lp12, 120.0f, 50);
  s.osc[0].sample = std::make_shared<const Sample>(std::string(file), std::string(file), 0.0f,
                                                   std::vector<float>{});
  return s;
}

}  // namespace

std::vector<Patch> demo_kits() {
  std::vector<Patch> kits;
  for (const DemoKit& k : kKits) {
    Patch kit;
    kit.version = 3;
    kit.mixer = Mixer{};
    kit.mixer.master = k.master;
    kit.clock_override = false;
    kit.clock_bpm = k.bpm;
    kit.midi_channel = 0;
    kit.macros = default_global_macros();
    kit.macro_glide = MacroGlide::instant();
    for (int i = 0; i < kSounds; ++i) {
      const DemoPad& pad = k.pads[std::size_t(i)];
      Sound s = pad.row == "sample 1"   ? sampled_kick("kick one", kKick1)
                : pad.row == "sample 2" ? sampled_kick("kick two", kKick2)
                                        : factory_design(pad.category, pad.row);
      s.note = uint8_t(48 + i);
      s.pan = pad.pan;
      s.level += pad.trim;
      s.instability = 8;
      s.fill_macro_names(i);
      kit.sounds[std::size_t(i)] = s;
    }
    kit.clamp();
    kits.push_back(kit);
  }
  return kits;
}

}  // namespace dobrix::factory
