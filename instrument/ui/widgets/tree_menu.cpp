/*
 * Runs a tree menu for one frame: it finds the open trail, lays out the panels, lets the pointer
 * and the wheel change them, draws them and answers a click. Between frames the trail and the
 * scroll offsets live in the toolkit's temporary memory. Layout, pointer and wheel depend on one
 * another, so the panels are laid out again after each change, and drawing and click tests use the
 * final set. The trail is stored once at the end when the menu stays open; a pick or a close
 * stores its own and returns early.
 */
#include "instrument/ui/widgets/tree_menu.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/ui/font_id.h"
#include "instrument/ui/icons/draw.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/frame_text_widths.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/list_menu_geometry.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/tree_ids.h"
#include "instrument/ui/widgets/tree_layout.h"
#include "instrument/ui/widgets/tree_memory.h"
#include "instrument/ui/widgets/tree_metrics.h"
#include "instrument/ui/widgets/tree_pointer.h"
#include "instrument/ui/widgets/tree_widths.h"

namespace dobrix::widgets {
namespace {

// Pointer-following passes in a frame: an opened submenu moves what lies under the pointer, and
// a few passes settle it.
constexpr int kPointerPasses = 8;

// The row whose submenu is open: #eeeeee at opacity 0x1c.
constexpr varne::Color32 kOpenFill = varne::Color32::premultiplied(0x1a, 0x1a, 0x1a, 0x1c);

// Lays out one tree menu again and again within a call, measuring each level once.
class TreeLayouter {
 public:
  TreeLayouter(const varne::Ui& ui, const varne::Rect& anchor, std::span<const MenuNode> roots,
               MenuRows max_rows, MenuFontSize font, bool above)
      : ui_(ui),
        anchor_(anchor),
        roots_(roots),
        max_rows_(max_rows),
        metrics_(TreeMetrics::of(font, theme::scale())),
        above_(above),
        text_widths_(ui, font.value),
        widths_([this](std::string_view text) { return text_widths_(text); }, metrics_) {}
  // widths_ holds a callback that captures this, so a copy would measure through the object it was
  // copied from.
  TreeLayouter(const TreeLayouter&) = delete;
  TreeLayouter& operator=(const TreeLayouter&) = delete;

  // Reads the stored offsets anew on each call, so a layout made after wheel_panel shows the
  // scrolled rows.
  std::vector<TreePanel> operator()(const MenuPath& trail) {
    return layout_tree(ui_.rect(), anchor_, roots_, trail, max_rows_, metrics_, above_, widths_,
                       [this](varne::WidgetId id) { return stored_tree_offset(ui_, id); });
  }

  const TreeMetrics& metrics() const { return metrics_; }
  FrameTextWidths& text_widths() { return text_widths_; }

