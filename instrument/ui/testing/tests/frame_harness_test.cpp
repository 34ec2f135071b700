/*
 * Tests the frame harness itself: the scaling of its window and input, the state it hands to a
 * screen, and what it resets between frames and between harnesses. Screens and frame bodies here
 * are small lambdas that note what they see.
 */
#include "instrument/ui/testing/frame_harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "instrument/ui/files/busy.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::testing {
namespace {

using varne::Modifiers;
using varne::Point;
using varne::Ui;
using varne::UiKey;

TEST(FrameHarness, TheWindowIsTheDesignSizeAndInputIsScaled) {
  FrameHarness h(0.5f);
  std::vector<std::optional<Point>> pointers;
  Point size{};
  h.screen = [&](Ui& ui, View&, Patch&, HostSurface&, Viz&) {
    pointers.push_back(ui.hover_pos());
    size = Point{ui.rect().width(), ui.rect().height()};
    return false;
  };
  // The design point (100, 50) times 0.5 must reach the screen as (50, 25).
  h.move(100.0f, 50.0f);
  h.frame();
  ASSERT_EQ(pointers.size(), 1u);  // the idle frame ran before, without the screen
  ASSERT_TRUE(pointers[0].has_value());
  EXPECT_FLOAT_EQ(pointers[0]->x, 50.0f);
  EXPECT_FLOAT_EQ(pointers[0]->y, 25.0f);
  EXPECT_FLOAT_EQ(size.x, theme::BASE_WIDTH * 0.5f);
  EXPECT_FLOAT_EQ(size.y, theme::BASE_HEIGHT * 0.5f);
}

TEST(FrameHarness, TheScreenWorksOnTheHarnessStateAndItsAnswerComesBack) {
  FrameHarness h;
  h.screen = [](Ui&, View& view, Patch&, HostSurface& host, Viz& viz) {
    view.pad = 3;
    host.set_editor_size(10, 20);
    // The event pushed here is popped after the frame, which shows that the screen got the
    // harness's own viz and not a copy.
    viz.push_key(60, true, 100, 0);
    return true;
  };
  EXPECT_TRUE(h.frame());
  EXPECT_EQ(h.view.pad, 3u);
  ASSERT_NE(h.recording(), nullptr);
  EXPECT_EQ(h.recording()->calls_of("set_editor_size").size(), 1u);
  EXPECT_TRUE(h.viz->pop_key().has_value());

  RecordingHost outside;
  // The same screen runs again on a host owned by the test. `outside` is declared first and so
  // outlives the harness that refers to it.
  FrameHarness given(1.0f, outside, h.screen);
  EXPECT_EQ(given.recording(), nullptr);
  given.frame();
  EXPECT_EQ(outside.calls_of("set_editor_size").size(), 1u);
}

TEST(FrameHarness, KeysModifiersFocusAndFilesReachTheFrame) {
  struct Seen {
    bool three = false;
    bool ctrl = false;
    bool focused = false;
    std::size_t hovered = 0;
    std::size_t dropped = 0;
  };
  FrameHarness h;
  std::vector<Seen> seen;
  auto body = [&](Ui& ui) {
    // The values follow the field order of Seen: key, ctrl, focus, hovered, dropped.
    seen.push_back({ui.key_pressed(UiKey::Num3), ui.modifiers().ctrl, ui.window_focused(),
                    ui.hovered_files().size(), ui.dropped_files().size()});
  };
  h.hold(Modifiers{.ctrl = true});
  h.key_down(UiKey::Num3);
  h.hover_files({{std::nullopt, "audio/wav"}});
  h.frame(body);
  h.key_up(UiKey::Num3);
  h.hold(Modifiers{});
  h.set_window_focus(false);
  h.hover_files({});
  h.drop_files({"/nonexistent/a.wav"});
  // Two frames run after the drop: the first must see the file and the second must not, since a
  // drop lasts for one frame. The path names no real file because only the count is checked.
  h.frame(body);
  h.frame(body);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].three && seen[0].ctrl && seen[0].focused);
  EXPECT_EQ(seen[0].hovered, 1u);
  EXPECT_FALSE(seen[1].three || seen[1].ctrl || seen[1].focused);
  EXPECT_EQ(seen[1].hovered, 0u);
  EXPECT_EQ(seen[1].dropped, 1u);
  EXPECT_EQ(seen[2].dropped, 0u);
}

TEST(FrameHarness, ClaimsAreThoseOfTheLastFrame) {
  FrameHarness h;
  h.frame([](Ui& ui) { ui.context().claim_keys(std::vector<UiKey>{UiKey::Num1}); });
  EXPECT_EQ(h.claimed_keys(), std::vector<UiKey>{UiKey::Num1});
  // An empty body claims nothing, so a claim still listed afterwards would be left over from the
  // frame before.
  h.frame([](Ui&) {});
  EXPECT_TRUE(h.claimed_keys().empty());
}

TEST(FrameHarness, ANewHarnessPutsTheProcessWideStateBack) {
  // Both values are changed before the harness is made, because its constructor does the reset
  // under test.
  theme::set_scale(3.0f);
  files::BUSY.store(true);
  FrameHarness h;
  EXPECT_FLOAT_EQ(theme::scale(), 1.0f);
  EXPECT_FALSE(files::BUSY.load());
}

}  // namespace
}  // namespace dobrix::testing
