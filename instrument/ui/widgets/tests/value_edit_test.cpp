/*
 * Drives the value field through a test harness with queued pointer and key input, one frame at a
 * time, and compares the gesture of each frame with the one expected. The main test runs a table
 * of short scripts, built from helpers that pair an input with the frames it needs; the others
 * look at the state kept in the view, at click-through and at the cursor. The harness and the view
 * are rebuilt for each script, while the theme's scale outlives them and is put back after each
 * test.
 */
#include "instrument/ui/widgets/value_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/response.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/value_gesture.h"

namespace dobrix::widgets::value_edit_tests {
namespace {

using varne::Ui;
using varne::UiKey;
using varne::WidgetId;
using varne::testing::UiHarness;
using Code = ValueGesture::Code;

// A field 100 points wide; positions below are measured from its left edge.
constexpr float kLeft = 50.0f;
constexpr float kMid = 33.0f;
constexpr varne::Rect kField{kLeft, 20.0f, kLeft + 100.0f, 46.0f};
const WidgetId kFieldId = WidgetId::of("test-value");

constexpr ValueGesture kIdle = ValueGesture::idle();
constexpr ValueGesture kStarted = ValueGesture::of(Code::DragStarted);
constexpr ValueGesture kEnded = ValueGesture::of(Code::DragEnded);
constexpr ValueGesture kReset = ValueGesture::of(Code::Reset);
constexpr ValueGesture kTyping = ValueGesture::of(Code::StartTyping);
constexpr ValueGesture kDown = ValueGesture::steps(-1);
constexpr ValueGesture kUp = ValueGesture::steps(1);

std::string name_of(const ValueGesture& g) {
  return std::to_string(static_cast<int>(g.code)) + "/" + std::to_string(g.count);
}

// Input queued before a run of frames, and the gesture each of those frames gives.
struct Step {
  // Runs once, before the first of the frames; the later ones get no new input from the test.
  std::function<void(UiHarness&)> input;
  std::vector<ValueGesture> frames;
};

// A press alone answers nothing, since it may still become a click or a drag.
Step press(float x, float y = kMid) {
  return {[=](UiHarness& h) { h.press(kLeft + x, y); }, {kIdle}};
}
Step move(float x, float y, ValueGesture expect) {
  return {[=](UiHarness& h) { h.move(kLeft + x, y); }, {expect}};
}
Step release(float x, float y, ValueGesture expect) {
  return {[=](UiHarness& h) { h.release(kLeft + x, y); }, {expect}};
}
// A click takes two frames: the press, then the release that answers.
Step click(float x, ValueGesture expect) {
  return {[=](UiHarness& h) { h.click(kLeft + x, kMid); }, {kIdle, expect}};
}
// A key answers in the frame that takes it; the idle frame after it shows that the answer is given
// once.
Step key(UiKey k, ValueGesture expect) {
  return {[=](UiHarness& h) { h.key(k); }, {expect, kIdle}};
}

class ValueEdit : public ::testing::Test {
 protected:
  // Without this a case at scale 0.5 could leave its scale to the next test.
  void TearDown() override { theme::set_scale(1.0f); }
};

TEST_F(ValueEdit, GesturesFrameByFrame) {
  struct Case {
    std::string name;
    float scale = 1.0f;
    bool alt = false;
    bool drag_only = false;
    std::vector<Step> steps;
  };
  // Two points of travel, right and up added together, make one step. From 50 to 57 passes the
  // slop and starts the drag; 58 is one point on, half a step, and 59 completes it. 3 right and 3
  // up is 6 points, so 3 steps, while 3 right and 3 down cancel out. At half scale one point on
  // screen is two design points, a step each.
  const std::vector<Case> cases = {
      // The drag starts once the pointer leaves the 6-point click slop; that frame emits nothing.
      {"1 point right twice", 1.0f, false, false,
       {press(50), move(57, kMid, kStarted), move(58, kMid, kIdle), move(59, kMid, kUp),
        release(59, kMid, kEnded)}},
      {"10 up", 1.0f, false, false,
       {press(50), move(50, kMid - 7, kStarted), move(50, kMid - 17, ValueGesture::steps(5))}},
      {"3 right and 3 up", 1.0f, false, false,
       {press(50), move(50, kMid - 7, kStarted), move(53, kMid - 10, ValueGesture::steps(3))}},
      {"3 right and 3 down", 1.0f, false, false,
       {press(50), move(50, kMid - 7, kStarted), move(53, kMid - 4, kIdle)}},
      {"left", 1.0f, false, false,
       {press(50), move(43, kMid, kStarted), move(39, kMid, ValueGesture::steps(-2))}},
      // The travel counts in design points.
      {"1 point right twice at half scale", 0.5f, false, false,
       {press(50), move(57, kMid, kStarted), move(58, kMid, kUp), move(59, kMid, kUp)}},
      // A release that moves and steps in one frame ends the drag on the next.
      {"steps in the releasing frame", 1.0f, false, false,
       {press(50), move(57, kMid, kStarted), release(60, kMid, kUp),
        {[](UiHarness&) {}, {kEnded, kIdle}}}},
      {"click at 10", 1.0f, false, false, {click(10, kDown)}},
      {"click at 95", 1.0f, false, false, {click(95, kUp)}},
      {"click at 50", 1.0f, false, false, {click(50, kIdle)}},
      // Clicks more than 6 points apart, so that no two make a double-click.
      {"step zone edges", 1.0f, false, false,
       {click(17.5f, kDown), click(82, kIdle), click(18, kIdle), click(82.5f, kUp)}},
      // At half scale the step zones are 9 points.
      {"click at 10 at half scale", 0.5f, false, false, {click(10, kIdle), click(8, kDown)}},
      {"double-click at 50", 1.0f, false, false, {click(50, kIdle), click(50, kTyping)}},
      {"double-click at 10", 1.0f, false, false, {click(10, kDown), click(10, kDown)}},
      {"Alt-click at 10", 1.0f, true, false, {click(10, kReset)}},
      {"Alt-click at 50", 1.0f, true, false, {click(50, kReset)}},
      {"Alt-double-click at 50", 1.0f, true, false, {click(50, kReset), click(50, kTyping)}},
      // A keyboard activation has no position: the left end.
      {"Tab then Enter", 1.0f, false, false, {key(UiKey::Tab, kIdle), key(UiKey::Enter, kDown)}},
      {"drag-only: click", 1.0f, false, true, {click(10, kIdle), click(95, kIdle)}},
      {"drag-only: drag", 1.0f, false, true,
       {press(50), move(57, kMid, kStarted), move(61, kMid, ValueGesture::steps(2)),
        release(61, kMid, kEnded)}},
  };
  for (const Case& c : cases) {
    theme::set_scale(c.scale);
    // A new harness and view for each case, so that its first click can't pair with the last one
    // of the case before, nor an unfinished drag carry over.
    UiHarness h;
    h.modifiers.alt = c.alt;
    View view;
    ValueGesture got;
    auto frame = [&] {
      h.frame([&](Ui& ui) {
        got = c.drag_only ? drag_value(ui, view, kFieldId, kField)
                          : value_edit(ui, view, kFieldId, kField, true);
      });
    };
    frame();  // idle: the field is hittable from its second frame
    // Counts frames across the steps, the idle one above left out, to place a failure in the
    // script.
    int n = 0;
    for (const Step& step : c.steps) {
      step.input(h);
      for (const ValueGesture& want : step.frames) {
        frame();
        EXPECT_EQ(got, want) << c.name << ", frame " << n << ": got " << name_of(got)
                             << ", want " << name_of(want);
        ++n;
      }
    }
  }
}

TEST_F(ValueEdit, TheDragIsKeptInTheView) {
  UiHarness h;
  View view;
  // A leftover that the start of a drag must clear, as the 0.0f check below shows.
  view.drag_acc = 7.0f;
  auto frame = [&] {
    h.frame([&](Ui& ui) { value_edit(ui, view, kFieldId, kField, true); });
  };
  frame();
  h.press(kLeft + 50, kMid);
  frame();
  // The press is still inside the click slop, so no drag is recorded yet.
  EXPECT_EQ(view.dragging, std::nullopt);
  h.move(kLeft + 57, kMid);
  frame();
  EXPECT_EQ(view.dragging, kFieldId);
  EXPECT_EQ(view.drag_acc, 0.0f);
  h.move(kLeft + 60, kMid);
  frame();
  // Three points make 1.5 steps; the whole one goes out as a gesture and the half stays for the
  // next move.
  EXPECT_EQ(view.drag_acc, 0.5f);
  h.release(kLeft + 60, kMid);
  frame();
  EXPECT_EQ(view.dragging, std::nullopt);
}

TEST_F(ValueEdit, ADisabledFieldLetsClicksThrough) {
  const WidgetId beneath = WidgetId::of("test-beneath");
  for (bool enabled : {false, true}) {
    UiHarness h;
    View view;
    ValueGesture got;
    bool clicked_beneath = false;
    varne::CursorIcon cursor = varne::CursorIcon::Default;
    auto frame = [&] {
      h.frame([&](Ui& ui) {
        // Asked first over the same rectangle, so the field lies above it and takes the click when
        // enabled.
        clicked_beneath = ui.interact(beneath, kField, varne::Sense::click_only()).clicked();
        got = value_edit(ui, view, kFieldId, kField, enabled);
      });
    };
    frame();
    h.click(kLeft + 10, kMid);
    frame();
    // Taken after the press frame; the click itself is answered in the release frame that follows.
    cursor = h.cursor_icon();
    frame();
    EXPECT_EQ(got, enabled ? kDown : kIdle) << enabled;
    EXPECT_EQ(clicked_beneath, !enabled) << enabled;
    EXPECT_EQ(cursor, enabled ? varne::CursorIcon::ResizeHorizontal : varne::CursorIcon::Default)
        << enabled;
  }
}

// While a sample loads the field asks for no cursor, but it still answers.
TEST_F(ValueEdit, AHeldPointerAsksForNoCursor) {
  UiHarness h;
  View view;
  ValueGesture got;
  auto frame = [&] {
    h.frame([&](Ui& ui) {
      set_wav_hold(ui, true);
      got = value_edit(ui, view, kFieldId, kField, true);
    });
  };
  frame();
  h.click(kLeft + 95, kMid);
  frame();
  // After the press frame an enabled field otherwise asks for ResizeHorizontal, as the test above
  // shows, so Default comes from the hold.
  EXPECT_EQ(h.cursor_icon(), varne::CursorIcon::Default);
  frame();
  EXPECT_EQ(got, kUp);
}

}  // namespace
}  // namespace dobrix::widgets::value_edit_tests
