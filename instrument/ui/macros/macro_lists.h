#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/view/macro_ref.h"
#include "instrument/ui/widgets/menu_item.h"

namespace dobrix::macros {

// The divisions in the glide menu's order (after "instant"): shortest first, triplets and dotted
// values among the straight ones.
inline constexpr std::array<Division, kDivisions> GLIDE_ORDER = {
    Division::N1_16, Division::N1_8,  Division::N1_8t, Division::N1_4, Division::N1_4t,
    Division::N1_8d, Division::N1_4d, Division::N1_2,  Division::N3_4, Division::N1_1,
    Division::N3_2,  Division::N2_1,  Division::N4_1};

// "instant" or the division's label.
std::string glide_label(MacroGlide glide);
// The glide of menu row `item`: 0 instant, 1..13 the divisions in menu order; none past them.
std::optional<MacroGlide> glide_of_item(std::size_t item);

// The glide menu of the kit (no owner) or of sound `owner`: "instant", then the divisions in menu
// order, the current one ticked. A sound out of range reads as instant.
std::vector<widgets::MenuItem> glide_items(const Patch& patch, std::optional<std::size_t> owner);

// The controller menu of a macro: "---" (no controller), then "1" to "127", the current one
// ticked; a reference out of range ticks "---". Controller 0 is never offered.
std::vector<widgets::MenuItem> cc_items(const Patch& patch, MacroRef target);

// The modulation source menu: the 149 sources of `ModSource::menu`, then the sound macros 0..7,
// then the kit macros 0..15.
std::vector<ModSourceChoice> mod_choices();

// A choice's label: a macro's own name (its default name when it has none or is out of range),
// of sound `sound` for a sound macro; the source's short label otherwise.
std::string mod_choice_label(const Patch& patch, std::size_t sound, const ModSourceChoice& choice);

}  // namespace dobrix::macros
