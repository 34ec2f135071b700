// Kernels of the plug-in framework: on the audio thread event pushes into a full list, parameter
// round trips per range kind, publishing a changed state snapshot, block splitting and building
// the block's buffer view; on the main thread listing a preset library.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/event_list.h"
#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_store.h"
#include "framework/core/process_chunked.h"
#include "framework/core/raw_buffer_scratch.h"
#include "framework/core/snapshot_slot.h"
#include "framework/core/static_shell.h"
#include "framework/params/param_range.h"
#include "framework/params/testing/test_params.h"
#include "framework/utils/home_dir.h"

namespace {

using varne::Event;
using varne::EventList;
using varne::ParamChange;
using varne::ParamRange;

// A bounded list already at its bound, then `n` parameter changes that each search it backwards.
void EventListPushFull(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  EventList list = EventList::with_capacity(n);
  for (auto _ : state) {
    state.PauseTiming();
    list.clear();
    for (std::uint32_t i = 0; i < n; ++i) list.push(Event{ParamChange{i, 0.0}, i, 0});
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < n; ++i) list.push(Event{ParamChange{i, 1.0}, i, 0});
    benchmark::DoNotOptimize(list.events.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(EventListPushFull)->Arg(512);

const ParamRange& range_of(std::int64_t kind) {
  static const std::vector<ParamRange> ranges = {
      ParamRange::Linear{0.0, 10.0},
      ParamRange::Logarithmic{20.0, 20000.0},
      ParamRange::Skewed{0.0, 1.0, 2.0},
      ParamRange::SymmetricSkew{-1.0, 1.0, 2.0, 0.0},
      ParamRange::Integer{0, 127},
      ParamRange::Enumerated{12},
      ParamRange::Reversed(ParamRange::Linear{0.0, 10.0}),
  };
  return ranges.at(static_cast<std::size_t>(kind));
}

// normalize then denormalize of one value.
void ParamRoundTrip(benchmark::State& state) {
  const ParamRange& range = range_of(state.range(0));
  double x = 0.3 * (range.max() - range.min()) + range.min();
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    double back = range.denormalize(range.normalize(x));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(ParamRoundTrip)
    ->ArgName("kind")
    ->DenseRange(0, 6);  // linear, log, skewed, symmetric, integer, enumerated, reversed

// A 64 KiB snapshot that differs from the last one every time.
void SnapshotPublish(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  auto slot = varne::SnapshotSlot::with_capacity(bytes);
  std::vector<std::uint8_t> a(bytes, 1);
  std::vector<std::uint8_t> b(bytes, 2);
  bool flip = false;
  for (auto _ : state) {
    const auto& source = flip ? a : b;
    flip = !flip;
    auto write = [&](std::vector<std::uint8_t>& out) {
      out.insert(out.end(), source.begin(), source.end());
    };
    benchmark::DoNotOptimize(slot->publish(write));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(SnapshotPublish)->Arg(65536);

// "{prefix}{n}", joined by hand: g++ 12 misreads `"literal" + std::string` under -O3 (-Wrestrict).
std::string numbered(std::string_view prefix, std::int64_t n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

// As many parameters as the instrument has, none flagged sample-accurate, found by id directly
// as a real parameter set would.
class BenchParams : public varne::testing::TestParams {
 public:
  static constexpr std::uint32_t kCount = 1042;

  BenchParams() : TestParams(make()) {}

  std::optional<double> get_plain(std::uint32_t id) const override {
    if (id >= kCount) return std::nullopt;
    return const_cast<BenchParams*>(this)->params()[id].plain();
  }
  void set_plain(std::uint32_t id, double plain) override {
    if (id < kCount) params()[id].set_plain(plain);
  }

 private:
  static std::vector<varne::FloatParam> make() {
    std::vector<varne::FloatParam> params;
    params.reserve(kCount);
    for (std::uint32_t id = 0; id < kCount; ++id) {
      params.push_back(linear(id, numbered("p", id), 0.0, 127.0, 64.0));
    }
    return params;
  }
};

// A logic that reads one parameter per chunk and renders nothing, so the figures are the
// framework's own.
class BenchLogic {
 public:
  static varne::PluginInfo info() {
    varne::PluginInfo info;
    info.bundle_id = "bench.logic";
    info.split_granularity = 32;
    return info;
  }
  static std::unique_ptr<BenchLogic> init(std::shared_ptr<BenchParams>, varne::InitContext) {
    return std::make_unique<BenchLogic>();
  }
  void reset(const varne::ResetContext&) {}
  varne::ProcessStatus process(BenchParams&, const varne::AudioBuffer&, const varne::EventList&,
                               varne::ProcessContext& context) {
    benchmark::DoNotOptimize(context.param_reader(7));
    return varne::ProcessStatus::Normal;
  }
  varne::StateLoadResult load_state(std::span<const std::uint8_t>) { return std::nullopt; }
  std::vector<std::uint8_t> save_state() { return {}; }
  bool snapshot_into(std::vector<std::uint8_t>&) { return true; }
  std::optional<std::uint64_t> snapshot_version() const { return std::nullopt; }
  void state_changed(BenchParams&) {}
  std::uint32_t latency() const { return 0; }
  std::uint64_t tail() const { return 0; }
  static std::unique_ptr<varne::Editor> editor(std::shared_ptr<BenchParams>) { return nullptr; }
  static std::vector<varne::BusLayout> bus_layouts() { return {}; }
  static bool preserve_dsp_state() { return true; }
};

// One block of `frames` with `events` unflagged parameter changes spread over it.
void ProcessChunked(benchmark::State& state) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  const auto events = static_cast<std::uint32_t>(state.range(1));
  auto shell = varne::StaticShell<BenchLogic, BenchParams>::create();
  BenchParams& params = *shell->plugin_params();
  const std::vector<varne::ParamInfo> infos = params.param_infos();
  const varne::SampleAccurateIds flagged(infos);

  EventList input;
  EventList chunk;
  EventList output;
  input.reserve_events(events);
  chunk.reserve_events(events);
  output.reserve_events(64);
  for (std::uint32_t i = 0; i < events; ++i) {
    const auto offset = static_cast<std::uint32_t>(std::size_t(i) * frames / events);
    input.push(Event{ParamChange{(i * 97) % BenchParams::kCount, double(i % 128)}, offset, 0});
  }
  std::vector<float> left(frames), right(frames);
  varne::RawBufferScratch scratch;
  scratch.ensure_capacity(0, 2, frames);
  float* outputs[] = {left.data(), right.data()};
  const varne::AudioBuffer buffer = scratch.build_inner(nullptr, outputs, 0, 2, frames);
  varne::TransportInfo transport;
  transport.tempo = 120.0;
  transport.playing = true;

  for (auto _ : state) {
    output.clear();
    varne::ChunkedInput in{input,   chunk, transport, output, flagged,
                           48000.0, {},    {},        32,     varne::ProcessMode::Realtime};
    benchmark::DoNotOptimize(varne::process_chunked(*shell, params, buffer, in));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(ProcessChunked)
    ->ArgNames({"frames", "events"})
    ->ArgsProduct({{64, 512, 8192}, {0, 16, 256}})
    ->Unit(benchmark::kMicrosecond);

// The view of a stereo block, with the inputs separate from the outputs or the same memory.
void BuildInner(benchmark::State& state) {
  const std::size_t frames = 512;
  const bool aliased = state.range(0) != 0;
  std::vector<float> in_l(frames, 0.5f), in_r(frames, 0.5f), out_l(frames), out_r(frames);
  float* outputs[] = {out_l.data(), out_r.data()};
  const float* separate[] = {in_l.data(), in_r.data()};
  const float* shared[] = {out_l.data(), out_r.data()};
  varne::RawBufferScratch scratch;
  scratch.ensure_capacity(2, 2, frames);
  for (auto _ : state) {
    varne::AudioBuffer buffer =
        scratch.build_inner(aliased ? shared : separate, outputs, 2, 2, frames);
    benchmark::DoNotOptimize(buffer.inputs.data());
  }
}
BENCHMARK(BuildInner)->ArgName("aliased")->Arg(0)->Arg(1);

// Listing a user folder of `n` presets in ten category folders; every file has its uuid.
void PresetEnumerate(benchmark::State& state) {
  namespace fs = std::filesystem;
  const auto n = static_cast<int>(state.range(0));
  const fs::path home = fs::temp_directory_path() / numbered("bench-presets-", ::getpid());
  fs::remove_all(home);
  varne::set_home_for_tests(home.string());
  const std::uint64_t hash = varne::fnv1a64("ostl.dobrix");
  varne::PresetStore store("Ostrel", "Dobrix", hash);
  const std::vector<std::uint32_t> ids(BenchParams::kCount, 1);
  const std::vector<double> values(BenchParams::kCount, 0.5);
  const std::vector<std::uint8_t> kit(4096, '{');
  const std::vector<std::uint8_t> envelope = varne::serialize_state(hash, ids, values, kit, {});
  for (int i = 0; i < n; ++i) {
    varne::PresetMeta meta;
    meta.uuid = numbered("uuid-", i);
    meta.name = numbered("preset ", i);
    const fs::path folder = *store.user_root / numbered("category ", i % 10);
    fs::create_directories(folder);
    std::ofstream out(folder / (meta.name + ".varnepreset"), std::ios::binary);
    const std::vector<std::uint8_t> file = varne::write_preset_file(meta, envelope);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  for (auto _ : state) {
    std::vector<varne::PresetRef> list = store.enumerate();
    if (list.size() != std::size_t(n)) state.SkipWithError("missing presets");
    benchmark::DoNotOptimize(list.data());
  }
  varne::clear_home_for_tests();
  fs::remove_all(home);
}
BENCHMARK(PresetEnumerate)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
