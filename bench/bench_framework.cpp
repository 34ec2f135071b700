// Kernels of the plug-in framework that run on the audio thread: event pushes into a full list,
// parameter round trips per range kind, and publishing a changed state snapshot.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/core/event_list.h"
#include "framework/core/snapshot_slot.h"
#include "framework/params/param_range.h"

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

}  // namespace
