// The Audio Unit library's MIDI paths on the render thread: reassembling system-exclusive
// packets, and putting a block's events in offset order.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/core/event_list.h"
#include "framework/core/sysex_assembler.h"
#include "framework/core/ump.h"

namespace {

// A 4 KiB message on each of four groups, its packets interleaved across the groups.
void SysexFeed(benchmark::State& state) {
  constexpr std::size_t kGroups = 4;
  constexpr std::size_t kLength = 4096;
  std::vector<std::array<std::uint32_t, 2>> packets;
  std::vector<std::uint8_t> message(kLength);
  for (std::size_t i = 0; i < kLength; ++i) message[i] = static_cast<std::uint8_t>(i & 0x7F);
  const std::size_t count = varne::ump::sysex7_packet_count(kLength);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t g = 0; g < kGroups; ++g) {
      packets.push_back(*varne::ump::encode_sysex7_packet(static_cast<std::uint8_t>(g), message, i));
    }
  }
  auto assembler = varne::SysExAssembler::with_capacity(131072);
  std::size_t complete = 0;
  for (auto _ : state) {
    for (const auto& packet : packets) {
      const auto feed = assembler.push_sysex7_packet(packet);
      complete += feed.status == varne::SysExFeed::Status::Complete;
    }
    benchmark::DoNotOptimize(complete);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGroups * kLength));
}
BENCHMARK(SysexFeed);

// The worst order for the sort: every offset reversed.
void EnsureSorted(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  varne::EventList reversed = varne::EventList::with_capacity(n);
  for (std::size_t i = 0; i < n; ++i) {
    reversed.push(varne::Event{varne::NoteOn{0, 0, 60, 100}, static_cast<std::uint32_t>(n - i), 0});
  }
  varne::EventList list = varne::EventList::with_capacity(n);
  for (auto _ : state) {
    state.PauseTiming();
    list.events.assign(reversed.events.begin(), reversed.events.end());
    state.ResumeTiming();
    list.ensure_sorted_by_offset();
    benchmark::DoNotOptimize(list.events.data());
  }
}
BENCHMARK(EnsureSorted)->Arg(832)->Unit(benchmark::kMicrosecond);

}  // namespace
