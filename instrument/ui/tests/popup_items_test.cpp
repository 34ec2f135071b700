/*
 * Checks two things the editor derives from its current state: the rows of a popup menu, built
 * from the view, the kit and the host, and the list of keys the editor claims, built from the view
 * and the saved keyboard settings. Those settings sit behind a cache that outlives a single test,
 * so the fixture gives each test a temporary home and clears the cache on both sides of it. Both
 * groups of tests use this one fixture, the second under an alias.
 */
#include "instrument/ui/frame/popup_items.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/ui_key.h"
#include "instrument/core/support_dir.h"
#include "instrument/ui/frame/claimed_keys.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/testing/recording_host.h"

namespace dobrix {
namespace {

class PopupItems : public testing::TempHome {
 protected:
  // The cache is cleared once the temporary home is in place, so the next read of the settings
  // looks there.
  void SetUp() override {
    TempHome::SetUp();
    keys::reset_cache_for_tests();
  }
  // Runs in the reverse order of SetUp, so no setting from this test is still cached when the
  // temporary home goes.
  void TearDown() override {
    keys::reset_cache_for_tests();
    TempHome::TearDown();
  }
  // Builds the rows anew from the members on each call, so a test can change the view or the kit
  // and ask again.
  std::vector<widgets::MenuItem> rows(const MenuKind& kind) {
    return popup_items(view, kit, host, kind);
  }

  View view;
  Patch kit = Patch::initial();
  testing::RecordingHost host;
};
using ClaimedKeys = PopupItems;

TEST_F(PopupItems, ScaleRowsAndTheCheckedOne) {
  view.scale_percent = 90;
  const std::vector<widgets::MenuItem> items = rows(MenuKind::UiScale{});
  std::vector<std::string> labels;
  for (const widgets::MenuItem& item : items) {
    labels.push_back(item.label);
    // Holds for every row, so a second checked row would fail as well.
    EXPECT_EQ(item.checked, item.label == "90%");
    EXPECT_EQ(item.icon_set, widgets::ICONS_NONE);
  }
  EXPECT_EQ(labels,
            (std::vector<std::string>{"50%", "75%", "80%", "85%", "90%", "100%", "110%", "125%"}));
  EXPECT_TRUE(items[4].checked);
}

// Sound 0 has Tri, row 3, and sound 3 has Saw, row 2. With pad 3 selected, only page 0 follows the
// pad; pages 1 and 2 show the wave of sound 0.
TEST_F(PopupItems, SoundMenusDescribeSoundZeroAwayFromTheSoundPage) {
  kit.sounds[0].osc[1].wave = Wave::Tri;
  kit.sounds[3].osc[1].wave = Wave::Saw;
  view.pad = 3;
  struct Case {
    std::size_t page;
    std::size_t checked;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 3}, Case{2, 3}}) {
    view.page = c.page;
    const std::vector<widgets::MenuItem> items = rows(MenuKind::Wave{1});
    ASSERT_EQ(items.size(), 9u);
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].checked, i == c.checked) << "page " << c.page << " row " << i;
    }
  }
}

TEST_F(PopupItems, ListsOfTheOtherKinds) {
  kit.midi_channel = 16;
  const std::vector<widgets::MenuItem> channels = rows(MenuKind::MidiChannel{});
  // Row 0 stands ahead of the 16 channels, so channel n is row n and channel 16 is the last row.
  ASSERT_EQ(channels.size(), 17u);
  EXPECT_TRUE(channels[16].checked);
  EXPECT_TRUE(rows(MenuKind::Presets{}).empty());
  EXPECT_TRUE(rows(MenuKind::Kits{}).empty());
  EXPECT_EQ(rows(MenuKind::MacroCc{MacroRef::global(2)}).size(), 128u);
  EXPECT_EQ(rows(MenuKind::Glide{2}).size(), 14u);
  EXPECT_EQ(rows(MenuKind::KeysPlay{}).size(), 3u);
  EXPECT_TRUE(rows(MenuKind::KeysPlay{})[0].checked);
}

// The keys are compared as vectors, so their order counts as well as their presence.
TEST_F(ClaimedKeys, FollowTheStateAndTheKeyboardSettings) {
  using K = varne::UiKey;
  const std::vector<K> digits = {K::Num1, K::Num2, K::Num3, K::Num4, K::Num5, K::Num6};
  auto with = [&](std::vector<K> tail) {
    std::vector<K> keys = digits;
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
  };
  // Each update flips its setting, so this turns both off only when starting from the defaults.
  // The loop below restores those before every case.
  auto keys_off = [] {
    keys::update(keys::InvertPresetKeys{true});
    keys::update(keys::InvertTriggerKeys{true});
  };
  struct Case {
    std::string what;
    std::function<void(View&)> set;
    std::vector<K> keys;
    std::function<void()> settings = {};
  };
  // Typing, a taken keyboard, a rename and a bank edit replace the whole list with Escape and
  // Enter. A confirmation, the about box and a learn target add Escape to the page's usual keys,
  // and the wire card adds Enter too. Comma, Period and M belong to the sound page only.
  const std::vector<Case> cases = {
      {"defaults, sound page", [](View&) {}, with({K::Comma, K::Period, K::M})},
      {"mix page", [](View& v) { v.page = 1; }, digits},
      {"settings page", [](View& v) { v.page = 2; }, digits},
      {"both settings off, sound page", [](View&) {}, {K::M}, keys_off},
      {"both settings off, mix page", [](View& v) { v.page = 1; }, {}, keys_off},
      {"typing", [](View& v) { v.typing = varne::WidgetId::of("f"); }, {K::Escape, K::Enter}},
      {"keyboard taken", [](View& v) { v.keyboard_taken = true; }, {K::Escape, K::Enter}},
      {"macro rename",
       [](View& v) { v.macro_rename = MacroRef::global(1); },
       {K::Escape, K::Enter}},
      {"bank edit", [](View& v) { v.bank_edit = BankEdit{}; }, {K::Escape, K::Enter}},
      {"a confirmation",
       [](View& v) {
         v.confirm = OpenConfirm{ConfirmKind::LoadSound{0}, {}};
       },
       with({K::Comma, K::Period, K::M, K::Escape})},
      {"the about box", [](View& v) { v.about_open = true; },
       with({K::Comma, K::Period, K::M, K::Escape})},
      {"the wire card", [](View& v) { v.wire_card.state = WireCard::State::OpenNew; },
       with({K::Comma, K::Period, K::M, K::Escape, K::Enter})},
      {"a learn target on the mix page",
       [](View& v) {
         v.page = 1;
         v.learn = LearnSelection{LearnTarget::of_macro(MacroRef::global(0)), {}};
       },
       with({K::Escape})},
  };
  for (const Case& c : cases) {
    // The file goes first and the cache second, so the next read finds neither and falls back to
    // the defaults. Otherwise a case that turned the settings off would affect the ones after it.
    std::filesystem::remove(*support_dir() / "keys.json");
    keys::reset_cache_for_tests();
    if (c.settings) c.settings();
    View v;
    c.set(v);
    EXPECT_EQ(claimed_editor_keys(v), c.keys) << c.what;
  }
}

}  // namespace
}  // namespace dobrix
