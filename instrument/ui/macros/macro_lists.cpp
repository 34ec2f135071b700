/*
 * Builds the rows and labels of the glide, controller and modulation source menus from the patch.
 * Row position carries the meaning: glide_of_item reads back the order that glide_items writes,
 * and a controller's row index is its number.
 */
#include "instrument/ui/macros/macro_lists.h"

#include <cstdint>

#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/strings/division_text.h"
#include "instrument/ui/strings/modulation.h"

namespace dobrix::macros {
namespace {

constexpr int kCcMenuLast = 127;

}  // namespace

std::string glide_label(MacroGlide glide) {
  if (glide.is_instant()) return "instant";
  return std::string(strings::division_label(glide.division()));
}

// The inverse of glide_items, where "instant" takes row 0 and shifts the divisions by one. Row 4
// gives GLIDE_ORDER[3], a quarter; row 14 is past the 13 divisions and gives nothing.
std::optional<MacroGlide> glide_of_item(std::size_t item) {
  if (item == 0) return MacroGlide::instant();
  if (item > GLIDE_ORDER.size()) return std::nullopt;
  return MacroGlide::over(GLIDE_ORDER[item - 1]);
}

std::vector<widgets::MenuItem> glide_items(const Patch& patch, std::optional<std::size_t> owner) {
  const MacroGlide current = owner_glide(patch, owner);
  std::vector<widgets::MenuItem> items;
  items.reserve(GLIDE_ORDER.size() + 1);
  widgets::MenuItem instant;
  instant.label = "instant";
  instant.checked = current.is_instant();
  items.push_back(instant);
  // Has to walk the same array as glide_of_item, or a clicked row would set a different glide than
  // its label says.
  for (Division d : GLIDE_ORDER) {
    widgets::MenuItem item;
    item.label = std::string(strings::division_label(d));
    item.checked = current == MacroGlide::over(d);
    items.push_back(std::move(item));
  }
  return items;
}

// "---" sits at index 0, so the row at index n is controller n and a picked index needs no
// conversion.
std::vector<widgets::MenuItem> cc_items(const Patch& patch, MacroRef target) {
  const Macro* macro = find_macro(patch, target);
  // 0 for none: no row but "---" holds 0.
  const int cc = macro != nullptr ? macro->cc.value_or(0) : 0;
  std::vector<widgets::MenuItem> items;
  items.reserve(kCcMenuLast + 1);
  widgets::MenuItem none;
  none.label = "---";
  none.checked = cc == 0;
  items.push_back(none);
  for (int n = 1; n <= kCcMenuLast; ++n) {
    widgets::MenuItem item;
    item.label = std::to_string(n);
    item.checked = cc == n;
    items.push_back(std::move(item));
  }
  return items;
}

// The order fixes each choice's index: with 149 sources in front, the sound macros take 149 to 156
// and the kit macros 157 to 172.
std::vector<ModSourceChoice> mod_choices() {
  const auto menu = ModSource::menu();
  std::vector<ModSourceChoice> choices(menu.begin(), menu.end());
  choices.reserve(menu.size() + kSoundMacros + kKitMacros);
  for (int k = 0; k < kSoundMacros; ++k) {
    choices.push_back({ModSource::of(ModSourceKind::Sound, static_cast<std::uint8_t>(k)), 0});
  }
  for (int i = 0; i < kKitMacros; ++i) {
    choices.push_back({ModSource::of(ModSourceKind::Global, static_cast<std::uint8_t>(i)), 0});
  }
  return choices;
}

// A sound macro source holds only the macro's index, so the caller has to say which sound is
// meant. For index 0, sound 0 and no name of its own, the label is "Macro A1".
std::string mod_choice_label(const Patch& patch, std::size_t sound, const ModSourceChoice& choice) {
  switch (choice.source.kind) {
    case ModSourceKind::Global:
      return shown_name(patch, MacroRef::global(choice.source.index));
    case ModSourceKind::Sound:
      return shown_name(patch, MacroRef::of_sound(sound, choice.source.index));
    default:
      return strings::modulation::source(choice.source.kind, choice.source.index, choice.cc);
  }
}

}  // namespace dobrix::macros
