/*
 * Runs the AU callbacks in-process against a made-up runtime and checks the result one block at a
 * time. The fixture creates an instance from a static binding, and its block helper hands
 * cb_process two output channels filled with 1.0, so 0.5 afterwards proves that the runtime ran
 * and 0.0 that the block was silenced. MIDI, parameter changes, system exclusives and host states
 * go in through the callbacks; what arrived is read from the runtime's records, and its replies
 * come back through the output readers. Except where the unprepared state is itself tested,
 * cb_reset comes before the first block.
 */
#include "framework/au/au_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/au/au_slots.h"
#include "framework/au/au_state.h"
#include "framework/params/testing/test_params.h"

namespace varne::au {
namespace {

// A runtime that keeps what its blocks saw, answers a controller with a note and a system
// exclusive, and faults on demand.
class BlockRuntime : public PluginRuntime {
 public:
  BlockRuntime()
      : params_(std::make_shared<varne::testing::TestParams>(std::vector<FloatParam>{
            varne::testing::TestParams::linear(7, "Gain", 0.0, 1.0, 0.5)})),
        meters_(MeterStore::create()),
        slot_(SnapshotSlot::with_capacity(1024)) {}

  PluginInfo info() const override {
    PluginInfo info;
    info.name = "Block";
    info.vendor = "Fakeworks";
    info.split_granularity = 32;
    return info;
  }
  void reset(const ResetContext&) override {}
  ProcessStatus process(const AudioBuffer& buffer, const EventList& events,
                        ProcessContext& context) override {
    // Thrown before an event is recorded or a sample written, so zeros in the output of a faulting
    // block can't come from this runtime.
    if (fault) throw std::runtime_error("boom");
    for (const Event& e : events.events) {
      seen.push_back(e);
      // The payload is looked up through the event list rather than held by the event, so it is
      // copied here for comparison after the block.
      if (const auto bytes = events.sysex_bytes(e)) seen_sysex.emplace_back(bytes->begin(), bytes->end());
      if (std::holds_alternative<ControlChange>(e.body)) {
        // Both replies take the controller's own offset. The note goes out on channel 1, so its
        // MIDI 1.0 status is 0x90 + 1 = 0x91.
        context.output_events.push(Event{NoteOn{0, 1, 60, 99}, e.sample_offset, 0});
        const std::uint8_t reply[] = {0x7D, 0x01};
        (void)context.output_events.push_sysex(e.sample_offset, reply);
      }
    }
    transport = context.transport;
    for (auto& channel : buffer.outputs) std::fill(channel.begin(), channel.end(), 0.5f);
    return ProcessStatus::Normal;
  }
  StateLoadResult load_state(std::span<const std::uint8_t> bytes) override {
    loaded.emplace_back(bytes.begin(), bytes.end());
    return std::nullopt;
  }
  std::vector<BusLayout> bus_layouts() const override {
    return {BusLayout{}.with_output("Main", ChannelKind::Stereo)};
  }
  bool snapshot_into(std::vector<std::uint8_t>&) override { return false; }
  std::shared_ptr<Params> params() const override { return params_; }
  std::shared_ptr<MeterStore> meters() const override { return meters_; }
  std::shared_ptr<SnapshotSlot> snapshot_slot() const override { return slot_; }

  bool fault = false;
  std::vector<Event> seen;
  std::vector<std::vector<std::uint8_t>> seen_sysex;
  std::vector<std::vector<std::uint8_t>> loaded;
  TransportInfo transport{};

 private:
  std::shared_ptr<Params> params_;
  std::shared_ptr<MeterStore> meters_;
  std::shared_ptr<SnapshotSlot> slot_;
};

const AuRuntimeBinding& block_binding() {
  // Static, so the binding outlives the instances made from it. The type name is the text that the
  // fault message prints.
  static const AuRuntimeBinding binding{
      "dobrix::__varne_runtime::__HotShellWrapper",
      []() -> std::unique_ptr<PluginRuntime> { return std::make_unique<BlockRuntime>(); },
      nullptr, nullptr, nullptr, nullptr};
  return binding;
}

class AuBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = cb_create_with(block_binding());
    ASSERT_NE(ctx_, nullptr);
    instance_ = static_cast<AuInstance*>(ctx_);
  }
  void TearDown() override { cb_destroy(ctx_); }

  // The cast is unchecked: it holds only while the fixture creates its instance from
  // block_binding(), whose factory makes a BlockRuntime.
  BlockRuntime& runtime() { return static_cast<BlockRuntime&>(*instance_->runtime); }

  void block(std::uint32_t frames, std::span<const AuMidiEvent> midi = {},
             std::span<const AuParamEvent> params = {}, const AuTransport* transport = nullptr) {
    // Neither value that a block can end with, 0.0 or 0.5, is the starting value, so a callback
    // that left the buffers untouched would fail the test.
    left_.assign(frames, 1.0f);
    right_.assign(frames, 1.0f);
    float* outputs[] = {left_.data(), right_.data()};
    const AuTransport none{};
    // No input channels are passed. Without a transport from the test, a zeroed one is handed
    // over, whose valid field is 0.
    cb_process(ctx_, nullptr, outputs, 0, 2, frames, midi.data(),
               static_cast<std::uint32_t>(midi.size()), nullptr, 0, params.data(),
               static_cast<std::uint32_t>(params.size()), transport ? transport : &none);
  }

  void* ctx_ = nullptr;
  // The same object as ctx_, seen through its type; cb_destroy ends its life, so it is not
  // released separately.
  AuInstance* instance_ = nullptr;
  std::vector<float> left_, right_;
};

