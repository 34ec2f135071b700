/*
 * Lists the rows of the sound page's choice menus and applies a picked row to a sound. Both entry
 * points check the pad and target first, then visit the menu kind: SoundMenuRows builds the rows
 * from the current settings, and SoundMenuPick turns a row number back into a setting. Only the
 * row number passes between the two, so each pair of overloads must use the same choices in the
 * same order. The shared helpers, such as chain_targets and division_of_row, keep that order in
 * one place.
 */
#include "instrument/ui/sound/sound_menus.h"

#include <cassert>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/sound/oscillator_setup.h"
#include "instrument/ui/strings/choice_text.h"
#include "instrument/ui/strings/division_text.h"
#include "instrument/ui/strings/modulation.h"
#include "instrument/ui/widgets/icon_choice.h"

namespace dobrix::sound {
namespace {

// These counts must match their enumerations, whose values must run from 0 without gaps: enum_rows
// casts each number below the count to a value, and pick_enum accepts the same range.
constexpr std::size_t kSurfaces = 5;
constexpr std::size_t kPressureSources = 3;
constexpr std::size_t kLouds = 3;
constexpr std::size_t kLoudFroms = 5;
// The WAV row's number is the wave's own value, because the wave menu lists the enumeration in
// order.
constexpr std::size_t kWavRow = static_cast<std::size_t>(Wave::Wav);

widgets::MenuItem menus_row(std::string label, bool checked,
                            std::uint8_t icon_set = widgets::ICONS_NONE, std::size_t icon = 0) {
  widgets::MenuItem item;
  item.label = std::move(label);
  item.icon_set = icon_set;
  // Without an icon set the index keeps the item's default, and `icon` is ignored.
  if (icon_set != widgets::ICONS_NONE) item.icon_index = static_cast<std::uint8_t>(icon);
  item.checked = checked;
  return item;
}

// One row per value of an enumeration of `count` values, labelled by `label`.
template <class E, class Label>
std::vector<widgets::MenuItem> enum_rows(std::size_t count, E current, Label label,
                                         std::uint8_t icon_set = widgets::ICONS_NONE) {
  std::vector<widgets::MenuItem> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const E value = static_cast<E>(i);
    // The row number serves as both the value and the icon index, so an icon set must be in the
    // enumeration's order too.
    items.push_back(menus_row(std::string(label(value)), value == current, icon_set, i));
  }
  return items;
}

// The filters a filter may feed, in ascending order: all but itself.
std::vector<std::uint8_t> chain_targets(std::size_t filter) {
  // Leaving out the filter itself shifts the later ones down by one: for filter 1 the list starts
  // 0, 2. Both the rows and the pick go through this list, so neither may treat a row as a filter
  // number.
  std::vector<std::uint8_t> targets;
  for (std::size_t n = 0; n < static_cast<std::size_t>(kFilters); ++n) {
    if (n != filter) targets.push_back(static_cast<std::uint8_t>(n));
  }
  return targets;
}

// Whether the kind's target lies within its arrays.
struct TargetValid {
  bool operator()(const MenuKind::Wave& k) const { return k.osc < kOscs; }
  bool operator()(const MenuKind::FmSource& k) const { return k.osc < kOscs && k.slot < kFmSlots; }
  bool operator()(const MenuKind::FilterKind& k) const { return k.filter < kFilters; }
  bool operator()(const MenuKind::FilterChain& k) const { return k.filter < kFilters; }
  bool operator()(const MenuKind::LfoShape& k) const { return k.lfo < kLfos; }
  bool operator()(const MenuKind::LfoDivision& k) const { return k.lfo < kLfos; }
  bool operator()(const MenuKind::ModSource& k) const { return k.row < kModSlots; }
  bool operator()(const MenuKind::ModDest& k) const { return k.row < kModSlots; }
  // The exact overloads win over this template, which accepts the kinds that have no index to
  // check. A new kind with an index needs its own overload above, or its target would pass
  // unchecked.
  template <class K>
  bool operator()(const K&) const {
    return true;
  }
};

// A pad or target out of range: a caller's fault, loud in debug builds and ignored otherwise.
bool menus_target_valid(std::size_t pad, const MenuKind& kind) {
  // The pad is tested first, and the visit is skipped when it fails. When NDEBUG removes the
  // assert, the false result still makes both callers stop.
  const bool valid = pad < kSounds && std::visit(TargetValid{}, kind.which);
  assert(valid && "sound menu for a pad or target that does not exist");
  return valid;
}

// Reads the patch through references and is built just for one visit. Its overloads index the
// arrays without checks, relying on menus_target_valid having passed.
struct SoundMenuRows {
  const Patch& patch;
  std::size_t pad;
  const Sound& sound;

