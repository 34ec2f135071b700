/*
 * Drives the plugin logic through init, reset, state loading, snapshots and state changes, then
 * checks the editor sizes and bus layout. Most tests build the parameters first, hand them to init
 * and compare the patch held in the parameters with the copy in the logic's dsp, using generation
 * numbers to tell how often a patch was replaced. Process-wide settings such as the home override,
 * clock preference, standalone link and screen provider are put back afterwards, since later tests
 * share the process.
 */
#include "instrument/plugin/dobrix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/ui/gui/glfw_cursor.h"
#include "framework/ui/native_cursor.h"
#include "instrument/core/support_dir.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/ui/prefs/current_screen.h"
#include "testing/bytes_of.h"

namespace dobrix {
namespace {

using testing::bytes_of;

// The catalog is built from the support folder, so every test runs in a fresh home folder.
class DobrixLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates concurrent runs and the test name separates tests within one run.
    home_ = std::filesystem::temp_directory_path() /
            ("dobrix-logic-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
    set_home_override_for_tests(home_);
  }
  void TearDown() override {
    set_home_override_for_tests(std::nullopt);
    // The first test ends its loop with this global set to true, which would otherwise alter init
    // in later tests.
    PREFER_INTERNAL_CLOCK = false;
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
};

// Small engine plugged into BasicDobrix as its template argument. It keeps the last rate and
// counts silencing calls, so a test can read back exactly what reset did.
struct ResetEngine {
  explicit ResetEngine(float r) : rate(r) {}
  void set_sample_rate(float r) { rate = r; }
  void silence_all() { ++silenced; }
  float rate;
  int silenced = 0;
};

TEST_F(DobrixLogic, InitWithAndWithoutInternalClock) {
  for (bool prefer : {false, true}) {
    PREFER_INTERNAL_CLOCK = prefer;
    auto params = DobrixParams::create();
    // Read before init, because init may overwrite the override; with no preference this value
    // must survive.
    const bool kept = params->patch.read().clock_override;
    auto logic = Dobrix::init(params, {});
    const auto& dsp = logic->dsp();
    // A new patch has generation 1, and init replaces it once only when the internal clock is
    // preferred, giving 2.
    EXPECT_EQ(params->patch.generation(), prefer ? 2u : 1u) << prefer;
    EXPECT_EQ(params->patch.read().clock_override, prefer ? true : kept) << prefer;
    EXPECT_EQ(dsp.kit, params->patch.read()) << prefer;
    EXPECT_EQ(dsp.kit_generation, params->patch.generation()) << prefer;
    EXPECT_EQ(dsp.counted_generation, dsp.kit_generation) << prefer;
    // The clock override written during init belongs to the first kit, so it must not count as a
    // second change.
    EXPECT_EQ(dsp.kit_changes, 1u) << prefer;
    EXPECT_EQ(logic->snapshot_version(), 1u) << prefer;
    ASSERT_TRUE(dsp.catalog) << prefer;
    EXPECT_EQ(dsp.catalog->banks[0].size(), 10u) << prefer;
    EXPECT_EQ(dsp.left.size(), 8192u);
    EXPECT_EQ(dsp.right.size(), 8192u);
    EXPECT_EQ(dsp.seen_values.size(), 1042u);
    EXPECT_EQ(dsp.seen_values[0], params->entries[0].param.plain());
    EXPECT_NE(params->note_names.generation(), 0u);
  }
}

TEST_F(DobrixLogic, ResetTakesRateAndSilences) {
  auto logic = BasicDobrix<ResetEngine>::init(DobrixParams::create(), {});
  EXPECT_EQ(logic->dsp().engine.rate, 48000.0f);
  logic->reset(
      {.sample_rate = 44100.0, .max_block_size = 512, .mode = varne::ProcessMode::Offline});
  EXPECT_EQ(logic->dsp().engine.rate, 44100.0f);
  EXPECT_EQ(logic->dsp().engine.silenced, 1);
  EXPECT_TRUE(logic->dsp().offline);
  // Going back to realtime shows that the offline flag follows each reset and does not stick.
  logic->reset(
      {.sample_rate = 96000.0, .max_block_size = 64, .mode = varne::ProcessMode::Realtime});
  EXPECT_FALSE(logic->dsp().offline);
  EXPECT_EQ(logic->latency(), 0u);
  EXPECT_EQ(logic->tail(), 0u);
  EXPECT_TRUE(logic->save_state().empty());
  EXPECT_TRUE(BasicDobrix<ResetEngine>::preserve_dsp_state());
}

TEST_F(DobrixLogic, LoadState) {
  Patch other = Patch::initial();
  other.clock_bpm = 77;
  other.sounds[2].note = 40;
  const std::string valid = Patch::to_json(other);

  // With persist_first, the parameters restore a patch before load_state sees the blob. An empty
  // error means the call reports success, even where changes is false and the blob is ignored.
  struct Case {
    std::string name;
    bool persist_first;
    std::string blob;
    std::optional<varne::StateLoadError> error;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"empty", false, "", std::nullopt, false},
      {"after persist", true, valid, std::nullopt, false},
      {"malformed", false, "{bad", varne::StateLoadError::malformed("dobrix patch"), false},
      {"valid", false, valid, std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto params = DobrixParams::create();
    auto logic = BasicDobrix<ResetEngine>::init(params, {});
    if (c.persist_first) params->load_persist(bytes_of(valid));
    // Baselines are taken after the optional persist step, so only the effect of load_state is
    // measured.
    const uint64_t gen = params->patch.generation();
    const Patch before = params->patch.read();
    const bool restored = params->patch.was_restored();

    const auto result = logic->load_state(bytes_of(c.blob));
    EXPECT_EQ(result, c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(result->display(), "malformed state: dobrix patch");
    }
    const auto& dsp = logic->dsp();
    if (c.changes) {
      EXPECT_EQ(params->patch.generation(), gen + 1) << c.name;
      EXPECT_TRUE(params->patch.was_restored()) << c.name;
      // Init counted the first kit and the load adds one more, hence 2.
      EXPECT_EQ(dsp.kit_changes, 2u) << c.name;
      EXPECT_EQ(dsp.kit_generation, gen + 1) << c.name;
      EXPECT_EQ(dsp.counted_generation, gen + 1) << c.name;
      EXPECT_EQ(dsp.kit.clock_bpm, 77) << c.name;
      EXPECT_EQ(params->patch.read().clock_bpm, 77) << c.name;
    } else {
      EXPECT_EQ(params->patch.generation(), gen) << c.name;
      EXPECT_EQ(params->patch.read(), before) << c.name;
      EXPECT_EQ(params->patch.was_restored(), restored) << c.name;
      EXPECT_EQ(dsp.kit_changes, 1u) << c.name;
    }
  }
}

TEST_F(DobrixLogic, SnapshotIsTheKitJson) {
  auto params = DobrixParams::create();
  auto logic = BasicDobrix<ResetEngine>::init(params, {});
  const std::string expected = Patch::to_json(params->patch.read());
  // The first pass runs before this test calls cache_json and the second after it; both must give
  // the same bytes.
  for (int pass = 0; pass < 2; ++pass) {
    // The leading byte proves that snapshot_into appends to the buffer and keeps what was there.
    std::vector<std::uint8_t> out = {'x'};
    EXPECT_TRUE(logic->snapshot_into(out)) << pass;
    EXPECT_EQ(std::string(out.begin() + 1, out.end()), expected) << pass;
    params->patch.cache_json();
  }
}

TEST_F(DobrixLogic, PublisherFeedsTheSnapshotSlot) {
  auto params = DobrixParams::create();
  auto slot = varne::SnapshotSlot::with_capacity(64 * 1024);
  auto logic = BasicDobrix<ResetEngine>::init(params, varne::InitContext{nullptr, slot});
  params->patch.cache_json();
  const auto stored = slot->read_offthread();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(std::string(stored->begin(), stored->end()), Patch::to_json(params->patch.read()));
}

TEST_F(DobrixLogic, StateChangedPublishesNamesAndChannel) {
  auto params = DobrixParams::create();
  auto logic = BasicDobrix<ResetEngine>::init(params, {});
  testing::FakeLink link;
  install_standalone_link(&link);
  Patch kit = params->patch.read();
  kit.midi_channel = 12;
  params->patch.replace(kit);
  // Taken after the patch is replaced, so the later difference comes from state_changed.
  const uint64_t names = params->note_names.generation();
  logic->state_changed(*params);
  EXPECT_NE(params->note_names.generation(), names);
  kit.midi_channel = 0;
  params->patch.replace(kit);
  logic->state_changed(*params);
  // The link is a local object, so it is uninstalled before it goes out of scope. The next
  // state_changed must cope with no link and record nothing.
  install_standalone_link(nullptr);
  logic->state_changed(*params);
  // Channel 12 in the patch reaches the link as zero-based 11, and 0 arrives as no channel filter.
  const std::vector<std::optional<uint8_t>> expected = {uint8_t(11), std::nullopt};
  EXPECT_EQ(link.state().filtered, expected);
}

// The editor opens at the saved scale, so it runs in a home without one, on no known screen.
class DobrixEditor : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    ui_prefs::set_screen_provider_for_tests([] { return std::optional<theme::Screen>(); });
  }
  void TearDown() override {
    ui_prefs::set_screen_provider_for_tests({});
    TempHomeTest::TearDown();
  }
};

