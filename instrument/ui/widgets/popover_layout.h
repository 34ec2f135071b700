#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/ui/painter.h"

namespace dobrix::widgets {

// Design sizes of the popovers and dialogs, in points at 100 %.
inline constexpr float POPOVER_MARGIN = 20.0f;      // edge to content, all four sides
inline constexpr float POPOVER_LINE = 18.0f;        // one text line
inline constexpr float POPOVER_GAP = 12.0f;         // text to buttons, button to button
inline constexpr float POPOVER_ROW = 26.0f;         // the button row
inline constexpr float POPOVER_MIN_BUTTON = 64.0f;  // narrowest button
inline constexpr float POPOVER_ANCHOR_GAP = 4.0f;   // anchor to an anchored popover
inline constexpr float POPOVER_POINTER_GAP = 8.0f;  // pointer to the drag card

// Where a popover goes in the editor area.
enum class Placement : std::uint8_t {
  // At the anchor's left edge (moved left to end at the area's right edge, never past its left
  // edge); above the anchor, or below it when above would leave the area's top.
  AboveAnchor,
  // The same left edge; below the anchor, or above it (not above the area's top) when below
  // would pass the area's bottom.
  BelowAnchor,
  // Centred on the area, wherever that puts it.
  Centred,
  // Centred on the area, then moved inside it; its right and bottom edges win over its left and
  // top ones when it is larger than the area.
  CentredInside,
  // Centred under a pointer at the anchor's top-left corner, within the area's sides; below the
  // pointer, or above it (not above the area's top) when below would pass the area's bottom.
  AtPointer,
};

// What a popover holds, in points at the current scale (text widths as measured).
struct PopoverSpec {
  std::vector<float> lines;   // width of each text line, from the top
  std::vector<float> labels;  // width of each button label, from the left
  // The gap between the text and the button row (the about box has none).
  bool gap_before_buttons = true;
  // A picture above the text, 0.3 of the popover wide, this many times as high as wide (0 for
  // none), with a gap under it.
  float picture_aspect = 0.0f;
  // The content is no wider than this, or than the button row when that is wider.
  std::optional<float> max_content;
  Placement placement = Placement::AboveAnchor;
  varne::Rect anchor;
  varne::Rect area;
  float scale = 1.0f;
};

struct PopoverLayout {
  varne::Rect rect;
  float content_width = 0.0f;
  float button_width = 0.0f;
  varne::Rect picture;               // empty without one
  std::vector<varne::Rect> lines;    // each line's band across the content width
  std::vector<varne::Rect> buttons;  // equally wide, the row centred on the popover
};

// The width every button of a popover takes: its widest label, at least the minimum.
float popover_button_width(std::span<const float> labels, float scale);

// The rectangle of a popover of `width` × `height` placed by `placement`.
varne::Rect place_popover(Placement placement, float width, float height,
                          const varne::Rect& anchor, const varne::Rect& area, float scale);

// The whole layout: content width C = max(button row, each line) (limited by `max_content`),
// width C + 2 margins, height margins + picture and gap + lines + gap and button row.
PopoverLayout layout_popover(const PopoverSpec& spec);

}  // namespace dobrix::widgets
