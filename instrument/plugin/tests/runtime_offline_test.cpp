/*
 * Runs the real runtime and engine through varne::process_chunked in 512-frame blocks at 48 kHz
 * and checks the audio, the output events, the controller ring and the saved state. OfflineHost
 * owns the runtime, the buffers and the event lists. Each run() call replaces the input and clears
 * the output events, so a test has to read one block's results before it runs the next. The small
 * event builders work on channel 0 and take offsets within the block.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/process_chunked.h"
#include "framework/core/sample_accurate_ids.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/library/factory_kits.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

// Sizes the channel vectors, the audio buffer and the maximum block given to reset, which have to
// agree; event offsets must stay below it.
constexpr std::size_t kBlock = 512;

// The instrument as a host drives it with no audio device: the real runtime and engine at
// 48 kHz, one framework block call per 512-frame buffer.
class OfflineHost {
 public:
  OfflineHost() : runtime_(HotShellWrapper::create()) {
    // Rate and block size are set before the first block. The parameter list is then turned once
    // into the form process_chunked takes, so run() need not build it per block.
    runtime_->reset({.sample_rate = 48000.0, .max_block_size = kBlock});
    flagged_ = varne::SampleAccurateIds(runtime_->params()->param_infos());
  }

  // One block with these events (offsets within the block); its output events are kept.
  void run(std::span<const varne::Event> events = {}) {
    input_.clear();
    // Events keep the caller's order; the tests here list them by rising offset.
    for (const varne::Event& e : events) input_.push(e);
    output_.clear();
    varne::ChunkedInput chunked{
        .input_events = input_,
        .chunk_events = chunk_,
        .transport = transport_,
        .output_events = output_,
        .param_infos = flagged_,
        .sample_rate = 48000.0,
        .split_granularity = runtime_->info().split_granularity,
    };
    varne::process_chunked(*runtime_, *runtime_->params(), buffer_, chunked);
  }

  HotShellWrapper& runtime() { return *runtime_; }
  DobrixParams& params() { return *runtime_->plugin_params(); }
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }
  const varne::EventList& output() const { return output_; }

 private:
  std::unique_ptr<HotShellWrapper> runtime_;
  varne::SampleAccurateIds flagged_;
  std::vector<float> left_ = std::vector<float>(kBlock);
  std::vector<float> right_ = std::vector<float>(kBlock);
  // The spans point into left_ and right_, and buffer_ is built from outputs_, so the members must
  // stay in this order and the vectors must not be resized.
  std::vector<std::span<float>> outputs_{left_, right_};
  varne::AudioBuffer buffer_{{}, outputs_, 0, 0, kBlock};
  varne::EventList input_ = varne::EventList::with_capacity(256);
  varne::EventList chunk_ = varne::EventList::with_capacity(256);
  // Room for a whole kit report of 1042 parameter changes without growing.
  varne::EventList output_ = varne::EventList::with_capacity(2048);
  varne::TransportInfo transport_{};
};

varne::Event note_on(uint8_t note, uint32_t offset, uint8_t velocity = 100) {
  return {varne::NoteOn{0, 0, note, velocity}, offset, 0};
}
varne::Event note_off(uint8_t note, uint32_t offset) {
  return {varne::NoteOff{0, 0, note, 0}, offset, 0};
}
varne::Event cc(uint8_t controller, uint8_t value, uint32_t offset) {
  return {varne::ControlChange{0, 0, controller, value}, offset, 0};
}

// The first frame where either side is not exactly zero.
std::optional<std::size_t> first_sound(const OfflineHost& host) {
  // Compares with exact zero instead of a threshold, so even the faintest first sample of an
  // attack counts.
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (host.left()[i] != 0.0f || host.right()[i] != 0.0f) return i;
  }
  return std::nullopt;
}

using RuntimeOffline = TempHomeTest;

// Neither 100 nor 101 is a multiple of the 32-frame split granularity, so a note moved to that
// grid would miss the expected frame.
TEST_F(RuntimeOffline, NoteStartsAtItsExactFrame) {
  std::vector<std::size_t> firsts;
  for (uint32_t offset : {100u, 101u}) {
    // A new host for each offset, so nothing of the first note is still sounding when the second
    // is measured.
    OfflineHost host;
    host.run();
    EXPECT_EQ(first_sound(host), std::nullopt) << "silence before any note";
    const varne::Event on[] = {note_on(48, offset)};
    host.run(on);
    const std::optional<std::size_t> first = first_sound(host);
    ASSERT_TRUE(first.has_value()) << offset;
    // Silent up to the note's frame; an envelope starting from zero sounds on the next one.
    EXPECT_GE(*first, offset);
    EXPECT_LE(*first, offset + 1);
    firsts.push_back(*first);
  }
  // Moving the note by one frame moves the sound by exactly one frame.
  EXPECT_EQ(firsts[1], firsts[0] + 1);
}

TEST_F(RuntimeOffline, LearnRingTakesEveryControllerButBankSelect) {
  OfflineHost host;
  const varne::Event ccs[] = {cc(0, 1, 10), cc(20, 64, 20)};
  host.run(ccs);
  Viz& viz = host.params().viz;
  // The ring hands out controller numbers, not values: 20 comes back, and its value 64 does not.
  EXPECT_EQ(viz.pop_cc(), std::optional<uint8_t>(20));
  EXPECT_EQ(viz.pop_cc(), std::nullopt);
}

TEST_F(RuntimeOffline, ProgramChangeLoadsTheKitAndReportsEveryParameter) {
  OfflineHost host;
  host.run();
  const Patch before = host.params().patch.read();
  host.params().patch.cache_json();  // as the editor does: the slot now stores the old kit
  const std::uint64_t changes = host.runtime().snapshot_slot()->changes();

  // The bank select at frame 50 produces no event of its own; all the reports carry frame 200,
  // that of the program change.
  const varne::Event program[] = {cc(0, 0, 50), {varne::ProgramChange{0, 0, 3}, 200, 0}};
  host.run(program);
  const auto& events = host.output().events;
  const auto keys = ParamKey::all();
  ASSERT_EQ(events.size(), keys.size());
  ASSERT_EQ(events.size(), 1042u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto* change = std::get_if<varne::ParamChange>(&events[i].body);
    ASSERT_NE(change, nullptr) << i;
    EXPECT_EQ(change->id, keys[i].id()) << i;
    EXPECT_EQ(events[i].sample_offset, 200u) << i;
  }

  const Patch kit = host.params().patch.read();
  // Program 3 of bank 0 is basics_patch(3) with the notes and colours the pads already had, so
  // those two are copied over before the sounds are compared.
  Patch expected = kits::basics_patch(3);
  for (std::size_t s = 0; s < kit.sounds.size(); ++s) {
    EXPECT_EQ(kit.sounds[s].note, before.sounds[s].note) << s;
    EXPECT_EQ(kit.sounds[s].color, before.sounds[s].color) << s;
    expected.sounds[s].note = kit.sounds[s].note;
    expected.sounds[s].color = kit.sounds[s].color;
    EXPECT_EQ(kit.sounds[s], expected.sounds[s]) << s;
  }

  // The new kit reaches the snapshot slot once, and later blocks leave it alone.
  host.run();
  // Counted after one more block, so a publish that falls in the block following the load is
  // included.
  const std::uint64_t published = host.runtime().snapshot_slot()->changes();
  EXPECT_GT(published, changes);
  std::vector<std::uint8_t> snapshot;
  ASSERT_TRUE(host.runtime().snapshot_into(snapshot));
  EXPECT_EQ(std::string(snapshot.begin(), snapshot.end()), Patch::to_json(kit));
  // A save from another thread gets the new kit, not the copy stored before the change.
  const std::vector<std::uint8_t> saved = varne::read_custom_state_offthread(host.runtime());
  EXPECT_EQ(std::string(saved.begin(), saved.end()), Patch::to_json(kit));
  host.run();
  EXPECT_EQ(host.runtime().snapshot_slot()->changes(), published);
}

// After a warm-up, a hundred blocks with notes, a parameter change, a controller, pitch bend and
// pressure must neither allocate nor free.
TEST_F(RuntimeOffline, SteadyBlocksAllocateNothing) {
  OfflineHost host;
  const std::uint32_t level = ParamKey::level(0).id();
  const auto blocks = [&](int n) {
    for (int b = 0; b < n; ++b) {
      // Cycles through notes 48 to 53: block 5 plays 53, block 6 plays 48 again.
      const uint8_t note = uint8_t(48 + b % 6);
      const varne::Event events[] = {
          note_on(note, 0),
          {varne::ParamChange{level, b % 2 ? 0.2 : 0.9}, 16, 0},
          cc(20, uint8_t(b % 128), 64),
          {varne::PitchBend{uint16_t(b * 97 % 16384), 0, 0}, 128, 0},
          {varne::ChannelPressure{0, 0, uint8_t(b % 128)}, 200, 0},
          note_off(note, 300),
      };
      host.run(events);
      // Each block puts controller 20 into the ring, and no editor is there to read it, so the
      // test empties it.
      host.params().viz.discard_ccs();
    }
  };
  blocks(10);  // first blocks: catalog, snapshot and rate settle
  // Created after the warm-up, so its allocations are not counted; the test's own events live on
  // the stack.
  testing::AllocCounter counter;
  blocks(100);
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_EQ(counter.frees(), 0u);
}

}  // namespace
}  // namespace dobrix