TEST_F(DobrixEditor, SizesAndLayout) {
  struct Case {
    float scale;
    EditorPixels size;
  };
  // Sizes scale from 1577 by 1039 and round to the nearest pixel, halves upward: at 50 percent
  // 788.5 becomes 789 and 519.5 becomes 520, while at 125 percent 1971.25 becomes 1971.
  const std::vector<Case> cases = {
      {100.0f, {1577, 1039}}, {50.0f, {789, 520}}, {90.0f, {1419, 935}}, {125.0f, {1971, 1299}}};
  for (const auto& c : cases) EXPECT_EQ(editor_size(c.scale), c.size) << c.scale;

  const auto layouts = Dobrix::bus_layouts();
  // ASSERT stops the test here, since indexing an empty list below would be undefined.
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_TRUE(layouts[0].inputs.empty());
  ASSERT_EQ(layouts[0].outputs.size(), 1u);
  EXPECT_EQ(layouts[0].outputs[0].name, "Main");
  EXPECT_EQ(layouts[0].outputs[0].channels(), 2u);

  auto editor = Dobrix::editor(DobrixParams::create());
  // With no saved scale and no known screen the editor opens at the 90 percent size. Its limits
  // match the 50 and 125 percent rows above.
  EXPECT_EQ(editor->size().first, 1419u);
  EXPECT_EQ(editor->size().second, 935u);
  EXPECT_TRUE(editor->can_resize());
  EXPECT_EQ(editor->min_size().first, 789u);
  EXPECT_EQ(editor->max_size().second, 1299u);
  EXPECT_EQ(varne::native_cursor(), varne::glfw_cursor());
}

}  // namespace
}  // namespace dobrix
