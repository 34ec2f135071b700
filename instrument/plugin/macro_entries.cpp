/*
 * Scans the parameter set once and files each macro's entry index under its number, and also in a
 * packed list in host order.
 */
#include "instrument/plugin/macro_entries.h"

namespace dobrix {

MacroEntries MacroEntries::of(const DobrixParams& params) {
  MacroEntries m;
  // A macro the set lacks keeps kNone, which report_macro tests before indexing the entries.
  m.kit.fill(kNone);
  for (auto& row : m.sound) row.fill(kNone);
  m.in_host_order.fill(kNone);
  for (std::size_t i = 0; i < params.entries.size(); ++i) {
    const ParamKey key = params.entries[i].key;
    if (key.kind() == ParamKind::GlobalMacro && key.sound() < kKitMacros) {
      m.kit[key.sound()] = i;
    } else if (key.kind() == ParamKind::SoundMacro && key.sound() < kSounds &&
               key.part() < kSoundMacros) {
      m.sound[key.sound()][key.part()] = i;
    } else {
      continue;
    }
    if (m.count < kMax) m.in_host_order[m.count++] = i;
  }
  return m;
}

int32_t macro_value(const Patch& kit, ParamKey key) {
  if (key.kind() == ParamKind::GlobalMacro) return kit.macros[key.sound()].value;
  // Other kinds would land here unchecked, so callers pass macro keys only.
  return kit.sounds[key.sound()].macros[key.part()].value;
}

}  // namespace dobrix
