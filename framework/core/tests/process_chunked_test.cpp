/*
 * Tests how one host block is cut into chunks at events that need their exact frame, and what the
 * plugin sees in each chunk. A recording runtime stands in for the plugin and notes offset,
 * length, transport, parameter values and events of each call; a small host owns the lists and
 * passes them to process_chunked. Event rebasing, the table of flagged ids and the scratch buffers
 * behind host pointers are also tested directly. The last test runs a thousand prepared blocks and
 * expects no allocation.
 */
#include "framework/core/process_chunked.h"

#include <gtest/gtest.h>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/event_rebase.h"
#include "framework/core/raw_buffer_scratch.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "framework/params/testing/test_params.h"
#include "framework/utils/panic.h"
#include "testing/alloc_counter.h"

namespace varne {
namespace {

constexpr std::uint32_t kPlain = 1;    // no flag
constexpr std::uint32_t kFlagged = 2;  // sample-accurate
// No parameter made below has this id.
constexpr std::uint32_t kUnknown = 99;

std::shared_ptr<testing::TestParams> make_params() {
  // The flag is added to a copy of this parameter's description, and the second FloatParam below
  // is built from that copy, so the flag is there when the parameter table is read.
  FloatParam flagged = testing::TestParams::linear(kFlagged, "Flagged", 0.0, 1.0, 0.0);
  ParamInfo info = flagged.info();
  info.flags |= ParamInfo::SAMPLE_ACCURATE;
  return std::make_shared<testing::TestParams>(
      std::vector<FloatParam>{testing::TestParams::linear(kPlain, "Plain", 0.0, 1.0, 0.0),
                              FloatParam(info, SmoothingStyle::Linear, 10.0)});
}

// One process call as the runtime saw it.
struct Call {
  std::size_t offset;
  std::size_t frames;
  TransportInfo transport;
  double plain;
  double flagged;
  std::vector<Event> events;
  // Kept for comparing addresses, to tell the host's buffer from a copy.
  const float* input = nullptr;
  float first_input = 0.0f;
  std::uint64_t aliased = 0;
  unsigned mxcsr = 0;
};

// Records every chunk and emits the configured events.
class RecordingRuntime : public PluginRuntime {
 public:
  explicit RecordingRuntime(std::shared_ptr<testing::TestParams> params)
      : params_(std::move(params)) {}

  PluginInfo info() const override {
    PluginInfo info;
    info.bundle_id = "test.recording";
    return info;
  }
  void reset(const ResetContext&) override {}
  ProcessStatus process(const AudioBuffer& buffer, const EventList& events,
                        ProcessContext& context) override {
    Call call{buffer.offset,
              buffer.num_samples,
              context.transport,
              *params_->get_plain(kPlain),
              *params_->get_plain(kFlagged),
              events.events};
    EXPECT_EQ(context.num_samples, buffer.num_samples);
    if (!buffer.inputs.empty() && !buffer.inputs[0].empty()) {
      call.input = buffer.inputs[0].data();
      // The spans cover the whole block, so the first sample of a chunk is at buffer.offset and
      // not at 0.
      call.first_input = buffer.inputs[0][buffer.offset];
    }
    call.aliased = buffer.aliased_inputs;
#if defined(__x86_64__)
    // Read during the call, because the control bits are put back once process_chunked returns.
    call.mxcsr = _mm_getcsr();
#endif
    // Recorded before the throw below, so a call that fails is still counted.
    calls.push_back(call);
    for (const Event& e : emit) {
      // Only the chunk that starts at emit_at pushes the events, with offsets counted from that
      // chunk's own start.
      if (buffer.offset == emit_at) context.output_events.push(e);
    }
    if (throw_in_process) throw std::runtime_error("process failed");
    return ProcessStatus::Normal;
  }
  StateLoadResult load_state(std::span<const std::uint8_t>) override { return std::nullopt; }
  std::vector<BusLayout> bus_layouts() const override { return {}; }
  bool snapshot_into(std::vector<std::uint8_t>&) override { return false; }
  std::shared_ptr<Params> params() const override { return params_; }
  std::shared_ptr<MeterStore> meters() const override { return nullptr; }
  std::shared_ptr<SnapshotSlot> snapshot_slot() const override { return nullptr; }

  std::vector<Call> calls;
  std::vector<Event> emit;
  std::size_t emit_at = 0;
  bool throw_in_process = false;

