// The tree menu frame by frame, through a harness: an idle opening frame, then input.

#include "instrument/ui/widgets/tree_menu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/tests/tree_test_nodes.h"
#include "instrument/ui/widgets/tree_ids.h"
#include "instrument/ui/widgets/tree_memory.h"

namespace dobrix::widgets {
namespace {

using tree_test::folder;
using tree_test::leaf;
using tree_test::leaves;
using tree_test::two_levels;
using varne::Color32;
using varne::PaintOp;
using varne::Point;
using varne::Rect;
using varne::Ui;

// Passed as the accent to menu_tree; RowColours expects it on checked rows, so it has to differ
// from the theme's text colours for that test to tell them apart.
constexpr Color32 kTreeAccent = Color32::rgb(0x3c, 0xff, 0x6d);

// Aiming at the middle keeps the pointer clear of the edges, where a row meets its neighbour or
// the panel's margin.
Point row_centre(const Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// One open tree menu and what each frame left: the answer, the stored trail, the panels laid out
// for it, the root panel's stored offset and the wheel left for others.
struct TreeRun {
  varne::testing::UiHarness h{800, 600};
  std::vector<MenuNode> roots = two_levels();
  Rect anchor{20, 20, 120, 40};
  // The most rows a panel shows at once. With 30 rows of 18.2 points, 18 show and the other 12
  // make the largest offset, 12 * 18.2 = 218.4.
  MenuRows rows{18};
  MenuFontSize font{14.0f};
  bool above = false;
  bool hold = false;
  bool keep = false;
  bool held_pointer = false;
  // Runs inside each frame ahead of menu_tree, so a test can store a trail or an offset that the
  // menu then finds. It runs again in later frames, which is why the tests guard their stores with
  // a check for an existing trail.
  std::function<void(const Ui&)> before;

  // Empty when nothing is stored, which differs from a stored empty path: that one means a menu
  // with no submenu open.
  std::optional<MenuPath> trail;
  std::vector<TreePanel> panels;
  float root_offset = 0.0f;
  float wheel_left = 0.0f;

  // Runs one frame and reads the results inside it, after menu_tree. The panels are laid out from
  // the trail the menu has just stored, so they match what was drawn and give the next input rows
  // to aim at. The wheel is read last, so it shows what the menu did not consume.
  TreeAnswer frame(bool fresh = false) {
    TreeAnswer answer;
    h.frame([&](Ui& ui) {
      set_wav_hold(ui, held_pointer);
      if (before) before(ui);
      answer = menu_tree(ui, anchor, roots, kTreeAccent, font, fresh, rows, above, hold, keep);
      trail = menu_trail(ui);
      panels = layout_panels(ui, anchor, roots, trail.value_or(MenuPath{}), rows, font, above);
      root_offset = stored_tree_offset(ui, tree_scroll_id({}));
      wheel_left = ui.scroll_delta().y;
    });
    return answer;
  }
  // The opening frame, with no input.
  TreeAnswer open() { return frame(true); }
  TreeAnswer move(Point p) {
    h.move(p.x, p.y);
    return frame();
  }
  // A press, then its release: the release's answer.
  TreeAnswer click(Point p, int button = 0, bool fresh = false) {
    // Press and release take a frame each, and the press has to answer Open: a pick or a close
    // comes with the release. Both frames get the same fresh flag, so a test can make the whole
    // click fall within opening frames.
    h.press(p.x, p.y, button);
    EXPECT_EQ(frame(fresh), TreeAnswer::open());
    h.release(p.x, p.y, button);
    return frame(fresh);
  }
  // The wheel acts where the pointer was last put, so tests move the pointer first.
  TreeAnswer wheel(float lines) {
    h.wheel_lines(lines);
    return frame();
  }
  // Reads the panels of the last frame, so a submenu's rows can be asked for only after a frame
  // that opened it; at() throws for a panel or row that was not laid out.
  Point row(std::size_t panel, std::size_t i) const {
    return row_centre(panels.at(panel).rows.at(i));
  }
};

TEST(TreeMenu, WheelScrollsAPanelAtMostTwoRowsAFrame) {
  TreeRun run;
  run.roots = leaves(30);
  // Pointer and wheel are both queued before the first frame, so the opening frame itself has to
  // scroll.
  run.h.move(60, 100);
  run.h.wheel_lines(-10);
  run.open();
  // This reference holds only until the next frame, which replaces run.panels; the checks on it
  // therefore come before the wheel cases.
  const TreePanel& root = run.panels.at(0);
  EXPECT_FLOAT_EQ(root.row_height, 18.2f);
  // 18 rows of 18.2 are 327.6 points, and the remaining 5.6 are the top and bottom margins of 2.8
  // each.
  EXPECT_NEAR(root.rect.height(), 333.2f, 1e-3);
  EXPECT_NEAR(root.largest_offset, 218.4f, 1e-3);
  // The opening frame scrolls too, and the wheel scrolls nothing else.
  EXPECT_NEAR(run.root_offset, 36.4f, 1e-3);
  EXPECT_EQ(run.wheel_left, 0.0f);

  struct Case {
    float lines;  // 20 points each, positive up
    float offset;
  };
  // Each case starts from the offset the one before it left, so their order matters. Ten lines are
  // 200 points, cut to two rows: 36.4 + 36.4 = 72.8. One line is 20 points, under the limit,
  // giving 92.8, and half a line back up gives 82.8. Further on, 10.0 - 36.4 stops at 0, and the
  // last case stays at the largest offset, 218.4.
  const std::vector<Case> cases = {
      {-10, 72.8f}, {-1, 92.8f},   {0.5f, 82.8f}, {10, 46.4f},   {10, 10.0f},
      {10, 0},      {-10, 36.4f},  {-10, 72.8f},  {-10, 109.2f}, {-10, 145.6f},
      {-10, 182},   {-10, 218.4f}, {-10, 218.4f},
  };
  for (const Case& c : cases) {
    run.wheel(c.lines);
    EXPECT_NEAR(run.root_offset, c.offset, 1e-3) << c.lines;
    EXPECT_EQ(run.wheel_left, 0.0f) << c.lines;
  }

  // Away from the panels the wheel is left alone.
  run.move({600, 500});
  run.wheel(-1);
  EXPECT_NEAR(run.root_offset, 218.4f, 1e-3);
  EXPECT_EQ(run.wheel_left, -20.0f);
}

TEST(TreeMenu, PointerOpensAndClosesSubmenus) {
  struct Step {
    std::string what;
    std::function<Point(const TreeRun&)> where;
    MenuPath trail;
    std::size_t panels;
  };
  // The steps form one walk: each begins with the trail and panels the previous one left, so
  // moving or removing a step changes what the later ones can aim at. A trail of n folders lays
  // out n + 1 panels, the root included.
  const std::vector<Step> steps = {
      {"a root folder opens beside its row", [](const TreeRun& r) { return r.row(0, 3); }, {3}, 2},
      {"its submenu's plain row keeps it open",
       [](const TreeRun& r) { return r.row(1, 0); },
       {3},
       2},
      {"a folder in it opens", [](const TreeRun& r) { return r.row(1, 1); }, {3, 1}, 3},
      {"the deepest panel's row", [](const TreeRun& r) { return r.row(2, 1); }, {3, 1}, 3},
      {"off every panel: all stay open",
       [](const TreeRun&) {
         return Point{700, 550};
       },
       {3, 1},
       3},
      {"a panel's top margin: unchanged",
       [](const TreeRun& r) {
         return Point{row_centre(r.panels[1].rect).x, r.panels[1].rect.y0 + 1};
       },
       {3, 1},
       3},
      {"a plain root row closes them", [](const TreeRun& r) { return r.row(0, 0); }, {}, 1},
  };
  TreeRun run;
  run.open();
  EXPECT_EQ(run.trail, MenuPath{});
  for (const Step& step : steps) {
    // The target is worked out just before the move, from the panels of the previous frame,
    // because submenu rows exist only once their folder is open.
    run.move(step.where(run));
    EXPECT_EQ(run.trail, step.trail) << step.what;
    EXPECT_EQ(run.panels.size(), step.panels) << step.what;
  }
}

TEST(TreeMenu, SubmenusOverlapTheirParentByAPoint) {
  struct Case {
    std::string what;
    Rect anchor;
    bool leftwards;
  };
  // The harness is 800 points wide. An anchor at 790 leaves no room to the right of the root
  // panel, so the submenu has to open on its left.
  const std::vector<Case> cases = {
      {"room on the right", {20, 20, 120, 40}, false},
      {"at the right edge", {790, 20, 800, 40}, true},
  };
  for (const Case& c : cases) {
    TreeRun run;
    run.anchor = c.anchor;
    run.open();
    run.move(run.row(0, 3));
    ASSERT_EQ(run.panels.size(), 2u) << c.what;
    const Rect& root = run.panels[0].rect;
    const Rect& sub = run.panels[1].rect;
    if (c.leftwards) {
      EXPECT_FLOAT_EQ(sub.x1, root.x0 + 1) << c.what;
    } else {
      EXPECT_FLOAT_EQ(sub.x0, root.x1 - 1) << c.what;
    }
    // The submenu's top edge, not its first row, lines up with the folder's row; its first row
    // therefore sits one margin lower, which OpeningSettlesWithinTheFrame builds on.
    EXPECT_FLOAT_EQ(sub.y0, run.panels[0].rows[3].y0) << c.what;
  }
}

TEST(TreeMenu, OpeningSettlesWithinTheFrame) {
  // Submenus wider than the area open over the pointer at its left edge: each one's first row
  // (a folder) lies under the pointer until the rows have stepped down past it, four margins of
  // 4u below the root row's top against the pointer 13u below it.
  const std::string wide(40, 'w');
  MenuNode chain = leaf("end");
  // Six nested folders are more than the pointer can open, so the trail ends because of where the
  // rows lie and not because the folders run out.
  for (int i = 0; i < 6; ++i) chain = folder(wide, {chain});
  TreeRun run;
  run.h = varne::testing::UiHarness(200, 600);
  run.roots = leaves(6, "r");
  run.roots[3] = chain;
  run.anchor = {190, 20, 200, 40};
  run.open();
  run.move(run.row(0, 3));
  // The pointer is 9.1 points below the root row's top. The first rows of the submenus start 2.8,
  // 5.6 and 8.4 below it and open in turn; the fourth submenu's starts at 11.2, past the pointer.
  // That makes four folders in the trail and five panels, all from a single move.
  EXPECT_EQ(run.trail, (MenuPath{3, 0, 0, 0}));
  EXPECT_EQ(run.panels.size(), 5u);
}

TEST(TreeMenu, AFolderScrolledOutOfViewClosesItsSubmenu) {
  TreeRun run;
  // Thirty rows let the root scroll; a menu that fits its 18 rows would keep row 0 in view.
  run.roots = leaves(30);
  run.roots[0] = folder("dir", leaves(3));
  run.open();
  run.move(run.row(0, 0));
  EXPECT_EQ(run.panels.size(), 2u);
  // On the root's bottom border the trail stays; one step scrolls row 0 out of view.
  run.move({row_centre(run.panels[0].rect).x, run.panels[0].rect.y1 - 0.5f});
  run.wheel(-1);
  // The stored trail still names folder 0 while no panel is laid out for it. Keeping the trail is
  // what lets the submenu return when the wheel brings the row back.
  EXPECT_EQ(run.trail, MenuPath{0});
  EXPECT_EQ(run.panels.size(), 1u);
  run.wheel(1);
  EXPECT_EQ(run.panels.size(), 2u);
}

TEST(TreeMenu, ADeepTrailShowsNinePanels) {
  MenuNode chain = leaf("end");
  // Twelve nested folders match the twelve-step trail stored below, so every step of it names a
  // real folder and only the limit on panels cuts the layout short.
  for (int i = 0; i < 12; ++i) chain = folder("c", {chain});
  TreeRun run;
  run.roots = {chain};
  // Without hold the opening frame would empty the stored trail, as
  // TheOpeningFrameIgnoresClicksAndOpensNoSubmenu shows.
  run.hold = true;
  run.before = [](const Ui& ui) {
    if (!menu_trail(ui)) store_trail(ui, MenuPath(12, 0));
  };
  run.open();
  EXPECT_EQ(run.panels.size(), 9u);
  // The root panel has the empty path, so the ninth panel's path has eight steps.
  EXPECT_EQ(run.panels.back().path, MenuPath(8, 0));
}

TEST(TreeMenu, Clicks) {
  struct Case {
    std::string what;
    std::vector<MenuNode> roots;
    bool keep;
    std::function<Point(const TreeRun&)> where;
    std::function<std::optional<TreeAnswer>(const TreeRun&)> answer;  // none: Open
    std::optional<MenuPath> trail;                                    // stored after the click
    int button = 0;
  };
  // Builds the expected pick from the laid-out panels: the panel's path plus the row's index, and
  // that row's rectangle. For row 4 of the submenu under root row 3, the path is {3, 4}.
  const auto picked = [](std::size_t panel, std::size_t i) {
    return [=](const TreeRun& r) -> std::optional<TreeAnswer> {
      MenuPath path = r.panels.at(panel).path;
      path.push_back(i);
      return TreeAnswer::picked(path, r.panels.at(panel).rows.at(i));
    };
  };
  const auto open = [](const TreeRun&) -> std::optional<TreeAnswer> { return std::nullopt; };
  const auto closed = [](const TreeRun&) -> std::optional<TreeAnswer> {
    return TreeAnswer::closed();
  };
  std::vector<MenuNode> with_disabled = two_levels();
  with_disabled[0].enabled = false;
  // Except in the empty menus, the click starts with the trail {3, 1} open. The trail expected
  // afterwards shows what the pointer did on its way: a leaf in the first submenu cuts it to {3},
  // a root leaf empties it, and a margin leaves it alone.
  const std::vector<Case> cases = {
      {"a root leaf", two_levels(), false, [](const TreeRun& r) { return r.row(0, 0); },
       picked(0, 0), MenuPath{}},
      {"a leaf of the submenu: the trail keeps its panel", two_levels(), false,
       [](const TreeRun& r) { return r.row(1, 4); }, picked(1, 4), MenuPath{3}},
      {"a leaf two levels down", two_levels(), false, [](const TreeRun& r) { return r.row(2, 1); },
       picked(2, 1), MenuPath{3, 1}},
      {"with another button", two_levels(), false, [](const TreeRun& r) { return r.row(1, 2); },
       picked(1, 2), MenuPath{3}, 1},
      {"a folder row", two_levels(), false, [](const TreeRun& r) { return r.row(1, 1); }, open,
       MenuPath{3, 1}},
      {"a disabled row", with_disabled, false, [](const TreeRun& r) { return r.row(0, 0); }, open,
       MenuPath{}},
      {"a panel's margin", two_levels(), false,
       [](const TreeRun& r) {
         return Point{row_centre(r.panels[1].rect).x, r.panels[1].rect.y0 + 1};
       },
       open, MenuPath{3, 1}},
      {"outside: closed, trail emptied", two_levels(), false,
       [](const TreeRun&) {
         return Point{700, 550};
       },
       closed, MenuPath{}},
      {"outside, kept open", two_levels(), true,
       [](const TreeRun&) {
         return Point{700, 550};
       },
       open, MenuPath{3, 1}},
      {"outside an empty menu",
       {},
       false,
       [](const TreeRun&) {
         return Point{700, 550};
       },
       closed,
       MenuPath{}},
      {"inside an empty menu",
       {},
       false,
       [](const TreeRun& r) { return row_centre(r.panels[0].rect); },
       open,
       MenuPath{}},
  };
  for (const Case& c : cases) {
    TreeRun run;
    run.roots = c.roots;
    run.keep = c.keep;
    run.open();
    // Each move opens the panel the next one aims at, so the order is fixed. An empty menu has no
    // rows to aim at and skips them.
    if (!c.roots.empty()) {
      run.move(run.row(0, 3));
      run.move(run.row(1, 1));
      run.move(run.row(2, 0));
    }
    const Point at = c.where(run);
    // Worked out before the click, since both of its frames replace the panels and may close the
    // submenu that the expected answer refers to.
    const std::optional<TreeAnswer> expected = c.answer(run);
    const TreeAnswer answer = run.click(at, c.button);
    EXPECT_EQ(answer, expected.value_or(TreeAnswer::open())) << c.what;
    EXPECT_EQ(run.trail, c.trail) << c.what;
  }
}

TEST(TreeMenu, TheOpeningFrameIgnoresClicksAndOpensNoSubmenu) {
  TreeRun run;
  // The other tree menu left a trail; this one opens with none.
  run.before = [](const Ui& ui) {
    // Stores only while nothing is stored. The first opening frame leaves an empty trail, which
    // counts as stored, so the second frame does not bring {3} back.
    if (!menu_trail(ui)) store_trail(ui, {3});
  };
  // The same click outside would close a menu that is already open; with fresh set for both press
  // and release it has to answer Open.
  EXPECT_EQ(run.click({700, 550}, 0, true), TreeAnswer::open());
  EXPECT_EQ(run.trail, MenuPath{});
  EXPECT_EQ(run.panels.size(), 1u);
}

TEST(TreeMenu, HoldKeepsTheStoredTrail) {
  TreeRun run;
  run.roots = two_levels();
  // Brings the root to 30 rows, so that it can scroll further down.
  for (int i = 0; i < 20; ++i) run.roots.push_back(leaf("more"));
  run.hold = true;
  run.before = [](const Ui& ui) {
    if (!menu_trail(ui)) store_trail(ui, {3});
  };
  run.open();
  EXPECT_EQ(run.trail, MenuPath{3});
  EXPECT_EQ(run.panels.size(), 2u);
  const struct {
    std::string what;
    Point at;
  } moves[] = {{"a plain root row", run.row(0, 0)}, {"a submenu's folder", run.row(1, 1)}};
  for (const auto& m : moves) {
    run.move(m.at);
    EXPECT_EQ(run.trail, MenuPath{3}) << m.what;
  }
  run.move(run.row(0, 1));
  // Hold fixes the trail but not the offset: one line still scrolls the root by 20 points.
  run.wheel(-1);
  EXPECT_NEAR(run.root_offset, 20.0f, 1e-3);
  EXPECT_EQ(run.trail, MenuPath{3});

  // Without hold the pointer takes over again.
  run.hold = false;
  run.move(run.row(0, 0));
  EXPECT_EQ(run.trail, MenuPath{});
}

TEST(TreeMenu, RevealScrollsTheRootToARow) {
  struct Case {
    std::string what;
    float scale;
    std::size_t row;
    std::size_t count;
    std::optional<float> offset;  // none: nothing stored
  };
  // The row is placed with one more below it: for row 25 the view ends after row 26, so 27 - 18 =
  // 9 rows are scrolled past, 9 * 18.2 = 163.8. The last row would need 13 rows and stops at the
  // largest offset, 12 rows or 218.4. At half scale a row is 9.1 points, giving 81.9.
  const std::vector<Case> cases = {
      {"row 25 of 30", 1, 25, 30, 163.8f},
      {"row 3 of 30", 1, 3, 30, 0},
      {"the last row: the largest offset", 1, 29, 30, 218.4f},
      {"12 rows never scroll", 1, 10, 12, 0},
      {"at half scale", 0.5f, 25, 30, 81.9f},
      {"an empty menu", 1, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    theme::set_scale(c.scale);
    varne::testing::UiHarness h;
    std::optional<float> root;
    float folder = -1;
    h.frame([&](Ui& ui) {
      // Gives the folder's own panel an old offset, so the check for 0 below proves that revealing
      // the row resets it.
      store_tree_offset(ui, tree_scroll_id(MenuPath{c.row}), 50);
      reveal_menu_trail(ui, c.row, c.count);
      // Reads the raw stored value, because stored_tree_offset returns a plain float and cannot
      // tell a missing offset from a zero one.
      if (const float* stored = ui.context().get_temp<float>(tree_scroll_id({}).value())) {
        root = *stored;
      }
      folder = stored_tree_offset(ui, tree_scroll_id(MenuPath{c.row}));
    });
    // The scale is shared by the whole process. It is put back before the assertions, since a
    // failing ASSERT leaves the test at once and would carry half scale into later tests.
    theme::set_scale(1);
    ASSERT_EQ(root.has_value(), c.offset.has_value()) << c.what;
    if (!c.offset) continue;
    EXPECT_NEAR(*root, *c.offset, 1e-3) << c.what;
    EXPECT_EQ(folder, 0.0f) << c.what;
  }
}

TEST(TreeMenu, RevealedRowShowsInAHeldFrame) {
  TreeRun run;
  run.roots = leaves(30);
  run.roots[25] = folder("new", leaves(2));
  run.hold = true;
  run.before = [](const Ui& ui) {
    // Seeds once, in the opening frame. Repeating it each frame would undo later changes to the
    // trail or offset.
    if (menu_trail(ui)) return;
    store_trail(ui, {25});
    reveal_menu_trail(ui, 25, 30);
  };
  run.open();
  EXPECT_NEAR(run.root_offset, 163.8f, 1e-3);
  ASSERT_EQ(run.panels.size(), 2u);
  // Rows 9 to 26 show, so row 25 has one below it; rows 8 and 27 peek into the margins.
  const std::vector<Rect>& rows = run.panels[0].rows;
  EXPECT_NEAR(rows[9].height(), 18.2f, 1e-3);
  EXPECT_NEAR(rows[26].height(), 18.2f, 1e-3);
  EXPECT_NEAR(rows[8].height(), 1.8f, 1e-3);
  EXPECT_NEAR(rows[27].height(), 1.8f, 1e-3);
}

TEST(TreeMenu, RectCoversEveryPanel) {
  TreeRun run;
  run.anchor = {790, 20, 800, 40};
  // Five visible rows keep the root panel short, so a submenu that starts at row 3 and shows five
  // rows of its own ends below it.
  run.rows = MenuRows{5};
  run.open();
  run.move(run.row(0, 3));
  run.move(run.row(1, 1));
  ASSERT_EQ(run.panels.size(), 3u);
  Rect rect;
  // Calls the harness directly, so run.panels keeps the layout of the last menu frame for the
  // comparison below.
  run.h.frame([&](Ui& ui) {
    rect = menu_tree_rect(ui, run.anchor, run.roots, {3, 1}, run.rows, run.font, run.above);
  });
  // Starting from the root panel instead of an empty rectangle keeps the origin out of the bounds.
  Rect bounds = run.panels[0].rect;
  for (const TreePanel& p : run.panels) {
    bounds = {std::min(bounds.x0, p.rect.x0), std::min(bounds.y0, p.rect.y0),
              std::max(bounds.x1, p.rect.x1), std::max(bounds.y1, p.rect.y1)};
  }
  EXPECT_EQ(rect, bounds);
  // The submenus reach beyond the root panel, left and down.
  EXPECT_LT(rect.x0, run.panels[0].rect.x0);
  EXPECT_GT(rect.y1, run.panels[0].rect.y1);
}

// The texts drawn in the last frame, by text.
std::vector<PaintOp> drawn_texts(const std::vector<PaintOp>& ops, const std::string& text) {
  std::vector<PaintOp> found;
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) found.push_back(op);
  }
  return found;
}

// Rectangle and colour have to match exactly. That works for rows taken from run.panels, as they
// are laid out from the same inputs in the same frame as the drawing.
bool filled_with(const std::vector<PaintOp>& ops, const Rect& rect, Color32 color) {
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::RectFilled && op.rect == rect && op.color == color) return true;
  }
  return false;
}

