// Kit files: reading every factory kit, as the library does at start, and one old kit that still
// carries its sample's frames inline.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/demo_kits.h"
#include "instrument/core/json_write.h"
#include "instrument/core/patch.h"
#include "instrument/ui/library/factory_kits.h"

namespace {

using dobrix::Patch;

std::vector<std::string> factory_kit_texts() {
  std::vector<std::string> texts;
  for (int k = 0; k < dobrix::kits::kBasicsKits; ++k) {
    texts.push_back(Patch::to_json(dobrix::kits::basics_patch(k)));
  }
  for (std::string_view text : dobrix::kits::DEMO_TEXTS) texts.emplace_back(text);
  return texts;
}

// A demo kit whose first oscillator holds a sample in the old inline form, with about
// `frame_bytes` bytes of frames written as the writer writes floats.
std::string legacy_frames_kit(std::size_t frame_bytes) {
  std::string frames;
  frames.reserve(frame_bytes + 32);
  for (uint32_t i = 0; frames.size() < frame_bytes; ++i) {
    if (i) frames += ',';
    // Varied values with short and long texts, as a decoded sample has.
    dobrix::append_json_f32(frames, float(int32_t(i * 2654435761u) >> 8) / 8388608.0f);
  }
  std::string kit(dobrix::kits::DEMO_TEXTS[0]);
  const std::string null_sample = "\"sample\":null";
  kit.replace(kit.find(null_sample), null_sample.size(),
              "\"sample\":{\"name\":\"hit\",\"path\":\"\",\"rate\":48000.0,\"frames\":[" + frames +
                  "]}");
  return kit;
}

void KitFromJson(benchmark::State& state) {
  const std::vector<std::string> texts = factory_kit_texts();
  std::size_t bytes = 0;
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
  const std::string text = legacy_frames_kit(4 << 20);
  for (auto _ : state) {
    std::optional<Patch> kit = Patch::from_json(text);
    if (!kit) state.SkipWithError("the kit did not read");
    benchmark::DoNotOptimize(kit);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(KitFromJsonLegacyFrames)->Unit(benchmark::kMillisecond);

}  // namespace
