/*
 * Chains the mixer's columns from left to right, each start being the previous start plus a width
 * and a gap, so a wider font moves all that follows. It also picks the sound tabs' text size.
 */
#include "instrument/ui/mixer/mix_layout.h"

#include <algorithm>

namespace dobrix::mixer {
namespace {

constexpr float kNameSize = 20.0f;
constexpr float kSmallSize = 15.0f;
constexpr float kGap = 8.0f;
// An 84-wide field and the 20-point column gap.
constexpr float kFieldPitch = 104.0f;
constexpr float kMuteWidthAndGap = 80.0f;
// Six tabs take five advances of 16 between them, and the last plate reaches 6 past its text: 5 *
// 16 + 6 = 86.
constexpr float kTabPadding = 86.0f;
constexpr float kMacroAreaWidth = 713.5f;

}  // namespace

float MixColumns::field_x(float column, float column_width) {
  return column + (column_width - MIX_FIELD_WIDTH) * 0.5f;
}

MixColumns mix_columns(const macros::TextWidth& tw) {
  MixColumns c;
  c.name = tw("0000000000", kNameSize);
  c.rename = tw("[rename]", kSmallSize);
  c.level = c.name + kGap + (c.rename + MIX_RENAME_PAD) + MIX_COLUMN_GAP;
  c.pan = c.level + kFieldPitch;
  c.peak = c.pan + kFieldPitch;
  c.meter_bar = std::max(tw("0000", kNameSize), 1.0f);
  c.meter_label = std::max(tw("-60.0db", kSmallSize), 1.0f);
  c.meter = c.meter_bar + kGap + c.meter_label;
  c.mute = c.peak + c.meter + MIX_COLUMN_GAP;
  c.note = c.mute + kMuteWidthAndGap;
  // Never narrower than the field, so field_x cannot place the field left of its column.
  c.ricochet_width = std::max(tw("ricochet", kSmallSize), MIX_FIELD_WIDTH);
  c.ricochet = c.note + kFieldPitch;
  c.reversed_width = std::max(tw("reversed", kSmallSize), MIX_FIELD_WIDTH);
  c.reversed = c.ricochet + c.ricochet_width + MIX_COLUMN_GAP;
  return c;
}

float tab_text_size(const macros::TextWidth& tw, const std::array<std::string_view, kSounds>& names) {
  float sum = kTabPadding;
  for (std::string_view name : names) sum += std::max(tw(name, kNameSize), TAB_NAME_MIN);
  return sum <= kMacroAreaWidth ? kNameSize : kSmallSize;
}

}  // namespace dobrix::mixer
