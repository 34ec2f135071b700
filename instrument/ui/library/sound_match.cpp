/*
 * Reduces a sound to what identifies it as a preset, so that plain equality can compare two.
 */
#include "instrument/ui/library/sound_match.h"

#include <string_view>

#include "framework/utils/unicode_text.h"

namespace dobrix::presets {

void blank_default_macros(Sound& sound, int slot) {
  for (int m = 0; m < kSoundMacros; ++m) {
    Macro& macro = sound.macros[std::size_t(m)];
    const std::string_view name = varne::trim_white_space(macro.name.as_str());
    // The name is trimmed for the test only; one that is kept retains its surrounding white space.
    if (name.empty() || name == sound_macro_name(slot, m)) macro.name = Name{};
  }
}

Sound comparable(const Sound& sound, int slot) {
  Sound s = sound;
  s.color = Rgb{};
  s.note = 0;
  blank_default_macros(s, slot);
  return s;
}

}  // namespace dobrix::presets