 private:
  std::shared_ptr<testing::TestParams> params_;
};

Event change(std::uint32_t id, double value, std::uint32_t offset) {
  return Event{ParamChange{id, value}, offset, 0};
}
// The note -1 addresses every note; the value is fixed at 1.0, as the tests look at the splitting
// alone.
Event per_note(std::uint32_t id, std::int32_t note, std::uint32_t offset) {
  return Event{PerNoteParamChange{id, note, 1.0}, offset, 0};
}
Event transport_at(double tempo, std::uint32_t offset) {
  TransportInfo t;
  t.tempo = tempo;
  t.playing = true;
  return Event{TransportUpdate{t}, offset, 0};
}

// One host block: the parameter set, the runtime and the lists a host keeps.
struct Host {
  std::shared_ptr<testing::TestParams> params = make_params();
  RecordingRuntime runtime{params};
  SampleAccurateIds flagged{params->param_infos()};
  EventList input;
  EventList chunk;
  EventList output;
  TransportInfo transport;
  std::vector<float> samples;
  std::vector<std::span<float>> outputs;
  std::uint32_t granularity = 32;
  double sample_rate = 48000.0;

  // Processes one block with one output and no input. The output spans are a member, so they live
  // as long as the host whose buffer views them.
  ProcessStatus run(std::size_t frames) {
    samples.assign(frames, 0.0f);
    outputs = {std::span<float>(samples)};
    AudioBuffer buffer{{}, outputs, 0, 0, frames};
    // The tests read output and transport back from the host after the run, so both must be passed
    // as the host's own objects and not as copies.
    ChunkedInput in{input,       chunk, transport, output,      flagged,
                    sample_rate, {},    {},        granularity, ProcessMode::Realtime};
    return process_chunked(runtime, *params, buffer, in);
  }

  // Gives each call as a half-open range of frames: offset 200 with 312 frames is {200, 512}.
  std::vector<std::pair<std::size_t, std::size_t>> chunks() const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const Call& c : runtime.calls) out.emplace_back(c.offset, c.offset + c.frames);
    return out;
  }
};

using Chunks = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(ProcessChunked, SplitsOnlyWhereAnEventNeedsItsFrame) {
  struct Case {
    const char* what;
    std::uint32_t granularity;
    std::size_t frames;
    std::vector<Event> events;
    Chunks expected;
  };
  // A split needs an event that asks for its frame and at least granularity frames since the
  // chunk's start: a flagged change at 31 stays in the first chunk, one at 32 opens the second.
  // The transport update at 10 is too close to frame 0, while the one at 200 splits. A per-note
  // change splits when it is for every note, not for one. An empty block makes no call at all.
  const std::vector<Case> cases = {
      {"transport updates",
       32,
       512,
       {transport_at(100, 10), transport_at(120, 200)},
       {{0, 200}, {200, 512}}},
      {"granularity 0 acts as 1",
       0,
       4,
       {change(kFlagged, 1, 1), change(kFlagged, 0, 2)},
       {{0, 1}, {1, 2}, {2, 4}}},
      {"unflagged change", 32, 512, {change(kPlain, 1, 100)}, {{0, 512}}},
      {"flagged change", 32, 512, {change(kFlagged, 1, 100)}, {{0, 100}, {100, 512}}},
      {"closer than the granularity", 32, 512, {change(kFlagged, 1, 31)}, {{0, 512}}},
      {"at the granularity", 32, 512, {change(kFlagged, 1, 32)}, {{0, 32}, {32, 512}}},
      {"unknown id", 32, 512, {change(kUnknown, 1, 100)}, {{0, 512}}},
      {"per-note change of one note", 32, 512, {per_note(kFlagged, 5, 100)}, {{0, 512}}},
      {"per-note change of every note",
       32,
       512,
       {per_note(kFlagged, -1, 100)},
       {{0, 100}, {100, 512}}},
      {"split past the end", 32, 512, {change(kFlagged, 1, 600)}, {{0, 512}}},
      {"block shorter than the granularity", 32, 20, {change(kFlagged, 1, 10)}, {{0, 20}}},
      {"empty block", 32, 0, {change(kFlagged, 1, 0)}, {}},
  };
  for (const Case& c : cases) {
    // A new host per case, so parameter values and recorded calls do not carry over.
    Host host;
    host.granularity = c.granularity;
    for (const Event& e : c.events) host.input.push(e);
    EXPECT_EQ(host.run(c.frames), ProcessStatus::Normal) << c.what;
    EXPECT_EQ(host.chunks(), c.expected) << c.what;
  }
}

