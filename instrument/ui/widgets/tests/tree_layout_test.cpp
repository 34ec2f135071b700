// The tree menu's geometry as pure functions, with a fake text measurer: 7 points per byte.

#include "instrument/ui/widgets/tree_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/painter.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/tests/tree_test_nodes.h"
#include "instrument/ui/widgets/tree_ids.h"
#include "instrument/ui/widgets/tree_metrics.h"
#include "instrument/ui/widgets/tree_pointer.h"
#include "instrument/ui/widgets/tree_widths.h"

namespace dobrix::widgets {
namespace {

using tree_test::folder;
using tree_test::leaf;
using tree_test::leaves;
using tree_test::two_levels;
using varne::Point;
using varne::Rect;

// A fixed width per byte makes the expected sizes exact: "ab0" is 21 wide at each font size and
// scale, since the measurer knows neither.
constexpr float kBytePoints = 7.0f;

float bytes_width(std::string_view text) { return kBytePoints * static_cast<float>(text.size()); }

// One layout as the menu makes it, with the offsets given by panel path.
struct TreeLayoutRun {
  Rect area{0, 0, 800, 600};
  Rect anchor{20, 20, 120, 40};
  std::size_t max_rows = 18;
  float font = 14.0f;
  float scale = 1.0f;
  bool above = false;
  std::map<MenuPath, float> offsets;

