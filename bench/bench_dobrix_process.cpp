// One 256-frame block of the plug-in logic with the real engine: idle (kit sync, the render of
// silence, the macro write-back and the read-out publish), busy with 16 sustained voices, and
// through the runtime with a program change.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/support_dir.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/param/plain_value.h"

namespace {

using namespace dobrix;

constexpr std::size_t kFrames = 256;

// A throw-away home folder, so that the kit catalog never touches the user's support folder.
class Home {
 public:
  Home()
      : home_(std::filesystem::temp_directory_path() /
              ("dobrix-bench-process-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(home_);
    set_home_override_for_tests(home_);
  }
  ~Home() {
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home_);
  }

 private:
  std::filesystem::path home_;
};

// The logic over a kit.
class Rig {
 public:
  explicit Rig(const Patch& kit)
      : left_(kFrames),
        right_(kFrames),
        outs_{left_, right_},
        out_(varne::EventList::with_capacity(2048)) {
    params_ = DobrixParams::create();
    params_->patch.replace(kit);
    for (ParamKey key : ParamKey::all()) params_->param(key).param.set_plain(read_plain(kit, key));
    logic_ = Dobrix::init(params_, {});
    logic_->reset({.sample_rate = 48000.0, .max_block_size = kFrames});
  }

  void block(const varne::EventList& events) {
    out_.clear();
    varne::AudioBuffer buffer{.inputs = {}, .outputs = outs_, .num_samples = kFrames};
    varne::ProcessContext context{.transport = {.tempo = 120.0, .playing = true},
                                  .output_events = out_,
                                  .sample_rate = 48000.0,
                                  .num_samples = kFrames};
    varne::DenormalGuard flush;
    logic_->process(*params_, buffer, events, context);
    benchmark::DoNotOptimize(left_.data());
  }

  const Viz& viz() const { return params_->viz; }

 private:
  Home home_;
  std::vector<float> left_, right_;
  std::vector<std::span<float>> outs_;
  varne::EventList out_;
  std::shared_ptr<DobrixParams> params_;
  std::unique_ptr<Dobrix> logic_;
};

void IdleBlock(benchmark::State& state) {
  Rig rig(Patch::initial());
  const varne::EventList none;
  for (auto _ : state) rig.block(none);
}
BENCHMARK(IdleBlock)->Unit(benchmark::kMicrosecond);

// Sounds 0 and 1 hold eight notes each (one per channel) at full sustain.
void BusyBlock16Voices(benchmark::State& state) {
  Patch kit = Patch::initial();
  for (int s = 0; s < 2; ++s) {
    kit.sounds[std::size_t(s)].voices = 8;
    kit.sounds[std::size_t(s)].amp.sustain = 127;
  }
  Rig rig(kit);
  varne::EventList notes;
  for (int s = 0; s < 2; ++s) {
    for (uint8_t ch = 0; ch < 8; ++ch) {
      notes.push({varne::NoteOn{0, ch, kit.sounds[std::size_t(s)].note, 110}, ch, 0});
    }
  }
  rig.block(notes);
  const varne::EventList none;
  for (int b = 0; b < 8; ++b) rig.block(none);
  for (auto _ : state) rig.block(none);
  state.counters["voices"] = double(rig.viz().voices());
}
BENCHMARK(BusyBlock16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

// One block through the runtime that carries a program change: the kit install, every parameter
// reported to the host, and the state snapshot the runtime publishes after it. Programs 2 and 3
// of the first bank take turns, so that every block changes the kit.
void ProgramChangeBlock(benchmark::State& state) {
  Home home;
  auto runtime = HotShellWrapper::create();
  runtime->reset({.sample_rate = 48000.0, .max_block_size = kFrames});
  std::vector<float> left(kFrames), right(kFrames);
  const std::vector<std::span<float>> outs = {left, right};
  const varne::AudioBuffer buffer{.inputs = {}, .outputs = outs, .num_samples = kFrames};
  varne::EventList out = varne::EventList::with_capacity(2048);
  varne::EventList programs[2];
  programs[0].push({varne::ProgramChange{0, 0, 2}, 0, 0});
  programs[1].push({varne::ProgramChange{0, 0, 3}, 0, 0});
  std::size_t turn = 0;
  for (auto _ : state) {
    out.clear();
    varne::ProcessContext context{.transport = {.tempo = 120.0, .playing = true},
                                  .output_events = out,
                                  .sample_rate = 48000.0,
                                  .num_samples = kFrames};
    runtime->process(buffer, programs[turn], context);
    turn ^= 1;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["published"] = double(runtime->snapshot_slot()->changes());
}
BENCHMARK(ProgramChangeBlock)->Unit(benchmark::kMicrosecond);
