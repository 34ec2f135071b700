// The built-in kit: what every holder and editor starts with.

#include <cstdio>
#include <cstdlib>

#include "assets/factory_sounds.h"
#include "instrument/core/patch.h"

namespace dobrix {

namespace {

// Pad i takes the factory "1 simple" sound of its category.
constexpr std::array<std::string_view, kSounds> kCategories = {"kick", "snare", "perc",
                                                               "tom",  "hat",   "ride"};

Patch build_initial() {
  Patch kit;
  kit.version = 3;
  kit.mixer = Mixer{};
  kit.mixer.master = 100;
  kit.clock_override = false;
  kit.clock_bpm = 120;
  kit.midi_channel = 0;
  kit.macros = default_global_macros();
  for (int i = 0; i < kSounds; ++i) {
    const Sound blank = Sound::blank(i);
    const presets::FactorySound* entry =
        presets::find_factory_sound(kCategories[std::size_t(i)], "1 simple");
    std::optional<Sound> sound = entry ? Sound::from_json(entry->text) : std::nullopt;
    if (!sound) {
      // The texts are part of the program; there is no kit to fall back to.
      std::fprintf(stderr, "dobrix: the built-in %.*s sound does not read\n",
                   int(kCategories[std::size_t(i)].size()), kCategories[std::size_t(i)].data());
      std::abort();
    }
    // The pad keeps its own name, colour and note.
    sound->name = blank.name;
    sound->color = blank.color;
    sound->note = blank.note;
    kit.sounds[std::size_t(i)] = *sound;
  }
  kit.clamp();
  return kit;
}

}  // namespace

Patch Patch::initial() {
  static const Patch kit = build_initial();
  return kit;
}

}  // namespace dobrix
