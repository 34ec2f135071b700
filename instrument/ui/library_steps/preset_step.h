#pragma once

// The sound preset menu as tree-menu nodes, and stepping one pad through the presets.

#include <cstddef>
#include <optional>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/menu_node.h"

namespace dobrix {

namespace presets {

// The rows as nodes without side text; only the top-level row `marked` is drawn marked.
std::vector<widgets::MenuNode> menu_nodes(const std::vector<Item>& rows,
                                          std::optional<std::size_t> marked);
widgets::MenuNode to_node(const Item& row, bool marked);

}  // namespace presets

// Loads the previous (-1) or next (+1) preset into pad `slot`, from the one it remembers or else
// the one it matches; a pad that matches none starts from the first (next) or the last
// (previous). The pad keeps its colour, trigger note and kit-macro routes. A preset that cannot
// be loaded changes nothing, its remembered position included.
void step_preset(View& view, Patch& kit, HostSurface& host, std::size_t slot, int direction,
                 bool& changed);
void step_preset(FrameStep& step, std::size_t pad, int direction);

// Puts a preset into pad `slot` (below 6) in place of its sound, keeping the pad's colour,
// trigger note and kit-macro routes, sends the pad to the host and remembers `ref` as the
// pad's position in the presets.
void install_preset(View& view, Patch& kit, HostSurface& host, std::size_t slot, Sound preset,
                    std::optional<std::size_t> ref, bool& changed);

}  // namespace dobrix
