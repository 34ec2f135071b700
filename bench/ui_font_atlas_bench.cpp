// The editor's font atlas: a rebuild, as a new UI scale or new glyphs ask for one.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "framework/ui/context_scope.h"
#include "framework/ui/font_id.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "imgui.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"

namespace {

// The three fonts (KodeMono and KodeMonoBold, both over FairfaxHD) at five sizes: the monospace
// and bold families at each, as the editor's texts ask for them. One pass rebuilds the atlas.
void FontAtlasRebuild(benchmark::State& state) {
  const float pixels_per_point = static_cast<float>(state.range(0));
  auto context = varne::new_ui_context();
  dobrix::install_font(*context);
  const std::array<float, 5> sizes = {12.0f, 14.0f, 15.0f, 20.0f, 28.0f};
  auto body = [&](varne::Ui& ui) {
    varne::Painter painter = ui.painter();
    for (float size : sizes) {
      painter.text(0, 0, dobrix::theme::TEXT, "Dobrix ▼ →", {size, varne::FontFamily::monospace()});
      painter.text(0, 0, dobrix::theme::TEXT, "Dobrix",
                   {size, varne::FontFamily::named("KodeMonoBold")});
    }
  };
  double time = 0.0;
  auto pass = [&] {
    varne::PassInput input;
    input.width = 800;
    input.height = 600;
    input.pixels_per_point = pixels_per_point;
    input.time = time += 1.0;
    varne::run_pass(*context, std::move(input), body);
  };
  while (context->fonts_pending()) pass();
  const std::uint64_t before = context->font_generation();
  for (auto _ : state) {
    // The same fonts again: the next pass bakes every size anew.
    context->set_fonts(*context->fonts());
    pass();
  }
  state.counters["rebuilds"] = static_cast<double>(context->font_generation() - before);
  varne::ContextScope scope(context->imgui());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  state.counters["glyphs"] = 0;
  for (const ImFont* font : atlas.Fonts) state.counters["glyphs"] += font->Glyphs.Size;
  state.counters["atlas_width"] = atlas.TexWidth;
  state.counters["atlas_height"] = atlas.TexHeight;
}
BENCHMARK(FontAtlasRebuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