TEST(ProcessChunked, ChangesApplyBeforeTheChunkThatHoldsThem) {
  struct Case {
    const char* what;
    Event event;
    std::vector<double> plain_per_call;
    std::vector<double> flagged_per_call;
  };
  // Without a split a change is in force from the start of its chunk, even if its offset is later:
  // the unflagged one at 100 is seen by the only call. The flagged one at 100 splits, so the first
  // call still sees 0.0 and the second 0.5. At 3 it is too early to split and applies at frame 0.
  const std::vector<Case> cases = {
      {"unflagged", change(kPlain, 0.5, 100), {0.5}, {0.0}},
      {"flagged", change(kFlagged, 0.5, 100), {0.0, 0.0}, {0.0, 0.5}},
      {"early flagged applies at the chunk start", change(kFlagged, 0.5, 3), {0.0}, {0.5}},
      {"past the block: never applied", change(kPlain, 0.5, 512), {0.0}, {0.0}},
  };
  for (const Case& c : cases) {
    Host host;
    host.input.push(c.event);
    host.run(512);
    // Fatal on a mismatch, because the loop below indexes the calls by the expected count.
    ASSERT_EQ(host.runtime.calls.size(), c.plain_per_call.size()) << c.what;
    for (std::size_t i = 0; i < c.plain_per_call.size(); ++i) {
      EXPECT_EQ(host.runtime.calls[i].plain, c.plain_per_call[i]) << c.what << " call " << i;
      EXPECT_EQ(host.runtime.calls[i].flagged, c.flagged_per_call[i]) << c.what << " call " << i;
    }
  }
}

TEST(ProcessChunked, ChunksSeeTheirEventsAndTransportFromTheirOwnStart) {
  Host host;
  // Offset 10 is closer to the start than the granularity of 32, so this update makes no chunk of
  // its own; the update at 200 does, which gives the chunks 0 to 200 and 200 to 512.
  host.input.push(transport_at(100, 10));
  host.input.push(Event{NoteOn{0, 0, 36, 100}, 150, 0});
  host.input.push(transport_at(120, 200));
  host.input.push(Event{NoteOn{0, 0, 38, 100}, 300, 0});
  host.input.push(Event{NoteOn{0, 0, 40, 100}, 512, 0});
  host.run(512);
  ASSERT_EQ(host.runtime.calls.size(), 2u);
  const Call& first = host.runtime.calls[0];
  const Call& second = host.runtime.calls[1];
  EXPECT_EQ(first.transport.tempo, 100.0) << "the first update applies at frame 0";
  // Applying the update early does not move its position back by the 10 frames.
  EXPECT_EQ(first.transport.position_samples, 0);
  EXPECT_EQ(second.transport, std::get<TransportUpdate>(host.input.events[2].body).transport)
      << "a chunk that starts at an update is not advanced";
  ASSERT_EQ(first.events.size(), 2u);
  EXPECT_EQ(first.events[0].sample_offset, 10u);
  EXPECT_EQ(first.events[1].sample_offset, 150u);
  ASSERT_EQ(second.events.size(), 2u) << "the event at the block's end is not delivered";
  // Event offsets count from the chunk's start at 200: the update at 200 becomes 0 and the note at
  // 300 becomes 100.
  EXPECT_EQ(second.events[0].sample_offset, 0u);
  EXPECT_EQ(second.events[1].sample_offset, 100u);
  EXPECT_EQ(host.transport.tempo, 120.0) << "the host's record follows the updates";
}

