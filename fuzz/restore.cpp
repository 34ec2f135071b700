// A state envelope or a preset file restored into the real instrument, which then plays a few
// blocks: whatever the bytes, the restore answers and the instrument's output stays finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/core/restore_plugin.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/plugin/varne_runtime.h"

namespace {

struct Rig {
  std::unique_ptr<dobrix::HotShellWrapper> runtime;
  std::vector<float> left = std::vector<float>(256);
  std::vector<float> right = std::vector<float>(256);
  std::vector<std::span<float>> outputs{left, right};
  varne::EventList input = varne::EventList::with_capacity(64);
  varne::EventList output = varne::EventList::with_capacity(4096);

  Rig() {
    (void)dobrix::fuzz::scratch_dir();  // the kit catalog reads the scratch home's folder
    runtime = dobrix::HotShellWrapper::create();
    runtime->reset(varne::ResetContext{48000.0, 256, varne::ProcessMode::Realtime});
  }

  void play() {
    varne::AudioBuffer buffer{{}, outputs, 0, 0, left.size()};
    input.clear();
    // Every pad of the restored kit, at its own note.
    const dobrix::Patch kit = runtime->plugin_params()->patch.read();
    for (const dobrix::Sound& sound : kit.sounds) {
      input.push(varne::Event{varne::NoteOn{0, 0, sound.note, 100}, 0, 0});
    }
    for (int block = 0; block < 4; ++block) {
      output.clear();
      varne::ProcessContext context{
          .transport = {}, .output_events = output, .sample_rate = 48000.0,
          .mode = varne::ProcessMode::Realtime};
      runtime->process(buffer, input, context);
      input.clear();
      for (std::size_t i = 0; i < left.size(); ++i) {
        FUZZ_CHECK(std::isfinite(left[i]) && std::isfinite(right[i]));
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One instrument for the run (making one takes far longer than a restore), reset before
  // every input; a refused state leaves the kit of an earlier input in place.
  static Rig rig;
  rig.runtime->reset(varne::ResetContext{48000.0, 256, varne::ProcessMode::Realtime});
  const varne::RestoreResult result = varne::restore_plugin(*rig.runtime, {data, size});
  if (result) FUZZ_CHECK(!result->display().empty());
  rig.play();
  return 0;
}
