/*
 * Checks the control column's snapshot and zero buttons: a long press stores the current values, a
 * short click recalls them, and the zero button sends every macro to 0. Recalls are seen as glide
 * calls on the recording host, since the editor leaves its own patch values alone. Such a call
 * lists the target values and then the glide length in quarter notes, with the sound index first
 * for a sound.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/macros/tests/mix_rig.h"

namespace dobrix::macros {
namespace {

using dobrix::testing::HostCall;
using dobrix::testing::MixRig;

class MacroSnap : public dobrix::testing::TempHome {};

std::array<std::int32_t, kKitMacros> kit_values(const Patch& kit) {
  std::array<std::int32_t, kKitMacros> v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = kit.macros[i].value;
  return v;
}

std::size_t glides(const dobrix::testing::RecordingHost& host) {
  return host.calls_of("glide_global").size() + host.calls_of("glide_sound").size();
}

// Values 3, 6, ... in the kit and the host.
void number_the_macros(MixRig& rig) {
  // Distinct values that are not zero (3 up to 48) make a swapped, missing or zeroed macro show up
  // in a comparison.
  for (std::size_t i = 0; i < kKitMacros; ++i) {
    rig.h.patch.macros[i].value = static_cast<std::int32_t>(3 * (i + 1));
  }
  rig.seed_host();
  rig.h.frame();
}

TEST_F(MacroSnap, LongPressStoresOnceAndTheReleaseDoesNotRecall) {
  struct Case {
    double held;  // seconds between the press frame and the next frame
    bool stores;
  };
  for (const Case c : {Case{0.39, false}, Case{0.41, true}}) {
    MixRig rig;
    number_the_macros(rig);
    rig.host().calls.clear();
    const auto at = rig.control_button(std::nullopt, 0);
    rig.h.press(at.first, at.second);
    rig.h.frame();
    // The following frame supplies the remaining 0.016 s, so the advance is 0.374 or 0.394 for
    // holds of 0.39 and 0.41, just either side of the long-press limit.
    rig.h.ui().advance(c.held - 0.016);
    rig.h.frame();
    EXPECT_EQ(rig.h.patch.macro_snaps[0].has_value(), c.stores) << c.held;
    if (c.stores) {
      EXPECT_EQ(*rig.h.patch.macro_snaps[0], kit_values(rig.h.patch));
    }
    rig.h.release(at.first, at.second);
    rig.h.frames(2);
    // The 0.39 press ends as a click on an empty slot, which recalls nothing. After 0.41 the slot
    // is filled, but the release that ends a storing press must not act as a click.
    EXPECT_EQ(glides(rig.host()), 0u) << c.held;
    EXPECT_EQ(rig.h.patch.macro_snaps[0].has_value(), c.stores) << c.held;
  }
}

TEST_F(MacroSnap, ShortClicksRecallStoredSlotsOnly) {
  MixRig rig;
  const std::array<std::int32_t, kKitMacros> snap = {1, 2, 3, 4, 5, 6, 7, 8,
                                                     9, 10, 11, 12, 13, 14, 15, 16};
  rig.h.patch.macro_snaps[1] = snap;
  rig.h.patch.macro_glide = MacroGlide::over(Division::N1_4);
  rig.h.frame();
  rig.host().calls.clear();

  rig.click(rig.control_button(std::nullopt, 0));  // empty
  EXPECT_EQ(glides(rig.host()), 0u);
  EXPECT_FALSE(rig.h.patch.macro_snaps[0]);

  const Patch before = rig.h.patch;
  rig.click(rig.control_button(std::nullopt, 1));
  std::vector<double> numbers(snap.begin(), snap.end());
  // A glide of 1/4 lasts one quarter note, hence 1.0 after the 16 values.
  numbers.push_back(1.0);
  EXPECT_EQ(rig.host().calls_of("glide_global"), (std::vector<HostCall>{{"glide_global", {}, numbers}}));
  EXPECT_EQ(rig.h.patch, before);  // the engine moves the values, not the editor
}

TEST_F(MacroSnap, ZeroAllGlidesEveryMacroToZero) {
  MixRig rig;
  number_the_macros(rig);
  rig.h.patch.macro_glide = MacroGlide::over(Division::N4_1);
  rig.h.frame();
  rig.host().calls.clear();
  const auto values = kit_values(rig.h.patch);
  // Buttons 0 to 3 are the snapshot slots, and button 4 is the zero button.
  rig.click(rig.control_button(std::nullopt, 4));
  std::vector<double> numbers(16, 0.0);
  // 4/1 is four whole notes, so 16 quarters.
  numbers.push_back(16.0);
  EXPECT_EQ(rig.host().calls_of("glide_global"), (std::vector<HostCall>{{"glide_global", {}, numbers}}));
  EXPECT_EQ(kit_values(rig.h.patch), values);
}

TEST_F(MacroSnap, SoundRecallGlidesTheSound) {
  struct Case {
    MacroGlide glide;
    double length;
  };
  // An eighth-note triplet is a third of a quarter in single precision (printed 0.3333333).
  for (const Case c : {Case{MacroGlide::instant(), 0.0},
                       Case{MacroGlide::over(Division::N1_8t), double(1.0f / 3.0f)}}) {
    MixRig rig;
    // The left area shows sound 3, so the leading 3.0 in the call is the sound and not the area
    // index 0.
    rig.h.view.macro_tabs = {3, 1};
    const std::array<std::int32_t, kSoundMacros> snap = {9, 8, 7, 6, 5, 4, 3, 2};
    rig.h.patch.sounds[3].macro_snaps[2] = snap;
    rig.h.patch.sounds[3].macro_glide = c.glide;
    rig.h.frames(2);
    rig.host().calls.clear();
    rig.click(rig.control_button(0, 2));
    std::vector<double> numbers{3.0};
    numbers.insert(numbers.end(), snap.begin(), snap.end());
    // Numbers are compared exactly, so the length must be the single-precision third widened to
    // double; 1.0 / 3.0 in double would not match.
    numbers.push_back(c.length);
    EXPECT_EQ(rig.host().calls_of("glide_sound"), (std::vector<HostCall>{{"glide_sound", {}, numbers}}));
    EXPECT_TRUE(rig.host().calls_of("glide_global").empty());
  }
}

}  // namespace
}  // namespace dobrix::macros
