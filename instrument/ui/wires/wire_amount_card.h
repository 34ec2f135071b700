#pragma once

#include <cstddef>

#include "framework/ui/painter.h"
#include "instrument/core/patch.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::wires {

// Where the amount card's parts sit for an anchor (centre x and bottom y of the wire's dock) at
// scale `s`: the value field, "[ok]" and "[remove]" (`ok_width` and `remove_width` wide) and the
// card around them, moved as a whole to stay inside `area`.
struct CardLayout {
  varne::Rect card;
  varne::Rect field;
  varne::Rect ok;
  varne::Rect remove;
};
CardLayout card_layout(varne::Point anchor, float s, const varne::Rect& area, float ok_width,
                       float remove_width);

// Runs the amount card of the open wire for this frame, on the sound page of pad `shown_pad`:
// the value field, "[ok]", "[remove]", Enter, a press outside and `dismiss` (Escape given to the
// card). Sets `changed` when the kit changed.
void amount_popover(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, std::size_t shown_pad,
                    bool& changed, bool dismiss);

// Commits the card's typed amount to row `row` of `sound` (pad `pad`), if any, and closes it.
void finish_amount(View& view, Sound& sound, HostSurface& host, std::size_t pad, std::size_t row,
                   bool& changed);

// The card's face (#222222 with a faint white edge), which also keeps its clicks from the
// controls below.
void paint_card(const varne::Ui& ui, const varne::Rect& rect);

}  // namespace dobrix::wires
