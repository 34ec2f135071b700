/*
 * Finds, checks and changes the controller number held by a macro, a snapshot slot or the
 * zero-all. A learn target is resolved to a pointer into the patch, through which assignments are
 * written. Questions about the whole kit walk all the users instead and compare their fields.
 */
#include "instrument/ui/macros/cc_users.h"

#include "instrument/ui/macros/macro_access.h"

namespace dobrix::macros {
namespace {

constexpr std::uint8_t kLowestCc = 1;
constexpr std::uint8_t kHighestCc = 127;

// Without an owner the slot belongs to the kit itself. The pointer leads into the patch and lasts
// no longer than it.
std::optional<std::uint8_t>* owned_snap(Patch& patch, const LearnTarget::Snap& snap) {
  if (!snap.owner) {
    return snap.slot < patch.macro_snap_cc.size() ? &patch.macro_snap_cc[snap.slot] : nullptr;
  }
  if (*snap.owner >= patch.sounds.size()) return nullptr;
  auto& slots = patch.sounds[*snap.owner].macro_snap_cc;
  return snap.slot < slots.size() ? &slots[snap.slot] : nullptr;
}

std::optional<std::uint8_t>* owned_zero(Patch& patch, const LearnTarget::Zero& zero) {
  if (!zero.owner) return &patch.macro_zero_cc;
  return *zero.owner < patch.sounds.size() ? &patch.sounds[*zero.owner].macro_zero_cc : nullptr;
}

}  // namespace

std::optional<std::uint8_t>* own_cc(Patch& patch, const LearnTarget& target) {
  if (const auto* m = target.as<LearnTarget::Macro>()) {
    Macro* macro = find_macro(patch, m->macro);
    return macro != nullptr ? &macro->cc : nullptr;
  }
  if (const auto* snap = target.as<LearnTarget::Snap>()) return owned_snap(patch, *snap);
  // Dereferenced unchecked: a target that is neither a macro nor a snapshot has to be a zero-all.
  return owned_zero(patch, *target.as<LearnTarget::Zero>());
}

bool cc_taken(const Patch& patch, const LearnTarget& target, std::uint8_t cc) {
  bool taken = false;
  for_each_cc_user(patch, [&](const LearnTarget& user, const std::optional<std::uint8_t>& field) {
    // The target's own field is left out, so learning the number it already holds is no conflict.
    if (!(user == target) && field == cc) taken = true;
  });
  return taken;
}

void assign_cc(Patch& patch, const LearnTarget& target, std::uint8_t cc) {
  if (std::optional<std::uint8_t>* field = own_cc(patch, target)) *field = cc;
}

void reassign_learn(Patch& patch, const LearnTarget& target, std::uint8_t cc) {
  for_each_cc_user(patch, [&](const LearnTarget&, std::optional<std::uint8_t>& field) {
    if (field == cc) field.reset();
  });
  // Assigning comes after clearing, or the target would lose the number again. A `cc` of 0 or 128
  // clears its holders and is given to nobody.
  if (cc >= kLowestCc && cc <= kHighestCc) assign_cc(patch, target, cc);
}

}  // namespace dobrix::macros
