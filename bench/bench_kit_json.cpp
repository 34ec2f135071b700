// Kit files: reading every factory kit, as the library does at start, and one old kit that still
// carries its sample's frames inline.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/demo_kits.h"
#include "instrument/core/patch.h"
#include "instrument/ui/library/factory_kits.h"
#include "testing/legacy_frames_kit.h"

namespace {

using dobrix::Patch;

// Brings both sources to JSON text. The basics kits come as Patch values and are serialised here,
// while the demo kits are text already and are only copied.
std::vector<std::string> factory_kit_texts() {
  std::vector<std::string> texts;
  for (int k = 0; k < dobrix::kits::kBasicsKits; ++k) {
    texts.push_back(Patch::to_json(dobrix::kits::basics_patch(k)));
  }
  for (std::string_view text : dobrix::kits::DEMO_TEXTS) texts.emplace_back(text);
  return texts;
}

void KitFromJson(benchmark::State& state) {
  // Built before the loop, so that serialising the basics kits is not timed.
  const std::vector<std::string> texts = factory_kit_texts();
  std::size_t bytes = 0;
  // The size of one pass over all texts. An iteration parses each text once, so this times the
  // iteration count gives the bytes read.
  for (const std::string& t : texts) bytes += t.size();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::optional<Patch> kit = Patch::from_json(text);
      if (!kit) state.SkipWithError("a factory kit did not read");
      benchmark::DoNotOptimize(kit);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(KitFromJson)->Unit(benchmark::kMicrosecond);

void KitFromJsonLegacyFrames(benchmark::State& state) {
  // 4 << 20 is 4194304. The text is built once, outside the timing, so an iteration covers the
  // parse and the check of its result.
  const std::string text =
      dobrix::testing::legacy_frames_kit(std::string(dobrix::kits::DEMO_TEXTS[0]), 4 << 20);
  for (auto _ : state) {
    std::optional<Patch> kit = Patch::from_json(text);
    if (!kit) state.SkipWithError("the kit did not read");
    benchmark::DoNotOptimize(kit);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(KitFromJsonLegacyFrames)->Unit(benchmark::kMillisecond);

}  // namespace
