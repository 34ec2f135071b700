/*
 * Tests the sound menus in both directions: `menu_items` turns a patch into rows with labels,
 * icons and check marks, and `apply_menu` writes a picked row back into the sounds. A typical test
 * builds the rows for pad 1, picks one by number, then reads the sound or rebuilds the rows to see
 * where the check mark went. Picks past the last row must leave the sound as it was, and the WAV
 * row goes through the fake dialogs. The two rules behind the check marks of the modulation menus
 * have tables of their own, which need no fixture.
 */
#include "instrument/ui/sound/sound_menus.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/files/dialogs.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/testing/dialogs_home.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/widgets/icon_choice.h"

namespace dobrix::sound {
namespace {

using widgets::MenuItem;

// gtest builds a new fixture object for each test, so the patch and mailbox start fresh and no
// pick leaks into the next test. The base supplies `fake`, which records the dialogs that were
// asked for.
class SoundMenus : public files::testing::DialogsHome {
 protected:
  // Writes to the pad that `sound()` returns; the two indices have to stay equal, or the tests
  // would read a sound that no pick touched.
  void pick(const MenuKind& kind, std::size_t row) {
    apply_menu(patch.sounds, 1, kind, row, mailbox);
  }
  Sound& sound() { return patch.sounds[1]; }

  files::MailboxHandle mailbox = std::make_shared<FileMailbox>();
  Patch patch = Patch::initial();
};

// Keeps the row order, so comparing the result checks order and count along with the wording.
std::vector<std::string> menus_labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> labels;
  for (const MenuItem& item : items) labels.push_back(item.label);
  return labels;
}

// Collects all checked rows instead of stopping at the first, so comparing with a one-element list
// also fails when two rows are checked or none is.
std::vector<std::size_t> menus_checked(const std::vector<MenuItem>& items) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].checked) rows.push_back(i);
  }
  return rows;
}

TEST_F(SoundMenus, ChainRowsLeaveTheFilterItselfOut) {
  sound().filters[2].chain.reset();
  const std::vector<MenuItem> rows = menu_items(patch, 1, MenuKind::FilterChain{2});
  EXPECT_EQ(menus_labels(rows), (std::vector<std::string>{"--", "F1", "F2", "F4"}));
  EXPECT_EQ(menus_checked(rows), (std::vector<std::size_t>{0}));
  // The gap left by F3 shifts the numbering: F1 in row 1 is index 0, but F4 in row 3 is index 3.
  // Taking row minus one throughout would store 2 here, the filter itself.
  pick(MenuKind::FilterChain{2}, 3);
  EXPECT_EQ(sound().filters[2].chain, std::optional<std::uint8_t>(3));
  EXPECT_EQ(menus_checked(menu_items(patch, 1, MenuKind::FilterChain{2})),
            (std::vector<std::size_t>{3}));
  pick(MenuKind::FilterChain{2}, 4);
  EXPECT_EQ(sound().filters[2].chain, std::optional<std::uint8_t>(3)) << "past the rows";
  // Row 0 is the "--" row, which empties the optional instead of storing an index.
  pick(MenuKind::FilterChain{2}, 0);
  EXPECT_EQ(sound().filters[2].chain, std::nullopt);
}

TEST_F(SoundMenus, DivisionRowsRunFromShortestToLongest) {
  sound().lfo[1].division = Division::N1_4;
  const std::vector<MenuItem> rows = menu_items(patch, 1, MenuKind::LfoDivision{1});
  EXPECT_EQ(menus_labels(rows),
            (std::vector<std::string>{"1/16", "1/8", "1/8t", "1/4", "1/4t", "1/8.", "1/4.", "1/2",
                                      "3/4", "1/1", "3/2", "2/1", "4/1"}));
  EXPECT_EQ(menus_checked(rows), (std::vector<std::size_t>{3}));
  // Row numbers follow the label list above: row 2 is 1/8t. The thirteen labels end at row 12, so
  // 13 is the first number past them.
  pick(MenuKind::LfoDivision{1}, 2);
  EXPECT_EQ(sound().lfo[1].division, Division::N1_8t);
  pick(MenuKind::LfoDivision{1}, 13);
  EXPECT_EQ(sound().lfo[1].division, Division::N1_8t) << "past the rows";
}

