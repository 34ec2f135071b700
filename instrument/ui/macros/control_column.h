#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct Patch;
struct View;
struct Viz;
}  // namespace dobrix

namespace dobrix::macros {

// What a snapshot button asks for in one frame.
enum class SnapAction { None, Store, Recall };

// The press of one snapshot button, kept under the button's id between frames.
struct Hold {
  double start = 0.0;  // the input time the press began, seconds
  bool fired = false;  // the long press has stored
};

// How long a press must last to store, and how long the stored slot then flickers.
inline constexpr double SNAP_HOLD_SECONDS = 0.4;
inline constexpr double SNAP_BLINK_SECONDS = 0.2;

// One snapshot button over `rect` (its label centred in it): a press held for 0.4 s stores (once,
// and starts the blink under `blink_id`); a release before that recalls a stored slot.
SnapAction snap_button(const varne::Ui& ui, varne::WidgetId id, varne::WidgetId blink_id,
                       const varne::Rect& rect, std::string_view label, bool stored,
                       varne::Color32 color);

// The snapshot, zero-all and glide controls of the kit (no owner) or of sound `owner`, at design
// (x, y) from `origin`, `width` wide, with their learn marks. Stores edit the kit; recalls and
// zero-all only post glides to the host, over the owner's glide length.
void control_column(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host,
                    varne::Point origin, float x, float y, float width, Viz& viz,
                    std::size_t group, std::optional<std::size_t> owner, varne::Color32 color,
                    bool& changed);

}  // namespace dobrix::macros