  std::vector<TreePanel> operator()(const std::vector<MenuNode>& roots,
                                    const MenuPath& trail) const {
    const TreeMetrics metrics = TreeMetrics::of(MenuFontSize{font}, scale);
    TreeWidths widths(bytes_width, metrics);
    return layout_tree(area, anchor, roots, trail, MenuRows{max_rows}, metrics, above, widths,
                       [&](varne::WidgetId id) {
                         // The layout asks by scroll id and not by path, so each given path is
                         // turned into its id to compare. A panel without an entry stands at
                         // offset 0.
                         for (const auto& [path, offset] : offsets) {
                           if (tree_scroll_id(path) == id) return offset;
                         }
                         return 0.0f;
                       });
  }
};

TEST(TreeMenu, RootPanelMeasures) {
  struct Case {
    std::string what;
    std::size_t count;
    std::size_t max_rows;
    float font;
    float scale;
    float row;
    float height;
    float largest;
  };
  // Sizes follow from u = font / 20 · scale: a row is 26u high, and the panel adds 4u above and
  // below. At 14 points u is 0.7, so 18 rows give 18 · 18.2 + 5.6 = 333.2, and the 12 hidden rows
  // give the largest offset, 12 · 18.2 = 218.4.
  const std::vector<Case> cases = {
      {"30 rows, 18 shown, 14 points", 30, 18, 14, 1, 18.2f, 333.2f, 218.4f},
      {"12 rows all shown", 12, 18, 14, 1, 18.2f, 12 * 18.2f + 5.6f, 0},
      {"at half scale", 30, 18, 14, 0.5f, 9.1f, 166.6f, 109.2f},
      {"20 points: the list menu's unit", 30, 12, 20, 1, 26, 320, 468},
      {"no rows: the margins alone", 0, 18, 14, 1, 18.2f, 5.6f, 0},
      {"maximum 0 shows one row", 5, 0, 20, 1, 26, 34, 104},
  };
  for (const Case& c : cases) {
    TreeLayoutRun layout;
    layout.max_rows = c.max_rows;
    layout.font = c.font;
    layout.scale = c.scale;
    const std::vector<MenuNode> roots = leaves(c.count, "ab");  // "ab0" … "ab29": 3 or 4 bytes
    const std::vector<TreePanel> panels = layout(roots, {});
    ASSERT_EQ(panels.size(), 1u) << c.what;
    const TreePanel& root = panels[0];
    const float u = c.font / 20 * c.scale;
    const float widest = c.count > 10 ? 4 * kBytePoints : c.count > 0 ? 3 * kBytePoints : 0;
    EXPECT_FLOAT_EQ(root.row_height, c.row) << c.what;
    EXPECT_NEAR(root.rect.height(), c.height, 1e-3) << c.what;
    EXPECT_NEAR(root.largest_offset, c.largest, 1e-3) << c.what;
    EXPECT_FLOAT_EQ(root.rect.width(), widest + 24 * u) << c.what;
    // Each node has a rect, shown or not, so an index into rows is also the node's index.
    EXPECT_EQ(root.rows.size(), c.count) << c.what;
    EXPECT_TRUE(root.path.empty()) << c.what;
    EXPECT_EQ(root.scroll_id, tree_scroll_id({})) << c.what;
    if (c.count == 0) continue;
    // Rows sit 4u below the panel's top, inset by an unscaled point from its sides and bottom.
    EXPECT_EQ(root.rows[0], (Rect{root.rect.x0 + 1, root.rect.y0 + 4 * u, root.rect.x1 - 1,
                                  root.rect.y0 + 4 * u + root.row_height}))
        << c.what;
    // A maximum of 0 counts as 1, so shown - 1 below cannot wrap around.
    const std::size_t shown = std::min(c.count, std::max<std::size_t>(c.max_rows, 1));
    EXPECT_NEAR(root.rows[shown - 1].height(), root.row_height, 1e-4) << c.what;
    // The next row shows in the bottom margin, up to the border's point.
    if (shown < c.count) {
      // The margin of 4u less the border's point: at 14 points 2.8 - 1 = 1.8 of the next row
      // remain, as a row is clipped at the panel's inside.
      EXPECT_NEAR(root.rows[shown].height(), 4 * u - 1, 1e-4) << c.what;
    }
  }
}

TEST(TreeMenu, RowWidthsCountPrefixIconAndMark) {
  const TreeMetrics metrics = TreeMetrics::of(MenuFontSize{20}, 1);
  TreeWidths widths(bytes_width, metrics);
  MenuNode with_icon = leaf("sin");
  // Set 0 still counts as an icon, so 0 must not be taken for none.
  with_icon.icon_set = 0;
  MenuNode numbered = leaf("kit");
  numbered.prefix = "12 ";
  const MenuNode parent = folder("dir", {leaf("x")});
  // At 20 points u is 1, so the extras are plain numbers: an icon adds 6 + 24, a prefix its own
  // text, and a folder the two bytes of its mark. The row with the icon is therefore the widest of
  // the level, 51 against 7 and 35.
  EXPECT_FLOAT_EQ(widths.row(leaf("sin")), 21);
  EXPECT_FLOAT_EQ(widths.row(with_icon), 21 + 6 + 24);
  EXPECT_FLOAT_EQ(widths.row(numbered), 42);
  EXPECT_FLOAT_EQ(widths.row(parent), 21 + 14);  // " >"
  const std::vector<MenuNode> level = {leaf("a"), with_icon, parent};
  EXPECT_FLOAT_EQ(widths.widest(level), 51);
}

// The root goes below its anchor if it fits there. From 520 it would end at 788, past the area's
// 600, so it goes above and starts at 500 - 268 = 232. Asked to go above an anchor at 100 it would
// start at -168, so it goes below, at 120.
TEST(TreeMenu, RootPanelPlacement) {
  struct Case {
    std::string what;
    Rect anchor;
    bool above;
    Point top_left;
  };
  // 10 rows of 26 + 8: 268 high; "row0" … "row9": 28 + 24 = 52 wide.
  const std::vector<Case> cases = {
      {"below the anchor", {20, 20, 120, 40}, false, {20, 40}},
      {"above near the bottom", {20, 500, 120, 520}, false, {20, 232}},
      {"pushed left at the right edge", {780, 20, 800, 40}, false, {748, 40}},
      {"above when asked", {20, 400, 120, 420}, true, {20, 132}},
      {"below when above has no room", {20, 100, 120, 120}, true, {20, 120}},
  };
  for (const Case& c : cases) {
    TreeLayoutRun layout;
    layout.font = 20;
    layout.anchor = c.anchor;
    layout.above = c.above;
    const std::vector<TreePanel> panels = layout(leaves(10), {});
    EXPECT_EQ(panels[0].rect,
              (Rect{c.top_left.x, c.top_left.y, c.top_left.x + 52, c.top_left.y + 268}))
        << c.what;
  }
}

TEST(TreeMenu, SubmenuPlacement) {
  const std::vector<MenuNode> roots = two_levels();
  struct Case {
    std::string what;
    Rect area;
    Rect anchor;
    std::size_t rows;
    std::map<MenuPath, float> offsets;
    Rect sub;
  };
  // At 20 points: the root is 52 wide ("r3 >": 28 + 24), from 40 down; its row 3 spans
  // 40 + 4 + 78 = 122 to 148. The submenu of 5: 5 · 26 + 8 = 138 high, "sub1 >" 42 + 24 = 66 wide.
  const Rect wide{0, 0, 800, 600};
  const Rect anchor{20, 20, 120, 40};
  // A submenu overlaps its parent by one point and so starts at 72 - 1 = 71. Where its 66 points
  // would pass the right edge it opens to the left and ends at 748 + 1 = 749. In the area of 110
  // that would start at 59 - 66 = -7, so it is held at 0. In the area of 200 its 138 points do not
  // fit below 122, so it moves up to 62. Scrolling the root by 13 lifts row 3, and the submenu
  // with it, to 109.
  const std::vector<Case> cases = {
      {"beside, overlapping a point", wide, anchor, 10, {}, {71, 122, 137, 260}},
      {"to the left at the right edge", wide, {748, 20, 800, 40}, 10, {}, {683, 122, 749, 260}},
      {"left, but not past the area",
       {0, 0, 110, 600},
       {58, 20, 110, 40},
       10,
       {},
       {0, 122, 66, 260}},
      {"moved up to fit the bottom", {0, 0, 800, 200}, anchor, 5, {}, {71, 62, 137, 200}},
      {"level with the row's visible top", wide, anchor, 5, {{{}, 13}}, {71, 109, 137, 247}},
  };
  for (const Case& c : cases) {
    TreeLayoutRun layout;
    layout.font = 20;
    layout.max_rows = c.rows;
    layout.area = c.area;
    layout.anchor = c.anchor;
    layout.offsets = c.offsets;
    const std::vector<TreePanel> panels = layout(roots, {3});
    ASSERT_EQ(panels.size(), 2u) << c.what;
    EXPECT_EQ(panels[1].rect, c.sub) << c.what;
    EXPECT_EQ(panels[1].path, MenuPath{3}) << c.what;
    EXPECT_EQ(panels[1].scroll_id, tree_scroll_id(MenuPath{3})) << c.what;
    EXPECT_EQ(panels[1].rows.size(), 5u) << c.what;
  }
}

TEST(TreeMenu, WhichSubmenusOpen) {
  std::vector<MenuNode> roots = two_levels();
  // A chain of twelve folders below root row 0.
  MenuNode chain = leaf("end");
  // Built from the inside out: each pass puts the chain so far into a new folder, so the trail of
  // twelve zeros below leads through all of them.
  for (int i = 0; i < 12; ++i) chain = folder("c", {chain});
  roots[0] = chain;
  struct Case {
    std::string what;
    MenuPath trail;
    std::map<MenuPath, float> offsets;
    std::size_t panels;
  };
  // A trail is followed only as far as it leads to folders that are in view, and the rest of it is
  // ignored. The root and eight submenus are the most that open.
  const std::vector<Case> cases = {
      {"no trail", {}, {}, 1},
      {"a folder", {3}, {}, 2},
      {"a folder in a folder", {3, 1}, {}, 3},
      {"a leaf opens nothing", {3, 0}, {}, 2},
      {"a row past the level", {3, 9}, {}, 2},
      {"a root row past the roots", {10}, {}, 1},
      // Row 3 ends at 40 + 4 + 104 − offset; the panel's inside starts at 41.
      {"folder scrolled out of view (half a point shows)", {3}, {{{}, 106.5f}}, 1},
      {"folder a point in view", {3}, {{{}, 106}}, 2},
      {"twelve levels show nine panels", MenuPath(12, 0), {}, 9},
  };
  for (const Case& c : cases) {
    TreeLayoutRun layout;
    layout.font = 20;
    // Showing five of the ten root rows allows offsets up to 130, so 106.5 and 106 are real scroll
    // positions. Row 3 then ends at 41.5 or at 42, and half a point inside is too little to open
    // its submenu.
    layout.max_rows = 5;
    layout.offsets = c.offsets;
    const std::vector<TreePanel> panels = layout(roots, c.trail);
    ASSERT_EQ(panels.size(), c.panels) << c.what;
    for (std::size_t depth = 0; depth < panels.size(); ++depth) {
      EXPECT_EQ(panels[depth].path, MenuPath(c.trail.begin(), c.trail.begin() + depth)) << c.what;
    }
  }
}

TEST(TreeMenu, TrailFromPointer) {
  // Row 5 becomes a disabled folder, spanning 174 to 200: a pointer at 185 closes the submenus but
  // opens none.
  const std::vector<MenuNode> roots = [] {
    std::vector<MenuNode> nodes = two_levels();
    nodes[5] = folder("o", leaves(2));
    nodes[5].enabled = false;
    return nodes;
  }();
  TreeLayoutRun layout;
  layout.font = 20;
  // Root (20, 40)-(72, 308), rows from 44 by 26; the submenu of row 3 (71, 122)-(137, 260), rows
  // from 126; the submenu of its row 1 (136, 152)-(195, 212), rows from 156.
  const std::vector<TreePanel> open = layout(roots, {3, 1});
  ASSERT_EQ(open.size(), 3u);
  struct Case {
    std::string what;
    std::optional<Point> hover;
    MenuPath trail;
  };
  // Only a pointer on a row changes the trail. Margins, borders and the space between panels leave
  // it alone, so submenus stay open while the pointer crosses them. At x 136.5 the submenu's rows
  // have ended, at 136, and the deepest panel's have not begun, at 137.
  const std::vector<Case> cases = {
      {"no pointer: unchanged", std::nullopt, {3, 1}},
      {"a plain root row closes the submenus", Point{40, 60}, {}},
      {"a root folder opens", Point{40, 130}, {3}},
      {"a disabled folder does not open", Point{40, 185}, {}},
      {"a plain row of the submenu", Point{100, 140}, {3}},
      {"the submenu's folder", Point{100, 160}, {3, 1}},
      {"the deepest panel's row", Point{150, 190}, {3, 1}},
      {"the deepest panel's border over its parent's: unchanged", Point{136.5f, 170}, {3, 1}},
      {"a panel's top margin: unchanged", Point{100, 123}, {3, 1}},
      {"between the panels: unchanged", Point{400, 400}, {3, 1}},
      {"the root's bottom margin: unchanged", Point{40, 306}, {3, 1}},
      {"an edge counts as inside", Point{21, 44}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trail_from_pointer(roots, open, c.hover, {3, 1}), c.trail) << c.what;
  }
  // Panels whose path no longer leads anywhere leave the trail alone.
  const std::vector<MenuNode> fewer = leaves(2);
  // `open` was laid out for the former roots: the point is on a row of panel {3}, but with two
  // roots there is no node 3 to follow.
  EXPECT_EQ(trail_from_pointer(fewer, open, Point{100, 140}, {3, 1}), (MenuPath{3, 1}));
}

// Each panel sets an edge of the result: the root its top 40 and right 800, the middle one its
// bottom 260, the deepest its left 625. A panel left out would show.
TEST(TreeMenu, BoundsCoverEveryPanel) {
  TreeLayoutRun layout;
  layout.font = 20;
  layout.max_rows = 5;
  layout.anchor = {748, 20, 800, 40};
  const std::vector<TreePanel> panels = layout(two_levels(), {3, 1});
  ASSERT_EQ(panels.size(), 3u);
  // The root (748, 40)-(800, 178) at the right edge; the submenus open leftwards: (683, 122)-(749,
  // 260) and (625, 152)-(684, 212).
  EXPECT_EQ(panels_bounds(panels), (Rect{625, 40, 800, 260}));
  EXPECT_EQ(panels_bounds(std::vector<TreePanel>(panels.begin(), panels.begin() + 1)),
            panels[0].rect);
}

}  // namespace
}  // namespace dobrix::widgets
