// The six demo kits: whole kits, each six sounds of the factory designs, set apart from the
// factory sounds by their pans, levels and a little instability (levels stay high: the level
// scale is steep in decibels). Demo kit 3 plays the two demo samples.

#include <memory>
#include <string>

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

struct DemoPad {
  std::string_view category;
  std::string_view row;  // the factory row whose design the pad starts from
  int32_t pan;
  int32_t level;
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
     {{{"kick", "7 punch", 0, 127},
       {"snare", "8 clap", -8, 126},
       {"hat", "6 closed", 18, 124},
       {"hat", "7 open", 22, 122},
       {"tom", "6 low", -20, 126},
       {"ride", "6 bell", 12, 121}}}},
    {128,
     104,
     {{{"kick", "3 clicky", 0, 127},
       {"snare", "9 rimshot", 6, 125},
       {"perc", "6 cowbell", -16, 123},
       {"hat", "9 zap", 20, 123},
       {"tom", "7 synth", -12, 125},
       {"fx", "2 zap", 14, 121}}}},
    {96,
     100,
     {{{"kick", "sample 1", 0, 127},
       {"kick", "sample 2", 0, 127},
       {"snare", "10 loose", -6, 126},
       {"hat", "8 shaker", 24, 123},
       {"perc", "7 conga", -18, 125},
       {"ride", "7 ping", 16, 122}}}},
    {140,
     98,
     {{{"glitch", "1 slice", -10, 127},
       {"glitch", "2 stutter", 10, 126},
       {"glitch", "3 burst", -20, 125},
       {"glitch", "4 chop", 20, 125},
       {"glitch", "5 drop", 0, 127},
       {"glitch", "6 shatter", 0, 123}}}},
    {110,
     96,
     {{{"fx", "4 impact", 0, 127},
       {"fx", "1 sweep", -14, 125},
       {"fx", "3 rise", 14, 125},
       {"fx", "7 siren", -24, 122},
       {"fx", "8 ufo", 24, 122},
       {"fx", "10 air", 0, 123}}}},
    {124,
     100,
     {{{"kick", "4 metal", 0, 127},
       {"snare", "4 metal", 4, 126},
       {"perc", "4 metal", -14, 125},
       {"tom", "4 metal", -22, 126},
       {"hat", "4 metal", 18, 123},
       {"ride", "4 metal", 12, 122}}}},
}};

Sound factory_design(std::string_view category, std::string_view row) {
  for (const FactoryRow& r : factory_rows()) {
    if (r.category == category && r.name == row) return r.design();
  }
  std::fprintf(stderr, "factory_gen: no factory row %.*s %.*s\n", int(category.size()),
               category.data(), int(row.size()), row.data());
  std::abort();
}

// A sampled kick: the demo sample on the first oscillator, straight to the output.
Sound sampled_kick(std::string_view name, std::string_view file) {
  Sound s = Design(name, {235, 110, 70}, 36)
                .voices(2)
                .surface(Surface::Tom)
                .amp(0, 80, 0, 50)
                .osc(0, Wave::Wav, 0)
                .dry(0, 127);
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
      s.level = pad.level;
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
