/*
 * Resolves a macro reference, or the owner of a control column, into the macro, name, host
 * parameter, id number or glide behind it. find_macro does the range checks for references, and
 * shown_name builds on its null result to fall back to the default name.
 */
#include "instrument/ui/macros/macro_access.h"

#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::macros {

// The lookup lives in the const overload. Casting the const away is valid because the patch passed
// in here is not const.
Macro* find_macro(Patch& patch, MacroRef ref) {
  return const_cast<Macro*>(find_macro(static_cast<const Patch&>(patch), ref));
}

const Macro* find_macro(const Patch& patch, MacroRef ref) {
  if (ref.kind == MacroRef::Kind::Global) {
    return ref.macro < patch.macros.size() ? &patch.macros[ref.macro] : nullptr;
  }
  // The sound index has to pass before its macro list may be read.
  if (ref.sound >= patch.sounds.size()) return nullptr;
  const auto& macros = patch.sounds[ref.sound].macros;
  return ref.macro < macros.size() ? &macros[ref.macro] : nullptr;
}

std::string default_name(MacroRef ref) {
  if (ref.kind == MacroRef::Kind::Global) return global_macro_name(static_cast<int>(ref.macro));
  return sound_macro_name(static_cast<int>(ref.sound), static_cast<int>(ref.macro));
}

std::string shown_name(const Patch& patch, MacroRef ref) {
  const Macro* macro = find_macro(patch, ref);
  return macro != nullptr ? macro->shown(default_name(ref)) : default_name(ref);
}

ParamKey param_key(MacroRef ref) {
  if (ref.kind == MacroRef::Kind::Global) {
    return ParamKey::global_macro(static_cast<std::uint8_t>(ref.macro));
  }
  return ParamKey::sound_macro(static_cast<std::uint8_t>(ref.sound),
                               static_cast<std::uint8_t>(ref.macro));
}

// The shift by one keeps sound 0, which gives 1, apart from the kit.
std::int64_t owner_key(std::optional<std::size_t> owner) {
  return owner ? static_cast<std::int64_t>(*owner) + 1 : 0;
}

MacroGlide owner_glide(const Patch& patch, std::optional<std::size_t> owner) {
  if (!owner) return patch.macro_glide;
  return *owner < patch.sounds.size() ? patch.sounds[*owner].macro_glide : MacroGlide::instant();
}

// The returned function holds `ui` by reference, so it must not outlive it. The scale is read at
// each call.
TextWidth design_widths(const varne::Ui& ui) {
  return [&ui](std::string_view text, float size) {
    return widgets::text_width(ui, text, size) / theme::scale();
  };
}

}  // namespace dobrix::macros
