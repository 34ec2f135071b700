#pragma once

#include <cstdint>
#include <string>

#include "instrument/ui/widgets/icon_choice.h"

namespace dobrix::widgets {

// One row of a list menu.
struct MenuItem {
  std::string label;
  std::uint8_t icon_set = ICONS_NONE;
  std::uint8_t icon_index = 0;
  // A disabled row is drawn grey and cannot be picked.
  bool enabled = true;
  // The current choice: drawn in the accent colour, and the menu opens scrolled to it.
  bool checked = false;

  bool operator==(const MenuItem&) const = default;
};

}  // namespace dobrix::widgets
