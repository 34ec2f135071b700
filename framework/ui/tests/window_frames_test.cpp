/*
 * Checks when an editor window's handler runs the interface, paints, resizes and reports to the
 * host, on a clock that moves only when a test moves it. Apart from two tests that drive
 * PaintPacer directly, each builds a WindowFixture, changes an input such as a host size, a window
 * event or a surface delay, ticks, and reads the handler's fields and the render counts. Time is
 * exact here, so limits are tested on the spot: a loop stops one step short of the limit and the
 * last frame is placed right on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/paint_pacer.h"
#include "framework/ui/tests/window_fixture.h"
#include "framework/ui/ui_editor.h"
#include "framework/utils/testing/log_capture.h"

namespace varne {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::WindowFixture;

TEST(WindowFrames, HostSizeAppliesAtTheSecondFrameAndPaintsOnly300msLater) {
  WindowFixture f;
  f.tick();
  ASSERT_EQ(f.counts.renders, 1);  // the first frame draws

  f.handler->size_cell->store(pack_size(700, 500));
  // The first frame to find the new size in the cell leaves the old one in force; the size has to
  // be there unchanged in the following frame to be applied.
  f.tick();
  EXPECT_EQ(f.handler->current_size, std::pair(640u, 480u)) << "applied on the first frame";
  f.tick();
  EXPECT_EQ(f.handler->current_size, std::pair(700u, 500u));
  EXPECT_EQ(f.view->frame().width, 700.0);
  EXPECT_EQ(f.view->frame().height, 500.0);
  ASSERT_FALSE(f.counts.resizes.empty());
  EXPECT_EQ(f.counts.resizes.back(), std::pair(700u, 500u));
  UiClock::time_point applied = f.time;

  // Runs while the next tick would still fall before the limit, so frames land 15, 30 and so on up
  // to 285 ms after the resize.
  while (f.time + 15ms < applied + 300ms) {
    f.tick();
    EXPECT_EQ(f.counts.renders, 1) << "painted " << (f.time - applied) / 1ms << " ms after";
  }
  // tick adds 15 ms itself, so starting from 285 ms puts the frame exactly on 300 ms.
  f.time = applied + 300ms - 15ms;
  f.tick();
  EXPECT_EQ(f.counts.renders, 2);
}

TEST(WindowFrames, AFittedWindowReportReachesTheHostFirstInTheNextFrame) {
  WindowFixture f;
  // The fixture allows 100x100 to 1000x1000, so the width of 2000 is cut to 1000 and the height of
  // 50 raised to 100.
  EXPECT_EQ(f.send(Resized{2000, 50, 2000, 50, 1.0}), EventAnswer::Ignored);
  EXPECT_EQ(f.handler->host_resize, std::pair(1000u, 100u));
  EXPECT_EQ(f.handler->size_cell->load(), pack_size(1000, 100));
  // The event only stores the fitted size; the host is not called until a frame runs.
  EXPECT_TRUE(f.calls.empty());
  f.tick();
  ASSERT_FALSE(f.calls.empty());
  // Parameter polls go into the same log, so front() checks the order as well as the text.
  EXPECT_EQ(f.calls.front(), "resize 1000x100");
  EXPECT_FALSE(f.handler->host_resize);
}

TEST(WindowFrames, AMovingSizeIsAppliedOnce250msHavePassed) {
  WindowFixture f;
  f.tick();
  // The time of the loop's first frame, which is the first to see a size other than 640x480; the
  // 250 ms count from there.
  UiClock::time_point first = f.time + 10ms;
  std::uint32_t width = 700;
  while (f.handler->current_size.first == 640) {
    // A width of 701, then 702 and so on means no two frames agree, so only the time limit can
    // apply a size. That happens in the loop's 26th frame, 250 ms after its first, with a width of
    // 726.
    f.handler->size_cell->store(pack_size(++width, 500));
    f.tick(10ms);
    ASSERT_LE(f.time - first, 250ms);
  }
  EXPECT_EQ(f.time - first, 250ms);
  EXPECT_EQ(f.handler->current_size, std::pair(width, 500u));
}

TEST(WindowFrames, ASizeFromAWindowReportKeepsTheReportedPixels) {
  WindowFixture f;
  f.window.set_scale(2.0);
  // 750.5 points round to 751, and 751 times 2 would be 1502 pixels. The renderer must get the
  // reported 1501 instead, so the pixel size has to be kept beside the rounded one.
  f.send(Resized{750.5, 150, 1501, 300, 2.0});
  EXPECT_FALSE(f.handler->host_resize);
  EXPECT_EQ(f.handler->fitted_size, std::pair(751u, 150u));
  f.tick();
  f.tick();
  ASSERT_EQ(f.handler->current_size, std::pair(751u, 150u));
  EXPECT_EQ(f.counts.resizes.back(), std::pair(1501u, 300u));
  EXPECT_EQ(f.handler->scale.get(), 2.0);
}

TEST(WindowFrames, AnOccludedWindowRunsNoUiAndPollsNoParameters) {
  WindowFixture f;
  int ui_calls = 0;
  f.body = [&](Ui&) { ++ui_calls; };
  f.window.set_visible(false);
  for (int i = 0; i < 20; ++i) f.tick();
  EXPECT_EQ(ui_calls, 0);
  EXPECT_EQ(f.get_calls(), 0);
  EXPECT_EQ(f.counts.renders, 0);
  f.window.set_visible(true);
  // The first frame after the window shows again draws, without any new input to ask for it.
  f.tick();
  EXPECT_EQ(ui_calls, 1);
}

TEST(WindowFrames, OnlyAParameterMoveAboveOneTenBillionthRedraws) {
  WindowFixture f;
  int ui_calls = 0;
  f.body = [&](Ui&) { ++ui_calls; };
  f.tick();
  ASSERT_EQ(ui_calls, 1);
  // A move of exactly 1e-10 is not above the limit, so it neither redraws nor replaces the stored
  // value. The next move is therefore measured from 0.0 again.
  f.host_values[1] = 1e-10;
  f.tick();
  EXPECT_EQ(ui_calls, 1);
  EXPECT_EQ(f.handler->param_values[0], 0.0);
  f.host_values[1] = 2e-10;
  f.tick();
  EXPECT_EQ(ui_calls, 2);
  // Index 0 belongs to parameter id 1, the first entry of the fixture's param_ids.
  EXPECT_EQ(f.handler->param_values[0], 2e-10);
  f.tick();
  EXPECT_EQ(ui_calls, 2);
}

TEST(WindowFrames, WithoutARendererTheDrawingPathIsRetriedEvery100ms) {
  WindowFixture f(false);
  int ui_calls = 0;
  f.body = [&](Ui&) { ++ui_calls; };
  std::vector<UiClock::time_point> retries;
  for (int i = 0; i < 50; ++i) {
    f.tick(10ms);
    // redraw_at keeps its value over several 10 ms frames, so a time is recorded only when it
    // differs from the last one.
    if (f.handler->redraw_at && (retries.empty() || retries.back() != *f.handler->redraw_at)) {
      retries.push_back(*f.handler->redraw_at);
    }
  }
  ASSERT_GE(retries.size(), 4u);
  for (std::size_t i = 1; i < retries.size(); ++i) EXPECT_EQ(retries[i] - retries[i - 1], 100ms);
  EXPECT_EQ(ui_calls, 0);
  EXPECT_EQ(f.counts.made, 1);  // the renderer is not made again
  EXPECT_FALSE(f.handler->dirty);
}

TEST(WindowFrames, ALostDeviceRebuildsRendererAndToolkitContextWithAWarning) {
  WindowFixture f;
  f.tick();
  LogCapture log;
  ImGuiContext* old_toolkit = f.handler->toolkit_context->imgui();
  // This copy keeps the old flag allocated, so the new flag cannot land at the same address and
  // the comparison below means something.
  auto old_flag = f.handler->lost_flag;
  old_flag->store(true);
  f.tick();
  EXPECT_EQ(f.counts.made, 2);
  EXPECT_EQ(f.counts.renders, 1);  // the rebuilding frame draws nothing
  EXPECT_NE(f.handler->toolkit_context->imgui(), old_toolkit);
  EXPECT_NE(f.handler->lost_flag, old_flag);
  EXPECT_FALSE(*f.handler->lost_flag);
  EXPECT_TRUE(f.handler->toolkit_context->fonts());
  EXPECT_EQ(log.entries(), (std::vector<LogCapture::Entry>{{log::Level::Warn, "varne_ui::editor",
                                                            "ui device-loss recovery: rebuilt"}}));
  f.tick();
  EXPECT_EQ(f.counts.renders, 2);
}

TEST(WindowFrames, AResizeReportWithAnImpossibleScaleChangesNothing) {
  // NaN fails every ordered comparison and infinity is greater than zero, so a plain test for
  // scale <= 0 would let both through.
  for (double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    WindowFixture f;
    f.send(Resized{2000, 50, 2000, 50, scale});
    EXPECT_EQ(f.handler->window_physical, std::pair(0u, 0u)) << scale;
    EXPECT_EQ(f.handler->size_cell->load(), 0u) << scale;
    EXPECT_FALSE(f.handler->host_resize) << scale;
    EXPECT_FALSE(f.handler->resize_activity) << scale;
    EXPECT_EQ(f.handler->scale.get(), 1.0) << scale;
  }
}

TEST(WindowFrames, UiFailuresAreLoggedOncePerMessageAndThePartialFrameIsPainted) {
  WindowFixture f;
  std::string next;
  f.body = [&](Ui& ui) {
    ui.painter().rect_filled({10, 10, 20, 20}, Color32::rgb(255, 0, 0));
    // Keeps a redraw owed, so the next tick paints even after a pass that threw.
    ui.context().request_repaint();
    if (!next.empty()) throw std::runtime_error(next);
  };
  LogCapture log;
  std::vector<std::string> logged;
  // A message is compared with the last failure, not with all earlier ones: seven failures give
  // three entries, boom, bang and boom again.
  for (const char* message : {"boom", "boom", "boom", "bang", "bang", "", "boom", "boom"}) {
    next = message;
    int renders = f.counts.renders;
    f.tick();
    ASSERT_EQ(f.counts.renders, renders + 1) << message;
    EXPECT_GT(f.counts.last_vertices, 0) << message;
  }
  for (const auto& entry : log.entries()) {
    EXPECT_EQ(entry.level, log::Level::Error);
    EXPECT_EQ(entry.target, "varne_ui::editor");
    logged.push_back(entry.text);
  }
  const std::string prefix = "editor ui panicked (frame kept, editor still live): ";
  EXPECT_EQ(logged, (std::vector<std::string>{prefix + "boom", prefix + "bang", prefix + "boom"}));
  EXPECT_EQ(f.handler->last_failure, "boom");
}

TEST(PaintPacer, ASlowAcquireHoldsPaintingAndTheHoldDecays) {
  PaintPacer pacer;
  UiClock::time_point t{1h};
  // The remembered delay shrinks by a factor of 0.85 per fast acquire, and the 250 ms cap applies
  // only to the hold: 300, 255, 216.75 and 184.2375 ms, of which the first two are cut to 250.
  const std::vector<std::pair<std::chrono::nanoseconds, double>> cases = {
      {300ms, 0.250}, {1ms, 0.250}, {1ms, 0.21675}, {1ms, 0.1842375}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    t += 1s;
    pacer.record_acquire(cases[i].first, t);
    ASSERT_TRUE(pacer.hold_until) << i;
    EXPECT_NEAR(std::chrono::duration<double>(*pacer.hold_until - t).count(), cases[i].second, 1e-6)
        << i;
    EXPECT_TRUE(pacer.should_hold(t)) << i;
    // The end of the hold is exclusive: painting may go on at hold_until itself.
    EXPECT_FALSE(pacer.should_hold(*pacer.hold_until)) << i;
  }
  // Forty more steps of 0.85 bring 184 ms down below 1 ms, where no hold is left.
  for (int i = 0; i < 40; ++i) pacer.record_acquire(1ms, t);
  EXPECT_FALSE(pacer.hold_until);
}

TEST(PaintPacer, AShortAcquireAfterACalmPeriodHoldsNothing) {
  PaintPacer pacer;
  pacer.record_acquire(7ms, UiClock::time_point{1h});
  EXPECT_FALSE(pacer.hold_until);
  EXPECT_FALSE(pacer.should_hold(UiClock::time_point{1h}));
}

TEST(PaintPacer, TheWindowHoldsPaintingAfterASlowSurface) {
  WindowFixture f;
  int ui_calls = 0;
  f.body = [&](Ui& ui) {
    ++ui_calls;
    // With a redraw always owed, only the hold can keep the body from running.
    ui.context().request_repaint();
  };
  f.counts.acquire = 300ms;
  f.tick();
  f.counts.acquire = 0ms;
  UiClock::time_point painted = f.time;
  while (f.time + 15ms < painted + 250ms) {
    f.tick();
    EXPECT_EQ(ui_calls, 1);
  }
  // The loop's last frame was at 240 ms, so the clock goes back to 235 ms for tick to land on 250.
  f.time = painted + 250ms - 15ms;
  f.tick();
  EXPECT_EQ(ui_calls, 2);
}

TEST(PaintPacer, ARedrawDelayOfAtMostAnHourIsScheduled) {
  // One hour exactly is kept, one nanosecond more is dropped, and zero gives the time of the frame
  // itself.
  const std::vector<std::pair<std::chrono::nanoseconds, bool>> cases = {
      {3600s, true}, {3600s + 1ns, false}, {0ns, true}};
  for (const auto& [delay, scheduled] : cases) {
    WindowFixture f;
    f.body = [delay = delay](Ui& ui) { ui.context().request_repaint_after(delay); };
    f.tick();
    if (scheduled) {
      EXPECT_EQ(f.handler->redraw_at, f.time + delay) << delay.count();
    } else {
      EXPECT_FALSE(f.handler->redraw_at) << delay.count();
    }
  }
}

}  // namespace
}  // namespace varne
