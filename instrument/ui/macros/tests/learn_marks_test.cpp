/*
 * Drives learn mode frame by frame with simulated clicks, keys and controller numbers, then checks
 * which target a mark selects, which macro takes the number and what stays open in the view. Some
 * tests draw the marks alone through `voice_rig`, others a whole page. Numbers enter through
 * `note_cc`, and `pop_cc` reveals whether one is still waiting. Selection and assignment happen in
 * separate frames, so the tests run frames between a click and its check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_key.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/macros/tests/mix_rig.h"

namespace dobrix::macros {
namespace {

using dobrix::testing::FrameHarness;
using dobrix::testing::MixRig;

class LearnMarks : public dobrix::testing::TempHome {};

// A mark is drawn as four corner polylines, so this count divided by 4 gives the number of marks
// on screen.
std::size_t polylines(const std::vector<varne::PaintOp>& ops) {
  std::size_t n = 0;
  for (const varne::PaintOp& op : ops) n += op.kind == varne::PaintOp::Kind::Polyline ? 1 : 0;
  return n;
}

// The sound page's marks alone, as the sound page calls them, with the learn step.
FrameHarness voice_rig(std::size_t sound) {
  // `learn` runs before `voice_marks`, so a waiting number goes to the target chosen in an earlier
  // frame; a click handled by the marks counts for learning from the next frame on.
  return FrameHarness(1.0f, [sound](varne::Ui& ui, View& view, Patch& patch, HostSurface&,
                                    Viz& viz) {
    bool changed = false;
    learn(view, patch, viz, changed);
    voice_marks(ui, view, patch, viz, sound, changed, {ui.rect().x0, ui.rect().y0});
    return changed;
  });
}

TEST_F(LearnMarks, VoiceMarksOnlyWhileArmed) {
  FrameHarness h = voice_rig(3);
  h.frame();
  EXPECT_EQ(polylines(h.ops()), 0u);
  h.view.learn_armed = true;
  h.frame();
  // 16 kit macros and the shown sound's 8 make 24 marks.
  EXPECT_EQ(polylines(h.ops()), 4u * 24u);

  // Kit row 2 and sound row 1 of the shown sound; the anchor is the mark.
  struct Case {
    float y;
    LearnTarget target;
    varne::Rect anchor;
  };
  // Rows are 25 points apart, from 132 for the kit and 570 for the sound. Kit row 2 starts at 132
  // + 50 = 182, and 9 more points hit the middle of its 18-point-high mark.
  const std::vector<Case> cases = {
      {132 + 50 + 9, LearnTarget::of_macro(MacroRef::global(2)),
       {1393.8f, 182.0f, 1523.0f, 200.0f}},
      {570 + 25 + 9, LearnTarget::of_macro(MacroRef::of_sound(3, 1)),
       {1393.8f, 595.0f, 1523.0f, 613.0f}},
  };
  for (const Case& c : cases) {
    h.click(1450.0f, c.y);
    h.frames(2);
    ASSERT_TRUE(h.view.learn);
    EXPECT_EQ(h.view.learn->target, c.target);
    EXPECT_EQ(h.view.learn->anchor, c.anchor);
  }
  // The loop's last click left macro 1 of sound 3 selected, so that macro takes 44 and not kit
  // macro 2.
  ASSERT_TRUE(h.viz->note_cc(44));
  EXPECT_TRUE(h.frame());
  EXPECT_EQ(h.patch.sounds[3].macros[1].cc, std::optional<std::uint8_t>(44));
  // A click on the selected mark deselects it.
  h.click(1450.0f, 132 + 50 + 9);
  h.frames(2);
  // Learning 44 ended the earlier selection, so the first click selected kit macro 2 and this
  // second one clears it.
  h.click(1450.0f, 132 + 50 + 9);
  h.frames(2);
  EXPECT_FALSE(h.view.learn);
}

TEST_F(LearnMarks, SelectingCommitsARenameAndClosesTheMenu) {
  FrameHarness h = voice_rig(0);
  h.view.learn_armed = true;
  h.view.macro_rename = MacroRef::global(5);
  h.view.macro_rename_text = "wob";
  h.view.toggle_menu(MenuKind::MacroCc{MacroRef::global(1)}, {});
  h.frame();
  ASSERT_TRUE(h.viz->note_cc(3));
  h.click(1450.0f, 132 + 9);
  h.frames(2);
  EXPECT_EQ(h.patch.macros[5].name.as_str(), "wob");
  EXPECT_FALSE(h.view.macro_rename);
  EXPECT_FALSE(h.view.menu);
  EXPECT_FALSE(h.viz->pop_cc());  // dropped as the target was chosen
}

TEST_F(LearnMarks, ClicksWaitWhileAConflictIsOpen) {
  FrameHarness h = voice_rig(0);
  h.view.learn_armed = true;
  const LearnTarget target = LearnTarget::of_macro(MacroRef::global(3));
  h.view.learn = LearnSelection{target, {}};
  // The rig draws the marks but no dialog, so the question is put into the view by hand.
  h.view.confirm = OpenConfirm{ConfirmKind::CcConflict{target, 20}, {}};
  ASSERT_TRUE(h.viz->note_cc(21));
  h.frame();
  h.click(1450.0f, 132 + 9);  // kit macro 0's mark
  h.frames(2);
  ASSERT_TRUE(h.view.learn);
  EXPECT_EQ(h.view.learn->target, target);
  EXPECT_EQ(h.viz->pop_cc(), std::optional<std::uint8_t>(21));  // the learn step paused
}

TEST_F(LearnMarks, EscapeCancelsTheConflictQuestion) {
  MixRig rig;
  rig.h.view.learn_armed = true;
  // Macro 9 already holds 20, so learning 20 for macro 3 raises the question instead of assigning
  // the number at once.
  rig.h.patch.macros[9].cc = 20;
  const LearnTarget target = LearnTarget::of_macro(MacroRef::global(3));
  rig.h.view.learn = LearnSelection{target, {100, 100, 120, 120}};
  rig.h.frame();
  ASSERT_TRUE(rig.h.viz->note_cc(20));
  rig.h.frame();
  ASSERT_TRUE(rig.h.view.confirm);
  rig.h.key(varne::UiKey::Escape);
  rig.h.frames(2);
  EXPECT_FALSE(rig.h.view.confirm);
  EXPECT_FALSE(rig.h.view.learn);
  EXPECT_TRUE(rig.h.view.learn_armed);
  EXPECT_FALSE(rig.h.patch.macros[3].cc);
  EXPECT_EQ(rig.h.patch.macros[9].cc, std::optional<std::uint8_t>(20));
}

TEST_F(LearnMarks, RenameShowsOnlyInTheAreaItStartedIn) {
  MixRig rig;
  // Both sound areas show sound 2, so the default name of its first macro appears twice.
  rig.h.view.macro_tabs = {2, 2};
  rig.h.frames(2);
  ASSERT_EQ(rig.texts("Macro C1").size(), 2u);
  const float x = rig.column_x(1, 0) + rig.sound_split().column * 0.5f - 8.0f;
  const float y = MixRig::kSoundMacrosY + 156.0f + 13.0f;
  rig.click({x, y});
  // The second click at the same spot completes the double click; the recorded group 1 ties the
  // edit to the right area, although the left one shows the same macro.
  rig.click({x, y});
  ASSERT_TRUE(rig.h.view.macro_rename);
  EXPECT_EQ(*rig.h.view.macro_rename, MacroRef::of_sound(2, 0));
  EXPECT_EQ(rig.h.view.macro_rename_group, 1u);
  rig.h.frames(2);
  EXPECT_EQ(rig.texts("Macro C1").size(), 1u);  // the left area still shows the name
  rig.h.text("kick");
  rig.h.frame();
  rig.h.key(varne::UiKey::Enter);
  rig.h.frames(2);
  EXPECT_FALSE(rig.h.view.macro_rename);
  EXPECT_EQ(rig.h.patch.sounds[2].macros[0].name.as_str(), "kick");
  EXPECT_EQ(rig.texts("kick").size(), 2u);
}

TEST_F(LearnMarks, TheSoundPageLearnsThroughItsMarks) {
  FrameHarness h(1.0f, show);
  h.recording()->automate = false;
  h.view.pad = 4;
  h.view.learn_armed = true;
  h.frames(2);
  // Row 3 starts 3 * 25 = 75 points below the sound's first row.
  h.click(1450.0f, 570 + 75 + 9);  // the shown sound's macro 3
  h.frames(2);
  ASSERT_TRUE(h.view.learn);
  EXPECT_EQ(h.view.learn->target, LearnTarget::of_macro(MacroRef::of_sound(4, 3)));
  ASSERT_TRUE(h.viz->note_cc(61));
  EXPECT_TRUE(h.frame());
  EXPECT_EQ(h.patch.sounds[4].macros[3].cc, std::optional<std::uint8_t>(61));
  EXPECT_FALSE(h.view.learn);
}

}  // namespace
}  // namespace dobrix::macros