TEST(TreeMenu, RowColours) {
  MenuNode checked = leaf("checked");
  checked.checked = true;
  MenuNode dimmed = leaf("dimmed");
  dimmed.dimmed = true;
  MenuNode disabled = leaf("disabled");
  disabled.enabled = false;
  // Disabled and checked at once: the disabled colour has to win over the accent.
  disabled.checked = true;
  MenuNode numbered = leaf("kit");
  numbered.prefix = "12";
  numbered.checked = true;
  MenuNode wave = leaf("sin");
  wave.icon_set = ICONS_OSC;
  MenuNode dir = folder("dir", leaves(2));
  dir.dimmed = true;
  TreeRun run;
  run.roots = {leaf("plain"), checked, dimmed, disabled, numbered, wave, dir};
  run.open();
  struct Case {
    std::string text;
    Color32 color;
  };
  // Each text occurs once in the tree, which the size check relies on; the mark \">\" does so
  // because only one row is a folder. A prefix stays dim even where its checked label takes the
  // accent.
  const std::vector<Case> cases = {
      {"plain", theme::TEXT},      {"checked", kTreeAccent},
      {"dimmed", theme::TEXT_DIM}, {"disabled", theme::TEXT_DISABLED},
      {"kit", kTreeAccent},        {"12", theme::TEXT_DIM},
      {"dir", theme::TEXT_DIM},    {">", theme::TEXT_DIM},
  };
  for (const Case& c : cases) {
    const std::vector<PaintOp> drawn = drawn_texts(run.h.ops(), c.text);
    ASSERT_EQ(drawn.size(), 1u) << c.text;
    EXPECT_EQ(drawn[0].color, c.color) << c.text;
    ASSERT_TRUE(drawn[0].font.has_value()) << c.text;
    EXPECT_EQ(drawn[0].font->family, varne::FontFamily::monospace()) << c.text;
  }
  // The label follows its prefix; the icon and the mark take the row's colour.
  EXPECT_GT(drawn_texts(run.h.ops(), "kit")[0].rect.x0, drawn_texts(run.h.ops(), "12")[0].rect.x0);
  EXPECT_EQ(drawn_texts(run.h.ops(), "plain")[0].rect.x0, run.panels[0].rect.x0 + 12 * 0.7f);
  EXPECT_NEAR(drawn_texts(run.h.ops(), ">")[0].rect.x1, run.panels[0].rect.x1 - 7, 1e-4);
  std::size_t icons = 0;
  for (const PaintOp& op : run.h.ops()) {
    if (op.kind != PaintOp::Kind::Polyline) continue;
    ++icons;
    EXPECT_EQ(op.color, theme::TEXT);
    EXPECT_GE(op.rect.x0, drawn_texts(run.h.ops(), "sin")[0].rect.x1 + 6 - 1e-3);
  }
  // Without this the loop would also pass if no icon had been drawn.
  EXPECT_GT(icons, 0u);
}

