// Kit catalog builds. Targets: a build without user folders (ten basics and six demo kits) takes
// under 30 ms; with 3000 small kit files in nested user folders a forced rebuild with nothing
// changed takes at most 20 ms, with one kit or sample file changed at most 30 ms, and a kit step
// at most 30 ms; 300 kits naming one 10 s stereo WAV hold at most 1.2 times one decoded copy
// plus the kits' own records.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_temp_home.h"
#include "instrument/core/patch.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library_steps/kit_step.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/testing/recording_host.h"
#include "instrument/ui/view/view.h"

namespace {

namespace fs = std::filesystem;
using dobrix::Patch;
using dobrix::bench::TempHome;
using dobrix::files::testing::mono_wav;
using dobrix::files::testing::wav_bytes;
using dobrix::files::testing::wav_shape;
using dobrix::files::testing::write_bytes;

constexpr int kKitsPerFolder = 50;
constexpr int kSamplesPerFolder = 10;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A small kit told apart by its tempo and its first sound's level, its first oscillator naming
// a sample file beside it.
std::string kit_text(int i, const std::string& sample) {
  Patch kit = Patch::initial();
  kit.clock_bpm = 20 + i % 280;
  kit.sounds[0].level = i % 128;
  kit.sounds[0].osc[0].sample = std::make_shared<const dobrix::Sample>(
      sample, sample, 0.0f, std::vector<float>{});
  return Patch::to_json(kit);
}

// `count` kits in folders of fifty, two levels below the listed user folders (two for 300 kits,
// four beyond), each folder with ten short WAVs that its kits name in turn.
struct Library {
  TempHome temp;
  fs::path root = temp.home / "Library 0";
  std::vector<fs::path> leaves;  // below the root
  int users = 0;
  int generation = 0;

  explicit Library(int count) : users(count <= 300 ? 2 : 4) {
    const int folders = count / kKitsPerFolder;
    for (int f = 0; f < folders; ++f) {
      char name[64];
      std::snprintf(name, sizeof name, "Kits %d/Set %d/Group %d", f % users, f / users / 5,
                    f / users % 5);
      const fs::path leaf = root / name;
      leaves.push_back(name);
      fs::create_directories(leaf);
      for (int s = 0; s < kSamplesPerFolder; ++s) {
        write_bytes(leaf / ("hit" + std::to_string(s) + ".wav"), mono_wav(2205));
      }
      for (int k = 0; k < kKitsPerFolder; ++k) {
        const int i = f * kKitsPerFolder + k;
        write_text(leaf / ("Kit " + std::to_string(i) + ".json"),
                   kit_text(i, "hit" + std::to_string(k % kSamplesPerFolder) + ".wav"));
      }
    }
    list();
  }

  fs::path leaf(std::size_t i) const { return root / leaves[i]; }

  void list() {
    dobrix::kits::Store store;
    for (int u = 0; u < users; ++u) store.folders.push_back(root / ("Kits " + std::to_string(u)));
    dobrix::kits::reconcile(store);
    dobrix::kits::save(store);
  }

  // Moves the whole library, so that no path of an earlier build is found again.
  void move() {
    const fs::path moved = temp.home / ("Library " + std::to_string(++generation));
    fs::rename(root, moved);
    root = moved;
    list();
  }
};

void kit_counters(benchmark::State& state) {
  state.counters["kits"] = double(dobrix::kits::cache(false)->all.size());
}

void BM_CatalogBuildWithoutFolders(benchmark::State& state) {
  TempHome temp;
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::cache(true));
}
BENCHMARK(BM_CatalogBuildWithoutFolders)->Unit(benchmark::kMillisecond);

