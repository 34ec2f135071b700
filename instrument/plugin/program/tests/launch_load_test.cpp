/*
 * Checks what an instrument holds after a state file, a preset or both are loaded into it. The
 * helpers build kits that differ only in tempo, wrap them in envelopes and write them under the
 * test's temporary home, and the tests then load those files through the standalone code. The
 * outcome is read from two places that must agree, the kit in the DSP and the patch in the
 * parameters, or from the captured stderr and a parameter's value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/state_envelope.h"
#include "framework/standalone/audio.h"
#include "framework/standalone/presets.h"
#include "framework/standalone/state.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/output_global_reset.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/home_dir.h"
#include "instrument/core/patch.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"

// The "--state" and "--preset" loads of a launch with the instrument's own runtime.

namespace dobrix {
namespace {

namespace fs = std::filesystem;
namespace vs = varne_standalone;
using Bytes = std::vector<std::uint8_t>;

const std::uint64_t kHash = varne::fnv1a64(HotShellWrapper::info_static().bundle_id);

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

Bytes kit_with_tempo(std::int32_t bpm) {
  Patch kit = Patch::initial();
  kit.clock_bpm = bpm;
  return bytes_of(Patch::to_json(kit));
}

// An envelope with the instrument's own parameter values.
Bytes envelope(const Bytes& custom, const Bytes& persist) {
  // The values come from a freshly created instrument, so two envelopes made here differ only in
  // their custom and persist bytes.
  const varne::ParamValues values = HotShellWrapper::create()->params()->collect_values();
  return varne::serialize_state(kHash, values.ids, values.values, custom, persist);
}

void write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
  // before a test goes on to load the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class StandaloneLaunchLoad : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    varne::set_home_for_tests(home_.string());
    vs::audio::testing::reset_output_global();
  }
  void TearDown() override {
    // Verbosity is process-wide, and resetting it here also covers a test that an ASSERT ended
    // early.
    vs::cli::set_verbose(false);
    varne::clear_home_for_tests();
    TempHomeTest::TearDown();
  }
};

// A state file whose envelope carries the kit as its persist blob marks the kit as restored.
// The preset loaded after it, before any block ran, must still bring its own kit.
TEST_F(StandaloneLaunchLoad, PresetAfterAPersistedStateGivesThePresetsKit) {
  const fs::path state = home_ / "song.state";
  // The kit goes in twice, as custom bytes and as the persist blob; the preset below carries its
  // kit only as custom bytes.
  write_file(state, envelope(kit_with_tempo(90), kit_with_tempo(90)));
  const fs::path presets = home_ / "presets";
  write_file(presets / "fast.varnepreset",
             varne::write_preset_file({.uuid = "u-fast", .name = "Fast"},
                                      envelope(kit_with_tempo(150), {})));

  auto layer = std::make_shared<vs::testing::FakeAudioLayer>();
  layer->set_default_output(layer->add(vs::testing::FakeAudioLayer::output_device("Speakers")));
  vs::cli::Options options;
  options.state = state;
  options.preset = "Fast";
  options.presets_dir = presets;
  vs::cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  auto handles = vs::audio::start_audio<HotShellWrapper>(options, layer);
  // The capture ends before the assertion on the handles, which would otherwise leave the test
  // with stderr still redirected.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(handles) << handles.error();
  // One search string spans both messages, so it also proves their order: the state first, the
  // preset right after it.
  EXPECT_NE(
      err.find("loaded state from " + state.string() + "\nloaded preset \"Fast\" (factory)\n"),
      std::string::npos)
      << err;

  auto tempo_of_kits = [&] {
    // The guard lives until the lambda returns, and the pair holds copies, so both tempos are read
    // under the same lock.
    auto guard = handles.value().runtime->lock();
    auto& runtime = dynamic_cast<HotShellWrapper&>(**guard);
    return std::pair(runtime.logic().dsp().kit.clock_bpm,
                     runtime.plugin_params()->patch.read().clock_bpm);
  };
  EXPECT_EQ(tempo_of_kits(), std::pair(150, 150));
  layer->pump(256);  // the first block keeps it
  EXPECT_EQ(tempo_of_kits(), std::pair(150, 150));
}

// Two presets loaded before any block ran (the menu while the output is off): the second brings
// its own kit too.
TEST_F(StandaloneLaunchLoad, PresetsLoadedBackToBackEachBringTheirKit) {
  const fs::path presets = home_ / "presets";
  write_file(presets / "slow.varnepreset",
             varne::write_preset_file({.uuid = "u-slow", .name = "Slow"},
                                      envelope(kit_with_tempo(90), {})));
  write_file(presets / "fast.varnepreset",
             varne::write_preset_file({.uuid = "u-fast", .name = "Fast"},
                                      envelope(kit_with_tempo(150), {})));
  auto instrument = HotShellWrapper::create();
  const varne::PresetStore library = vs::presets::store(instrument->info(), presets);
  // Both presets go into the same instrument, so the second load starts from what the first left:
  // 90 in both places, then 150.
  for (const auto& [name, bpm] : {std::pair("Slow", 90), std::pair("Fast", 150)}) {
    ASSERT_TRUE(vs::presets::apply_selected(library, *instrument, name));
    EXPECT_EQ(instrument->logic().dsp().kit.clock_bpm, bpm) << name;
    EXPECT_EQ(instrument->plugin_params()->patch.read().clock_bpm, bpm) << name;
  }
}

// The instrument refuses extra bytes that are not a kit; the values it got stay.
TEST_F(StandaloneLaunchLoad, StateRejectedByTheInstrumentKeepsItsValues) {
  auto instrument = HotShellWrapper::create();
  const varne::FloatParam& first = instrument->plugin_params()->entries[0].param;
  // Picks an end of the range that the parameter is not at: with a range of 0 to 1, a value of 1
  // moves to 0 and 0.3 moves to 1. A load that changed nothing would then show.
  const double moved = first.plain() == first.hi() ? first.lo() : first.hi();
  const std::uint32_t ids[] = {first.info().id};
  const double values[] = {moved};
  const fs::path not_a_kit = home_ / "not-a-kit.state";
  // The hash and layout are valid, so the envelope parses and only the custom bytes give a reason
  // to refuse it.
  write_file(not_a_kit, varne::serialize_state(kHash, ids, values, bytes_of("not a kit"), {}));
  ::testing::internal::CaptureStderr();
  vs::state::load_into(*instrument, not_a_kit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            not_a_kit.string() +
                " parsed but Dobrix's load_state rejected the extra bytes: malformed state: "
                "dobrix patch\n");
  // The parameter is read through the reference taken before the load, so this is its live value:
  // refusing the kit does not roll it back.
  EXPECT_EQ(first.plain(), moved);
}

}  // namespace
}  // namespace dobrix
