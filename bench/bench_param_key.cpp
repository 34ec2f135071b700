// Parameter keys on the audio thread: a kit load reads every parameter, a block writes the moved
// ones.

#include <benchmark/benchmark.h>

#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"

namespace {

using dobrix::ParamKey;
using dobrix::Patch;

// One pass of read_plain over all 1042 keys.
void ReadPlainAllKeys(benchmark::State& state) {
  Patch kit;
  for (auto _ : state) {
    double sum = 0.0;
    for (ParamKey key : ParamKey::all()) sum += dobrix::read_plain(kit, key);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ParamKey::all().size()));
}
BENCHMARK(ReadPlainAllKeys);

// One pass of write_plain over all 1042 keys, each written its current value.
void WritePlainAllKeys(benchmark::State& state) {
  Patch kit;
  std::vector<double> values;
  for (ParamKey key : ParamKey::all()) values.push_back(dobrix::read_plain(kit, key));
  for (auto _ : state) {
    std::size_t i = 0;
    for (ParamKey key : ParamKey::all()) dobrix::write_plain(kit, key, values[i++]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ParamKey::all().size()));
}
BENCHMARK(WritePlainAllKeys);

// One pass of id over all keys, as the parameter set's lookups pay it.
void IdAllKeys(benchmark::State& state) {
  for (auto _ : state) {
    uint32_t acc = 0;
    for (ParamKey key : ParamKey::all()) acc ^= key.id();
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(IdAllKeys);

}  // namespace
