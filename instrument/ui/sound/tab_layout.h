#pragma once

namespace dobrix::sound {

// Where the top bar's tabs go, in design points.
inline constexpr float TAB_TOP = 47.0f;
inline constexpr float TAB_BOTTOM = 73.0f;
// The first pad's label starts this far after the wordmark's width.
inline constexpr float TABS_AFTER_WORDMARK = 100.0f;

// One pad tab whose label starts at `x` and is `text_width` wide.
struct TabSpan {
  float label_x = 0.0f;
  float label_width = 0.0f;  // at least 12
  float left = 0.0f;         // the tab's rectangle, 6 beyond the label on each side
  float right = 0.0f;
  float next_x = 0.0f;  // where the following tab's label starts
};

TabSpan tab_span(float x, float text_width);

}  // namespace dobrix::sound
