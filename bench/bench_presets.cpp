// The sound preset menu. Targets: the tree without user folders, as every frame with the menu
// open asks for it, in at most 0.2 ms; finding where a sound came from when no preset matches
// (every built-in sound parsed and compared) in at most 20 ms.

#include <benchmark/benchmark.h>

#include "bench/bench_temp_home.h"
#include "instrument/core/patch.h"
#include "instrument/ui/library/preset_tree.h"

namespace {

using dobrix::bench::TempHome;

void BM_PresetItemsWithoutFolders(benchmark::State& state) {
  TempHome temp;
  (void)dobrix::presets::items(true);
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::presets::items(false));
}
BENCHMARK(BM_PresetItemsWithoutFolders)->Unit(benchmark::kMicrosecond);

void BM_FindStepNoMatch(benchmark::State& state) {
  TempHome temp;
  (void)dobrix::presets::items(true);
  dobrix::Sound sound = dobrix::Patch::initial().sounds[0];
  sound.level = 3;  // matches no preset
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::presets::find_step(sound, 0));
}
BENCHMARK(BM_FindStepNoMatch)->Unit(benchmark::kMillisecond);

}  // namespace
