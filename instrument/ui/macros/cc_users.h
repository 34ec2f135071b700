#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "instrument/core/patch.h"
#include "instrument/ui/view/learn_target.h"
#include "instrument/ui/view/macro_ref.h"

namespace dobrix::macros {

// The kit's 99 controller users with the learn target that owns each, in the order the
// "[reassign]" answer clears them: kit macros 0-15, the kit's zero-all, its snapshot slots 0-3,
// then for each sound 0-5 its macros 0-7, snapshot slots 0-3 and zero-all. `visit(target,
// field)` gets the field as `std::optional<std::uint8_t>&` (const for a const kit).
template <class Kit, class Visit>
void for_each_cc_user(Kit& kit, Visit&& visit) {
  for (std::size_t i = 0; i < kit.macros.size(); ++i) {
    visit(LearnTarget::of_macro(MacroRef::global(i)), kit.macros[i].cc);
  }
  visit(LearnTarget::zero(std::nullopt), kit.macro_zero_cc);
  for (std::size_t i = 0; i < kit.macro_snap_cc.size(); ++i) {
    visit(LearnTarget::snap(i, std::nullopt), kit.macro_snap_cc[i]);
  }
  for (std::size_t s = 0; s < kit.sounds.size(); ++s) {
    auto& sound = kit.sounds[s];
    for (std::size_t k = 0; k < sound.macros.size(); ++k) {
      visit(LearnTarget::of_macro(MacroRef::of_sound(s, k)), sound.macros[k].cc);
    }
    for (std::size_t i = 0; i < sound.macro_snap_cc.size(); ++i) {
      visit(LearnTarget::snap(i, s), sound.macro_snap_cc[i]);
    }
    visit(LearnTarget::zero(s), sound.macro_zero_cc);
  }
}

// The controller field the target owns; null when its indices are out of range.
std::optional<std::uint8_t>* own_cc(Patch& patch, const LearnTarget& target);

// Whether a user other than the target's own field holds `cc`.
bool cc_taken(const Patch& patch, const LearnTarget& target, std::uint8_t cc);

// Sets the target's own field to `cc`; nothing for indices out of range.
void assign_cc(Patch& patch, const LearnTarget& target, std::uint8_t cc);

// The "[reassign]" answer: every user holding `cc` loses it, then the target takes it (when it
// is 1..127).
void reassign_learn(Patch& patch, const LearnTarget& target, std::uint8_t cc);

}  // namespace dobrix::macros
