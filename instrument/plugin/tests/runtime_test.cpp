/*
 * Tests the shell that hosts talk to: identity, published snapshots, sample rates, state loading,
 * the step from offline to realtime, and the floating-point mode. Chunk calls process() directly,
 * so each test picks the rate and mode of every block and nothing splits it. Snapshot publishing
 * follows a flag: creation and blocks raise it, load_state lowers it, and the next block raises it
 * again. Several tests read the logic's DSP and engine state directly to see what a call really
 * reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "framework/core/fourcc.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/param/plain_value.h"
#include "testing/bytes_of.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace dobrix {
namespace {

// Snapshots hold the kit as JSON text, so their bytes can be compared with Patch::to_json as a
// string.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
using testing::bytes_of;

// One stereo chunk of 64 frames, handed to the runtime directly as the block driver would.
struct Chunk {
  std::vector<float> left = std::vector<float>(64);
  std::vector<float> right = std::vector<float>(64);
  // Views of the two vectors above, which therefore come first and must keep their size.
  std::vector<std::span<float>> outputs{left, right};
  varne::AudioBuffer buffer{{}, outputs, 0, 0, 64};
  // run() clears the output but not this list: events pushed here go in again with every block
  // until the test clears them.
  varne::EventList input = varne::EventList::with_capacity(64);
  varne::EventList output = varne::EventList::with_capacity(2048);

  // A template so that the same chunk can drive the shell built around ProbeEngine as well.
  template <class Shell>
  varne::ProcessStatus run(Shell& runtime, double rate = 48000.0,
                           varne::ProcessMode mode = varne::ProcessMode::Realtime) {
    output.clear();
    varne::ProcessContext context{
        .transport = {}, .output_events = output, .sample_rate = rate, .mode = mode};
    return runtime.process(buffer, input, context);
  }
};

using Runtime = TempHomeTest;

TEST_F(Runtime, InfoIsTheInstrumentsIdentity) {
  auto runtime = HotShellWrapper::create();
  const varne::PluginInfo info = runtime->info();
  EXPECT_EQ(info.name, "Dobrix");
  EXPECT_EQ(info.vendor, "Ostrel");
  EXPECT_EQ(info.url, "");
  EXPECT_EQ(info.version, "1.0.0");
  EXPECT_EQ(info.id, "dobrix");
  EXPECT_EQ(info.bundle_id, "ostl.dobrix");
  EXPECT_EQ(info.state_id, "ostl.dobrix");
  EXPECT_EQ(info.category_label, "Synth");
  EXPECT_EQ(info.category, varne::PluginCategory::Instrument);
  // 0x61 is the letter a, so the first character sits in the lowest byte. This pins the byte order
  // without relying on fourcc, which the next check uses on both sides.
  EXPECT_EQ(info.au_type & 0xFF, 0x61u);
  EXPECT_EQ(info.au_type, varne::fourcc("aumu"));
  EXPECT_EQ(info.au_subtype, varne::fourcc("Dbx1"));
  EXPECT_EQ(info.au_manufacturer, varne::fourcc("Ostl"));
  EXPECT_EQ(info.split_granularity, 32u);
  EXPECT_EQ(info.midi_inputs, 1u);
  EXPECT_EQ(info.midi_outputs, 0u);
  EXPECT_FALSE(info.preset_user_dir.has_value());
  EXPECT_FALSE(info.start_output_off);
  EXPECT_TRUE(info.legacy_state_keys.empty());
  EXPECT_TRUE(info.au_descriptor_flag);

  const auto layouts = runtime->bus_layouts();
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].total_input_channels(), 0u);
  EXPECT_EQ(layouts[0].total_output_channels(), 2u);

  // The static list, which needs no instance, has to match that of a live runtime entry by entry.
  const auto infos = HotShellWrapper::param_infos_static();
  ASSERT_EQ(infos.size(), 1042u);
  EXPECT_EQ(infos, runtime->params()->param_infos());

  auto builder = HotShellWrapper::editor_builder();
  ASSERT_TRUE(builder.has_value());
  auto editor = (*builder)(runtime->plugin_params());
  ASSERT_NE(editor, nullptr);
  // The shell's builder and the instrument's own editor call must open at the same size.
  EXPECT_EQ(editor->size(), Dobrix::editor(runtime->plugin_params())->size());
}

TEST_F(Runtime, CreatePublishesTheKitAndWiresTheJsonPublisher) {
  auto runtime = HotShellWrapper::create();
  EXPECT_TRUE(runtime->publishing_enabled());
  EXPECT_TRUE(runtime->published_once());
  EXPECT_TRUE(runtime->snapshot_slot()->is_supported());
  // No block has run yet, so this snapshot can only come from create().
  const auto first = runtime->snapshot_slot()->read_offthread();
  ASSERT_TRUE(first.has_value()) << "creation publishes the first snapshot";
  EXPECT_EQ(text_of(*first), Patch::to_json(runtime->plugin_params()->patch.read()));

  // A fresh JSON cache of the shared kit lands in the runtime's own slot for hosts to read.
  SharedPatch& shared = runtime->plugin_params()->patch;
  Patch kit = shared.read();
  kit.clock_bpm = 93;
  shared.replace(kit);
  // Replacing the kit and then caching its JSON is enough to refresh the slot; no block is
  // processed in between.
  shared.cache_json();
  const auto stored = runtime->snapshot_slot()->read_offthread();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(text_of(*stored), Patch::to_json(shared.read()));
  EXPECT_EQ(text_of(varne::read_custom_state_offthread(*runtime)), text_of(*stored));
}

TEST_F(Runtime, RateIs44100UntilResetAndResetAndBlocksReachTheEngine) {
  auto runtime = HotShellWrapper::create();
  EXPECT_EQ(runtime->sample_rate(), 44100.0);
  // Until a reset or a block passes a rate on, the engine keeps a default of its own, different
  // from the runtime's 44100.
  EXPECT_EQ(runtime->logic().dsp().engine.sample_rate, 48000.0f);
  EXPECT_FALSE(runtime->logic().dsp().offline);

  // No mode is given here, and the logic ends up not offline.
  runtime->reset({.sample_rate = 96000.0, .max_block_size = 512});
  EXPECT_EQ(runtime->sample_rate(), 96000.0);
  EXPECT_EQ(runtime->logic().dsp().engine.sample_rate, 96000.0f);
  EXPECT_FALSE(runtime->logic().dsp().offline);

  runtime->reset(
      {.sample_rate = 44100.0, .max_block_size = 64, .mode = varne::ProcessMode::Offline});
  EXPECT_EQ(runtime->logic().dsp().engine.sample_rate, 44100.0f);
  EXPECT_TRUE(runtime->logic().dsp().offline);

  // Each block hands the engine the block's own rate.
  Chunk chunk;
  chunk.run(*runtime, 88200.0, varne::ProcessMode::Offline);
  EXPECT_EQ(runtime->logic().dsp().engine.sample_rate, 88200.0f);
  // The block's 88200 goes to the engine alone; the runtime still reports the rate of the last
  // reset.
  EXPECT_EQ(runtime->sample_rate(), 44100.0);
}

TEST_F(Runtime, LoadStateRepublishesInTheNextBlockWhateverItsOutcome) {
  Patch other = Patch::initial();
  other.clock_bpm = 77;
  struct Case {
    const char* name;
    std::string blob;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"same kit", "", false},
      {"malformed", "{not a kit", true},
      {"another kit", Patch::to_json(other), false},
  };
  for (const auto& c : cases) {
    // A fresh runtime for each case, so the malformed load leaves nothing behind for the next one.
    auto runtime = HotShellWrapper::create();
    Chunk chunk;
    chunk.run(*runtime);
    ASSERT_TRUE(runtime->published_once()) << c.name;

    const auto result = runtime->load_state(bytes_of(c.blob));
    // The result holds an error, so having a value means that the load failed.
    ASSERT_EQ(result.has_value(), c.fails) << c.name;
    if (c.fails) {
      EXPECT_EQ(result->display(), "malformed state: dobrix patch") << c.name;
    }
    // Lowered even when the load failed, which makes the next block publish in every case.
    EXPECT_FALSE(runtime->published_once()) << c.name;
    EXPECT_TRUE(runtime->publishing_enabled()) << c.name;

    chunk.run(*runtime);
    EXPECT_TRUE(runtime->published_once()) << c.name;
    std::vector<std::uint8_t> snapshot;
    ASSERT_TRUE(runtime->snapshot_into(snapshot)) << c.name;
    // Compared with the shared kit rather than with the blob, since a malformed blob is no kit to
    // compare with.
    EXPECT_EQ(text_of(snapshot), Patch::to_json(runtime->plugin_params()->patch.read())) << c.name;
  }
}

TEST_F(Runtime, OfflineResetThenRealtimeBlockSilencesTheVoices) {
  auto runtime = HotShellWrapper::create();
  runtime->reset(
      {.sample_rate = 48000.0, .max_block_size = 64, .mode = varne::ProcessMode::Offline});
  Chunk chunk;
  chunk.input.push({varne::NoteOn{0, 0, 48, 127}, 0, 0});
  chunk.run(*runtime, 48000.0, varne::ProcessMode::Offline);
  const auto& dsp = runtime->logic().dsp();
  // Looks at the engine's voices themselves, because silent output alone would not prove that they
  // had stopped.
  const auto playing = [&] {
    return std::any_of(dsp.engine.slots.begin(), dsp.engine.slots.end(),
                       [](const Voice& v) { return v.active; });
  };
  ASSERT_TRUE(playing());
  EXPECT_TRUE(dsp.offline);

  // Without this the note-on would be sent again and start a new voice in the realtime block.
  chunk.input.clear();
  chunk.run(*runtime, 48000.0, varne::ProcessMode::Realtime);
  EXPECT_FALSE(playing());
  EXPECT_FALSE(dsp.offline);
  for (std::size_t i = 0; i < chunk.left.size(); ++i) {
    // Exactly zero from the first frame: the voices are cut at the switch, with no fade running
    // into the block.
    ASSERT_EQ(chunk.left[i], 0.0f) << i;
    ASSERT_EQ(chunk.right[i], 0.0f) << i;
  }
}

TEST_F(Runtime, ChunkParamChangeReachesTheLogicInThatChunk) {
  auto runtime = HotShellWrapper::create();
  const ParamKey key = ParamKey::level(2);
  const varne::FloatParam& param = runtime->plugin_params()->param(key).param;
  // Picks the end of the range away from the current value, so that the change is never a no-op.
  // With a low end of 0, a value of 5 goes to the low end and 0.8 to the high end.
  const double moved = param.plain() - param.lo() > 1.0 ? param.lo() : param.hi();
  Chunk chunk;
  chunk.input.push({varne::ParamChange{key.id(), moved}, 7, 0});
  chunk.run(*runtime);
  EXPECT_EQ(param.plain(), moved);
  // The host parameter and the kit the audio code plays from must both have the value after a
  // single chunk.
  EXPECT_EQ(read_plain(runtime->logic().dsp().kit, key), moved);
}

#if defined(__x86_64__)
// The real engine, noting the control word whenever the logic hands it the block's rate.
struct ProbeEngine : Engine {
  using Engine::Engine;
  // Hides the base method; BasicDobrix is built on this type, so its calls land here first. Blocks
  // pass their rate on, so the word noted last comes from inside process().
  void set_sample_rate(float rate) {
    control_word = _mm_getcsr();
    Engine::set_sample_rate(rate);
  }
  unsigned control_word = 0;
};

TEST_F(Runtime, FlushToZeroHoldsInsideTheLogicOnly) {
  auto runtime = varne::StaticShell<BasicDobrix<ProbeEngine>, DobrixParams>::create();
  const unsigned before = _mm_getcsr();
  // Bit 15 is flush-to-zero and bit 6 is denormals-are-zero. Both must be off at the start, or
  // finding them on inside the logic would prove nothing.
  ASSERT_EQ(before & 0x8040u, 0u);
  Chunk chunk;
  chunk.run(*runtime);
  EXPECT_EQ(runtime->logic().dsp().engine.control_word & 0x8040u, 0x8040u);
  // The whole word is compared, so the rounding mode, exception masks and status flags must also
  // be as they were.
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

}  // namespace
}  // namespace dobrix
