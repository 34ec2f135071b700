#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "instrument/ui/widgets/icon_choice.h"

namespace dobrix::widgets {

// Row indices from the root of a tree menu: a trail of open submenus, a panel's place or a pick.
using MenuPath = std::vector<std::size_t>;

// One row of a tree menu, owning its submenu.
struct MenuNode {
  std::string label;
  // Drawn dimmed before the label (the kit menu's bank numbers); empty for none.
  std::string prefix;
  // A row with children opens a panel and cannot be picked.
  std::vector<MenuNode> children;
  std::uint8_t icon_set = ICONS_NONE;
  std::uint8_t icon_index = 0;
  // A disabled row is grey, never opens and is never picked.
  bool enabled = true;
  bool checked = false;  // drawn in the accent colour
  bool dimmed = false;   // drawn in the dimmed colour

  bool operator==(const MenuNode&) const = default;
};

// The rows reached by following `path` from `roots`: the children of the last row on the path
// (`roots` for the empty path); none when an index runs past its level.
std::optional<std::span<const MenuNode>> level_at(std::span<const MenuNode> roots,
                                                  std::span<const std::size_t> path);

}  // namespace dobrix::widgets