TEST(TreeMenu, Highlights) {
  std::vector<MenuNode> roots = two_levels();
  roots[0].enabled = false;
  struct Case {
    std::string what;
    std::function<Point(const TreeRun&)> where;
    bool held;
    std::optional<std::pair<std::size_t, std::size_t>> hover;  // panel and row
    bool open_fill;                                            // root row 3 shows its open submenu
    std::uint8_t cursor;
  };
  // Each case starts with the submenu of root row 3 open and then moves the pointer. A root row
  // without children closes it, even a disabled one, so row 3 loses its open fill there. Under the
  // pointer, row 3 gets the hover fill in place of the open fill.
  const std::vector<Case> cases = {
      {"an enabled row", [](const TreeRun& r) { return r.row(0, 1); }, false,
       std::pair<std::size_t, std::size_t>{0, 1}, false, CURSOR_HAND},
      {"a disabled row", [](const TreeRun& r) { return r.row(0, 0); }, false, std::nullopt, false,
       CURSOR_NONE},
      {"while a sample loads: no hand", [](const TreeRun& r) { return r.row(0, 1); }, true,
       std::pair<std::size_t, std::size_t>{0, 1}, false, CURSOR_NONE},
      {"the open folder's row, pointer in its submenu",
       [](const TreeRun& r) { return r.row(1, 0); }, false,
       std::pair<std::size_t, std::size_t>{1, 0}, true, CURSOR_HAND},
      {"the open folder's row under the pointer", [](const TreeRun& r) { return r.row(0, 3); },
       false, std::pair<std::size_t, std::size_t>{0, 3}, false, CURSOR_HAND},
  };
  for (const Case& c : cases) {
    TreeRun run;
    run.roots = roots;
    run.open();
    run.move(run.row(0, 3));
    run.held_pointer = c.held;
    run.h.move(c.where(run).x, c.where(run).y);
    // The cursor request is a global that the earlier frames may have set, so it is cleared to
    // leave only what the next frame asks for.
    WANT_CURSOR.store(0);
    run.frame();
    const std::vector<PaintOp>& ops = run.h.ops();
    std::size_t hover_fills = 0;
    for (const PaintOp& op : ops) {
      if (op.kind == PaintOp::Kind::RectFilled && op.color == MENU_HOVER) ++hover_fills;
    }
    // The count catches a second highlighted row, which looking for the expected rectangle alone
    // would miss.
    EXPECT_EQ(hover_fills, c.hover ? 1u : 0u) << c.what;
    if (c.hover) {
      EXPECT_TRUE(filled_with(ops, run.panels[c.hover->first].rows[c.hover->second], MENU_HOVER))
          << c.what;
    }
    const Color32 open_fill = theme::fade(theme::TEXT, 0x1c);
    EXPECT_EQ(open_fill, Color32::premultiplied(0x1a, 0x1a, 0x1a, 0x1c));
    EXPECT_EQ(filled_with(ops, run.panels[0].rows[3], open_fill), c.open_fill) << c.what;
    EXPECT_EQ(WANT_CURSOR.exchange(0), c.cursor) << c.what;
  }
}

TEST(TreeMenu, RowsOutOfViewAreNotDrawn) {
  TreeRun run;
  run.roots = leaves(30);
  run.open();
  // 18 rows, and the 19th in the bottom margin's 1.8 points.
  std::size_t drawn = 0;
  for (const PaintOp& op : run.h.ops()) {
    if (op.kind == PaintOp::Kind::Text) ++drawn;
  }
  // Every row is a leaf with only a label, so one text means one row. The last one drawn is row18;
  // row19 is the first fully out of view.
  EXPECT_EQ(drawn, 19u);
  EXPECT_TRUE(drawn_texts(run.h.ops(), "row19").empty());
}

}  // namespace
}  // namespace dobrix::widgets