TEST_F(SoundMenus, LabelsIconsAndTheCheckedRowByKind) {
  Sound& s = sound();
  s.osc[2].wave = Wave::Tri;
  // The two laws of an oscillator sit next to each other below "--": oscillator 2 takes rows 5 and
  // 6, with Exp second, hence the checked row 6 in the table.
  s.fm[0].slots[1].source = FmSource::osc(2, FmLaw::Exp);
  s.filters[0].kind = FilterKind::CmbNeg;
  s.lfo[3].shape = LfoShape::Sg;
  s.surface = Surface::Hat;
  s.pressure = PressureSource::mpe;
  s.loud = Loud::drop;
  s.loud_from = LoudFrom::vel;
  s.mods[0].dest = ModDest::of(ModDestKind::Off);
  // `checked` follows from the choices set above, so a change there needs a change in the table.
  // An empty `last` skips the test of the final label.
  struct Case {
    MenuKind kind;
    std::size_t count;
    std::string first;
    std::string last;
    std::size_t checked;
    std::uint8_t icons;
  };
  const std::vector<Case> cases = {
      {MenuKind::Wave{2}, 9, "SIN", "PHX", 3, widgets::ICONS_OSC},
      {MenuKind::FmSource{0, 1}, 9, "--", "4 Exp", 6, widgets::ICONS_NONE},
      {MenuKind::FilterKind{0}, 12, "LP24", "CMB-", 11, widgets::ICONS_NONE},
      {MenuKind::LfoShape{3}, 7, "SIN", "S&G", 6, widgets::ICONS_LFO},
      {MenuKind::Surface{}, 5, "Rim", "Pad", 3, widgets::ICONS_NONE},
      {MenuKind::PressureSource{}, 3, "CHAN", "MPE", 2, widgets::ICONS_NONE},
      {MenuKind::Loud{}, 3, "Drop", "Soft", 0, widgets::ICONS_NONE},
      {MenuKind::LoudFrom{}, 5, "HAND", "VEL", 4, widgets::ICONS_NONE},
      {MenuKind::ModDest{0}, 130, "--", "", 0, widgets::ICONS_NONE},
  };
  for (const Case& c : cases) {
    const std::vector<MenuItem> rows = menu_items(patch, 1, c.kind);
    ASSERT_EQ(rows.size(), c.count) << c.first;
    EXPECT_EQ(rows.front().label, c.first);
    if (!c.last.empty()) {
      EXPECT_EQ(rows.back().label, c.last);
    }
    EXPECT_EQ(menus_checked(rows), (std::vector<std::size_t>{c.checked})) << c.first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].icon_set, c.icons) << c.first;
      // Menus with icons number them by row, so row 3 of the wave menu takes icon 3; menus without
      // icons leave the index at 0.
      EXPECT_EQ(rows[i].icon_index, c.icons == widgets::ICONS_NONE ? 0 : i) << c.first;
      EXPECT_TRUE(rows[i].enabled);
    }
  }
  // These two kinds get an empty list instead of an assertion, in debug builds too.
  EXPECT_TRUE(menu_items(patch, 1, MenuKind::Presets{}).empty());
  EXPECT_TRUE(menu_items(patch, 1, MenuKind::UiScale{}).empty());
}

