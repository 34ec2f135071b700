#pragma once

#include <string>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/font_id.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// The editor's text font at design size `size`: the monospace family at size × scale.
varne::FontId mono_font(float size);
// The bold family ("KodeMonoBold") at design size `size` when the context's fonts have it, else
// the monospace family.
varne::FontId bold_font(const varne::Ui& ui, float size);

// The width in points (scaled) `text` takes on one line at design size `size`.
float text_width(const varne::Ui& ui, std::string_view text, float size);
float text_width_bold(const varne::Ui& ui, std::string_view text, float size);

// Bold text left-aligned at the rectangle's left edge, centred on its middle; answers the box the
// text covers.
varne::Rect label_bold(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                       varne::Color32 color, float size);

// `text` (a path) at 15 points, cut in its middle to the longest form that fits `max_width`:
// itself when it fits, "..." when not even its shortest form does.
std::string fit_middle(const varne::Ui& ui, std::string_view text, float max_width);

// A group's title at 15 points at the rectangle's left, then a 1-point rule (unscaled) at
// mid-height from 10 points after the text to the right edge, both in `color`.
void group_title(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                 varne::Color32 color);

}  // namespace dobrix::widgets
