// One MIDI program change: install the kit, replace the shared kit and report all 1042
// parameters to the host.

#include <benchmark/benchmark.h>

#include "instrument/plugin/load_kit.h"
#include "instrument/ui/library/factory_kits.h"

namespace {

// Takes the engine's place in BasicDsp with empty methods, so that the figure holds no engine
// work.
struct QuietEngine {
  explicit QuietEngine(float) {}
  void set_sample_rate(float) {}
  void silence_all() {}
};

void BM_ProgramChange(benchmark::State& state) {
  using namespace dobrix;
  auto params = DobrixParams::create();
  auto catalog = std::make_shared<Catalog>();
  // Two kits in bank 0 give programs 0 and 1 something to load.
  for (int k = 0; k < 2; ++k) catalog->banks[0].push_back(KitRef{kits::basics_patch(k), false});

  BasicDsp<QuietEngine> dsp(48000.0f);
  dsp.kit = params->patch.read();
  dsp.shared = params->patch;
  dsp.catalog = catalog;
  // Both counters start at the shared patch's generation, in step with the kit read above.
  dsp.kit_generation = dsp.counted_generation = params->patch.generation();
  for (const auto& e : params->entries) dsp.seen_values.push_back(e.param.plain());

  auto out = varne::EventList::with_capacity(2048);
  uint8_t program = 0;
  for (auto _ : state) {
    out.clear();
    load_kit(dsp, *params, out, 0, 0, program);
    // Alternates 0, 1, 0, so no iteration asks for the program that the one before it loaded.
    program ^= 1;
    benchmark::DoNotOptimize(out.events.data());
  }
}
BENCHMARK(BM_ProgramChange)->Unit(benchmark::kMicrosecond);

}  // namespace
