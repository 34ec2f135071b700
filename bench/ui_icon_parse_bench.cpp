// Reading the editor's icon texts: each is parsed once per process, on first use.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "dobrix_assets_embedded.h"
#include "instrument/ui/icons/parse.h"

namespace {

// All sixteen texts, as opening every menu and selector once would parse them.
void IconParse(benchmark::State& state) {
  const std::array<std::string_view, 16> texts = {
      dobrix::assets::icons_osc_sin_svg,   dobrix::assets::icons_osc_sqr_svg,
      dobrix::assets::icons_osc_saw_svg,   dobrix::assets::icons_osc_tri_svg,
      dobrix::assets::icons_osc_white_svg, dobrix::assets::icons_osc_pink_svg,
      dobrix::assets::icons_osc_wav_svg,   dobrix::assets::icons_osc_phy_svg,
      dobrix::assets::icons_osc_phx_svg,   dobrix::assets::icons_lfo_sin_svg,
      dobrix::assets::icons_lfo_sqr_svg,   dobrix::assets::icons_lfo_ramp_svg,
      dobrix::assets::icons_lfo_saw_svg,   dobrix::assets::icons_lfo_tri_svg,
      dobrix::assets::icons_lfo_sh_svg,    dobrix::assets::icons_lfo_sg_svg};
  for (auto _ : state) {
    for (const std::string_view text : texts) {
      auto geom = dobrix::icons::parse(text);
      benchmark::DoNotOptimize(geom);
    }
  }
}
BENCHMARK(IconParse)->Unit(benchmark::kMicrosecond);

}  // namespace
