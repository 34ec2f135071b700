// Kit catalog builds. Target: a build without user folders (ten basics and six demo kits parsed
// anew, the demo samples decoded) takes under 30 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "instrument/core/support_dir.h"
#include "instrument/ui/library/kit_cache.h"

namespace {

// Runs against a fresh home folder, so that no user folders are listed.
struct TempHome {
  std::filesystem::path home;
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dobrix-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    home = tmpl;
    dobrix::set_home_override_for_tests(home);
  }
  ~TempHome() {
    dobrix::set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home);
  }
};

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
