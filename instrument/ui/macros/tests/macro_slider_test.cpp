/*
 * Checks the slider from the pure height-to-value mapping up to the calls a click or drag sends to
 * the host. An edit must reach the recording host as begin, value writes and end on the macro's
 * own key, and must land in the patch as well. The tests clear the recorded calls just before the
 * input so that earlier frames don't count.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "instrument/ui/macros/slider_column.h"
#include "instrument/ui/macros/tests/mix_rig.h"

namespace dobrix::macros {
namespace {

using dobrix::testing::HostCall;
using dobrix::testing::MixRig;

class MacroSlider : public dobrix::testing::TempHome {};

// The gesture and value calls on one key, in order.
std::vector<HostCall> calls_on(const dobrix::testing::RecordingHost& host, ParamKey key) {
  // Filtering by key and by these three operations keeps calls for other macros out, so positions
  // in the result can be compared directly.
  std::vector<HostCall> out;
  for (const HostCall& c : host.calls) {
    if (c.key == key && (c.op == "begin" || c.op == "set_plain" || c.op == "end")) {
      out.push_back(c);
    }
  }
  return out;
}

TEST(MacroSliderValue, HeightToValue) {
  struct Case {
    float top, bottom, py;
    std::int32_t value;
  };
  // With a height of 110, a pointer at 82.5 gives (110 - 82.5) / 110 * 127 = 31.75. In the 1-point
  // case the pointer is at the top, which would give 127 without the height guard; the zero-height
  // case would divide by zero.
  const std::vector<Case> cases = {
      {0, 110, 82.5f, 32},   // 31.75 rounds up
      {0, 110, 55.0f, 64},   // 63.5 rounds away from zero
      {0, 110, -40.0f, 127}, {0, 110, 300.0f, 0},
      {10, 11, 10.0f, 0},    // at most 1 point high
      {10, 10, 0.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(slider_value(c.top, c.bottom, c.py), c.value) << c.py;
}

TEST_F(MacroSlider, ClickWritesOnceInsideItsOwnGesture) {
  MixRig rig;
  const ParamKey key = ParamKey::global_macro(0);
  rig.host().calls.clear();
  rig.click(rig.slider_point(std::nullopt, 0, 0.25f));
  const std::vector<HostCall> calls = calls_on(rig.host(), key);
  // Stops the test before the fixed indexes below could read past the end.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], (HostCall{"begin", key}));
  EXPECT_EQ(calls[1], (HostCall{"set_plain", key, {32.0}}));
  EXPECT_EQ(calls[2], (HostCall{"end", key}));
  for (std::size_t i = 3; i < calls.size(); ++i) EXPECT_EQ(calls[i], calls[1]);  // the push
  EXPECT_EQ(rig.h.patch.macros[0].value, 32);
  EXPECT_FALSE(rig.h.view.dragging);
}

TEST_F(MacroSlider, DragsPastTheEndsClampAndCloseTheirGesture) {
  struct Case {
    std::string name;
    float to_y;  // design points from the slider's top
    std::int32_t value;
  };
  const std::vector<Case> cases = {{"above the top", -60.0f, 127}, {"below the bottom", 200.0f, 0}};
  for (const Case& c : cases) {
    MixRig rig;
    const ParamKey key = ParamKey::global_macro(0);
    // 50 differs from both expected ends, 127 and 0, so neither result can be a leftover.
    rig.h.patch.macros[0].value = 50;
    rig.seed_host();
    rig.h.frame();
    rig.host().calls.clear();
    const auto from = rig.slider_point(std::nullopt, 0, 0.5f);
    // The drag starts on the slider and ends outside it, so the value must keep following the
    // pointer there and clamp.
    rig.h.drag(from, {from.first, MixRig::kKitMacrosY + c.to_y}, 3);
    const std::vector<HostCall> calls = calls_on(rig.host(), key);
    ASSERT_GE(calls.size(), 3u) << c.name;
    EXPECT_EQ(calls.front().op, "begin") << c.name;
    std::optional<HostCall> last_write;
    std::size_t ends = 0;
    for (const HostCall& call : calls) {
      if (call.op == "set_plain") last_write = call;
      if (call.op == "end") ++ends;
    }
    // The gesture must close after the final write, and exactly once; the number of writes in
    // between is left open because it depends on the drag steps.
    EXPECT_EQ(calls.back().op, "end") << c.name;
    EXPECT_EQ(ends, 1u) << c.name;
    ASSERT_TRUE(last_write) << c.name;
    EXPECT_EQ(last_write->numbers, std::vector<double>{double(c.value)}) << c.name;
    EXPECT_EQ(rig.h.patch.macros[0].value, c.value) << c.name;
    EXPECT_FALSE(rig.h.view.dragging) << c.name;
  }
}

TEST_F(MacroSlider, SoundAreaSlidersUseTheSoundMacroKey) {
  MixRig rig;
  // The right area shows sound 4, so area index 1 and sound index 4 differ and a mix-up of the two
  // would pick the wrong key.
  rig.h.view.macro_tabs = {0, 4};
  rig.h.frames(2);
  rig.host().calls.clear();
  rig.click(rig.slider_point(1, 2, 0.5f));
  const ParamKey key = ParamKey::sound_macro(4, 2);
  const std::vector<HostCall> calls = calls_on(rig.host(), key);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], (HostCall{"set_plain", key, {64.0}}));
  // The sound index sits at bit 8 and the macro index at bit 16 of the raw key.
  EXPECT_EQ(key.raw(), 33u | 4u << 8 | 2u << 16);
  EXPECT_EQ(rig.h.patch.sounds[4].macros[2].value, 64);
}

}  // namespace
}  // namespace dobrix::macros
