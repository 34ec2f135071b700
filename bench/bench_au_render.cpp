// One 512-frame Render of the Audio Unit component, through the built library as a host calls
// it, beside the same block of the instrument's runtime driven directly by the chunked processor:
// idle, and with a busy host (256 MIDI messages that start no voice, 512 parameter changes and a
// system-exclusive message, queued with their offsets reversed). The busy block is also timed
// straight through the runtime, to tell the component's share from the instrument's.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "framework/core/chunked_input.h"
#include "framework/core/process_chunked.h"
#include "framework/core/raw_buffer_scratch.h"
#include "framework/core/sample_accurate_ids.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/param/param_key.h"

namespace {

constexpr std::uint32_t kFrames = 512;
constexpr double kRate = 48000.0;

// A throw-away home folder for the instrument's support files, made before anything reads it.
void bench_home() {
  static const bool made = [] {
    const auto home = std::filesystem::temp_directory_path() /
                      ("dobrix-bench-au-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    return true;
  }();
  (void)made;
}

// The instrument's runtime as the Audio Unit block drives it, without the component around it.
class ShellRig {
 public:
  ShellRig()
      : shell_((bench_home(), dobrix::HotShellWrapper::create())),
        infos_(shell_->params()->param_infos()),
        flagged_(infos_),
        events_(varne::EventList::with_capacity(infos_.size() + kFrames + 256)),
        chunk_(varne::EventList::with_capacity(infos_.size() + kFrames + 256)),
        out_(varne::EventList::with_capacity(infos_.size() + kFrames + 256)),
        left_(kFrames),
        right_(kFrames) {
    shell_->reset(varne::ResetContext{kRate, kFrames, varne::ProcessMode::Realtime});
    scratch_.ensure_capacity(0, 2, kFrames);
  }

  // The busy host's events as the component hands them to the block: in offset order.
  void fill_busy() {
    events_.clear();
    for (std::uint32_t i = 0; i < 512; ++i) {
      const std::uint32_t id = dobrix::ParamKey::level(static_cast<std::uint8_t>(i % 6)).id();
      events_.push(varne::Event{varne::ParamChange{id, double(90 + i % 10)}, kFrames - 1 - i, 0});
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t offset = kFrames - 1 - 2 * i;
      const std::uint8_t n = static_cast<std::uint8_t>(i % 128);
      if (i % 2 == 0) {
        events_.push(varne::Event{varne::ControlChange{0, 0, 3, n}, offset, 0});
      } else {
        events_.push(varne::Event{varne::NoteOff{0, 0, static_cast<std::uint8_t>(100 + i % 20), 0},
                                  offset, 0});
      }
    }
    const std::uint8_t sysex[] = {0x7D, 1, 2, 3, 4, 5};
    (void)events_.push_sysex(0, sysex);
    events_.ensure_sorted_by_offset();
  }

  void block() {
    float* outputs[] = {left_.data(), right_.data()};
    const varne::AudioBuffer buffer = scratch_.build_inner(nullptr, outputs, 0, 2, kFrames);
    varne::TransportInfo transport{};
    out_.clear();
    chunk_.clear();
    varne::ChunkedInput input{.input_events = events_,
                              .chunk_events = chunk_,
                              .transport = transport,
                              .output_events = out_,
                              .param_infos = flagged_,
                              .sample_rate = kRate,
                              .split_granularity = 32};
    varne::process_chunked(*shell_, *shell_->params(), buffer, input);
    benchmark::DoNotOptimize(left_.data());
  }

 private:
  std::unique_ptr<dobrix::HotShellWrapper> shell_;
  std::vector<varne::ParamInfo> infos_;
  varne::SampleAccurateIds flagged_;
  varne::EventList events_, chunk_, out_;
  varne::RawBufferScratch scratch_;
  std::vector<float> left_, right_;
};

// One initialised instance of the built library.
class UnitRig {
 public:
  UnitRig() : left_(kFrames), right_(kFrames) {
    bench_home();
    void* library = ::dlopen(DOBRIX_AU_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) std::abort();
    auto factory = reinterpret_cast<vau_factory_fn>(::dlsym(library, "VarneAUFactory"));
    const vau_component_description description{};
    if (!factory || vau_unit_new(factory, &description, &unit_) != VAU_OK) std::abort();
    double rate = kRate;
    std::uint32_t frames = kFrames;
    vau_unit_set_property(unit_, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate, sizeof rate);
    vau_unit_set_property(unit_, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0, &frames,
                          sizeof frames);
    if (vau_unit_initialize(unit_) != VAU_OK) std::abort();
    list_.count = 2;
    list_.buffers[0] = vau_buffer{1, kFrames * 4, left_.data()};
    list_.buffers[1] = vau_buffer{1, kFrames * 4, right_.data()};
  }
  ~UnitRig() {
    vau_unit_dispose(unit_);
    vau_main_drain();
  }

  vau_unit unit() const { return unit_; }

  void render() {
    vau_time_stamp stamp{};
    stamp.sample_time = position_;
    stamp.flags = VAU_TIME_SAMPLE_VALID;
    position_ += kFrames;
    std::uint32_t flags = 0;
    vau_unit_render(unit_, &flags, &stamp, 0, kFrames, reinterpret_cast<vau_buffer_list*>(&list_));
    benchmark::DoNotOptimize(left_.data());
  }

 private:
  vau_unit unit_ = nullptr;
  std::vector<float> left_, right_;
  struct {
    std::uint32_t count;
    std::array<vau_buffer, 2> buffers;
  } list_{};
  double position_ = 0.0;
};

void ShellIdleBlock(benchmark::State& state) {
  ShellRig rig;
  for (auto _ : state) rig.block();
}
BENCHMARK(ShellIdleBlock)->Unit(benchmark::kMicrosecond);

// The busy host's events given straight to the runtime's block, already in order: what the
// instrument itself spends on them.
void ShellBusyBlock(benchmark::State& state) {
  ShellRig rig;
  rig.fill_busy();
  for (auto _ : state) rig.block();
}
BENCHMARK(ShellBusyBlock)->Unit(benchmark::kMicrosecond);

void AuRenderIdle(benchmark::State& state) {
  UnitRig rig;
  for (auto _ : state) rig.render();
}
BENCHMARK(AuRenderIdle)->Unit(benchmark::kMicrosecond);

// What a busy host hands over before one Render: controller 3 and note-offs of notes that do
// not sound (neither starts a voice), parameter changes of the six sound levels, and one system
// exclusive, every offset later than the next so that the block must reorder them all.
void AuRenderBusy(benchmark::State& state) {
  UnitRig rig;
  std::vector<vau_parameter_event> changes(512);
  for (std::uint32_t i = 0; i < changes.size(); ++i) {
    vau_parameter_event& e = changes[i];
    e.parameter = dobrix::ParamKey::level(static_cast<std::uint8_t>(i % 6)).id();
    e.type = VAU_PARAM_EVENT_IMMEDIATE;
    e.values.immediate = {kFrames - 1 - i, float(90 + i % 10)};
  }
  const std::array<std::uint8_t, 8> sysex = {0xF0, 0x7D, 1, 2, 3, 4, 5, 0xF7};
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t offset = kFrames - 1 - 2 * i;
      if (i % 2 == 0) {
        vau_unit_midi_event(rig.unit(), 0xB0, 3, i % 128, offset);
      } else {
        vau_unit_midi_event(rig.unit(), 0x80, 100 + i % 20, 0, offset);
      }
    }
    vau_unit_schedule_parameters(rig.unit(), changes.data(),
                                 static_cast<std::uint32_t>(changes.size()));
    vau_unit_sysex(rig.unit(), sysex.data(), sysex.size());
    rig.render();
  }
}
BENCHMARK(AuRenderBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
