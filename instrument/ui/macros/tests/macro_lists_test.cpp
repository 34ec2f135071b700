/*
 * Checks the menu lists, their labels and the rename commit directly on a `Patch` and a `View`,
 * with no frame drawn. The list tests compare an item's position with the value it stands for,
 * because a picked row is turned back into a value by its index. Indexes past the end are passed
 * on purpose to pin down the fallbacks: a default label, the first row ticked, or nothing stored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "instrument/core/name.h"
#include "instrument/core/patch.h"
#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/view/view.h"

namespace dobrix::macros {
namespace {

std::vector<std::string> labels_of(const std::vector<widgets::MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.label);
  return out;
}

// Returns positions rather than labels, so a comparison with a one-element vector also proves that
// no second row is ticked.
std::vector<std::size_t> ticked(const std::vector<widgets::MenuItem>& items) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].checked) out.push_back(i);
  }
  return out;
}

TEST(MacroLists, GlideItemsInMenuOrderWithTheCurrentTicked) {
  const std::vector<std::string> expected = {"instant", "1/16", "1/8",  "1/8t", "1/4",
                                             "1/4t",    "1/8.", "1/4.", "1/2",  "3/4",
                                             "1/1",     "3/2",  "2/1",  "4/1"};
  struct Case {
    std::optional<std::size_t> owner;
    MacroGlide glide;
    std::size_t tick;
  };
  const std::vector<Case> cases = {
      {std::nullopt, MacroGlide::instant(), 0},
      {std::nullopt, MacroGlide::over(Division::N1_8t), 3},
      {std::nullopt, MacroGlide::over(Division::N4_1), 13},
      {2, MacroGlide::over(Division::N1_4d), 7},
      {9, MacroGlide::over(Division::N1_2), 0},  // no such sound: instant
  };
  // Owner 9 is past the last sound, so its glide goes to the kit instead. If the list fell back to
  // the kit's glide, row 8 ("1/2") would be ticked, not row 0.
  for (const Case& c : cases) {
    Patch kit = Patch::initial();
    if (!c.owner) {
      kit.macro_glide = c.glide;
    } else if (*c.owner < kit.sounds.size()) {
      kit.sounds[*c.owner].macro_glide = c.glide;
    } else {
      kit.macro_glide = c.glide;  // not the sound's
    }
    const auto items = glide_items(kit, c.owner);
    EXPECT_EQ(labels_of(items), expected);
    EXPECT_EQ(ticked(items), std::vector<std::size_t>{c.tick}) << c.tick;
    // The menu's rows pick back the glide they show.
    for (std::size_t i = 0; i < items.size(); ++i) {
      ASSERT_TRUE(glide_of_item(i));
      EXPECT_EQ(glide_label(*glide_of_item(i)), expected[i]);
    }
    // One past the last row maps to no glide, which marks the end of the valid indexes.
    EXPECT_FALSE(glide_of_item(items.size()));
  }
}

TEST(MacroLists, ControllerItemsNeverOfferZero) {
  Patch kit = Patch::initial();
  auto items = cc_items(kit, MacroRef::global(4));
  // Row 0 stands for no controller and row n for number n, so 0 itself can't be picked: 1 + 127 =
  // 128 rows.
  ASSERT_EQ(items.size(), 128u);
  EXPECT_EQ(items[0].label, "---");
  EXPECT_EQ(items[1].label, "1");
  EXPECT_EQ(items[127].label, "127");
  EXPECT_EQ(ticked(items), std::vector<std::size_t>{0});

  kit.sounds[3].macros[5].cc = 74;
  EXPECT_EQ(ticked(cc_items(kit, MacroRef::of_sound(3, 5))), std::vector<std::size_t>{74});
  // Sound 6 doesn't exist, so the lookup finds no number and the "---" row is ticked.
  EXPECT_EQ(ticked(cc_items(kit, MacroRef::of_sound(6, 5))), std::vector<std::size_t>{0});
}

TEST(MacroLists, ModulationChoicesAndLabels) {
  const auto choices = mod_choices();
  // The 8 sound macros and 16 kit macros close the list: 149 + 8 + 16 = 173, with the sound block
  // at 149 to 156 and the kit block at 157 to 172.
  ASSERT_EQ(choices.size(), 173u);
  EXPECT_EQ(choices[149].source, ModSource::of(ModSourceKind::Sound, 0));
  EXPECT_EQ(choices[156].source, ModSource::of(ModSourceKind::Sound, 7));
  EXPECT_EQ(choices[157].source, ModSource::of(ModSourceKind::Global, 0));
  EXPECT_EQ(choices[172].source, ModSource::of(ModSourceKind::Global, 15));
  const auto menu = ModSource::menu();
  for (std::size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(choices[i], menu[i]) << i;

  Patch kit = Patch::initial();
  const ModSourceChoice g4{ModSource::of(ModSourceKind::Global, 3), 0};
  kit.macros[3].name = Name{};
  // An empty name falls back to a label counted from 1 with two digits, so kit index 3 reads G04.
  EXPECT_EQ(mod_choice_label(kit, 0, g4), "Macro G04");
  kit.macros[3].name = Name::capped("wobble", 10);
  EXPECT_EQ(mod_choice_label(kit, 0, g4), "wobble");
  kit.sounds[2].macros[1].name = Name::capped("  ", 10);
  // A name of spaces counts as blank too; sound 2 gives the letter C and macro index 1 the number
  // 2.
  EXPECT_EQ(mod_choice_label(kit, 2, {ModSource::of(ModSourceKind::Sound, 1), 0}), "Macro C2");
  // Kit macro 20 is beyond the 16 that exist, yet the label is still built from the index without
  // reading a stored name.
  EXPECT_EQ(mod_choice_label(kit, 0, {ModSource::of(ModSourceKind::Global, 20), 0}), "Macro G21");
}

TEST(MacroLists, CommitRename) {
  struct Case {
    MacroRef ref;
    std::string typed;
    std::string stored;
  };
  // Blank input stores the default name. Spaces are trimmed before the cut to 10, otherwise "
  // twelve chars " would end as "twelve c". The cap counts characters, not bytes: ten of the
  // two-byte letters survive, 20 bytes in all.
  const std::vector<Case> cases = {
      {MacroRef::global(0), "", "Macro G01"},
      {MacroRef::of_sound(0, 0), "   ", "Macro A1"},
      {MacroRef::global(7), "  twelve chars ", "twelve cha"},
      {MacroRef::of_sound(5, 7), "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
  };
  for (const Case& c : cases) {
    Patch kit = Patch::initial();
    View view;
    view.macro_rename = c.ref;
    view.macro_rename_text = c.typed;
    // Group and fresh flag start away from their defaults so that the reset after the commit is
    // visible.
    view.macro_rename_group = 1;
    view.macro_rename_fresh = true;
    bool changed = false;
    commit_rename(kit, view, changed);
    const auto& macro = c.ref.kind == MacroRef::Kind::Global
                            ? kit.macros[c.ref.macro]
                            : kit.sounds[c.ref.sound].macros[c.ref.macro];
    EXPECT_EQ(macro.name.as_str(), c.stored) << c.typed;
    EXPECT_TRUE(changed);
    EXPECT_FALSE(view.macro_rename);
    EXPECT_EQ(view.macro_rename_group, 0u);
    EXPECT_FALSE(view.macro_rename_fresh);
  }

  // Unchanged names still mark the kit changed; no open rename leaves everything alone.
  Patch kit = Patch::initial();
  const Patch before = kit;
  View view;
  view.macro_rename = MacroRef::global(2);
  view.macro_rename_text = std::string(kit.macros[2].name.as_str());
  bool changed = false;
  commit_rename(kit, view, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(kit, before);
  changed = false;
  // The first commit cleared `macro_rename`, so this call finds nothing to do and must leave
  // `changed` false.
  commit_rename(kit, view, changed);
  EXPECT_FALSE(changed);

  // Out of range: nothing stored, the rename still ends.
  view.macro_rename = MacroRef::of_sound(6, 0);
  view.macro_rename_text = "x";
  commit_rename(kit, view, changed);
  EXPECT_EQ(kit, before);
  EXPECT_FALSE(view.macro_rename);
}

}  // namespace
}  // namespace dobrix::macros
