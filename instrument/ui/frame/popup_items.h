#pragma once

// The rows of the open list menu, whichever screen opened it.

#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/menu_item.h"

namespace dobrix {

// The rows of a list menu of `kind`. The sound-page menus describe the selected pad on the sound
// page and sound 0 on the other pages; the settings lists ask the host afresh. The two tree menus
// have no list: empty.
std::vector<widgets::MenuItem> popup_items(const View& view, const Patch& kit, HostSurface& host,
                                           const MenuKind& kind);

}  // namespace dobrix
