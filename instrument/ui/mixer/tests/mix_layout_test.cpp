#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "framework/utils/unicode_text.h"
#include "instrument/ui/macros/split.h"
#include "instrument/ui/mixer/mix_layout.h"

namespace dobrix::mixer {
namespace {

// 10 points a character at size 20, 7.5 at size 15.
float fixed_widths(std::string_view text, float size) {
  return static_cast<float>(varne::char_count(text)) * size * 0.5f;
}

TEST(MixLayout, ColumnsFollowTheTextWidths) {
  const MixColumns c = mix_columns(fixed_widths);
  EXPECT_FLOAT_EQ(c.level, 192.0f);
  EXPECT_FLOAT_EQ(c.pan, 296.0f);
  EXPECT_FLOAT_EQ(c.peak, 400.0f);
  EXPECT_FLOAT_EQ(c.mute, 520.5f);
  EXPECT_FLOAT_EQ(c.note, 600.5f);
  EXPECT_FLOAT_EQ(c.ricochet, 704.5f);
  EXPECT_FLOAT_EQ(c.reversed, 808.5f);
  // 84 is wider than "ricochet" at size 15: the field fills its column.
  EXPECT_FLOAT_EQ(MixColumns::field_x(c.ricochet, c.ricochet_width), 704.5f);

  // A wider font widens the derived-note columns and centres the fields in them.
  const auto wide = [](std::string_view text, float size) {
    return static_cast<float>(varne::char_count(text)) * size * 0.8f;
  };
  const MixColumns w = mix_columns(wide);
  EXPECT_FLOAT_EQ(w.ricochet_width, 96.0f);
  EXPECT_FLOAT_EQ(MixColumns::field_x(w.ricochet, w.ricochet_width), w.ricochet + 6.0f);
  EXPECT_FLOAT_EQ(w.reversed, w.ricochet + 96.0f + 20.0f);
}

TEST(MixLayout, MacroAreasSplitIntoColumns) {
  EXPECT_EQ(macros::split_with(fixed_widths, 16, 1457.0f), (macros::Split{86.3125f, 76.0f}));
  EXPECT_EQ(macros::split_with(fixed_widths, 8, 713.5f), (macros::Split{79.6875f, 76.0f}));
  // Never narrower than 1 point in all.
  EXPECT_FLOAT_EQ(macros::split_with(fixed_widths, 4, 10.0f).column, 0.25f);
}

TEST(MixLayout, TabSizeByMeasuredNames) {
  const std::array<std::string_view, 6> tens = {"0123456789", "abcdefghij", "ABCDEFGHIJ",
                                                "klmnopqrst", "KLMNOPQRST", "uvwxyz0123"};
  // 600 + 86 fits 713.5.
  EXPECT_FLOAT_EQ(tab_text_size(fixed_widths, tens), 20.0f);
  // 640 + 86 does not.
  const std::array<std::string_view, 6> wider = {"0123456789ab", "abcdefghij", "ABCDEFGHIJ",
                                                 "klmnopqrst",   "KLMNOPQRST", "uvwxyz0123ab"};
  EXPECT_FLOAT_EQ(tab_text_size(fixed_widths, wider), 15.0f);
  // An empty name still counts 12.
  const std::array<std::string_view, 6> empty = {"", "", "", "", "", ""};
  EXPECT_FLOAT_EQ(tab_text_size(fixed_widths, empty), 20.0f);
}

}  // namespace
}  // namespace dobrix::mixer
