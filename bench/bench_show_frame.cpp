// The editor frame's cost on the main thread, over the real host surface of the standalone: one
// whole frame at the design size, and the pull plus push alone (every one of the 1042 keys read
// at the start and compared at the end). Target for the pull plus push: 200 µs.

#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "instrument/core/patch.h"
#include "instrument/plugin/testing/editor_context.h"
#include "instrument/plugin/varne_host.h"
#include "instrument/ui/host/host_sync.h"
#include "instrument/ui/show.h"
#include "instrument/ui/view/view.h"

namespace {

struct Editor {
  dobrix::testing::EditorContext context = dobrix::testing::EditorContext::make();
  dobrix::VarneHost host{context.context};
  dobrix::View view;
  dobrix::Patch kit = dobrix::Patch::initial();
};

void BM_ShowFrame(benchmark::State& state) {
  Editor editor;
  varne::testing::UiHarness harness(1577.0f, 1039.0f);
  auto frame = [&] {
    harness.frame([&](varne::Ui& ui) {
      dobrix::show(ui, editor.view, editor.kit, editor.host, editor.context.params->viz);
    });
  };
  frame();  // fonts go in on the first pass
  for (auto _ : state) frame();
}
BENCHMARK(BM_ShowFrame)->Unit(benchmark::kMicrosecond);

// The sound page as it usually runs: the last pad shown, voices sounding on every pad (the
// status bar's dots), a recent MIDI trigger (the tab's flash) and the pointer over a field.
// Target: 2 ms.
void BM_SoundPageFrame(benchmark::State& state) {
  Editor editor;
  editor.view.page = 0;
  editor.view.pad = 5;
  dobrix::Viz& viz = editor.context.params->viz;
  viz.cells.cpu.store(0.4f);
  for (std::size_t p = 0; p < dobrix::kSounds; ++p) {
    for (std::size_t k = 0; k < 4; ++k) viz.cells.voice_amp[p][k].store(0.25f * float(k + 1));
  }
  varne::testing::UiHarness harness(1577.0f, 1039.0f);
  harness.move(460.0f, 145.0f);
  auto frame = [&] {
    viz.cells.midi_ms[5].store(dobrix::Viz::now_ms());
    harness.frame([&](varne::Ui& ui) {
      dobrix::show(ui, editor.view, editor.kit, editor.host, viz);
    });
  };
  frame();
  for (auto _ : state) frame();
}
BENCHMARK(BM_SoundPageFrame)->Unit(benchmark::kMicrosecond);

void BM_PullAndPush(benchmark::State& state) {
  Editor editor;
  for (auto _ : state) {
    std::vector<double> pulled = dobrix::pull_from_host(editor.host, editor.kit);
    dobrix::push_to_host(editor.host, editor.kit, pulled);
    benchmark::DoNotOptimize(pulled.data());
  }
  if (dobrix::pull_from_host(editor.host, editor.kit).size() != dobrix::kParamCount) {
    state.SkipWithError("the host does not automate every key");
  }
}
BENCHMARK(BM_PullAndPush)->Unit(benchmark::kMicrosecond);

}  // namespace