 private:
  // Held by reference, like the nodes behind roots_, so both must outlive the layouter.
  const varne::Ui& ui_;
  varne::Rect anchor_;
  std::span<const MenuNode> roots_;
  MenuRows max_rows_;
  TreeMetrics metrics_;
  bool above_;
  FrameTextWidths text_widths_;
  // Declared after metrics_, which its constructor takes: members are initialised in the order of
  // declaration.
  TreeWidths widths_;
};

// Scrolls the deepest panel under the pointer by this frame's wheel, within two rows, and keeps
// the wheel from scrolling anything else. True when that moved the panel.
bool wheel_panel(const varne::Ui& ui, std::span<const TreePanel> panels, varne::Point hover) {
  // From the back, as a submenu overlaps its parent and is drawn over it.
  const auto under = std::find_if(panels.rbegin(), panels.rend(), [&](const TreePanel& panel) {
    return panel.rect.contains(hover);
  });
  if (under == panels.rend()) return false;
  // Starting from the limited value, a stored 90 in a panel that now allows 40 scrolls back from
  // 40 at once, without first using up the 50 in between.
  const float now =
      std::clamp(stored_tree_offset(ui, under->scroll_id), 0.0f, under->largest_offset);
  const float next =
      wheel_scroll(now, ui.scroll_delta().y, under->row_height, under->largest_offset);
  store_tree_offset(ui, under->scroll_id, next);
  ui.consume_scroll();
  return next != now;
}

// The first match wins: a disabled row keeps the disabled colour even when checked, and a checked
// one takes the accent even when dimmed.
varne::Color32 text_color(const MenuNode& node, varne::Color32 accent) {
  if (!node.enabled) return theme::TEXT_DISABLED;
  if (node.checked) return accent;
  if (node.dimmed) return theme::TEXT_DIM;
  return theme::TEXT;
}

void draw_panel(const varne::Ui& ui, const TreePanel& panel, std::span<const MenuNode> level,
                const MenuPath& trail, varne::Color32 accent, MenuFontSize font_size,
                const TreeMetrics& m, FrameTextWidths& text_widths) {
  paint_popover(ui, panel.rect, tree_panel_id(panel.path));
  varne::Painter painter = ui.painter();
  const varne::Rect& p = panel.rect;
  const varne::Painter::Clip clip =
      painter.clip({p.x0 + TreeMetrics::kHairline, p.y0 + TreeMetrics::kHairline,
                    p.x1 - TreeMetrics::kHairline, p.y1 - TreeMetrics::kHairline});
  const varne::FontId font = mono_font(font_size.value);
  const std::size_t depth = panel.path.size();
  // The row whose submenu is open; past the rows when none is.
  const std::size_t open = depth < trail.size() ? trail[depth] : level.size();
  for (std::size_t i = 0; i < level.size(); ++i) {
    const varne::Rect& row = panel.rows[i];
    // The same limit as in layout_tree, so a row too thin to draw has no submenu open either.
    if (row.height() < 1.0f) continue;
    const MenuNode& node = level[i];
    // Hover wins over the open fill, and a disabled row gets no hover.
    if (node.enabled && hovered(ui, row)) {
      painter.rect_filled(row, MENU_HOVER);
      if (!wav_held(ui)) request_cursor(ui, CURSOR_HAND);
    } else if (i == open && !node.children.empty()) {
      painter.rect_filled(row, kOpenFill);
    }
    const varne::Color32 color = text_color(node, accent);
    const float cy = (row.y0 + row.y1) * 0.5f;
    float x = p.x0 + m.list.inset;
    if (!node.prefix.empty()) {
      painter.text_aligned({x, cy}, varne::Align::Min, varne::Align::Center, theme::TEXT_DIM,
                           node.prefix, font);
      x += text_widths(node.prefix);
    }
    painter.text_aligned({x, cy}, varne::Align::Min, varne::Align::Center, color, node.label, font);
    if (const std::optional<icons::Icon> icon = icon_choice(node.icon_set, node.icon_index)) {
      const float left = x + text_widths(node.label) + m.icon_gap();
      const float half = m.icon_height() * 0.5f;
      icons::draw(ui, {left, cy - half, left + m.icon_width(), cy + half}, *icon, color);
    }
    if (!node.children.empty()) {
      painter.text_aligned({p.x1 - m.mark_inset, cy}, varne::Align::Max, varne::Align::Center,
                           color, ">", font);
    }
  }
}

// A click of this frame: a leaf picks, anywhere on the panels nothing happens, outside them the
// menu closes unless `keep_on_click`. None when the click leaves the menu open.
std::optional<TreeAnswer> click_answer(const varne::Ui& ui, std::span<const MenuNode> roots,
                                       std::span<const TreePanel> panels, bool keep_on_click) {
  // A click with no position lies on no panel, so it closes the menu unless keep_on_click is set.
  const std::optional<varne::Point> at = ui.click_pos();
  if (at) {
    for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel) {
      const std::optional<std::size_t> j = row_at(*panel, *at);
      if (!j) continue;
      // The path comes from panels laid out over these same roots, so level_at finds the level.
      const MenuNode& node = (*level_at(roots, panel->path))[*j];
      // menu_tree then stores the current trail, so a click on a folder leaves its submenu as it
      // was.
      if (!node.enabled || !node.children.empty()) return std::nullopt;
      // The menu reopens on the picked row's panel.
      store_trail(ui, panel->path);
      MenuPath path = panel->path;
      path.push_back(*j);
      return TreeAnswer::picked(std::move(path), panel->rows[*j]);
    }
  }
  if (keep_on_click) return std::nullopt;
  if (at && std::any_of(panels.begin(), panels.end(),
                        [&](const TreePanel& panel) { return panel.rect.contains(*at); })) {
    return std::nullopt;
  }
  // An empty trail, so that a later frame reading it finds no submenu open.
  store_trail(ui, {});
  return TreeAnswer::closed();
}

}  // namespace

