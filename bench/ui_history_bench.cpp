// The undo history's cost in a frame without edits, on an automating host: the baseline copy of
// the kit at the frame's start and the commit at its end. Target: under 20 µs with two 10 s
// samples in the kit; the copy shares the samples and the commit compares nothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/view/view.h"

namespace {

std::shared_ptr<const dobrix::Sample> ten_seconds(const char* name) {
  return std::make_shared<const dobrix::Sample>(name, "", 44100.0f,
                                                std::vector<float>(441000, 0.25f));
}

void BM_HistoryFrameWithoutEdit(benchmark::State& state) {
  dobrix::Patch kit = dobrix::Patch::initial();
  kit.sounds[0].osc[0].wave = dobrix::Wave::Wav;
  kit.sounds[0].osc[0].sample = ten_seconds("a.wav");
  kit.sounds[3].osc[2].wave = dobrix::Wave::Wav;
  kit.sounds[3].osc[2].sample = ten_seconds("b.wav");
  dobrix::View view;
  for (auto _ : state) {
    view.begin_frame_history(kit, true);
    view.commit_history(kit, false);
    benchmark::DoNotOptimize(view.baseline);
  }
  if (view.undo || view.history_dirty) state.SkipWithError("the history recorded a step");
}
BENCHMARK(BM_HistoryFrameWithoutEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