TEST_F(SoundMenus, PicksSetTheChoiceAndIgnoreRowsPastTheMenu) {
  // The wave menu has nine rows: 8 is the last one, and the pick of 9 after it must leave Phx in
  // place.
  pick(MenuKind::Wave{1}, 8);
  EXPECT_EQ(sound().osc[1].wave, Wave::Phx);
  pick(MenuKind::Wave{1}, 9);
  EXPECT_EQ(sound().osc[1].wave, Wave::Phx);
  pick(MenuKind::FilterKind{3}, 6);
  EXPECT_EQ(sound().filters[3].kind, FilterKind::Lpac);
  pick(MenuKind::LfoShape{0}, 5);
  EXPECT_EQ(sound().lfo[0].shape, LfoShape::Sh);
  pick(MenuKind::Surface{}, 0);
  EXPECT_EQ(sound().surface, Surface::Rim);
  // Nothing earlier in this test touches `loud`, so `hard` is what the initial patch holds, and a
  // pick past the three rows has to keep it.
  pick(MenuKind::Loud{}, 3);
  EXPECT_EQ(sound().loud, Loud::hard) << "past the rows";
  pick(MenuKind::LoudFrom{}, 2);
  EXPECT_EQ(sound().loud_from, LoudFrom::poly);
  pick(MenuKind::PressureSource{}, 1);
  EXPECT_EQ(sound().pressure, PressureSource::poly);
  pick(MenuKind::FmSource{2, 0}, 3);
  // The wanted value is looked up in the list by the same row number, so the test pins the row
  // order to `FmSource::menu()` and not to one particular source.
  EXPECT_EQ(sound().fm[2].slots[0].source, FmSource::menu()[3]);
  pick(MenuKind::ModDest{4}, 5);
  EXPECT_TRUE(sound().mods[4].dest.eq(ModDest::menu(4)[5]));
  EXPECT_EQ(menus_checked(menu_items(patch, 1, MenuKind::ModDest{4})),
            (std::vector<std::size_t>{5}));
}

TEST_F(SoundMenus, NoiseKeepsItsFmSource) {
  for (Wave noise : {Wave::White, Wave::Pink}) {
    // Row 5 is a valid row of the FM menu, yet the pick must do nothing while oscillator 0 plays
    // noise. `before` is read after the wave is set, so the comparison covers the pick alone.
    sound().osc[0].wave = noise;
    const FmSource before = sound().fm[0].slots[2].source;
    pick(MenuKind::FmSource{0, 2}, 5);
    EXPECT_EQ(sound().fm[0].slots[2].source, before);
    EXPECT_EQ(sound().fm[0].slots[2].source.kind, before.kind);
  }
}

TEST_F(SoundMenus, SourceMenuChecksControllersByNumber) {
  const MenuKind kind = MenuKind::ModSource{6};
  sound().mods[6].source = ModSource::of(ModSourceKind::Cc);
  sound().mods[6].cc = 11;
  const std::vector<MenuItem> rows = menu_items(patch, 1, kind);
  ASSERT_EQ(rows.size(), 173u);
  const std::vector<ModSourceChoice> choices = macros::mod_choices();
  // Gives `choices.size()` when the choice is not in the list; the two ASSERT_LT lines below turn
  // that into a failure before the number is used as a row.
  auto row_of = [&](ModSourceChoice choice) {
    std::size_t i = 0;
    while (i < choices.size() && !(choices[i] == choice)) ++i;
    return i;
  };
  const std::size_t cc11 = row_of({ModSource::of(ModSourceKind::Cc), 11});
  const std::size_t lfo2 = row_of({ModSource::of(ModSourceKind::Lfo, 1), 0});
  ASSERT_LT(cc11, choices.size());
  ASSERT_LT(lfo2, choices.size());
  EXPECT_EQ(menus_checked(rows), (std::vector<std::size_t>{cc11}));

  // A Cc-11 pick over cc 7 takes the controller; a later LFO 2 pick keeps it.
  sound().mods[6].cc = 7;
  pick(kind, cc11);
  EXPECT_EQ(sound().mods[6].source.kind, ModSourceKind::Cc);
  EXPECT_EQ(sound().mods[6].cc, 11);
  pick(kind, lfo2);
  EXPECT_EQ(sound().mods[6].source, ModSource::of(ModSourceKind::Lfo, 1));
  EXPECT_EQ(sound().mods[6].cc, 11);
  // The slot still holds controller 11, but its source is now an LFO, so the row for controller 11
  // must lose its check mark.
  EXPECT_EQ(menus_checked(menu_items(patch, 1, kind)), (std::vector<std::size_t>{lfo2}));
}

