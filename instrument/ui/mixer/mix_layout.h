#pragma once

#include <array>
#include <string_view>

#include "instrument/core/patch.h"
#include "instrument/ui/macros/macro_access.h"

namespace dobrix::mixer {

// The mixer rows' columns in design points from the page's left edge, made from the widths of
// the texts they hold.
struct MixColumns {
  float name = 0.0f;    // a ten-character name at size 20
  float rename = 0.0f;  // "[rename]" at size 15
  float level = 0.0f;
  float pan = 0.0f;
  float peak = 0.0f;
  float meter_bar = 0.0f;    // the peak meter's bars
  float meter_label = 0.0f;  // its read-out
  float meter = 0.0f;        // bars, gap and read-out
  float mute = 0.0f;
  float note = 0.0f;
  float ricochet = 0.0f;
  float ricochet_width = 0.0f;
  float reversed = 0.0f;
  float reversed_width = 0.0f;

  // The left edge of the 84-wide derived-note field centred in its column.
  static float field_x(float column, float column_width);
};

inline constexpr float MIX_FIELD_WIDTH = 84.0f;
// The room around "[rename]", the gap between column groups, and the narrowest tab name.
inline constexpr float MIX_RENAME_PAD = 4.0f;
inline constexpr float MIX_COLUMN_GAP = 20.0f;
inline constexpr float TAB_NAME_MIN = 12.0f;

MixColumns mix_columns(const macros::TextWidth& tw);

// The sound tabs' design size: 20 while the six names (each at least 12 wide at size 20) and the
// tabs' padding fit into a sound macro area, else 15.
float tab_text_size(const macros::TextWidth& tw, const std::array<std::string_view, kSounds>& names);

}  // namespace dobrix::mixer
