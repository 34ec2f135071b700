/*
 * Checks stepping to the previous or next catalog kit and applying one by its menu path. A step
 * picks an index from the view or from a match on the patch, then replaces the patch, sends the
 * parameters to the host and reports through the changed flag. Tests run either inside an editor
 * frame or straight on a view, patch and recording host.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/library_steps/kit_step.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/testing/frame_harness.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using KitStep = testing::TempHome;

// A kit no catalog kit matches.
Patch kit_step_unmatched() {
  Patch kit = Patch::initial();
  kit.sounds[0].level = 3;
  return kit;
}

// The catalog kit a working kit now holds.
std::optional<std::size_t> kit_step_found(const Patch& kit) { return kits::cache(false)->find(kit); }

// A step as the status bar's buttons make it, inside an editor frame.
void kit_step_button(FrameHarness& h, int direction) {
  // Starts false for each press, so the check after the frame proves that this step set it.
  bool changed = false;
  h.frame([&](varne::Ui& ui) {
    FrameStep step{ui, h.view, h.patch, h.host(), *h.viz, {ui.rect().x0, ui.rect().y0}, changed};
    step_kit(step, direction);
  });
  EXPECT_TRUE(changed);
}

TEST_F(KitStep, StepsWrapAndStartFromTheEndsWithoutAMatch) {
  struct Case {
    std::string name;
    std::optional<std::size_t> kit_index;
    int direction;
    std::size_t want;
  };
  // The catalog holds 16 kits, 0 to 15, so next from 15 gives 0 and previous from 0 gives 15.
  // Index 40 is out of range, so the patch is matched instead; it matches nothing, and next starts
  // at 0.
  const std::vector<Case> cases = {
      {"unmatched, previous", std::nullopt, -1, 15},
      {"unmatched, next", std::nullopt, +1, 0},
      {"next from the last wraps", 15, +1, 0},
      {"previous from the first wraps", 0, -1, 15},
      {"a stale index matches instead", 40, +1, 0},
  };
  for (const Case& c : cases) {
    FrameHarness h(1.0f);
    h.patch = kit_step_unmatched();
    h.view.kit_index = c.kit_index;
    const std::uint64_t revision = h.view.revision;
    kit_step_button(h, c.direction);
    EXPECT_EQ(h.view.kit_index, c.want) << c.name;
    // Matches the patch itself, so a step that moved the index without loading the kit would fail
    // here.
    EXPECT_EQ(kit_step_found(h.patch), c.want) << c.name;
    EXPECT_EQ(h.view.revision, revision + 1) << c.name;
  }
}

TEST_F(KitStep, BasicsKeepTheKitFieldsAndDemoSendsItsChannel) {
  FrameHarness h(1.0f);
  Patch kit = kit_step_unmatched();
  // Three values that a basics kit must leave alone, while a demo kit brings its own mixer and
  // channel.
  kit.midi_channel = 9;
  kit.mixer.master = 33;
  kit.clock_bpm = 99;
  h.patch = kit;
  bool changed = false;
  step_kit(h.view, h.patch, h.host(), +1, changed);  // basics "1 simple"
  EXPECT_TRUE(changed);
  EXPECT_EQ(h.patch.midi_channel, 9);
  EXPECT_EQ(h.patch.mixer.master, 33);
  EXPECT_EQ(h.patch.clock_bpm, 99);
  EXPECT_TRUE(h.recording()->calls_of("set_midi_channel").empty());

  // The patch still holds the first basics kit, yet the step goes to 10: a valid index in the view
  // wins over matching the contents.
  h.view.kit_index = 9;  // basics "10": the next is demo "kit 1"
  step_kit(h.view, h.patch, h.host(), +1, changed);
  EXPECT_EQ(h.view.kit_index, 10u);
  const Patch demo = kits::demo_patch(0);
  EXPECT_EQ(h.patch.mixer, demo.mixer);
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel"),
            (std::vector<HostCall>{{"set_midi_channel", std::nullopt, {double(demo.midi_channel)}}}));
}

TEST_F(KitStep, AStepSendsEveryParameterInHostOrder) {
  RecordingHost host;
  // The sends below are expected even though this host answers false to automates.
  host.automate = false;
  View view;
  Patch kit = kit_step_unmatched();
  bool changed = false;
  step_kit(view, kit, host, +1, changed);
  const std::vector<HostCall> sets = host.calls_of("set_plain");
  ASSERT_EQ(sets.size(), kParamCount);
  const auto keys = ParamKey::all();
  for (std::size_t i = 0; i < kParamCount; ++i) {
    ASSERT_EQ(sets[i].key, keys[i]) << i;
    // Read from kit after the step, so each number sent must equal what the patch now holds.
    ASSERT_EQ(sets[i].numbers.at(0), read_plain(kit, keys[i])) << i;
  }
}

TEST_F(KitStep, ABusyCatalogAppliesNothing) {
  (void)kits::cache(true);
  RecordingHost host;
  Patch kit = kit_step_unmatched();
  const Patch before = kit;
  bool changed = false;
  kits::set_catalog_busy_for_tests(true);
  const std::pair<bool, std::size_t> busy = apply_kit(kit, host, std::vector<std::size_t>{1, 1}, changed);
  // The busy flag outlives this call, so it is cleared before the later apply_kit calls, which
  // need the catalog.
  kits::set_catalog_busy_for_tests(false);
  // The path is still resolved while busy: demo child 1 is 10 + 1 = 11. Only the bool tells
  // whether the kit was applied.
  EXPECT_EQ(busy, std::make_pair(false, std::size_t(11)));
  EXPECT_EQ(kit, before);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(host.calls.empty());

  // A path that names no kit gives 0, which is also a valid index, so the bool has to be read
  // first.
  EXPECT_EQ(apply_kit(kit, host, std::vector<std::size_t>{1}, changed),
            std::make_pair(false, std::size_t(0)));
  EXPECT_EQ(apply_kit(kit, host, std::vector<std::size_t>{1, 1}, changed),
            std::make_pair(true, std::size_t(11)));
  EXPECT_TRUE(changed);
  EXPECT_EQ(kit_step_found(kit), std::optional<std::size_t>(11));
}

}  // namespace
}  // namespace dobrix