TEST(SoundMenusRules, CheckedRulesOfTheModulationMenus) {
  using K = ModSourceKind;
  auto slot = [](ModSource source, std::uint8_t cc) {
    ModSlot s;
    s.source = source;
    s.cc = cc;
    return s;
  };
  struct SourceCase {
    ModSourceChoice choice;
    ModSlot slot;
    bool checked;
  };
  // The kinds must match first: Global 4 and Sound 4 differ. After that Cc compares the controller
  // number, Lfo compares its index, and Velocity and Off ignore whatever index or number the slot
  // has left over.
  const std::vector<SourceCase> sources = {
      {{ModSource::of(K::Cc), 11}, slot(ModSource::of(K::Cc), 11), true},
      {{ModSource::of(K::Cc), 11}, slot(ModSource::of(K::Cc), 7), false},
      {{ModSource::of(K::Cc), 11}, slot(ModSource::of(K::Velocity), 11), false},
      {{ModSource::of(K::Velocity), 0}, slot(ModSource::of(K::Velocity, 3), 9), true},
      {{ModSource::of(K::Off), 0}, slot(ModSource::of(K::Off), 5), true},
      {{ModSource::of(K::Lfo, 1), 0}, slot(ModSource::of(K::Lfo, 1), 1), true},
      {{ModSource::of(K::Lfo, 1), 0}, slot(ModSource::of(K::Lfo, 2), 1), false},
      {{ModSource::of(K::Global, 4), 0}, slot(ModSource::of(K::Sound, 4), 1), false},
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(mod_source_checked(sources[i].choice, sources[i].slot), sources[i].checked) << i;
  }
  using D = ModDestKind;
  struct DestCase {
    ModDest choice;
    ModDest current;
    bool checked;
  };
  // Leftover indices don't count where the kind has no use for them: Off with 3 and 1 still
  // checks. FilterFreq compares its first index and ignores the second, while an FM amount needs
  // both to match.
  const std::vector<DestCase> dests = {
      {ModDest::of(D::Off), {D::Off, 3, 1}, true},
      {ModDest::of(D::AmpPan), {D::AmpPan, 2, 2}, true},
      {ModDest::fm_amount(1, 2), ModDest::fm_amount(1, 2), true},
      {ModDest::fm_amount(1, 2), ModDest::fm_amount(1, 1), false},
      {ModDest::mixer_send(0, 3), ModDest::mixer_send(2, 3), false},
      {ModDest::of(D::FilterFreq, 2), {D::FilterFreq, 2, 1}, true},
      {ModDest::of(D::FilterFreq, 2), ModDest::of(D::FilterRes, 2), false},
  };
  for (std::size_t i = 0; i < dests.size(); ++i) {
    EXPECT_EQ(mod_dest_checked(dests[i].choice, dests[i].current), dests[i].checked) << i;
  }
}

TEST_F(SoundMenus, WavRowOnlyAsksForAFile) {
  sound().osc[3].wave = Wave::Saw;
  pick(MenuKind::Wave{3}, 6);
  // Waits for the dialog request and then for the file work to end, so the list of requests is
  // complete when it is read.
  ASSERT_TRUE(fake->wait_asked(1));
  EXPECT_TRUE(files::testing::wait_not_busy());
  const auto asked = fake->asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, files::testing::FakeDialogs::Kind::Open);
  EXPECT_EQ(asked[0].ask.title, "load WAV");
  // Picking the row does not change the wave by itself; the oscillator stays on Saw after the
  // dialog has been asked for.
  EXPECT_EQ(sound().osc[3].wave, Wave::Saw);
}

TEST_F(SoundMenus, CallerErrorsGiveNothingInRelease) {
#ifdef NDEBUG
  // A copy of the whole patch, so a stray write to any pad or field would show, not just one to
  // the item that was picked. These calls would assert in a debug build, hence the NDEBUG guard.
  const Patch before = patch;
  EXPECT_TRUE(menu_items(patch, 6, MenuKind::Surface{}).empty());
  EXPECT_TRUE(menu_items(patch, 0, MenuKind::Wave{4}).empty());
  EXPECT_TRUE(menu_items(patch, 0, MenuKind::ModSource{32}).empty());
  apply_menu(patch.sounds, 6, MenuKind::Surface{}, 0, mailbox);
  apply_menu(patch.sounds, 0, MenuKind::FilterChain{4}, 0, mailbox);
  apply_menu(patch.sounds, 0, MenuKind::LfoShape{4}, 0, mailbox);
  EXPECT_EQ(patch, before);
#else
  GTEST_SKIP() << "debug builds assert on caller errors";
#endif
}

}  // namespace
}  // namespace dobrix::sound
