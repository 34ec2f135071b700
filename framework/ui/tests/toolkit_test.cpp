/*
 * Pins down how widgets react to pointer, wheel and keyboard input through Ui::interact and the
 * frame queries. UiHarness queues input, and each frame takes some of it: a queued click needs one
 * frame for the press and the next for the release. Hit testing uses rectangles registered in an
 * earlier frame, so tests usually run one frame before sending input. The run helper registers
 * widget A, then B if asked, and returns their responses for that frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_window_handler.h"
#include "framework/ui/widget_id.h"

namespace varne {
namespace {

using testing::UiHarness;

const WidgetId kA = WidgetId::of("test-a");
const WidgetId kB = WidgetId::of("test-b");
constexpr Rect kRectA{10, 10, 60, 40};

// Runs a frame that registers A (and B when given) and returns their responses.
struct Frame {
  Response a;
  // Stays a default Response when no rectangle is given for B.
  Response b;
};
// A is registered before B, so B lies on top where they overlap. B's rectangle comes before A's in
// the arguments, because most callers keep A at its default place.
Frame run(UiHarness& h, Sense sense, std::optional<Rect> b_rect = std::nullopt,
          Rect a_rect = kRectA) {
  Frame f;
  h.frame([&](Ui& ui) {
    f.a = ui.interact(kA, a_rect, sense);
    if (b_rect) f.b = ui.interact(kB, *b_rect, sense);
  });
  return f;
}

TEST(Toolkit, WidgetIdsSeparateFamiliesAndParts) {
  EXPECT_EQ(WidgetId::of("dobrix-tree", {1, 2}), WidgetId::of("dobrix-tree", {1, 2}));
  EXPECT_NE(WidgetId::of("dobrix-tree-scroll", {1, 2}), WidgetId::of("dobrix-tree", {1, 2}));
  EXPECT_NE(WidgetId::of("dobrix-tree", {1, 2}), WidgetId::of("dobrix-tree", {2, 1}));
  // The number of parts counts: a trailing zero makes a different id.
  EXPECT_NE(WidgetId::of("dobrix-tree", {1}), WidgetId::of("dobrix-tree", {1, 0}));
  // The boundary between the two texts counts, though both pairs join to "abc".
  EXPECT_NE(WidgetId::of("ab", "c"), WidgetId::of("a", "bc"));
  EXPECT_NE(WidgetId::of("wire-amt", "x"), WidgetId::of("wire-amt", "x", {0}));
  WidgetId field = WidgetId::of("field", {3});
  EXPECT_EQ(field.with("typed"), field.with("typed"));
  EXPECT_NE(field.with("typed"), field);
  EXPECT_NE(field.with("typed"), WidgetId::of("field", {3}).with("edit"));
  EXPECT_NE(field.with(1), field.with(2));
  EXPECT_NE(WidgetId::of("").value(), 0u);
}

TEST(Toolkit, PressAndReleaseClickOnlyInTheReleaseFrame) {
  UiHarness h;
  // Registers A first; without this frame the press would find nothing to hit.
  run(h, Sense::click_only());
  h.click(20, 20);
  // This frame takes the press alone, so A is hovered but not yet clicked.
  Frame press = run(h, Sense::click_only());
  EXPECT_FALSE(press.a.clicked());
  EXPECT_TRUE(press.a.hovered);
  Frame release = run(h, Sense::click_only());
  EXPECT_TRUE(release.a.clicked());
  EXPECT_FALSE(release.a.double_clicked);
  EXPECT_EQ(release.a.interact_pos, (Point{20, 20}));
  Frame after = run(h, Sense::click_only());
  EXPECT_FALSE(after.a.clicked());

  // Another button clicks by its own slot; a press off the widget clicks nothing on it.
  h.click(20, 20, 1);
  // Takes the press of button 1; the click shows in the release frame that follows.
  run(h, Sense::click_only());
  Frame secondary = run(h, Sense::click_only());
  EXPECT_TRUE(secondary.a.secondary_clicked());
  EXPECT_FALSE(secondary.a.clicked());
  h.click(100, 100);
  run(h, Sense::click_only());
  bool any = false;
  std::optional<Point> where;
  h.frame([&](Ui& ui) {
    EXPECT_FALSE(ui.interact(kA, kRectA, Sense::click_only()).clicked());
    // any_click and click_pos look at the whole screen, so they report a click that hit no widget.
    any = ui.any_click();
    where = ui.click_pos();
  });
  EXPECT_TRUE(any);
  EXPECT_EQ(where, (Point{100, 100}));
}

TEST(Toolkit, MovingBeyondSixPointsDragsInsteadOfClicking) {
  struct Case {
    float distance;
    bool click;
  };
  // The limit is inclusive: a move of exactly 6 points still clicks, while 6.5 starts a drag.
  for (Case c : std::vector<Case>{{0, true}, {6, true}, {6.5f, false}, {10, false}}) {
    UiHarness h;
    run(h, Sense::click_and_drag());
    h.press(20, 20);
    Frame pressed = run(h, Sense::click_and_drag());
    EXPECT_FALSE(pressed.a.drag_started) << c.distance;
    h.move(20 + c.distance, 20);
    Frame moved = run(h, Sense::click_and_drag());
    EXPECT_EQ(moved.a.drag_started, !c.click) << c.distance;
    EXPECT_EQ(moved.a.dragged, !c.click) << c.distance;
    if (!c.click) {
      // The first delta holds the whole way from the press, not just the part beyond the limit: a
      // move of 6.5 gives 6.5, not 0.5.
      EXPECT_EQ(moved.a.delta, (Point{c.distance, 0})) << c.distance;
      EXPECT_EQ(moved.a.interact_pos, (Point{20 + c.distance, 20})) << c.distance;
    }
    h.release(20 + c.distance, 20);
    Frame released = run(h, Sense::click_and_drag());
    EXPECT_EQ(released.a.clicked(), c.click) << c.distance;
    // A press ends as either a click or a stopped drag, never both.
    EXPECT_EQ(released.a.drag_stopped, !c.click) << c.distance;
    EXPECT_FALSE(released.a.drag_started) << c.distance;
    Frame after = run(h, Sense::click_and_drag());
    EXPECT_FALSE(after.a.dragged || after.a.drag_stopped || after.a.clicked()) << c.distance;
  }
}

TEST(Toolkit, DragSticksToThePressedWidgetBeyondItsRect) {
  UiHarness h;
  run(h, Sense::drag_only(), Rect{100, 10, 150, 40});
  h.press(20, 20);
  run(h, Sense::drag_only(), Rect{100, 10, 150, 40});
  // x = 120 is inside B, which spans 100 to 150, and outside A, which ends at 60. A was pressed,
  // so it keeps the drag, and B is not even hovered.
  h.move(120, 20);
  Frame over_b = run(h, Sense::drag_only(), Rect{100, 10, 150, 40});
  EXPECT_TRUE(over_b.a.dragged);
  EXPECT_FALSE(over_b.b.hovered);
  EXPECT_FALSE(over_b.b.dragged);
}

TEST(Toolkit, DoubleClickComesWithTheSecondReleaseWithinThreeTenths) {
  struct Case {
    double gap;  // seconds between the two releases
    float offset;
    bool double_click;
  };
  for (Case c :
       std::vector<Case>{{0.2, 0, true}, {0.2, 6, true}, {0.2, 7, false}, {0.4, 0, false}}) {
    UiHarness h;
    run(h, Sense::click_only());
    h.click(20, 20);
    std::vector<Frame> frames;
    frames.push_back(run(h, Sense::click_only()));
    frames.push_back(run(h, Sense::click_only()));
    // The second click's press and release frames take up two frame times themselves. Taking them
    // off here puts the releases c.gap apart.
    h.advance(c.gap - 2 * UiHarness::kFrameSeconds);
    h.click(20 + c.offset, 20);
    frames.push_back(run(h, Sense::click_only()));
    frames.push_back(run(h, Sense::click_only()));
    frames.push_back(run(h, Sense::click_only()));
    std::vector<bool> clicks;
    std::vector<bool> doubles;
    for (const Frame& f : frames) {
      clicks.push_back(f.a.clicked());
      doubles.push_back(f.a.double_clicked);
    }
    // Frames 1 and 3 hold the releases. Both are plain clicks in each case; only the
    // double_clicked flag of the second depends on distance and time.
    EXPECT_EQ(clicks, (std::vector<bool>{false, true, false, true, false})) << c.gap;
    EXPECT_EQ(doubles, (std::vector<bool>{false, false, false, c.double_click, false}))
        << c.gap << " " << c.offset;
  }

  UiHarness h;
  run(h, Sense::click_only());
  h.double_click(20, 20);
  // The queued double click takes four frames: press, release, press, release. The first three
  // must not report it.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(run(h, Sense::click_only()).a.double_clicked);
  EXPECT_TRUE(run(h, Sense::click_only()).a.double_clicked);
}

TEST(Toolkit, TheLastRegisteredRectUnderThePointerWins) {
  struct Case {
    Point at;
    bool a;
    bool b;
  };
  const Rect a{0, 0, 100, 100};
  const Rect b{50, 50, 150, 150};
  // The rectangles overlap from 50 to 100 and their edges belong to them: (100, 100) lies in both
  // and goes to B, (150, 150) is still B, and 151 misses both.
  for (Case c : std::vector<Case>{{{60, 60}, false, true},
                                  {{100, 100}, false, true},
                                  {{150, 150}, false, true},
                                  {{40, 40}, true, false},
                                  {{151, 150}, false, false}}) {
    UiHarness h;
    run(h, Sense::click_only(), b, a);
    h.click(c.at.x, c.at.y);
    Frame press = run(h, Sense::click_only(), b, a);
    EXPECT_EQ(press.a.hovered, c.a) << c.at.x;
    EXPECT_EQ(press.b.hovered, c.b) << c.at.x;
    Frame release = run(h, Sense::click_only(), b, a);
    EXPECT_EQ(release.a.clicked(), c.a) << c.at.x;
    EXPECT_EQ(release.b.clicked(), c.b) << c.at.x;
  }
}

TEST(Toolkit, AWidgetIsHittableFromTheFrameAfterItsFirstRegistration) {
  UiHarness h;
  // The click is queued before A was ever registered, so the press frame has no rectangle to test
  // against. The release cannot make up for that, although A is known by then.
  h.click(20, 20);
  Frame first = run(h, Sense::click_only());
  EXPECT_FALSE(first.a.hovered);
  Frame release = run(h, Sense::click_only());
  EXPECT_FALSE(release.a.clicked());
}

TEST(Toolkit, OneWheelLineScrollsTwentyPointsUntilConsumed) {
  UiHarness h;
  h.wheel_lines(1);
  Point before;
  Point after;
  h.frame([&](Ui& ui) {
    before = ui.scroll_delta();
    // Consuming clears the delta for the rest of this frame, so code that runs later in the frame
    // sees no scroll.
    ui.consume_scroll();
    after = ui.scroll_delta();
  });
  EXPECT_EQ(before, (Point{0, 20}));
  EXPECT_EQ(after, (Point{0, 0}));
  // The wheel movement belongs to one frame and does not come back in the next.
  h.frame([&](Ui& ui) { before = ui.scroll_delta(); });
  EXPECT_EQ(before, (Point{0, 0}));
}

TEST(Toolkit, TabFocusesAndEnterOrSpaceActivatesWithoutAPosition) {
  for (UiKey activate : {UiKey::Enter, UiKey::Space}) {
    UiHarness h;
    const Rect b{100, 10, 150, 40};
    run(h, Sense::click_only(), b);
    // Focus moves in registration order: the first Tab reaches A, the second B.
    h.key(UiKey::Tab);
    Frame tab = run(h, Sense::click_only(), b);
    EXPECT_TRUE(tab.a.has_focus);
    EXPECT_FALSE(tab.b.has_focus);
    run(h, Sense::click_only(), b);
    h.key(UiKey::Tab);
    Frame second = run(h, Sense::click_only(), b);
    EXPECT_TRUE(second.b.has_focus);
    run(h, Sense::click_only(), b);
    h.key(activate);
    Frame pressed = run(h, Sense::click_only(), b);
    EXPECT_TRUE(pressed.b.clicked()) << key_name(activate);
    // A click made by key has no pointer position, so callers must handle an empty interact_pos
    // even when clicked() is true.
    EXPECT_FALSE(pressed.b.interact_pos.has_value());
    EXPECT_FALSE(pressed.b.double_clicked);
    EXPECT_FALSE(pressed.a.clicked());
  }
}

TEST(Toolkit, FrameQueriesReadThePassInput) {
  UiHarness h;
  h.move(30, 40);
  h.modifiers.ctrl = true;
  h.key(UiKey::A);
  h.hover_files({HoveredFile{std::filesystem::path("/tmp/x.wav"), ""}});
  h.drop_files({"/tmp/y.wav"});
  std::optional<Point> hover;
  bool a = false;
  bool b = false;
  Modifiers mods;
  std::size_t hovered = 0;
  std::size_t dropped = 0;
  h.frame([&](Ui& ui) {
    hover = ui.hover_pos();
    a = ui.key_pressed(UiKey::A);
    b = ui.key_pressed(UiKey::B);
    mods = ui.modifiers();
    hovered = ui.hovered_files().size();
    dropped = ui.dropped_files().size();
    ui.set_cursor_icon(CursorIcon::PointingHand);
  });
  EXPECT_EQ(hover, (Point{30, 40}));
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(mods.ctrl);
  // Only ctrl was set above; command must follow from it.
  EXPECT_TRUE(mods.command);
  EXPECT_EQ(hovered, 1u);
  EXPECT_EQ(dropped, 1u);
  EXPECT_EQ(h.cursor_icon(), CursorIcon::PointingHand);
  // Key presses and the cursor icon last one frame: without a new press or set_cursor_icon call,
  // both fall back.
  h.frame([&](Ui& ui) { a = ui.key_pressed(UiKey::A); });
  EXPECT_FALSE(a);
  EXPECT_EQ(h.cursor_icon(), CursorIcon::Default);
}

TEST(Toolkit, APathStoredUnderTheRefuseKeyIsRefused) {
  UiHarness h;
  const std::filesystem::path path = "/tmp/refused.wav";
  h.frame([&](Ui& ui) { ui.context().insert_temp(memory_id(kRefuseDropKey), path); });
  // A drop is refused for the stored path alone; other paths stay acceptable.
  EXPECT_TRUE(UiWindowHandler::path_refused(h.context(), path));
  EXPECT_FALSE(UiWindowHandler::path_refused(h.context(), "/tmp/other.wav"));
  // A widget's 64-bit id is its own key beside the text keys.
  WidgetId id = WidgetId::of("varne-ui.refuse-drop");
  h.context().insert_temp(id.value(), 7);
  EXPECT_EQ(*h.context().get_temp<int>(id.value()), 7);
  // Finds nothing because the 7 is stored under the widget id. If the two keys were equal, this
  // lookup would return it.
  EXPECT_EQ(h.context().get_temp<int>(memory_id(kRefuseDropKey)), nullptr);
}

}  // namespace
}  // namespace varne