TEST(ProcessChunked, TransportAdvancesOnlyWhilePlaying) {
  struct Case {
    const char* what;
    bool playing;
    double sample_rate;
    std::int64_t samples;
    double seconds;
    double beats;
  };
  // 240 frames at 48000 Hz are 0.005 s, and at tempo 120, two beats a second, that is 0.01 beats.
  // With a sample rate of 0 not even the sample position moves.
  const std::vector<Case> cases = {
      {"playing", true, 48000.0, 240, 0.005, 0.01},
      {"stopped", false, 48000.0, 0, 0.0, 0.0},
      {"no sample rate", true, 0.0, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    Host host;
    host.sample_rate = c.sample_rate;
    host.transport.tempo = 120.0;
    host.transport.playing = c.playing;
    // The change is here just to split the block at 240, so that there is a second chunk whose
    // transport can be looked at.
    host.input.push(change(kFlagged, 1.0, 240));
    host.run(512);
    ASSERT_EQ(host.runtime.calls.size(), 2u) << c.what;
    const TransportInfo& t = host.runtime.calls[1].transport;
    EXPECT_EQ(t.position_samples, c.samples) << c.what;
    EXPECT_DOUBLE_EQ(t.position_seconds, c.seconds) << c.what;
    EXPECT_DOUBLE_EQ(t.position_beats, c.beats) << c.what;
    // Advancing happens on the chunks' transport; the host's is changed by update events and not
    // by the passing of frames.
    EXPECT_EQ(host.transport.position_samples, 0) << c.what << ": the host's record stays";
  }
}

TEST(ProcessChunked, OutputEventsReturnRelativeToTheBlock) {
  Host host;
  host.input.push(change(kFlagged, 1.0, 100));
  host.runtime.emit = {Event{NoteOn{0, 0, 36, 1}, 5, 0}};
  // The runtime emits at offset 5 of the chunk that starts at 100, which the host must receive as
  // 105.
  host.runtime.emit_at = 100;
  host.run(512);
  ASSERT_EQ(host.output.size(), 1u);
  EXPECT_EQ(host.output.events[0].sample_offset, 105u);
}

TEST(ProcessChunked, FlushToZeroHoldsForTheCallAndIsRestoredOnEveryExit) {
#if defined(__x86_64__)
  // The low six bits are exception flags that any arithmetic may set; the control bits must match.
  constexpr unsigned kControl = ~0x3Fu;
  // Taken before the runs, so the check after each one compares with the thread's own setting,
  // whatever it was.
  const unsigned before = _mm_getcsr() & kControl;
  // The second turn leaves process_chunked by an exception, so the restoring must not depend on a
  // normal return.
  for (bool throws : {false, true}) {
    Host host;
    host.runtime.throw_in_process = throws;
    if (throws) {
      EXPECT_THROW(host.run(64), std::runtime_error);
    } else {
      host.run(64);
    }
    ASSERT_EQ(host.runtime.calls.size(), 1u);
    // 0x8000 is flush-to-zero for results and 0x0040 is denormals-are-zero for inputs; both must
    // be on while the plugin runs.
    EXPECT_EQ(host.runtime.calls[0].mxcsr & 0x8040u, 0x8040u) << "throws " << throws;
    EXPECT_EQ(_mm_getcsr() & kControl, before) << "throws " << throws;
  }
#else
  GTEST_SKIP() << "x86-64 only";
#endif
}

TEST(ProcessChunked, RebaseCopiesSysexAndDropsWhatDoesNotFit) {
  EventList source;
  source.sysex = {1, 2, 3, 4, 5};
  // A SysEx body is a start and a length in the list's shared byte pool: {0, 2} is bytes 1 and 2,
  // and {2, 3} is the other three.
  source.push(Event{SysEx{0, 2}, 10, 1});
  source.push(Event{SysEx{2, 3}, 20, 0});
  source.push(Event{NoteOn{0, 0, 36, 1}, 30, 0});
  source.push(Event{NoteOn{0, 0, 38, 1}, 40, 0});

  EventList target;
  // Old contents of the target, an event and two bytes, which must be gone after the call.
  target.push(Event{NoteOn{0, 0, 1, 1}, 0, 0});
  target.sysex = {9, 9};
  // The window is 10 up to but not including 40, and offsets become relative to 10, so 10, 20 and
  // 30 turn into 0, 10 and 20.
  rebase_events_into(source, target, 10, 40);
  ASSERT_EQ(target.size(), 3u) << "the target is emptied first; offset 40 is outside";
  EXPECT_EQ(target.sysex, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(target.events[0], (Event{SysEx{0, 2}, 0, 1}));
  EXPECT_EQ(target.events[1], (Event{SysEx{2, 3}, 10, 0}));
  EXPECT_EQ(target.events[2].sample_offset, 20u);

  EventList small;
  // The first message takes 2 of the 4 bytes. The second would need 5, so it is left out whole,
  // while the two notes after it still go in.
  small.sysex_limit = 4;
  rebase_events_into(source, small, 0, 100);
  EXPECT_EQ(small.sysex, (std::vector<std::uint8_t>{1, 2})) << "the 3-byte message would pass 4";
  EXPECT_EQ(small.size(), 3u);

  EventList bounded = EventList::with_capacity(1);
  rebase_events_into(source, bounded, 0, 100);
  EXPECT_EQ(bounded.size(), 1u) << "a full bounded list drops messages and note-ons";
  // The second message found no room for its event, so its 3 bytes must not stay behind in the
  // pool either.
  EXPECT_EQ(bounded.sysex.size(), 2u);

  EventList broken;
  // Refers to bytes 4 and 5 of a pool that is empty.
  broken.push(Event{SysEx{4, 2}, 0, 0});
  EXPECT_THROW(rebase_events_into(broken, target, 0, 10), Panic)
      << "a message outside its own pool is a fault of the list's writer";
}

TEST(ProcessChunked, OutputRebaseSaturates) {
  struct Case {
    std::uint32_t offset;
    std::size_t start;
    std::uint32_t expected;
  };
  // 4294967200 + 100 is 4294967300, past the largest 32-bit value 4294967295. Wrapping would give
  // 4 and move the event to the block's start; the sum is held at the maximum instead.
  const std::vector<Case> cases = {
      {5, 100, 105},
      {4294967200u, 100, 4294967295u},
      {4294967295u, 1, 4294967295u},
      {7, 0, 7},
  };
  for (const Case& c : cases) {
    EventList list;
    list.push(Event{NoteOn{0, 0, 1, 1}, 1, 0});
    list.push(Event{NoteOn{0, 0, 1, 1}, c.offset, 0});
    // The second argument is the index to begin at. Events before it were put out by earlier
    // chunks and are already relative to the block, so shifting them again would be wrong.
    rebase_output_events(list, 1, c.start);
    EXPECT_EQ(list.events[0].sample_offset, 1u) << "before the first index: untouched";
    EXPECT_EQ(list.events[1].sample_offset, c.expected) << c.offset << " + " << c.start;
  }
}

TEST(ProcessChunked, FlagTableAnswersLikeTheFirstDescription) {
  // Id 7 is described twice, first without and then with the flag, to show that the later entry
  // does not count. Id 8 has a second flag as well, so the test must be for the bit and not for
  // equality.
  std::vector<ParamInfo> infos(3);
  infos[0].id = 7;
  infos[1].id = 7;
  infos[1].flags = ParamInfo::SAMPLE_ACCURATE;
  infos[2].id = 8;
  infos[2].flags = ParamInfo::SAMPLE_ACCURATE | ParamInfo::AUTOMATABLE;
  SampleAccurateIds ids(infos);
  EXPECT_FALSE(ids.contains(7)) << "the first description of 7 has no flag";
  EXPECT_TRUE(ids.contains(8));
  EXPECT_FALSE(ids.contains(9));
  // A table built from no descriptions answers false for any id.
  EXPECT_FALSE(SampleAccurateIds().contains(8));
}

TEST(ProcessChunked, AliasedInputIsSeenAsACopy) {
  Host host;
  std::vector<float> shared(64, 0.25f);
  RawBufferScratch scratch;
  const float* inputs[] = {shared.data()};
  // Input and output are the same memory, as with a host that processes in place. Without a copy,
  // the plugin's first writes would change input it has yet to read.
  float* outputs[] = {shared.data()};
  AudioBuffer buffer = scratch.build_inner(inputs, outputs, 1, 1, 64);
  ChunkedInput in{
      host.input, host.chunk, host.transport,       host.output, host.flagged, 48000.0, {},
      {},         32,         ProcessMode::Realtime};
  process_chunked(host.runtime, *host.params, buffer, in);
  ASSERT_EQ(host.runtime.calls.size(), 1u);
  EXPECT_NE(host.runtime.calls[0].input, shared.data());
  EXPECT_EQ(host.runtime.calls[0].first_input, 0.25f);
  // Bit 0 stands for input 0, so the plugin can still tell that the host gave shared memory.
  EXPECT_EQ(host.runtime.calls[0].aliased, 1u);
}

TEST(ProcessChunked, BuildInnerFillsWhatTheHostLeftOut) {
  RawBufferScratch scratch;
  // Twice the block length, so that input and output can overlap in part or lie side by side
  // within one array.
  std::vector<float> block(128, 0.5f);
  std::vector<float> out(64, 0.0f);
  struct Case {
    const char* what;
    const float* input;
    float* output;
    bool drop_aliased;
    bool aliased;
    bool input_empty;
    bool input_is_host;
  };
  // Each block is 64 frames. Input at 32 covers frames 32 to 96 and meets the output's 0 to 64, so
  // it is copied; input at 64 begins where the output ends and is passed through. With
  // drop_aliased the input is handed over empty, but its bit is still set. A null input becomes
  // zeros and is not marked as aliased.
  const std::vector<Case> cases = {
      {"separate", block.data(), out.data(), false, false, false, true},
      {"partial overlap", block.data() + 32, block.data(), false, true, false, false},
      {"adjacent, no overlap", block.data() + 64, block.data(), false, false, false, true},
      {"dropped", block.data(), block.data(), true, true, true, false},
      {"null input reads zeros", nullptr, out.data(), false, false, false, false},
  };
  for (const Case& c : cases) {
    const float* inputs[] = {c.input};
    float* outputs[] = {c.output};
    AudioBuffer b = scratch.build_inner(inputs, outputs, 1, 1, 64, c.drop_aliased);
    EXPECT_EQ(b.aliased_inputs, c.aliased ? 1u : 0u) << c.what;
    EXPECT_EQ(b.inputs[0].empty(), c.input_empty) << c.what;
    EXPECT_EQ(b.inputs[0].data() == c.input, c.input_is_host) << c.what;
    EXPECT_EQ(b.outputs[0].data(), c.output) << c.what;
    EXPECT_EQ(b.num_samples, 64u) << c.what;
    if (!c.input) {
      // The last frame is checked, so the zeros have to reach the end of the block.
      EXPECT_EQ(b.inputs[0][63], 0.0f) << c.what;
    }
  }

  const float* inputs[] = {block.data()};
  float* no_outputs[] = {nullptr, nullptr};
  AudioBuffer first = scratch.build_inner(inputs, no_outputs, 1, 2, 16);
  // Leaves a mark in the scratch memory that stands in for a null output; the next block must not
  // see it.
  first.outputs[1][3] = 9.0f;
  AudioBuffer again = scratch.build_inner(inputs, no_outputs, 1, 2, 16);
  ASSERT_EQ(again.outputs.size(), 2u);
  EXPECT_EQ(again.outputs[1].size(), 16u);
  EXPECT_EQ(again.outputs[1][3], 0.0f) << "scratch outputs start zeroed every block";
  EXPECT_EQ(again.aliased_inputs, 0u) << "null outputs alias nothing";
}

using Shell = StaticShell<stub::StubLogic, stub::RecordingParams>;

TEST(ProcessChunked, BlocksAllocateNothingOnceSized) {
  auto shell = Shell::create();
  SampleAccurateIds flagged(shell->plugin_params()->param_infos());
  RawBufferScratch scratch;
  // Everything that may grow is sized here: the scratch for 2 inputs, 2 outputs and 512 frames,
  // and each event list for 64 events. The counter is created after this, so the set-up is not
  // part of its count.
  scratch.ensure_capacity(2, 2, 512);
  EventList input;
  EventList chunk;
  EventList output;
  input.reserve_events(64);
  chunk.reserve_events(64);
  output.reserve_events(64);
  std::vector<float> in_l(512), in_r(512), out_l(512);
  const float* inputs[] = {in_l.data(), in_r.data()};
  // The null output makes each block take the scratch path too, not just the host's pointer.
  float* outputs[] = {out_l.data(), nullptr};
  TransportInfo transport;
  transport.playing = true;
  transport.tempo = 120.0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    // Changes at 0, 60 and so on up to 420, so each block has parameter changes to apply as well
    // as the transport update below.
    input.push(change(stub::RecordingParams::kGain, 0.1 * i, i * 60));
  }
  input.push(transport_at(130.0, 300));

  ::dobrix::testing::AllocCounter counter;
  for (int block = 0; block < 1000; ++block) {
    AudioBuffer buffer = scratch.build_inner(inputs, outputs, 2, 2, 512);
    // Emptied for each block, as a host would do, so that output events cannot pile up over the
    // thousand blocks and outgrow the reserved space.
    output.clear();
    ChunkedInput in{input,   chunk, transport, output, flagged,
                    48000.0, {},    {},        32,     ProcessMode::Realtime};
    process_chunked(*shell, *shell->plugin_params(), buffer, in);
  }
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace varne