TEST_F(AuBlockTest, SilentUntilPreparedAndForTooManyFrames) {
  const std::uint8_t bytes[] = {1, 2};
  // Queued while the instance is still unprepared. The silent block that follows does not deliver
  // it to the runtime, and the reset then discards it.
  cb_au_push_sysex_input(ctx_, 0, bytes, 2);
  block(64);
  EXPECT_EQ(left_, std::vector<float>(64, 0.0f));
  EXPECT_TRUE(runtime().seen.empty());
  cb_reset(ctx_, 256, 48000.0);
  block(64);
  EXPECT_TRUE(runtime().seen_sysex.empty()) << "a message queued before the reset is dropped";
  EXPECT_EQ(left_, std::vector<float>(64, 0.5f));
  // The reset asked for 256 frames, yet blocks up to 1024 are accepted; 1025 is the first length
  // that must be silenced.
  block(1025);
  EXPECT_EQ(left_, std::vector<float>(1025, 0.0f)) << "past the prepared block of 1024";
}

TEST_F(AuBlockTest, EventsTransportAndOutputsOfOneBlock) {
  cb_reset(ctx_, 512, 48000.0);
  const std::uint8_t bytes[] = {0x7E, 0x01};
  cb_au_push_sysex_input(ctx_, 30, bytes, 2);
  // Given out of time order on purpose: together with the parameter change at 10 and the system
  // exclusive at 30, the runtime must see offsets 5, 10, 20, 30. The 0x90 with velocity 0 has to
  // arrive as a note-off, and 0xB2 as a controller on channel 2.
  const AuMidiEvent midi[] = {{20, 0xB2, 1, 64, 0}, {5, 0x90, 60, 0, 0}};
  const AuParamEvent params[] = {{10, 7, 0.25f}};
  AuTransport transport{};
  transport.valid = 1;
  transport.playing = 1;
  transport.tempo = 120.0;
  // At 48000 Hz this is 96000 / 48000 = 2.0 seconds, the position that the published transport
  // must show.
  transport.sample_position = 96000.0;
  block(512, midi, params, &transport);

  ASSERT_EQ(runtime().seen.size(), 4u);
  EXPECT_EQ(runtime().seen[0], (Event{NoteOff{0, 0, 60, 0}, 5, 0}));
  EXPECT_EQ(runtime().seen[1], (Event{ParamChange{7, 0.25}, 10, 0}));
  EXPECT_EQ(runtime().seen[2], (Event{ControlChange{0, 2, 1, 64}, 20, 0}));
  EXPECT_EQ(runtime().seen[3].sample_offset, 30u);
  EXPECT_EQ(runtime().seen_sysex, (std::vector<std::vector<std::uint8_t>>{{0x7E, 0x01}}));
  EXPECT_EQ(instance_->params->get_plain(7), 0.25);
  EXPECT_EQ(runtime().transport.position_samples, 96000);
  const std::optional<TransportInfo> written = instance_->transport->read();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->position_seconds, 2.0);
  EXPECT_TRUE(written->playing);

  ASSERT_EQ(cb_output_event_count(ctx_), 1u);
  AuMidiEvent out{};
  cb_output_event_at(ctx_, 0, &out);
  EXPECT_EQ(out.offset, 20u);
  EXPECT_EQ(out.status, 0x91);
  ASSERT_EQ(cb_output_sysex_count(ctx_), 1u);
  std::uint32_t offset = 0;
  const std::uint8_t* reply = nullptr;
  std::uint32_t length = 0;
  cb_output_sysex_at(ctx_, 0, &offset, &reply, &length);
  EXPECT_EQ(offset, 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + length), (std::vector<std::uint8_t>{0x7D, 1}));
  // One packet for the note and one for the two-byte system exclusive.
  EXPECT_EQ(cb_output_ump_count(ctx_, 2), 2u);
  AuUmpOutput packet{};
  cb_output_ump_at(ctx_, 2, 0, &packet);
  EXPECT_EQ(packet.word_count, 2);
  // The top four bits are the message type; 4 is a MIDI 2.0 channel voice message, so the MIDI 1.0
  // note was converted up and takes two words.
  EXPECT_EQ(packet.words[0] >> 28, 4u);
}

TEST_F(AuBlockTest, OnlyTheNewestHostStateIsLoaded) {
  cb_reset(ctx_, 512, 48000.0);
  for (const char* blob : {"A", "B"}) {
    const std::vector<std::uint8_t> custom(blob, blob + 1);
    // The envelope carries the instance's own id hash and no parameter values, only one custom
    // byte that tells the two states apart.
    const std::vector<std::uint8_t> envelope =
        serialize_state(instance_->id_hash, {}, {}, custom, {});
    cb_state_load(ctx_, envelope.data(), static_cast<std::uint32_t>(envelope.size()));
  }
  block(64);
  EXPECT_EQ(runtime().loaded, (std::vector<std::vector<std::uint8_t>>{{'B'}}));
  // The state was consumed by the block before, so this one must not load it again.
  block(64);
  EXPECT_EQ(runtime().loaded.size(), 1u);
}

TEST_F(AuBlockTest, AFaultPrintsItsLineAndSilencesTheBlock) {
  cb_reset(ctx_, 512, 48000.0);
  runtime().fault = true;
  ::testing::internal::CaptureStderr();
  block(64);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[varne AU] panic in process() for dobrix::__varne_runtime::__HotShellWrapper: boom\n");
  EXPECT_EQ(left_, std::vector<float>(64, 0.0f));
  // The instance is neither reset nor recreated here: a fault must cost one block only.
  runtime().fault = false;
  block(64);
  EXPECT_EQ(left_, std::vector<float>(64, 0.5f)) << "the next block runs normally";
}

}  // namespace
}  // namespace varne::au
