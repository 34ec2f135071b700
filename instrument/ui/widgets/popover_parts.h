#pragma once

#include <optional>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

// What the popovers and dialogs draw alike: their texts at 15 points, their buttons, and the
// position of this frame's click.
namespace dobrix::widgets {

inline constexpr float POPOVER_TEXT = 15.0f;

// The width `text` takes in the popovers' font.
float popover_text_width(const varne::Ui& ui, std::string_view text);

// `text` centred in `band` both ways; answers the box it covers (nothing drawn for an empty
// text).
varne::Rect centred_text(const varne::Ui& ui, const varne::Rect& band, std::string_view text,
                         varne::Color32 color);

// `text` from `x`, centred vertically in `band`; answers the box it covers.
varne::Rect text_from(const varne::Ui& ui, float x, const varne::Rect& band, std::string_view text,
                      varne::Color32 color);

// A popover button: the hover span across its label, the label centred, and the pointing hand
// under the pointer (neither while the pointer is held).
void popover_button(const varne::Ui& ui, const varne::Rect& button, std::string_view label,
                    varne::Color32 color);

// Where this frame's click was: the pointer's interaction position, else `fallback`; none without
// a click (or without either position).
std::optional<varne::Point> click_position(const varne::Ui& ui,
                                           std::optional<varne::Point> fallback);

// The centre of a rectangle.
inline varne::Point centre_of(const varne::Rect& r) {
  return {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
}

}  // namespace dobrix::widgets
