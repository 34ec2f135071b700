/*
 * Checks when two popups count as the same and how View opens, moves, replaces and closes them.
 * The two parts belong together: toggle_menu and toggle_confirm close the open popup if its kind
 * equals the requested one, and otherwise put the new one in its place. The toggle tests start
 * from busy_view, so that each call has other popups to close, and then adjust the popup under
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/view/view.h"

namespace dobrix {
namespace {

// Popups open before a toggle sit at A and the toggle passes B, so finding B afterwards shows that
// the popup took the new anchor.
constexpr varne::Rect kAnchorA{10, 10, 50, 30};
constexpr varne::Rect kAnchorB{60, 10, 90, 30};

// One equality case, shared by the menu and confirmation tests: two kinds and whether they must
// compare equal.
template <class Kind>
struct KindPair {
  Kind a;
  Kind b;
  bool equal;
};

TEST(ViewState, MenuKindsAreEqualForTheSameMenuAndTarget) {
  using M = MenuKind;
  // Equal rows are those where a second toggle closes the menu; unequal ones make it move or
  // change. The kind of menu counts as well as its number, so ModSource{5} and ModDest{5} differ.
  // A Glide without a target is not Glide{0}, so a missing target must not be treated as index 0.
  const std::vector<KindPair<MenuKind>> cases = {
      {M::Wave{1}, M::Wave{1}, true},
      {M::Wave{1}, M::Wave{2}, false},
      {M::Wave{1}, M::FilterKind{1}, false},
      {M::FmSource{1, 2}, M::FmSource{1, 2}, true},
      {M::FmSource{1, 2}, M::FmSource{1, 0}, false},
      {M::ModSource{5}, M::ModDest{5}, false},
      {M::MacroCc{MacroRef::global(3)}, M::MacroCc{MacroRef::global(3)}, true},
      {M::MacroCc{MacroRef::global(3)}, M::MacroCc{MacroRef::of_sound(0, 3)}, false},
      {M::MacroCc{MacroRef::of_sound(1, 3)}, M::MacroCc{MacroRef::of_sound(2, 3)}, false},
      // The sound field means nothing for a kit macro.
      {M::MacroCc{MacroRef{MacroRef::Kind::Global, 4, 3}}, M::MacroCc{MacroRef::global(3)}, true},
      {M::Glide{}, M::Glide{}, true},
      {M::Glide{}, M::Glide{0}, false},
      {M::Presets{}, M::Presets{}, true},
      {M::Presets{}, M::Kits{}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The kinds are compared inside the macro's argument, so a failure prints two booleans; the
    // index, counted from 0, tells which row it was.
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
  }
}

TEST(ViewState, ConfirmKindsAreEqualWhenTheyAskTheSameQuestion) {
  using C = ConfirmKind;
  // Built without a value, which a row below requires to differ from LearnTarget::zero(0).
  const LearnTarget kit_zero = LearnTarget::zero(std::nullopt);
  // What the question tells the user has to match: the same oscillator with 6.5 and 7.0 seconds
  // gives two questions. Folder rows compare the label and the kind of folder but leave out the
  // index. A CcConflict needs both its target and its number to agree.
  const std::vector<KindPair<ConfirmKind>> cases = {
      {C::LoadSound{1}, C::LoadSound{1}, true},
      {C::LoadSound{1}, C::LoadSound{2}, false},
      {C::LongWav{1, 2, 6.5f}, C::LongWav{1, 2, 6.5f}, true},
      {C::LongWav{1, 2, 6.5f}, C::LongWav{1, 2, 7.0f}, false},
      {C::LongWav{1, 2, 6.5f}, C::LongWav{1, 3, 6.5f}, false},
      // A folder's question is its label's: the index moves as other folders go.
      {C::RemovePresetFolder{"Drums", 0}, C::RemovePresetFolder{"Drums", 3}, true},
      {C::RemovePresetFolder{"Drums", 0}, C::RemovePresetFolder{"Loops", 0}, false},
      {C::RemovePresetFolder{"Drums", 0}, C::RemoveKitFolder{"Drums", 0}, false},
      {C::RemoveKitFolder{"Drums", 1}, C::RemoveKitFolder{"Drums", 2}, true},
      {C::CcConflict{kit_zero, 20}, C::CcConflict{kit_zero, 20}, true},
      {C::CcConflict{kit_zero, 20}, C::CcConflict{kit_zero, 21}, false},
      {C::CcConflict{kit_zero, 20}, C::CcConflict{LearnTarget::zero(0), 20}, false},
      {C::CcConflict{LearnTarget::snap(1, std::nullopt), 20},
       C::CcConflict{LearnTarget::snap(1, std::nullopt), 20}, true},
      {C::CcConflict{LearnTarget::snap(1, 2), 20}, C::CcConflict{LearnTarget::snap(1, 3), 20}, false},
      {C::CcConflict{LearnTarget::snap(1, 2), 20}, C::CcConflict{LearnTarget::snap(0, 2), 20}, false},
      {C::CcConflict{LearnTarget::of_macro(MacroRef::global(1)), 20},
       C::CcConflict{LearnTarget::of_macro(MacroRef::global(1)), 20}, true},
      {C::CcConflict{LearnTarget::of_macro(MacroRef::global(1)), 20},
       C::CcConflict{LearnTarget::snap(1, std::nullopt), 20}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
  }
}

// A view with one of everything the popup rules close.
View busy_view() {
  // No menu is opened here; tests that need one set it themselves.
  View view;
  view.about_open = true;
  view.about_fresh = true;
  view.confirm = OpenConfirm{ConfirmKind::LoadSound{1}, kAnchorA};
  view.confirm_fresh = true;
  // An unread WAV needs no Sample, and the popup methods only drop it, so the path need not exist.
  view.pending_wav = PendingWav{PendingWav::Unread{std::filesystem::path("/a.wav"), "a.wav"}, 0, 1};
  view.bank_edit = BankEdit{std::nullopt, kAnchorA, 2, true};
  return view;
}

TEST(ViewState, ToggleMenuOpensMovesAndCloses) {
  struct Case {
    std::string name;
    // Empty means that no menu is open before the toggle; an empty expected means that none is
    // open after it.
    std::optional<MenuKind> open;  // before
    MenuKind toggled;
    std::optional<MenuKind> expected;
  };
  const std::vector<Case> cases = {
      {"opens", {}, MenuKind::Wave{1}, MenuKind::Wave{1}},
      {"the same menu closes", MenuKind::Wave{1}, MenuKind::Wave{1}, {}},
      {"another target moves it", MenuKind::Wave{1}, MenuKind::Wave{2}, MenuKind::Wave{2}},
      {"another menu replaces it", MenuKind::Wave{1}, MenuKind::Kits{}, MenuKind::Kits{}},
      {"the same macro closes", MenuKind::MacroCc{MacroRef::of_sound(1, 2)},
       MenuKind::MacroCc{MacroRef::of_sound(1, 2)}, {}},
      {"another sound's macro moves it", MenuKind::MacroCc{MacroRef::of_sound(1, 2)},
       MenuKind::MacroCc{MacroRef::of_sound(0, 2)}, MenuKind::MacroCc{MacroRef::of_sound(0, 2)}},
  };
  for (const Case& c : cases) {
    // Rebuilt for every case, so that closing the other popups is checked on each path, including
    // the one where the menu itself closes.
    View view = busy_view();
    if (c.open) view.menu = OpenMenu{*c.open, kAnchorA};
    view.toggle_menu(c.toggled, kAnchorB);
    if (c.expected) {
      // Stops the test here if the menu is missing, because the next lines dereference it.
      ASSERT_TRUE(view.menu) << c.name;
      EXPECT_EQ(view.menu->kind, *c.expected) << c.name;
      EXPECT_EQ(view.menu->anchor, kAnchorB) << c.name;
    } else {
      EXPECT_FALSE(view.menu) << c.name;
    }
    // The flag has to be set for a menu that opened, moved or was replaced, and clear for one that
    // closed.
    EXPECT_EQ(view.menu_fresh, c.expected.has_value()) << c.name;
    // Only one popup at a time.
    EXPECT_FALSE(view.about_open || view.about_fresh || view.confirm || view.confirm_fresh) << c.name;
    // The pending WAV and the bank edit go even when the toggle only closes the menu.
    EXPECT_FALSE(view.pending_wav || view.bank_edit) << c.name;
  }
}

TEST(ViewState, ToggleConfirmOpensAndClosesByQuestion) {
  struct Case {
    std::string name;
    std::optional<ConfirmKind> open;  // before
    ConfirmKind toggled;
    std::optional<ConfirmKind> expected;
  };
  // In the last row the folder index goes from 0 to 4 while the label stays "Drums". The kinds are
  // still equal, so the toggle closes the question and does not ask it again.
  const std::vector<Case> cases = {
      {"opens", {}, ConfirmKind::LoadSound{2}, ConfirmKind::LoadSound{2}},
      {"the same question closes", ConfirmKind::LoadSound{1}, ConfirmKind::LoadSound{1}, {}},
      {"another question replaces it", ConfirmKind::LoadSound{1}, ConfirmKind::LoadSound{2},
       ConfirmKind::LoadSound{2}},
      {"the same folder label closes", ConfirmKind::RemoveKitFolder{"Drums", 0},
       ConfirmKind::RemoveKitFolder{"Drums", 4}, {}},
  };
  for (const Case& c : cases) {
    View view = busy_view();
    // busy_view already asks LoadSound{1}, which would turn the "opens" case into a replacement.
    view.confirm.reset();
    if (c.open) view.confirm = OpenConfirm{*c.open, kAnchorA};
    // Opened and marked fresh so that the test can see toggle_confirm clear both.
    view.menu = OpenMenu{MenuKind::Kits{}, kAnchorA};
    view.menu_fresh = true;
    view.toggle_confirm(c.toggled, kAnchorB);
    if (c.expected) {
      ASSERT_TRUE(view.confirm) << c.name;
      EXPECT_EQ(view.confirm->kind, *c.expected) << c.name;
      EXPECT_EQ(view.confirm->anchor, kAnchorB) << c.name;
    } else {
      EXPECT_FALSE(view.confirm) << c.name;
    }
    EXPECT_EQ(view.confirm_fresh, c.expected.has_value()) << c.name;
    EXPECT_FALSE(view.about_open || view.about_fresh || view.menu || view.menu_fresh) << c.name;
    EXPECT_FALSE(view.pending_wav || view.bank_edit) << c.name;
  }
}

TEST(ViewState, AboutBoxTogglesAndClosesTheOtherPopups) {
  View view = busy_view();
  // busy_view has the about box open; it is closed first so that the first toggle opens it and the
  // second closes it.
  view.about_open = false;
  view.about_fresh = false;
  view.menu = OpenMenu{MenuKind::UiScale{}, kAnchorA};
  view.menu_fresh = true;
  view.toggle_about();
  // The fresh flag follows the open state, so it is set here and clear again after the second
  // toggle.
  EXPECT_TRUE(view.about_open && view.about_fresh);
  EXPECT_FALSE(view.menu || view.menu_fresh || view.confirm || view.confirm_fresh);
  EXPECT_FALSE(view.pending_wav);
  view.toggle_about();
  EXPECT_FALSE(view.about_open || view.about_fresh);

  view = busy_view();
  view.clear_confirm();
  // The parked WAV goes with the confirmation, since it was waiting for that answer.
  EXPECT_FALSE(view.confirm || view.confirm_fresh || view.pending_wav);
  EXPECT_TRUE(view.about_open);  // nothing else
}

}  // namespace
}  // namespace dobrix
