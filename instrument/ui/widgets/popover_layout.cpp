/*
 * Turns measured text widths into rectangles by arithmetic alone, with no drawing and no stored
 * state. The size comes first, from the buttons, lines and picture; the placement then fixes the
 * corner, and the inner rectangles are offset from it. Design sizes are multiplied by the scale
 * here, while text widths must arrive already scaled.
 */
#include "instrument/ui/widgets/popover_layout.h"

#include <algorithm>
#include <cstddef>

namespace dobrix::widgets {

// Only the minimum is scaled: at 1.5 it is 96, so labels of 80 and 110 give 110.
float popover_button_width(std::span<const float> labels, float scale) {
  float b = POPOVER_MIN_BUTTON * scale;
  for (const float w : labels) b = std::max(b, w);
  return b;
}

varne::Rect place_popover(Placement placement, float width, float height,
                          const varne::Rect& anchor, const varne::Rect& area, float scale) {
  const float gap = POPOVER_ANCHOR_GAP * scale;
  float left = anchor.x0;
  // In an area from 0 to 800, a popover 200 wide at an anchor at 760 starts at 600; one 900 wide
  // starts at 0.
  if (anchor.x0 + width > area.x1) left = std::max(area.x1 - width, area.x0);
  float top = 0.0f;
  switch (placement) {
    case Placement::AboveAnchor:
      top = anchor.y0 - height - gap;
      if (top < area.y0) top = anchor.y1 + gap;
      break;
    case Placement::BelowAnchor:
      top = anchor.y1 + gap;
      if (top + height > area.y1) top = std::max(anchor.y0 - gap - height, area.y0);
      break;
    case Placement::Centred:
    case Placement::CentredInside:
      left = (area.x0 + area.x1) * 0.5f - width * 0.5f;
      top = (area.y0 + area.y1) * 0.5f - height * 0.5f;
      if (placement == Placement::CentredInside) {
        left = std::max(left, area.x0);
        top = std::max(top, area.y0);
        // Runs after the left edge was raised, which is why the right edge wins: 900 wide in 0 to
        // 800 goes from -50 to 0, then to -100.
        if (left + width > area.x1) left = area.x1 - width;
        if (top + height > area.y1) top = area.y1 - height;
      }
      break;
    case Placement::AtPointer: {
      const float pointer_gap = POPOVER_POINTER_GAP * scale;
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // does not allow.
      left = std::clamp(anchor.x0 - width * 0.5f, area.x0, std::max(area.x1 - width, area.x0));
      top = anchor.y0 + pointer_gap;
      if (top + height > area.y1) top = std::max(anchor.y0 - pointer_gap - height, area.y0);
      break;
    }
  }
  return {left, top, left + width, top + height};
}

PopoverLayout layout_popover(const PopoverSpec& spec) {
  const float s = spec.scale;
  const float margin = POPOVER_MARGIN * s;
  const float line = POPOVER_LINE * s;
  const float gap = POPOVER_GAP * s;
  const std::size_t n = spec.labels.size();
  const std::size_t k = spec.lines.size();

  PopoverLayout out;
  out.button_width = n > 0 ? popover_button_width(spec.labels, s) : 0.0f;
  // The count is unsigned, so n - 1 would wrap for no buttons; hence the test. Three buttons of 64
  // take 3 * 64 + 2 * 12 = 216.
  const float row = n > 0 ? static_cast<float>(n) * out.button_width +
                                static_cast<float>(n - 1) * gap
                          : 0.0f;
  float content = row;
  for (const float w : spec.lines) content = std::max(content, w);
  // The limit gives way to the button row: a row of 140 under a limit of 100 still gets 140.
  if (spec.max_content) content = std::min(content, std::max(*spec.max_content, row));
  out.content_width = content;
  const float width = content + 2.0f * margin;

  const bool picture = spec.picture_aspect > 0.0f;
  // Taken from the full width, margins included: content of 160 makes 200, so the picture is 60
  // wide.
  const float picture_w = picture ? 0.3f * width : 0.0f;
  const float picture_h = picture ? picture_w * spec.picture_aspect : 0.0f;
  const float head = picture ? picture_h + gap : 0.0f;
  const float buttons_h = n > 0 ? (spec.gap_before_buttons ? gap : 0.0f) + POPOVER_ROW * s : 0.0f;
  const float height = margin + head + static_cast<float>(k) * line + buttons_h + margin;

  out.rect = place_popover(spec.placement, width, height, spec.anchor, spec.area, s);
  const float left = out.rect.x0;
  const float top = out.rect.y0;
  const float cx = left + width * 0.5f;
  if (picture) {
    out.picture = {cx - picture_w * 0.5f, top + margin, cx + picture_w * 0.5f,
                   top + margin + picture_h};
  }
  const float text_top = top + margin + head;
  for (std::size_t i = 0; i < k; ++i) {
    const float y = text_top + static_cast<float>(i) * line;
    out.lines.push_back({left + margin, y, left + margin + content, y + line});
  }
  if (n > 0) {
    const float y = text_top + static_cast<float>(k) * line +
                    (spec.gap_before_buttons ? gap : 0.0f);
    const float start = cx - row * 0.5f;
    for (std::size_t j = 0; j < n; ++j) {
      const float x = start + static_cast<float>(j) * (out.button_width + gap);
      out.buttons.push_back({x, y, x + out.button_width, y + POPOVER_ROW * s});
    }
  }
  return out;
}

}  // namespace dobrix::widgets
