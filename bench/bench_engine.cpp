// Kernels of the engine that run per sample per voice: one benchmark per kernel, so that a
// slowdown points at its cause. All run with flush-to-zero set, as the runtime does per chunk.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/engine_scenarios.h"
#include "framework/core/denormal_guard.h"
#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"
#include "instrument/core/envelope.h"
#include "instrument/core/filter.h"
#include "instrument/core/lfo.h"
#include "instrument/core/mod_matrix.h"
#include "instrument/core/viz.h"
#include "instrument/core/voice.h"

namespace {

using namespace dobrix;

constexpr float kRate = 48000.0f;

// One second of one filter of the given kind on noise, with moderate resonance and drive.
void FilterKindSecond(benchmark::State& state) {
  varne::DenormalGuard ftz;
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
  varne::DenormalGuard ftz;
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
  varne::DenormalGuard ftz;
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
  varne::DenormalGuard ftz;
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

// A sound for the voice benchmark: 0 one sine routed dry (the lightest sound that plays), 1 every
// part in use (four waves including both struck models, FM, sends into four filters of costly
// kinds with a chain, eight modulation slots and instability).
Sound voice_bench_sound(int64_t kind) {
  Sound s = Sound::blank(0);
  s.mix[0].dry = 127;
  if (kind == 0) return s;
  bench::use_every_wave_and_filter(s);
  for (std::size_t k = 0; k < 8; ++k) {
    ModSlot& m = s.mods[k];
    m.source = k % 2 ? ModSource::of(ModSourceKind::Lfo, uint8_t(k / 2))
                     : ModSource::of(ModSourceKind::Env, 0);
    m.dest = ModDest::of(ModDestKind::FilterFreq, uint8_t(k % 4));
    m.amount = 30;
  }
  return s;
}

// One second of one held voice.
void VoiceSecond(benchmark::State& state) {
  varne::DenormalGuard ftz;
  const Sound sound = voice_bench_sound(state.range(0));
  const ModInputs inputs;
  const std::array<float, kKitMacros> macros{};
  Voice v;
  v.allocate_combs(kRate);
  for (auto _ : state) {
    v.trigger(48, sound, 1, false, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < int(kRate); ++i)
      sum += v.tick(sound, inputs, macros, kRate, 120.0f, 0.0f)[0];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(VoiceSecond)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMicrosecond);

// One second of the whole engine in blocks of 480 frames: six sounds (0 the light sound, 1 the
// full one) played four at a time every 100 ms, a strike train held on each, published every
// block. Counters give sub-blocks, voice samples and hits per second of audio.
void KitRenderSecond(benchmark::State& state) {
  varne::DenormalGuard ftz;
  Patch kit;
  for (int s = 0; s < kSounds; ++s) {
    Sound sound = voice_bench_sound(state.range(0));
    sound.note = uint8_t(36 + 2 * s);
    sound.amp = {0, 60, 30, 40};
    kit.sounds[std::size_t(s)] = sound;
  }
  kit.mixer.master = 100;
  auto e = std::make_unique<Engine>(kRate);
  Viz viz;
  std::vector<float> left(480), right(480);
  for (auto _ : state) {
    const EngineStats before = e->stats();
    for (int b = 0; b < 100; ++b) {
      if (b % 10 == 0) {
        for (int s = 0; s < kSounds; ++s) {
          const auto n = kit.sounds[std::size_t(s)].note;
          e->note_on_channel(kit, 0, n, 0.8f);
          if (b == 0) e->note_on_channel(kit, 1, uint8_t(n + 12), 0.9f);
        }
      }
      if (b % 10 == 5)
        for (int s = 0; s < kSounds; ++s)
          e->note_off_channel(kit, 0, kit.sounds[std::size_t(s)].note);
      e->render(kit, left, right);
      e->publish(viz);
    }
    for (int s = 0; s < kSounds; ++s)
      e->note_off_channel(kit, 1, uint8_t(kit.sounds[std::size_t(s)].note + 12));
    const EngineStats& after = e->stats();
    state.counters["sub_blocks"] = double(after.sub_blocks - before.sub_blocks);
    state.counters["voice_samples"] = double(after.voice_samples - before.voice_samples);
    state.counters["hits"] = double(after.hits - before.hits);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRate));
}
BENCHMARK(KitRenderSecond)->Arg(0)->Arg(1)->ArgName("sound")->Unit(benchmark::kMillisecond);

}  // namespace
