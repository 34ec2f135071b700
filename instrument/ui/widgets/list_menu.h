#pragma once

#include <cstddef>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_item.h"
#include "instrument/ui/widgets/menu_sizes.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// What an open list menu answered this frame.
struct MenuAnswer {
  enum class Kind : std::uint8_t {
    Open,    // nothing yet
    Closed,  // a click outside the menu
    Picked,  // a row was picked
  };
  Kind kind = Kind::Open;
  std::size_t index = 0;  // the picked row

  static MenuAnswer open() { return {}; }
  static MenuAnswer closed() { return {Kind::Closed, 0}; }
  static MenuAnswer picked(std::size_t row) { return {Kind::Picked, row}; }
  bool operator==(const MenuAnswer&) const = default;
};

// Where `menu` with the same arguments draws: below the anchor (above with `above`), flipped and
// pushed to stay inside the area, as wide as the widest item and as high as the rows it shows.
varne::Rect menu_rect(const varne::Ui& ui, const varne::Rect& anchor,
                      const std::vector<MenuItem>& items, MenuRows rows, MenuFontSize font,
                      bool above);

// Draws the open list menu over everything drawn before it and answers a pick or a close. In
// the `fresh` frame (the one that opened it) it scrolls to the first checked row and ignores
// clicks and the wheel; later, the wheel over it scrolls at most two rows a frame (and no other
// area), any button picks an enabled row, and a click outside closes it.
MenuAnswer menu(const varne::Ui& ui, const varne::Rect& anchor, const std::vector<MenuItem>& items,
                varne::Color32 accent, bool fresh, MenuFontSize font, MenuRows rows, bool above);

}  // namespace dobrix::widgets
