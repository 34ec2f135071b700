// Kit catalog builds. Target: a build without user folders (ten basics and six demo kits parsed
// anew, the demo samples decoded) takes under 30 ms.

#include <benchmark/benchmark.h>

#include "bench/bench_temp_home.h"
#include "instrument/ui/library/kit_cache.h"

namespace {

using dobrix::bench::TempHome;

void BM_CatalogBuildWithoutFolders(benchmark::State& state) {
  TempHome temp;
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::cache(true));
}
BENCHMARK(BM_CatalogBuildWithoutFolders)->Unit(benchmark::kMillisecond);

// The reuse check of every editor call: read and reconcile kit-folders.json, compare.
void BM_CatalogReuse(benchmark::State& state) {
  TempHome temp;
  dobrix::kits::cache(true);
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::cache(false));
}
BENCHMARK(BM_CatalogReuse)->Unit(benchmark::kMicrosecond);

// What the audio thread does once per block.
void BM_TryCatalog(benchmark::State& state) {
  TempHome temp;
  dobrix::kits::cache(true);
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::try_catalog());
}
BENCHMARK(BM_TryCatalog);

}  // namespace
