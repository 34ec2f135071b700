// One editor frame's work for an open kit menu of 500 top-level rows with three submenus open:
// the menu's room before the pages, then the menu itself, with the pointer on the deepest panel.
// Target: 1 ms per frame at most. The atlas is settled first, so the frames only measure and draw.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/menu_sizes.h"
#include "instrument/ui/widgets/tree_memory.h"
#include "instrument/ui/widgets/tree_menu.h"

namespace {

using dobrix::widgets::MenuNode;
using dobrix::widgets::MenuPath;

MenuNode node(std::string label, std::string prefix = {}) {
  MenuNode n;
  n.label = std::move(label);
  n.prefix = std::move(prefix);
  return n;
}

// 500 banked folders of 40 kits each; kit folder 250's row 10 holds 20 variants, the 6th of
// which holds 12 more.
std::vector<MenuNode> kit_tree() {
  std::vector<MenuNode> roots;
  for (int i = 0; i < 500; ++i) {
    MenuNode folder = node("kit folder " + std::to_string(i), std::to_string(i % 128) + " ");
    for (int k = 0; k < 40; ++k) folder.children.push_back(node("kit " + std::to_string(k)));
    roots.push_back(std::move(folder));
  }
  MenuNode& variants = roots[250].children[10];
  for (int k = 0; k < 20; ++k) variants.children.push_back(node("variant " + std::to_string(k)));
  for (int k = 0; k < 12; ++k) {
    variants.children[5].children.push_back(node("take " + std::to_string(k)));
  }
  return roots;
}

void MenuTree(benchmark::State& state) {
  const std::vector<MenuNode> roots = kit_tree();
  const MenuPath trail = {250, 10, 5};
  constexpr dobrix::widgets::MenuFontSize kFont{14.0f};
  constexpr dobrix::widgets::MenuRows kRows{18};
  const varne::Rect anchor{600, 1000, 760, 1030};  // a status-bar button, opening upwards
  auto context = varne::new_ui_context();
  dobrix::install_font(*context);

  std::optional<varne::Point> pointer;
  double time = 0.0;
  auto pass = [&](auto&& body, double step) {
    varne::PassInput input;
    input.width = 1577;
    input.height = 1039;
    input.time = time += step;
    if (pointer) input.events.push_back(varne::PointerMoved{pointer->x, pointer->y});
    varne::run_pass(*context, std::move(input), body);
  };
  auto frame = [&](varne::Ui& ui) {
    const MenuPath stored = dobrix::widgets::menu_trail(ui).value_or(MenuPath{});
    benchmark::DoNotOptimize(
        dobrix::widgets::menu_tree_rect(ui, anchor, roots, stored, kRows, kFont, true));
    benchmark::DoNotOptimize(dobrix::widgets::menu_tree(ui, anchor, roots, dobrix::theme::TEXT,
                                                        kFont, false, kRows, true, false, false));
  };

  // Open the trail scrolled to root row 250, then put the pointer on the deepest panel.
  std::vector<dobrix::widgets::TreePanel> panels;
  pass(
      [&](varne::Ui& ui) {
        dobrix::widgets::store_trail(ui, trail);
        dobrix::widgets::reveal_menu_trail(ui, 250, roots.size());
        panels = dobrix::widgets::layout_panels(ui, anchor, roots, trail, kRows, kFont, true);
      },
      1.0);
  if (panels.size() != 4) {
    state.SkipWithError("the trail did not open three submenus");
    return;
  }
  const varne::Rect& row = panels.back().rows[3];
  pointer = varne::Point{(row.x0 + row.x1) / 2, (row.y0 + row.y1) / 2};
  while (context->fonts_pending()) pass(frame, 1.0);
  pass(frame, 1.0);

  for (auto _ : state) pass(frame, 0.016);

  std::optional<MenuPath> after;
  pass([&](varne::Ui& ui) { after = dobrix::widgets::menu_trail(ui); }, 0.016);
  if (after != trail) state.SkipWithError("the pointer moved the trail");
}
BENCHMARK(MenuTree)->Unit(benchmark::kMicrosecond);

}  // namespace