// Lays out without following the pointer or storing a trail or an offset, so the result fits the
// given trail and the offsets stored so far.
std::vector<TreePanel> layout_panels(const varne::Ui& ui, const varne::Rect& anchor,
                                     std::span<const MenuNode> roots, const MenuPath& trail,
                                     MenuRows max_rows, MenuFontSize font, bool above) {
  return TreeLayouter(ui, anchor, roots, max_rows, font, above)(trail);
}

varne::Rect menu_tree_rect(const varne::Ui& ui, const varne::Rect& anchor,
                           std::span<const MenuNode> roots, const MenuPath& trail,
                           MenuRows max_rows, MenuFontSize font, bool above) {
  return panels_bounds(layout_panels(ui, anchor, roots, trail, max_rows, font, above));
}

TreeAnswer menu_tree(const varne::Ui& ui, const varne::Rect& anchor,
                     std::span<const MenuNode> roots, varne::Color32 accent, MenuFontSize font,
                     bool fresh, MenuRows max_rows, bool above, bool hold, bool keep_on_click) {
  TreeLayouter layout(ui, anchor, roots, max_rows, font, above);
  // A menu opens with no submenu open, unless the frame holds a trail it revealed.
  MenuPath trail = hold || !fresh ? menu_trail(ui).value_or(MenuPath{}) : MenuPath{};
  const std::optional<varne::Point> hover = ui.hover_pos();

  std::vector<TreePanel> panels = layout(trail);
  if (!hold) {
    // Ends as soon as the trail stops changing; the limit keeps two trails that lead to each other
    // from looping for ever.
    for (int pass = 0; pass < kPointerPasses; ++pass) {
      MenuPath next = trail_from_pointer(roots, panels, hover, trail);
      if (next == trail) break;
      trail = std::move(next);
      panels = layout(trail);
    }
  }
  if (hover && wheel_panel(ui, panels, *hover)) panels = layout(trail);
  if (!hold) {
    // Scrolling moves rows under a pointer that stays still, so the trail is followed once more.
    MenuPath next = trail_from_pointer(roots, panels, hover, trail);
    if (next != trail) {
      trail = std::move(next);
      panels = layout(trail);
    }
  }

  // Root first, so that each submenu covers the part of its parent that it overlaps.
  for (const TreePanel& panel : panels) {
    draw_panel(ui, panel, *level_at(roots, panel.path), trail, accent, font, layout.metrics(),
               layout.text_widths());
  }

  // The click that opened the menu may still be in a fresh frame's input and would close it at
  // once.
  if (!fresh && ui.any_click()) {
    if (std::optional<TreeAnswer> answer = click_answer(ui, roots, panels, keep_on_click)) {
      // click_answer has stored a trail of its own, which the store below would overwrite.
      return *std::move(answer);
    }
  }
  store_trail(ui, std::move(trail));
  return TreeAnswer::open();
}

}  // namespace dobrix::widgets