  std::vector<widgets::MenuItem> operator()(const MenuKind::Wave& k) const {
    return enum_rows(kWaves, sound.osc[k.osc].wave, wave_name, widgets::ICONS_OSC);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::FmSource& k) const {
    const FmSource current = sound.fm[k.osc].slots[k.slot].source;
    std::vector<widgets::MenuItem> items;
    for (const FmSource& choice : FmSource::menu()) {
      // The checked row is found by comparing whole sources, so the same oscillator under another
      // law is a different row.
      items.push_back(menus_row(fm_source_label(choice), choice == current));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::FilterKind& k) const {
    return enum_rows(kFilterKinds, sound.filters[k.filter].kind, strings::filter_kind_label);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::FilterChain& k) const {
    const std::optional<std::uint8_t> chain = sound.filters[k.filter].chain;
    // Row 0 stands for no chain and is checked when the optional is empty. The filters follow from
    // row 1.
    std::vector<widgets::MenuItem> items{menus_row("--", !chain)};
    for (std::uint8_t n : chain_targets(k.filter)) {
      std::string label = "F";
      label += std::to_string(n + 1);
      // An empty optional equals no number, so no filter row is checked while "--" is. For filter
      // 1 the rows begin "--", "F1", "F3".
      items.push_back(menus_row(std::move(label), chain == n));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::LfoShape& k) const {
    return enum_rows(kLfoShapes, sound.lfo[k.lfo].shape, strings::lfo_shape_label,
                     widgets::ICONS_LFO);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::LfoDivision& k) const {
    const Division current = sound.lfo[k.lfo].division;
    std::vector<widgets::MenuItem> items;
    for (std::size_t r = 0; r < static_cast<std::size_t>(kDivisions); ++r) {
      // Rows follow the order of division_of_row, not the numeric order of Division, so enum_rows
      // would not fit here.
      const Division d = division_of_row(r);
      items.push_back(menus_row(std::string(strings::division_label(d)), d == current));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::ModSource& k) const {
    const ModSlot& slot = sound.mods[k.row];
    std::vector<widgets::MenuItem> items;
    for (const ModSourceChoice& choice : macros::mod_choices()) {
      // The label needs the whole patch and the pad, not just the sound, which is why this struct
      // carries all three.
      items.push_back(menus_row(macros::mod_choice_label(patch, pad, choice),
                                mod_source_checked(choice, slot)));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::ModDest& k) const {
    const ModDest current = sound.mods[k.row].dest;
    std::vector<widgets::MenuItem> items;
    // The list is requested for this modulation row, and the pick must ask with the same row to
    // get matching choices.
    for (const ModDest& choice : ModDest::menu(static_cast<int>(k.row))) {
      items.push_back(
          menus_row(strings::modulation::dest(choice), mod_dest_checked(choice, current)));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::Surface&) const {
    return enum_rows(kSurfaces, sound.surface, strings::surface_label);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::PressureSource&) const {
    return enum_rows(kPressureSources, sound.pressure, strings::pressure_label);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::Loud&) const {
    return enum_rows(kLouds, sound.loud, strings::loud_label);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::LoudFrom&) const {
    return enum_rows(kLoudFroms, sound.loud_from, strings::loud_from_label);
  }
  // Kinds that are not sound-page menus end here and give an empty list.
  template <class K>
  std::vector<widgets::MenuItem> operator()(const K&) const {
    return {};
  }
};

// Sets `field` to value `row` of an enumeration of `count` values.
template <class E>
void pick_enum(E& field, std::size_t row, std::size_t count) {
  // A row at or past the count leaves the field as it was: with a count of 3, rows 0 to 2 are
  // taken and row 3 is ignored.
  if (row < count) field = static_cast<E>(row);
}

// Mirrors SoundMenuRows, overload by overload: a change to the rows of a menu there needs the same
// change here. The mailbox is used only by the wave menu.
struct SoundMenuPick {
  Sound& sound;
  std::size_t pad;
  std::size_t row;
  const files::MailboxHandle& mailbox;

  void operator()(const MenuKind::Wave& k) const {
    // Must come before pick_enum, which would accept this row and set the wave at once. The
    // request carries the pad and oscillator, and the wave stays unchanged here.
    if (row == kWavRow) {
      files::request_load_wav(mailbox, pad, k.osc);
      return;
    }
    pick_enum(sound.osc[k.osc].wave, row, kWaves);
  }
  void operator()(const MenuKind::FmSource& k) const {
    // The rows are still listed for a noise oscillator, so the pick has to be refused here.
    if (is_noise(sound.osc[k.osc].wave)) return;
    const auto choices = FmSource::menu();
    if (row < choices.size()) sound.fm[k.osc].slots[k.slot].source = choices[row];
  }
  void operator()(const MenuKind::FilterKind& k) const {
    pick_enum(sound.filters[k.filter].kind, row, kFilterKinds);
  }
  void operator()(const MenuKind::FilterChain& k) const {
    const std::vector<std::uint8_t> targets = chain_targets(k.filter);
    // Row 0 clears the chain, and row r takes targets[r - 1]. For filter 1, row 2 gives
    // targets[1], which is 2 and was shown as "F3". The upper bound includes targets.size()
    // because of the extra first row.
    if (row == 0) {
      sound.filters[k.filter].chain.reset();
    } else if (row <= targets.size()) {
      sound.filters[k.filter].chain = targets[row - 1];
    }
  }
  void operator()(const MenuKind::LfoShape& k) const {
    pick_enum(sound.lfo[k.lfo].shape, row, kLfoShapes);
  }
  void operator()(const MenuKind::LfoDivision& k) const {
    // The bound is tested first because division_of_row answers rows past its table with a
    // fallback, which would otherwise be stored.
    if (row < static_cast<std::size_t>(kDivisions))
      sound.lfo[k.lfo].division = division_of_row(row);
  }
  void operator()(const MenuKind::ModSource& k) const {
    const std::vector<ModSourceChoice> choices = macros::mod_choices();
    if (row >= choices.size()) return;
    ModSlot& slot = sound.mods[k.row];
    slot.source = choices[row].source;
    // The controller number is written only for a controller source; with the other sources
    // slot.cc keeps its earlier number, which mod_source_checked then ignores.
    if (slot.source.kind == ModSourceKind::Cc) slot.cc = choices[row].cc;
  }
  void operator()(const MenuKind::ModDest& k) const {
    // The choices are built again with the same modulation row as in SoundMenuRows, so `row`
    // points at the entry that was shown.
    const std::vector<ModDest> choices = ModDest::menu(static_cast<int>(k.row));
    if (row < choices.size()) sound.mods[k.row].dest = choices[row];
  }
  void operator()(const MenuKind::Surface&) const { pick_enum(sound.surface, row, kSurfaces); }
  void operator()(const MenuKind::PressureSource&) const {
    pick_enum(sound.pressure, row, kPressureSources);
  }
  void operator()(const MenuKind::Loud&) const { pick_enum(sound.loud, row, kLouds); }
  void operator()(const MenuKind::LoudFrom&) const { pick_enum(sound.loud_from, row, kLoudFroms); }
  // A pick from a menu of another kind changes nothing, matching the empty list that menu_items
  // gives for it.
  template <class K>
  void operator()(const K&) const {}
};

}  // namespace

// The index counts from 0 and is shown from 1. It is read only when the source is on, and a law
// other than Exp is written as "Lin".
std::string fm_source_label(const FmSource& source) {
  if (source.kind == FmSource::Kind::Off) return "--";
  return std::to_string(source.index + 1) + (source.law == FmLaw::Exp ? " Exp" : " Lin");
}

Division division_of_row(std::size_t row) {
  // A row past the table gives N1_4 instead of reading outside it. Listing and picking both map
  // rows through here, which keeps the shown and applied divisions equal.
  return row < macros::GLIDE_ORDER.size() ? macros::GLIDE_ORDER[row] : Division::N1_4;
}

bool mod_source_checked(const ModSourceChoice& choice, const ModSlot& slot) {
  // For controllers the number in slot.cc decides, so among several controller rows only those
  // with the slot's number are checked. A slot with another kind of source never checks a
  // controller row, even if its old number matches.
  if (choice.source.kind == ModSourceKind::Cc) {
    return slot.source.kind == ModSourceKind::Cc && slot.cc == choice.cc;
  }
  return choice.source == slot.source;
}

bool mod_dest_checked(const ModDest& choice, const ModDest& current) { return choice.eq(current); }

std::vector<widgets::MenuItem> menu_items(const Patch& patch, std::size_t pad,
                                          const MenuKind& kind) {
  // This must run before sounds[pad], which has no bounds check of its own.
  if (!menus_target_valid(pad, kind)) return {};
  return std::visit(SoundMenuRows{patch, pad, patch.sounds[pad]}, kind.which);
}

void apply_menu(std::array<Sound, kSounds>& sounds, std::size_t pad, const MenuKind& kind,
                std::size_t row, const files::MailboxHandle& mailbox) {
  if (!menus_target_valid(pad, kind)) return;
  // Only the chosen pad's sound is handed over, by reference, so the pick edits it in place.
  std::visit(SoundMenuPick{sounds[pad], pad, row, mailbox}, kind.which);
}

}  // namespace dobrix::sound