// A build that finds none of its files in an earlier one: the library moves before each.
void BM_CatalogFirstBuild(benchmark::State& state) {
  Library library(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    library.move();
    state.ResumeTiming();
    benchmark::DoNotOptimize(dobrix::kits::cache(true));
  }
  kit_counters(state);
}
BENCHMARK(BM_CatalogFirstBuild)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_CatalogRebuildUnchanged(benchmark::State& state) {
  Library library(int(state.range(0)));
  dobrix::kits::cache(true);
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::cache(true));
  kit_counters(state);
}
BENCHMARK(BM_CatalogRebuildUnchanged)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_CatalogRebuildOneKitChanged(benchmark::State& state) {
  Library library(int(state.range(0)));
  dobrix::kits::cache(true);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    write_text(library.leaf(0) / "Kit 7.json", kit_text(7 + ++round, "hit7.wav"));
    state.ResumeTiming();
    benchmark::DoNotOptimize(dobrix::kits::cache(true));
  }
  kit_counters(state);
}
BENCHMARK(BM_CatalogRebuildOneKitChanged)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// One WAV named by five kits of its folder is written anew.
void BM_CatalogRebuildOneSampleChanged(benchmark::State& state) {
  Library library(int(state.range(0)));
  dobrix::kits::cache(true);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    write_bytes(library.leaf(0) / "hit3.wav", mono_wav(2205 + uint32_t(++round % 2)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(dobrix::kits::cache(true));
  }
  kit_counters(state);
}
BENCHMARK(BM_CatalogRebuildOneSampleChanged)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// The status bar's next-kit button on the editor thread: a forced rebuild, then the kit loaded
// and all its parameters pushed to the host.
void BM_KitStep(benchmark::State& state) {
  Library library(int(state.range(0)));
  dobrix::kits::cache(true);
  dobrix::View view;
  Patch patch = Patch::initial();
  dobrix::testing::RecordingHost host;
  for (auto _ : state) {
    bool changed = false;
    dobrix::step_kit(view, patch, host, +1, changed);
    state.PauseTiming();
    host.calls.clear();
    state.ResumeTiming();
  }
  kit_counters(state);
}
BENCHMARK(BM_KitStep)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// What every editor frame with the kit menu open asks for: the menu rows of the cached build.
void BM_KitMenuRows(benchmark::State& state) {
  Library library(int(state.range(0)));
  dobrix::kits::cache(true);
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::kits::items(false));
}
BENCHMARK(BM_KitMenuRows)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// 300 kits naming one 10 s stereo WAV at 48 kHz. Counters: bytes of the distinct decoded
// samples the catalog holds (the demo kits' among them), bytes of its records (the entries of
// the flat list and banks and the distinct kits they hold), their ratio to one decoded copy plus
// the records, and the process's peak resident memory (run this benchmark alone for it).
void BM_CatalogSharedSampleMemory(benchmark::State& state) {
  TempHome temp;
  const fs::path folder = temp.home / "Shared";
  fs::create_directories(folder);
  write_bytes(folder / "long.wav", wav_bytes(wav_shape(1, 2, 48000, 16, 48000 * 10 * 4)));
  for (int i = 0; i < 300; ++i) {
    write_text(folder / ("Kit " + std::to_string(i) + ".json"), kit_text(i, "long.wav"));
  }
  dobrix::kits::Store store;
  store.folders.push_back(folder);
  dobrix::kits::reconcile(store);
  dobrix::kits::save(store);
  std::shared_ptr<const dobrix::Catalog> catalog;
  for (auto _ : state) {
    catalog.reset();
    catalog = dobrix::kits::cache(true);
  }
  std::unordered_set<const dobrix::Sample*> seen;
  std::unordered_set<const dobrix::Patch*> kits_seen;
  double sample_bytes = 0;
  double one_copy = 0;
  double records = 0;
  auto count = [&](const std::vector<dobrix::KitRef>& kits) {
    records += double(kits.size() * sizeof(dobrix::KitRef));
    for (const dobrix::KitRef& kit : kits) {
      if (!kits_seen.insert(kit.patch.get()).second) continue;
      records += double(sizeof(dobrix::Patch));
      for (const dobrix::Sound& sound : kit.patch->sounds) {
        for (const dobrix::Osc& osc : sound.osc) {
          if (!osc.sample || !seen.insert(osc.sample.get()).second) continue;
          const double bytes = double(osc.sample->frames.capacity() * sizeof(float));
          sample_bytes += bytes;
          one_copy = std::max(one_copy, bytes);
        }
      }
    }
  };
  count(catalog->all);
  for (const std::vector<dobrix::KitRef>& bank : catalog->banks) count(bank);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["sample_MB"] = sample_bytes / 1e6;
  state.counters["records_MB"] = records / 1e6;
  state.counters["ratio"] = (sample_bytes + records) / (one_copy + records);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1e3;
}
BENCHMARK(BM_CatalogSharedSampleMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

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
