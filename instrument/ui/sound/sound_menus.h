#pragma once

// The sound page's twelve choice menus: the rows each one lists and what a picked row does to the
// sound. The frame draws the rows as a list menu and applies the pick.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/widgets/menu_item.h"

namespace dobrix::sound {

// "--" for no source, else the oscillator number and its law: "2 Exp".
std::string fm_source_label(const FmSource& source);

// The division of each row of an LFO's division menu: shortest note first, the triplet and dotted
// values among the straight ones.
Division division_of_row(std::size_t row);

// The checked rows of the modulation menus. A controller source is the same when its controller
// is; the other sources when their kind is and, for the kinds that carry one, their index.
bool mod_source_checked(const ModSourceChoice& choice, const ModSlot& slot);
bool mod_dest_checked(const ModDest& choice, const ModDest& current);

// The rows of a sound-page menu for the sound of `pad`, the current setting checked; an empty
// list for every other kind. A pad above 5 or a target past its array is a caller error.
std::vector<widgets::MenuItem> menu_items(const Patch& patch, std::size_t pad,
                                          const MenuKind& kind);

// Applies the pick of menu row `row` to the sound of `pad`; a row outside the menu does nothing.
// The wave menu's WAV row asks for a file instead of changing the wave; an FM source menu of a
// noise oscillator changes nothing.
void apply_menu(std::array<Sound, kSounds>& sounds, std::size_t pad, const MenuKind& kind,
                std::size_t row, const files::MailboxHandle& mailbox);

}  // namespace dobrix::sound
