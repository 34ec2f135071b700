/*
 * Calls load_kit directly on the logic's DSP state, with no audio block around it, against a
 * hand-built catalog of four kits. The fixture gives each test its own home folder and a fake
 * standalone link that records channel requests. One test loads a kit and checks that the DSP's
 * kit, the shared patch, the host parameters and the output events all agree. The other sends
 * requests that match no catalog entry and checks that none of this state moves.
 */
#include "instrument/plugin/load_kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/ui/library/factory_kits.h"

namespace dobrix {
namespace {

// No block is processed in these tests, so the stub has no note or render calls.
struct QuietEngine {
  explicit QuietEngine(float) {}
  void set_sample_rate(float) {}
  void silence_all() {}
};

// Four kits in bank 0; the fourth asks for MIDI channel 12, the third for all channels.
std::shared_ptr<const Catalog> four_kits() {
  auto catalog = std::make_shared<Catalog>();
  for (int k = 0; k < 4; ++k) {
    Patch kit = kits::basics_patch(k + 1);
    for (auto& sound : kit.sounds) {
      // One note and one colour for all sounds of a kit, so a load that took them over from the
      // catalog would show on every pad.
      sound.note = uint8_t(30 + k);
      sound.color = Rgb{uint8_t(k), 1, 2};
    }
    // The kit counts channels from 1 and uses 0 for all of them.
    kit.midi_channel = k == 3 ? 12 : 0;
    kit.clock_bpm = 100 + k;
    // The position in the bank is the program number, so the fourth kit pushed answers to program
    // 3.
    catalog->banks[0].push_back(KitRef{kit, false});
    catalog->all.push_back(KitRef{kit, false});
  }
  return catalog;
}

class LoadKit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep runs that go on at the same time out of each other's
    // folder.
    home_ = std::filesystem::temp_directory_path() /
            ("dobrix-loadkit-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
    set_home_override_for_tests(home_);
    params_ = DobrixParams::create();
    logic_ = BasicDobrix<QuietEngine>::init(params_, {});
    // Replaces whatever catalog init set up, so that bank 0 holds exactly these four kits.
    logic_->dsp().catalog = four_kits();
    install_standalone_link(&link_);
  }
  void TearDown() override {
    // The installed pointer refers to the link_ member, so it has to go before the fixture is
    // destroyed.
    install_standalone_link(nullptr);
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
  std::shared_ptr<DobrixParams> params_;
  std::unique_ptr<BasicDobrix<QuietEngine>> logic_;
  // Stands for the standalone: records the channels the kits ask its MIDI filter for.
  testing::FakeLink link_;

  std::vector<std::optional<uint8_t>> channels() const { return link_.state().filtered; }
};

TEST_F(LoadKit, InstallsTheKitAndReportsEveryParameter) {
  auto& dsp = logic_->dsp();
  const Patch before = dsp.kit;
  const uint64_t gen = params_->patch.generation();
  const uint64_t names = params_->note_names.generation();
  varne::EventList out;
  // Offset 17, bank 0, program 3: the fourth kit, whose tempo is 100 + 3 = 103.
  load_kit(dsp, *params_, out, 17, 0, 3);

  const Patch& kit = dsp.kit;
  EXPECT_EQ(kit.clock_bpm, 103);
  for (std::size_t s = 0; s < kit.sounds.size(); ++s) {
    // Notes and colours stay with the pads; the load does not bring in the catalog kit's 33 and
    // its colour.
    EXPECT_EQ(kit.sounds[s].note, before.sounds[s].note) << s;
    EXPECT_EQ(kit.sounds[s].color, before.sounds[s].color) << s;
  }
  EXPECT_EQ(params_->patch.read(), kit);
  // Exactly one step: the shared patch is replaced once, and the DSP records that same generation
  // as its own.
  EXPECT_EQ(params_->patch.generation(), gen + 1);
  EXPECT_EQ(dsp.kit_generation, gen + 1);
  EXPECT_EQ(dsp.counted_generation, gen + 1);
  EXPECT_EQ(dsp.kit_changes, 2u);
  EXPECT_NE(params_->note_names.generation(), names);

  ASSERT_EQ(out.size(), 1042u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const ParamKey key = ParamKey::all()[i];
    const auto& e = out.events[i];
    const auto* change = std::get_if<varne::ParamChange>(&e.body);
    ASSERT_NE(change, nullptr) << i;
    EXPECT_EQ(e.sample_offset, 17u) << key.debug_text();
    EXPECT_EQ(e.port, 0u) << key.debug_text();
    EXPECT_EQ(change->id, key.id()) << key.debug_text();
    // The event carries the kit's plain value as it is, while the parameter holds it clamped to
    // its range; seen_values follows the clamped one.
    EXPECT_EQ(change->value, read_plain(kit, key)) << key.debug_text();
    const auto& p = params_->entries[i].param;
    EXPECT_EQ(p.plain(), std::fmin(std::fmax(change->value, p.lo()), p.hi())) << key.debug_text();
    EXPECT_EQ(dsp.seen_values[i], p.plain()) << key.debug_text();
  }
  // Channel 12 of the kit reaches the link as 11, since the filter counts from 0.
  const std::vector<std::optional<uint8_t>> channels = {uint8_t(11)};
  EXPECT_EQ(this->channels(), channels);

  // The third kit asks for every channel: the filter turns off.
  out.clear();
  load_kit(dsp, *params_, out, 0, 0, 2);
  EXPECT_EQ(dsp.kit_changes, 3u);
  EXPECT_EQ(this->channels().back(), std::nullopt);
}

TEST_F(LoadKit, RequestsNamingNoKitDoNothing) {
  struct Case {
    uint8_t bank;
    uint8_t program;
  };
  // Bank 0 ends at program 3, so 4 is the first past the end; 128 and 255 are above any 7-bit MIDI
  // value; bank 1 has no kits here.
  const std::vector<Case> cases = {{0, 4}, {0, 127}, {128, 0}, {255, 3}, {1, 0}};
  auto& dsp = logic_->dsp();
  for (const auto& c : cases) {
    const Patch before = dsp.kit;
    const uint64_t gen = params_->patch.generation();
    const auto values = params_->collect_values();
    varne::EventList out;
    load_kit(dsp, *params_, out, 5, c.bank, c.program);
    const std::string name = std::to_string(c.bank) + "/" + std::to_string(c.program);
    EXPECT_TRUE(out.empty()) << name;
    EXPECT_EQ(dsp.kit, before) << name;
    EXPECT_EQ(params_->patch.generation(), gen) << name;
    // Still the starting count of 1 after each case, as the logic is shared by the whole loop.
    EXPECT_EQ(dsp.kit_changes, 1u) << name;
    EXPECT_EQ(params_->collect_values().values, values.values) << name;
    EXPECT_TRUE(channels().empty()) << name;
  }
}

}  // namespace
}  // namespace dobrix
