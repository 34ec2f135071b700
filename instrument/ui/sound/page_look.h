#pragma once

#include <cstdint>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/patch.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/menu_kind.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct View;
}

// The look every panel of the sound page shares: where its design points land, its column
// headers, row numbers, titles and selectors, and the page's colours.
namespace dobrix::sound {

// Dimmed text: #EEEEEE at 60 % and at 20 %.
inline constexpr varne::Color32 TEXT60 = theme::TEXT_DIM;
inline constexpr varne::Color32 TEXT20 = varne::Color32::premultiplied(48, 48, 48, 51);
inline constexpr std::uint8_t ALPHA60 = 0x99;
inline constexpr std::uint8_t ALPHA20 = 0x33;

// A sound's colour, opaque.
varne::Color32 sound_color(const Sound& sound);

// A panel at design offset `at` from the page's top-left point `origin`.
struct Panel {
  varne::Point origin;
  varne::Point at;

  // The design rectangle (x, y, w, h) of the panel, in points on screen.
  varne::Rect rect(float x, float y, float w, float h) const;
};

// A column header: `text` at 15 points centred in (x, 0, w, 19).
void column_header(const varne::Ui& ui, const Panel& panel, float x, float w,
                   std::string_view text, varne::Color32 color);
// The 1-based row number `n` at 20 points centred in (0, y, 16, 26).
void row_number(const varne::Ui& ui, const Panel& panel, float y, int n, varne::Color32 color);
// Text at 20 points centred in a rectangle.
void centred_label(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                   varne::Color32 color);
// A selector: its face (centred, with a hover span), and a click that opens `menu` at it or
// closes it when it is open.
void selector(const varne::Ui& ui, View& view, const varne::Rect& rect, std::string_view label,
              std::uint8_t icon_set, std::uint8_t icon_index, varne::Color32 color,
              varne::WidgetId id, MenuKind menu);

}  // namespace dobrix::sound
