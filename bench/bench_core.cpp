// Kernels of the sound model: what the audio thread pays when the shared kit changes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/core/shared_patch.h"

namespace {

using dobrix::Patch;

// A clamped kit whose six sounds each play a one-second sample.
Patch kit_with_samples() {
  Patch kit;
  for (int i = 0; i < dobrix::kSounds; ++i) {
    kit.sounds[std::size_t(i)] = dobrix::Sound::blank(i);
    // Each sound gets a sample object of its own, so the kit points to six separate buffers of
    // 48000 floats, 192,000 bytes each.
    kit.sounds[std::size_t(i)].osc[0].sample = std::make_shared<const dobrix::Sample>(
        "hit.wav", "/tmp/hit.wav", 48000.0f, std::vector<float>(48000, 0.25f));
  }
  kit.clamp();
  return kit;
}

// The copy is destroyed at the end of each iteration, so its destruction is timed too.
void KitCopy(benchmark::State& state) {
  Patch kit = kit_with_samples();
  for (auto _ : state) {
    Patch copy = kit;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(KitCopy);

// The kit arrives already clamped, so this times a clamp of values that were clamped before, not
// the correction of bad ones.
void KitClamp(benchmark::State& state) {
  Patch kit = kit_with_samples();
  for (auto _ : state) {
    kit.clamp();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(KitClamp);

}  // namespace

namespace {

void SharedPatchRead(benchmark::State& state) {
  // No other thread uses the holder, so the figure contains no waiting for a writer.
  dobrix::SharedPatch holder(kit_with_samples());
  for (auto _ : state) {
    Patch copy = holder.read();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(SharedPatchRead);

void KitJsonWrite(benchmark::State& state) {
  const Patch kit = Patch::initial();
  for (auto _ : state) benchmark::DoNotOptimize(Patch::to_json(kit));
}
BENCHMARK(KitJsonWrite);

void KitJsonRead(benchmark::State& state) {
  // The text is made once before the loop, which leaves only the parsing in the timing.
  const std::string text = Patch::to_json(Patch::initial());
  for (auto _ : state) benchmark::DoNotOptimize(Patch::from_json(text));
}
BENCHMARK(KitJsonRead);

}  // namespace
