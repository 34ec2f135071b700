// An open list menu of 100 items in one editor frame, as the editor frame asks for it: its
// rectangle before the pages, then the menu itself with the pointer over a row. Target: under
// 0.2 ms a frame. The pass around it is counted too.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/list_menu.h"

namespace {

using dobrix::widgets::MenuFontSize;
using dobrix::widgets::MenuItem;
using dobrix::widgets::MenuRows;

void ListMenu100(benchmark::State& state) {
  auto context = varne::new_ui_context();
  dobrix::install_font(*context);
  std::vector<MenuItem> items;
  for (int i = 0; i < 100; ++i) {
    items.push_back({"Item number " + std::to_string(i), static_cast<std::uint8_t>(i % 3),
                     static_cast<std::uint8_t>(i % 7), i % 10 != 3, i == 60});
  }
  const varne::Rect anchor{200, 100, 320, 126};
  bool fresh = true;
  auto body = [&](varne::Ui& ui) {
    const varne::Rect r =
        dobrix::widgets::menu_rect(ui, anchor, items, MenuRows{12}, MenuFontSize{20}, false);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(dobrix::widgets::menu(ui, anchor, items, dobrix::theme::OSC_COLORS[1],
                                                   fresh, MenuFontSize{20}, MenuRows{12}, false));
    fresh = false;
  };
  double time = 0.0;
  auto pass = [&] {
    varne::PassInput input;
    input.width = 1577;
    input.height = 1039;
    input.time = time += 0.016;
    input.events.push_back(varne::PointerMoved{250, 200});
    varne::run_pass(*context, std::move(input), body);
  };
  while (context->fonts_pending()) pass();
  for (auto _ : state) pass();
}
BENCHMARK(ListMenu100)->Unit(benchmark::kMicrosecond);

}  // namespace
