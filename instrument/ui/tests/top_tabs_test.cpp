/*
 * Draws the top bar on its own and checks the MIDI flash, tab widths, tempo read-out and clicks.
 * The flash and width rules are first tested as plain functions with fixed numbers, while the
 * other tests seed the harness, run a frame and search the recorded paint ops by text. Click
 * targets are the centres of painted texts, so a frame has to run before a position is looked up.
 * Clicks are followed by two frames before the view and patch are examined.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/sound/midi_flash.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/sound/tab_layout.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/frame/top_tabs.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::RecordingHost;
using varne::PaintOp;

class TopTabs : public testing::TempHome {};

// The top bar alone, at the harness's scale.
bool tabs_tabs_only(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
  theme::set_scale(ui.rect().width() / theme::BASE_WIDTH);
  bool changed = false;
  // `changed` is written through the step while the tabs are drawn, so it is read only after that
  // call.
  FrameStep step{ui, view, kit, host, viz, {ui.rect().x0, ui.rect().y0}, changed};
  sound::tabs(step);
  return changed;
}

// The first text op drawing `text`, if any.
std::optional<PaintOp> tabs_text_op(const FrameHarness& h, const std::string& text) {
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) return op;
  }
  return std::nullopt;
}

// The centre of the text `text` in design points.
std::pair<float, float> tabs_centre_of(const FrameHarness& h, const std::string& text) {
  std::optional<PaintOp> op = tabs_text_op(h, text);
  EXPECT_TRUE(op.has_value()) << text;
  // The failed expectation above does not stop the test, so a missing text yields the origin
  // instead of dereferencing an empty optional.
  if (!op) return {0.0f, 0.0f};
  return {(op->rect.x0 + op->rect.x1) * 0.5f / h.scale(), (op->rect.y0 + op->rect.y1) * 0.5f / h.scale()};
}

TEST_F(TopTabs, MidiFlashFadesOverItsLast25Ms) {
  struct Case {
    std::uint32_t age;
    std::uint8_t label_alpha;
    std::optional<std::uint8_t> alpha;
  };
  // The flash keeps the label's alpha up to 50 ms and is gone at 75. The values in between fit a
  // cubic fade: at 62 ms, 13 of 25 ms are left, 0.52 cubed is about 0.141, and that gives 36 of
  // 255 or 22 of 153.
  const std::vector<Case> cases = {
      {40, 255, 255}, {62, 255, 36}, {80, 255, std::nullopt},
      {40, 153, 153}, {62, 153, 22}, {80, 153, std::nullopt},
      {50, 255, 255}, {75, 255, std::nullopt},
  };
  const std::uint32_t now = 100000;
  for (const Case& c : cases) {
    EXPECT_EQ(sound::flash_alpha(now, now - c.age, c.label_alpha), c.alpha)
        << c.age << " ms at " << int{c.label_alpha};
  }
  // Taken as unsigned, this age would wrap to 4294967291; taken as signed it would be -5, which
  // must not pass for a fresh flash.
  EXPECT_EQ(sound::flash_alpha(now, now + 5, 255), std::nullopt) << "a stamp after now";
  EXPECT_EQ(sound::flash_alpha(now, 0, 255), std::nullopt) << "never triggered";
}

TEST_F(TopTabs, MidiFlashBarSitsUnderTheLabel) {
  FrameHarness h(0.5f, tabs_tabs_only);
  // The stamp is 10 ms old against the real clock, which leaves about 40 ms for the frame to be
  // drawn before the fade would alter the colour checked below.
  h.viz->cells.midi_ms[2].store(Viz::now_ms() - 10);
  h.frame();
  const PaintOp label = *tabs_text_op(h, std::string(h.patch.sounds[2].name.sound_str()));
  const PaintOp* bar = nullptr;
  for (const PaintOp& op : h.ops()) {
    // The bar is recognised by its lower edge, 73 design points or 36.5 pixels at this scale. That
    // product is exact in a float, so plain equality works. The pointer refers into the recorded
    // ops, so no further frame may run while it is in use.
    if (op.kind == PaintOp::Kind::RectFilled && op.rect.y1 == 73.0f * 0.5f) bar = &op;
  }
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->rect.height(), 1.0f) << "max(2 s, 1) at 50 %";
  EXPECT_NEAR(bar->rect.x0, label.rect.x0, 1.0f);
  EXPECT_EQ(bar->color, theme::fade(label.color, 153)) << "the unselected label's colour";
}

TEST_F(TopTabs, NarrowLabelsKeepAMinimumTab) {
  // A label of 5 with 6 of padding on each side would make a tab of 17, so it is raised to 24. The
  // next label starts at 352, which fits a label width floored at 12 plus a step of 40.
  const sound::TabSpan narrow = sound::tab_span(300.0f, 5.0f);
  EXPECT_FLOAT_EQ(narrow.right - narrow.left, 24.0f);
  EXPECT_FLOAT_EQ(narrow.next_x - 300.0f, 52.0f);
  // A label of 50 gets the plain rule: 6 of padding on each side gives 294 to 356, and the next
  // label starts 40 after this one ends, at 390.
  const sound::TabSpan wide = sound::tab_span(300.0f, 50.0f);
  EXPECT_FLOAT_EQ(wide.left, 294.0f);
  EXPECT_FLOAT_EQ(wide.right, 356.0f);
  EXPECT_FLOAT_EQ(wide.next_x, 390.0f);
}

TEST_F(TopTabs, TempoSource) {
  struct Case {
    std::string name;
    bool override_clock;
    bool midi;
    float midi_bpm;
    float host_bpm;
    std::string value;
    std::string label;
  };
  // The rows fix the order of the sources: the kit's own clock wins over a running MIDI clock,
  // which wins over the host. Values are rounded, so 99.5 reads 100 and 128.4 reads 128. A host
  // tempo of 1 or 0 counts as no tempo and shows dashes.
  const std::vector<Case> cases = {
      {"the kit's clock", true, true, 99.5f, 128.4f, "- 120 +", "[sync]"},
      {"a MIDI clock", false, true, 99.5f, 128.4f, "- 100 +", "[midi]"},
      {"a host at 1 BPM", false, false, 0.0f, 1.0f, "- --- +", "[sync]"},
      {"no transport", false, false, 0.0f, 0.0f, "- --- +", "[sync]"},
      {"the host's", false, false, 0.0f, 128.4f, "- 128 +", "[sync]"},
  };
  for (const Case& c : cases) {
    // The host is declared before the harness that uses it, so it is destroyed after it.
    RecordingHost host;
    host.bpm = c.host_bpm;
    FrameHarness h(1.0f, host, tabs_tabs_only);
    h.patch.clock_override = c.override_clock;
    h.viz->cells.midi.store(c.midi ? 1 : 0);
    h.viz->cells.bpm.store(c.midi_bpm);
    h.frame();
    EXPECT_TRUE(tabs_text_op(h, c.value).has_value()) << c.name;
    std::optional<PaintOp> label = tabs_text_op(h, c.label);
    ASSERT_TRUE(label.has_value()) << c.name;
    EXPECT_NEAR(label->rect.x1, 1517.0f, 1.0f) << c.name << ": right-aligned to 1517";
  }
}

TEST_F(TopTabs, Clicks) {
  {
    SCOPED_TRACE("a double-click on another tab keeps the open rename and opens its own");
    FrameHarness h(1.0f, tabs_tabs_only);
    h.frame();
    // The position is taken before the rename of sound 0 begins, and both clicks reuse it.
    const auto third = tabs_centre_of(h, std::string(h.patch.sounds[2].name.sound_str()));
    sound::begin_sound_rename(h.view, h.patch, 0);
    h.view.rename_text = "Kick Two";
    h.frame();
    h.click(third.first, third.second);
    h.frames(2);
    // The second click lands on the same spot two frames after the first, close enough to count as
    // a double-click. The rename then moves from pad 0 to pad 2, so the keyboard stays taken.
    h.click(third.first, third.second);
    h.frames(2);
    EXPECT_EQ(h.patch.sounds[0].name.sound_str(), "Kick Two");
    EXPECT_EQ(h.view.pad, 2u);
    EXPECT_TRUE(h.view.keyboard_taken);
    EXPECT_EQ(h.view.renaming_pad, 2u);
  }
  {
    SCOPED_TRACE("the wordmark keeps the open rename and opens the about box");
    FrameHarness h(1.0f, tabs_tabs_only);
    h.frame();
    const auto mark = tabs_centre_of(h, "Dobrix");
    sound::begin_sound_rename(h.view, h.patch, 0);
    h.view.rename_text = "Snap";
    h.frame();
    h.click(mark.first, mark.second);
    h.frames(2);
    EXPECT_EQ(h.patch.sounds[0].name.sound_str(), "Snap");
    // Unlike the double-click on a tab, this click opens no new rename, so the keyboard has to be
    // free again.
    EXPECT_FALSE(h.view.keyboard_taken);
    EXPECT_TRUE(h.view.about_open);
  }
  {
    SCOPED_TRACE("clock-sync flips the override; Mix & perform closes the popups");
    FrameHarness h(1.0f, tabs_tabs_only);
    h.frame();
    const auto sync = tabs_centre_of(h, "[sync]");
    h.click(sync.first, sync.second);
    h.frames(2);
    EXPECT_TRUE(h.patch.clock_override);

    const auto mix = tabs_centre_of(h, "Mix & perform");
    // Menu and confirm both start closed, so one toggle opens each. Their anchor rects are
    // arbitrary, as only the closing is checked.
    h.view.toggle_menu(MenuKind::Wave{1}, varne::Rect{0, 0, 10, 10});
    h.view.toggle_confirm(ConfirmKind::LoadSound{0}, varne::Rect{0, 0, 10, 10});
    h.click(mix.first, mix.second);
    h.frames(2);
    EXPECT_EQ(h.view.page, 1u);
    EXPECT_FALSE(h.view.menu.has_value());
    EXPECT_FALSE(h.view.confirm.has_value());
  }
}

}  // namespace
}  // namespace dobrix
