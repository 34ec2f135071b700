#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/font_id.h"

namespace varne {

// How a single-line text field looks and what it is asked to do this frame.
struct TextEditStyle {
  std::optional<FontId> font;    // family and size; the toolkit's current font when none
  std::optional<Color32> color;  // the text; the toolkit's text colour when none
  std::optional<float> width;    // points; the region's width when none
  // The toolkit cannot centre text inside a field: the field is made as narrow as its text and
  // centred in the width instead.
  bool centered = false;
  // Gives the field the keyboard (from the next frame on, as the toolkit applies it).
  bool request_focus = false;
  // Selects the whole text when the field next takes the keyboard, also when that comes frames
  // after this request.
  bool select_all = false;
  // Rewrites the text after each edit, so the field shows only what it takes (digits alone, a
  // limited length). None keeps every edit.
  std::function<std::string(std::string_view)> filter;
};

// How a text field was used in this frame.
struct TextEditResponse {
  bool changed = false;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
};

}  // namespace varne
