/*
 * Covers how a controller number finds its target: through learn mode, through the conflict
 * question and through the controller menu, and then the list of number holders behind the
 * conflict check. The page tests click a column to select it, push a number and run a frame, in
 * that order, because numbers that arrive before the selection are dropped. The last test skips
 * the page and walks the holders with `for_each_cc_user`, whose callback can change the number in
 * place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "instrument/ui/macros/cc_users.h"
#include "instrument/ui/macros/tests/mix_rig.h"

namespace dobrix::macros {
namespace {

using dobrix::testing::MixRig;

class MidiLearn : public dobrix::testing::TempHome {};

constexpr varne::Color32 kRed = varne::Color32::rgb(0xff, 0x46, 0x5f);
const LearnTarget kKitMacro3 = LearnTarget::of_macro(MacroRef::global(3));

// Learn mode on and the page settled.
void arm(MixRig& rig) {
  rig.h.view.learn_armed = true;
  rig.h.frames(2);
}

// With learn mode on, a click in the column selects its macro as the learn target, so this must
// follow `arm`.
void click_kit_column(MixRig& rig, int column) {
  rig.click({rig.column_x(std::nullopt, column) + 5.0f, MixRig::kKitMacrosY + 50.0f});
}

void push(MixRig& rig, std::uint8_t cc) { ASSERT_TRUE(rig.h.viz->note_cc(cc)); }

// The kind is checked as well, so another open question doesn't pass for a conflict.
bool conflict_open(const View& view) {
  return view.confirm && view.confirm->kind.as<ConfirmKind::CcConflict>() != nullptr;
}

TEST_F(MidiLearn, Scenarios) {
  struct Case {
    std::string name;
    std::optional<std::uint8_t> own;       // kit macro 3's number before
    std::optional<std::uint8_t> snap_cc;   // sound 2's snapshot slot 1 before
    std::optional<std::string> answer;     // the button that answers a conflict
    std::optional<std::uint8_t> macro_cc;  // kit macro 3's number after
    std::optional<std::uint8_t> snap_after;
  };
  // The macro's own number isn't a conflict with itself, so it is assigned without a question and
  // the frame still reports a change. In the last three cases sound 2's slot 1 holds 20: keeping
  // both leaves it there, reassigning empties it, and cancelling leaves the macro without a
  // number.
  const std::vector<Case> cases = {
      {"a free number", std::nullopt, std::nullopt, std::nullopt, 20, std::nullopt},
      {"its own number", 20, std::nullopt, std::nullopt, 20, std::nullopt},
      {"keep both", std::nullopt, 20, "[keep both]", 20, 20},
      {"reassign", std::nullopt, 20, "[reassign]", 20, std::nullopt},
      {"cancel", std::nullopt, 20, "[cancel]", std::nullopt, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixRig rig;
    rig.h.patch.macros[3].cc = c.own;
    rig.h.patch.sounds[2].macro_snap_cc[1] = c.snap_cc;
    arm(rig);
    click_kit_column(rig, 3);
    ASSERT_TRUE(rig.h.view.learn);
    EXPECT_EQ(rig.h.view.learn->target, kKitMacro3);

    push(rig, 20);
    // The learn step takes 20 in this frame; on a conflict it only opens the question, so the
    // patch is unchanged and the selection stays.
    const bool changed = rig.h.frame();
    if (c.answer) {
      EXPECT_FALSE(changed);
      ASSERT_TRUE(conflict_open(rig.h.view));
      EXPECT_EQ(*rig.h.view.confirm->kind.as<ConfirmKind::CcConflict>(),
                (ConfirmKind::CcConflict{kKitMacro3, 20}));
      EXPECT_EQ(rig.texts("CC 20 is already mapped.").size(), 1u);
      EXPECT_FALSE(rig.h.patch.macros[3].cc);
      EXPECT_TRUE(rig.h.view.learn);
      // Numbers that arrive meanwhile wait; a cancel drops them.
      push(rig, 30);
      rig.h.frame();
      EXPECT_FALSE(rig.h.patch.macros[3].cc);
      ASSERT_TRUE(rig.click_text(*c.answer));
      EXPECT_FALSE(rig.h.view.confirm);
      if (*c.answer == "[cancel]") {
        EXPECT_FALSE(rig.h.viz->pop_cc());
      } else {
        // Both assigning answers end the selection, so no target is left to take 30 and it remains
        // queued.
        EXPECT_EQ(rig.h.viz->pop_cc(), std::optional<std::uint8_t>(30));
      }
    } else {
      EXPECT_TRUE(changed);
    }
    EXPECT_EQ(rig.h.patch.macros[3].cc, c.macro_cc);
    EXPECT_EQ(rig.h.patch.sounds[2].macro_snap_cc[1], c.snap_after);
    EXPECT_FALSE(rig.h.view.learn);
    EXPECT_TRUE(rig.h.view.learn_armed);
  }
}

TEST_F(MidiLearn, OnlyNumbersAfterTheClickOneAFrame) {
  MixRig rig;
  arm(rig);
  push(rig, 20);
  // Choosing the target empties the queue, so 20 never reaches macro 3.
  click_kit_column(rig, 3);
  rig.h.frame();
  EXPECT_FALSE(rig.h.patch.macros[3].cc);
  EXPECT_TRUE(rig.h.view.learn);

  push(rig, 21);
  push(rig, 22);
  // One number is taken per frame: 21 is assigned and ends the selection, leaving 22 behind.
  rig.h.frame();
  EXPECT_EQ(rig.h.patch.macros[3].cc, std::optional<std::uint8_t>(21));
  rig.h.frame();  // no target: nothing more is taken
  EXPECT_EQ(rig.h.viz->pop_cc(), std::optional<std::uint8_t>(22));
}

TEST_F(MidiLearn, ControllerMenuTakesANumberWithoutACheck) {
  MixRig rig;
  rig.h.patch.macros[1].cc = 7;
  rig.h.frame();
  push(rig, 9);  // before the menu opens: dropped
  rig.click({rig.column_x(std::nullopt, 5) + 10.0f, MixRig::kKitMacrosY + 133.0f});
  ASSERT_TRUE(rig.h.view.menu);
  EXPECT_EQ(rig.h.view.menu->kind, MenuKind(MenuKind::MacroCc{MacroRef::global(5)}));
  // Macro 1 already holds 7, which in learn mode would raise the conflict question; the menu
  // assigns it directly, so both macros end up with 7.
  push(rig, 7);
  EXPECT_TRUE(rig.h.frame());
  EXPECT_EQ(rig.h.patch.macros[5].cc, std::optional<std::uint8_t>(7));
  EXPECT_EQ(rig.h.patch.macros[1].cc, std::optional<std::uint8_t>(7));
  EXPECT_FALSE(rig.h.view.menu);
  EXPECT_FALSE(rig.h.view.confirm);
}

TEST_F(MidiLearn, OneSoundInBothAreasBlinksTwice) {
  MixRig rig;
  rig.h.view.macro_tabs = {2, 2};
  arm(rig);
  // The click lands in the left area, but the selection names the macro and not the area, so its
  // column in the right area is marked too.
  rig.click({rig.column_x(0, 0) + 5.0f, MixRig::kSoundMacrosY + 50.0f});
  ASSERT_TRUE(rig.h.view.learn);
  EXPECT_EQ(rig.h.view.learn->target, LearnTarget::of_macro(MacroRef::of_sound(2, 0)));
  rig.to_blink_on();
  rig.h.frame();
  std::size_t red = 0;
  for (const varne::PaintOp& op : rig.h.ops()) {
    // Other columns have polyline marks as well, so the colour is what singles out the selected
    // ones.
    if (op.kind == varne::PaintOp::Kind::Polyline && op.color == kRed) ++red;
  }
  EXPECT_EQ(red, 8u);  // four corners in each area
  // The off half of the blink shows no red corners.
  rig.h.ui().advance(0.1);
  rig.h.frame();
  for (const varne::PaintOp& op : rig.h.ops()) {
    EXPECT_FALSE(op.kind == varne::PaintOp::Kind::Polyline && op.color == kRed);
  }
}

TEST(MidiLearnUsers, NinetyNineInReassignOrder) {
  Patch kit = Patch::initial();
  std::vector<LearnTarget> order;
  for_each_cc_user(kit, [&](const LearnTarget& t, std::optional<std::uint8_t>& field) {
    order.push_back(t);
    // Writing through the reference gives all holders the number 5, which sets up the reassignment
    // below.
    field = 5;
  });
  // The kit has 16 macros, its zero button and 4 slots, 21 in all; each of the 6 sounds adds 8
  // macros, 4 slots and a zero button, so 21 + 6 * 13 = 99. In the kit the zero button comes
  // before the slots, in a sound after them.
  ASSERT_EQ(order.size(), 99u);
  EXPECT_EQ(order[16], LearnTarget::zero(std::nullopt));
  EXPECT_EQ(order[17], LearnTarget::snap(0, std::nullopt));
  EXPECT_EQ(order[21], LearnTarget::of_macro(MacroRef::of_sound(0, 0)));
  EXPECT_EQ(order[29], LearnTarget::snap(0, 0));
  EXPECT_EQ(order[33], LearnTarget::zero(0));
  EXPECT_EQ(order[98], LearnTarget::zero(5));

  // Every user held 5: all lose it, then the target takes it.
  reassign_learn(kit, LearnTarget::snap(3, 4), 5);
  std::size_t holders = 0;
  for_each_cc_user(kit, [&](const LearnTarget& t, std::optional<std::uint8_t>& field) {
    if (field) {
      ++holders;
      EXPECT_EQ(t, LearnTarget::snap(3, 4));
    }
  });
  EXPECT_EQ(holders, 1u);
  // The target itself is left out of the check: slot 3 of sound 4 is the sole holder of 5, so the
  // number is free for it but taken for the kit's zero button.
  EXPECT_FALSE(cc_taken(kit, LearnTarget::snap(3, 4), 5));
  EXPECT_TRUE(cc_taken(kit, LearnTarget::zero(std::nullopt), 5));
  // Out of range: everyone is cleared, nobody takes it.
  reassign_learn(kit, LearnTarget::snap(3, 6), 5);
  // Slot 3 of sound 4 was the last holder, so its empty field shows that clearing happens even
  // when the new target, in sound 6, doesn't exist.
  EXPECT_FALSE(kit.sounds[4].macro_snap_cc[3]);
}

}  // namespace
}  // namespace dobrix::macros
