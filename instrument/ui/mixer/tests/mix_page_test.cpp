/*
 * Plays pointer and keyboard input into a rig that draws the mixer page, then checks the kit, the
 * calls recorded by the host and the texts drawn. The points to click come from MixSpots, which
 * measures the page's columns with the rig's fonts and adds the row positions. The cases build
 * their own rig, so no kit state passes between them. A value written straight into the kit or
 * view needs a frame before the page shows it, so the cases draw one before they look or click.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_key.h"
#include "instrument/core/name.h"
#include "instrument/ui/macros/tests/mix_rig.h"
#include "instrument/ui/mixer/mix_layout.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::mixer {
namespace {

using dobrix::testing::HostCall;
using dobrix::testing::MixRig;

class MixPage : public dobrix::testing::TempHome {};

// Top of sound row 0. With rows 40 apart, the master row at 276 sits where a seventh row would
// start: 36 + 6 * 40.
constexpr float kRowsY = MixRig::kPageY + 36.0f;

// The page's columns from the fonts it draws with, and the middles of its fields.
struct MixSpots {
  MixRig& rig;
  MixColumns c;

  // The columns depend on text widths, so they are taken from the rig's own fonts; fixed numbers
  // would miss the fields when a font changes.
  explicit MixSpots(MixRig& r) : rig(r) {
    rig.measure([&](varne::Ui& ui) { c = mix_columns(macros::design_widths(ui)); });
  }
  // Middle of a row, 13 below its top: row 2 gives kRowsY + 93.
  static float row_y(int i) { return kRowsY + 40.0f * static_cast<float>(i) + 13.0f; }
  std::pair<float, float> field(float x, int row) const {
    return {MixRig::kPageX + x + MIX_FIELD_WIDTH * 0.5f, row_y(row)};
  }
  std::pair<float, float> level(int i) const { return field(c.level, i); }
  std::pair<float, float> note(int i) const { return field(c.note, i); }
  std::pair<float, float> ricochet(int i) const {
    return field(MixColumns::field_x(c.ricochet, c.ricochet_width), i);
  }
  std::pair<float, float> reversed(int i) const {
    return field(MixColumns::field_x(c.reversed, c.reversed_width), i);
  }
  // The texts of row i (sound rows 0-5, 6 the master row).
  std::vector<varne::PaintOp> row_texts(int i, std::string_view text) const {
    std::vector<varne::PaintOp> out;
    // The same text can be drawn in several rows, so a text counts only when its middle lies
    // within 13 of the row's middle. Rows are 40 apart, so no text can match two of them.
    for (const varne::PaintOp& op : rig.texts(text)) {
      const float y = (op.rect.y0 + op.rect.y1) * 0.5f;
      const float mid = i < 6 ? row_y(i) : MixRig::kPageY + 276.0f + 13.0f;
      if (std::abs(y - mid) < 13.0f) out.push_back(op);
    }
    return out;
  }
};

void set_note(MixRig& rig, int sound, int note) {
  rig.h.patch.sounds[static_cast<std::size_t>(sound)].note = static_cast<std::uint8_t>(note);
  rig.h.frame();
}

TEST_F(MixPage, DerivedNotesStopAt127) {
  struct Case {
    int note;
    std::size_t placeholders;
  };
  // The derived notes lie 12 and 24 above the trigger note. From 103 they are 115 and 127, both
  // valid; from 104 the upper one would be 128; from 116 both pass 127, at 128 and 140.
  for (const Case c : {Case{103, 0}, Case{104, 1}, Case{116, 2}}) {
    MixRig rig;
    MixSpots spots(rig);
    set_note(rig, 0, c.note);
    EXPECT_EQ(spots.row_texts(0, "- --- +").size(), c.placeholders) << c.note;
    if (c.note == 103) {
      EXPECT_EQ(spots.row_texts(0, "- G7 +").size(), 1u);  // 115
      EXPECT_EQ(spots.row_texts(0, "- G8 +").size(), 1u);  // 127
    }
    // A placeholder takes no drag; a live field moves the note.
    const auto from = spots.reversed(0);
    // The reversed field is the one to drag, since at +24 it is the first to become a placeholder
    // and is one in both the 104 and 116 cases.
    rig.h.drag(from, {from.first - 60.0f, from.second}, 3);
    if (c.placeholders == 0) {
      EXPECT_LT(rig.h.patch.sounds[0].note, c.note);
    } else {
      EXPECT_EQ(rig.h.patch.sounds[0].note, c.note);
    }
    // Placeholders keep the sound's own colour, faded to alpha 0x33. The texts come from after the
    // drag, and for 103 the loop has nothing to check.
    for (const varne::PaintOp& op : spots.row_texts(0, "- --- +")) {
      EXPECT_EQ(op.color, theme::fade(varne::Color32::rgb(rig.h.patch.sounds[0].color.r,
                                                          rig.h.patch.sounds[0].color.g,
                                                          rig.h.patch.sounds[0].color.b),
                                      0x33));
    }
  }
}

TEST_F(MixPage, DerivedFieldsEditTheTriggerNote) {
  MixRig rig;
  MixSpots spots(rig);
  const auto ric = spots.ricochet(1);
  // Two clicks on the same spot open the typed entry; the assertion on typing stops the test here
  // if they did not.
  rig.h.click(ric.first, ric.second);
  rig.h.frames(2);
  rig.h.click(ric.first, ric.second);
  rig.h.frames(2);
  ASSERT_TRUE(rig.h.view.typing);
  rig.h.frames(2);  // the entry takes the keyboard
  rig.h.text("60");
  rig.h.frame();
  rig.h.key(varne::UiKey::Enter);
  rig.h.frames(2);
  // The typed 60 is the ricochet note, so the trigger note becomes 60 - 12 = 48.
  EXPECT_EQ(rig.h.patch.sounds[1].note, 48);

  const auto rev = spots.reversed(1);
  // The long drag runs past the bottom of the range. The trigger note must stop at 0, which leaves
  // the reversed note at 24, not lower.
  rig.h.drag(rev, {rev.first, rev.second + 400.0f}, 4);
  EXPECT_EQ(rig.h.patch.sounds[1].note, 0);
}

TEST_F(MixPage, AltClickResetsToThePadsNote) {
  for (bool ricochet : {false, true}) {
    MixRig rig;
    MixSpots spots(rig);
    // Moves the note off its default of 51 first, or the reset would have nothing to show.
    set_note(rig, 3, 70);
    const auto at = ricochet ? spots.ricochet(3) : spots.note(3);
    rig.h.hold({.alt = true});
    rig.h.frame();
    rig.h.click(at.first, at.second);
    rig.h.frames(2);
    rig.h.hold({});
    // Both fields reset the trigger note itself, so the ricochet field also gives 51 and not 51 -
    // 12.
    EXPECT_EQ(rig.h.patch.sounds[3].note, 51) << ricochet;
  }
}

TEST_F(MixPage, LevelGoesThroughTheHost) {
  MixRig rig;
  MixSpots spots(rig);
  const ParamKey key = ParamKey::level(2);
  // Starts the level at 64, which leaves room for the drag to the right to raise it. The recorded
  // calls are cleared afterwards, so the list holds nothing from this setup.
  rig.host().set_value(key, 64.0);
  rig.h.frame();
  const double before = rig.host().value(key);
  rig.host().calls.clear();
  const auto from = spots.level(2);
  rig.h.drag(from, {from.first + 40.0f, from.second}, 3);
  std::vector<HostCall> calls;
  for (const HostCall& c : rig.host().calls) {
    if (c.key == key && c.op != "plain") calls.push_back(c);
  }
  // A whole gesture is one begin, at least one set_plain and one end.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), (HostCall{"begin", key}));
  EXPECT_EQ(calls.back(), (HostCall{"end", key}));
  const double after = rig.host().value(key);
  EXPECT_GT(after, before);
  EXPECT_EQ(rig.h.patch.sounds[2].level, static_cast<std::int32_t>(after));
  for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].op, "set_plain");
}

TEST_F(MixPage, MasterMuteAndSoftClipStayInTheKit) {
  MixRig rig;
  MixSpots spots(rig);
  const std::int32_t master = rig.h.patch.mixer.master;
  rig.host().calls.clear();
  // The master field shares the level column; 42 is half its width.
  const std::pair<float, float> m{MixRig::kPageX + spots.c.level + 42.0f,
                                  MixRig::kPageY + 276.0f + 13.0f};
  rig.h.drag(m, {m.first - 30.0f, m.second}, 2);
  rig.click({MixRig::kPageX + spots.c.mute + 30.0f, MixSpots::row_y(1)});
  ASSERT_TRUE(rig.click_text("[soft clip]"));
  EXPECT_LT(rig.h.patch.mixer.master, master);
  EXPECT_TRUE(rig.h.patch.mixer.mute[1]);
  EXPECT_TRUE(rig.h.patch.mixer.soft_clip);
  EXPECT_EQ(spots.row_texts(1, "MUTE").size(), 1u);
  // Other kinds of call may still occur while drawing; what must be absent is an edit gesture.
  for (const HostCall& c : rig.host().calls) {
    EXPECT_TRUE(c.op != "set_plain" && c.op != "begin" && c.op != "end") << describe(c);
  }
}

TEST_F(MixPage, RenameKeepsTheOpenFieldFirst) {
  MixRig rig;
  MixSpots spots(rig);
  sound::begin_sound_rename(rig.h.view, rig.h.patch, 4);
  rig.h.view.rename_text = "hat";
  rig.h.frame();
  // The button is looked up by row, as the same label can stand in other rows too.
  const std::vector<varne::PaintOp> buttons = spots.row_texts(2, "[rename]");
  ASSERT_EQ(buttons.size(), 1u);
  const varne::Rect& r = buttons.front().rect;
  rig.click({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f});
  EXPECT_EQ(rig.h.patch.sounds[4].name.as_str(), "hat");
  EXPECT_TRUE(rig.h.view.keyboard_taken);
  EXPECT_EQ(rig.h.view.renaming_pad, 2u);
}

TEST_F(MixPage, TabSizeByMeasuredNames) {
  // The first set is meant to fit at size 20, the second to overflow, and the third has a name
  // whose UTF-8 bytes outnumber its characters.
  const std::vector<std::array<std::string, 6>> name_sets = {
      {"abcdefghij", "klmnopqrst", "uvwxyzabcd", "ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZABCD"},
      {"a name much too long", "a name much too long", "a name much too long",
       "a name much too long", "a name much too long", "a name much too long"},
      {"\u65e5\u672c\u8a9e", "b", "c", "d", "e", "f"},
  };
  bool saw_small = false;
  for (const auto& names : name_sets) {
    MixRig rig;
    for (std::size_t k = 0; k < 6; ++k) rig.h.patch.sounds[k].name = Name::capped(names[k], 32);
    rig.h.frames(2);
    float expected = 0.0f;
    rig.measure([&](varne::Ui& ui) {
      // Works out the size independently of the page: 86 for the fixed part, then the six names at
      // size 20, at least 12 for each, against an area of 713.5.
      float sum = 86.0f;
      for (const std::string& n : names) sum += std::max(widgets::text_width(ui, n, 20.0f), 12.0f);
      expected = sum <= 713.5f ? 20.0f : 15.0f;
    });
    if (names[0] == "abcdefghij") {
      EXPECT_EQ(expected, 20.0f);
    }
    saw_small = saw_small || expected == 15.0f;
    rig.h.frame();
    std::size_t tabs = 0;
    for (const varne::PaintOp& op : rig.h.ops()) {
      const float y = (op.rect.y0 + op.rect.y1) * 0.5f;
      if (op.kind != varne::PaintOp::Kind::Text ||
          std::abs(y - (MixRig::kPageY + 604.0f + 13.0f)) > 13.0f) {
        continue;
      }
      ASSERT_TRUE(op.font);
      EXPECT_FLOAT_EQ(op.font->size, expected) << op.text;
      ++tabs;
    }
    EXPECT_EQ(tabs, 12u);  // six in each area
  }
  // Without this the test could pass with no set ever reaching the small size.
  EXPECT_TRUE(saw_small);
}

TEST_F(MixPage, TabClickCommitsAMacroRenameFirst) {
  MixRig rig;
  rig.h.view.macro_rename = MacroRef::global(1);
  rig.h.view.macro_rename_text = "zz";
  rig.h.frame();
  // The right area's fifth tab.
  std::optional<varne::Rect> tab;
  // The sound's name is also drawn in its mixer row and the left area, so the match must lie
  // beyond the left area and on the tab line.
  for (const varne::PaintOp& op : rig.texts(rig.h.patch.sounds[4].name.sound_str())) {
    if (op.rect.x0 > MixRig::kPageX + MixRig::kSoundAreaPitch &&
        std::abs((op.rect.y0 + op.rect.y1) * 0.5f - (MixRig::kPageY + 617.0f)) < 13.0f) {
      tab = op.rect;
    }
  }
  ASSERT_TRUE(tab);
  rig.click({(tab->x0 + tab->x1) * 0.5f, (tab->y0 + tab->y1) * 0.5f});
  // Only the right area's tab moves; the left one stays on sound 0.
  EXPECT_EQ(rig.h.view.macro_tabs, (std::array<std::size_t, 2>{0, 4}));
  EXPECT_EQ(rig.h.patch.macros[1].name.as_str(), "zz");
  EXPECT_FALSE(rig.h.view.macro_rename);
}

}  // namespace
}  // namespace dobrix::mixer
