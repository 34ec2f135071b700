// Kernels of the engine that run per sample per voice: one benchmark per kernel, so that a
// slowdown points at its cause. All run with flush-to-zero set, as the runtime does per chunk.

#include <benchmark/benchmark.h>

#include "instrument/core/dsp_util.h"
#include "instrument/core/envelope.h"
#include "instrument/core/filter.h"
#include "instrument/core/flush_denormals.h"
#include "instrument/core/lfo.h"
#include "instrument/core/mod_matrix.h"

namespace {

using namespace dobrix;

constexpr float kRate = 48000.0f;

// One second of one filter of the given kind on noise, with moderate resonance and drive.
void FilterKindSecond(benchmark::State& state) {
  FlushDenormalsGuard ftz;
  const auto kind = FilterKind(state.range(0));
  const float drive = float(state.range(1));
  FilterState f;
  Rng noise{1};
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < int(kRate); ++i)
      sum += f.process(kind, noise.next_bipolar(), 1500.0f, 80.0f, drive, kRate);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(FilterKindSecond)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kFilterKinds - 1, 1), {0, 127}})
    ->ArgNames({"kind", "drive"})
    ->Unit(benchmark::kMicrosecond);

// Five envelopes, as one voice runs them.
void EnvelopesSecond(benchmark::State& state) {
  FlushDenormalsGuard ftz;
  EnvState envs[5];
  for (auto _ : state) {
    float sum = 0.0f;
    for (EnvState& e : envs) e.open(false, 64);
    for (int i = 0; i < int(kRate); ++i) {
      for (EnvState& e : envs) {
        sum += e.advance({20, 60, 64, 70}, kRate);
        e.gate_rule(i < 24000);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(EnvelopesSecond)->Unit(benchmark::kMicrosecond);

// Four LFOs of mixed shapes with humanise.
void LfosSecond(benchmark::State& state) {
  FlushDenormalsGuard ftz;
  Lfo lfos[4];
  lfos[0].shape = LfoShape::Sin;
  lfos[1].shape = LfoShape::Sg;
  lfos[2].shape = LfoShape::Tri;
  lfos[3].shape = LfoShape::Sh;
  lfos[1].humanise = 40;
  lfos[3].sync = true;
  LfoState st[4];
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < int(kRate); ++i)
      for (int l = 0; l < 4; ++l) sum += st[l].step(lfos[l], {}, kRate, 120.0f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(LfosSecond)->Unit(benchmark::kMicrosecond);

// All 32 slots in use.
void ModSlotsSecond(benchmark::State& state) {
  FlushDenormalsGuard ftz;
  Sound sound;
  for (int k = 0; k < kModSlots; ++k) {
    ModSlot& s = sound.mods[std::size_t(k)];
    s.source = ModSource::of(ModSourceKind::Lfo, uint8_t(k % 4));
    s.dest = ModDest::of(ModDestKind::FilterFreq, uint8_t(k % 4));
    s.amount = 40;
  }
  ModSources src;
  src.lfo = {0.1f, 0.2f, 0.3f, 0.4f};
  ModAccum accum;
  SlotAmounts offsets{};
  for (auto _ : state) {
    for (int i = 0; i < int(kRate); ++i) {
      run_mod_slots(accum, sound, src, offsets);
      benchmark::DoNotOptimize(accum.cutoff[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(ModSlotsSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
