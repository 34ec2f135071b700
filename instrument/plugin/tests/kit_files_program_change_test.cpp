#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/factory_sounds.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/plugin_editor.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/host/host_push.h"
#include "instrument/ui/host/host_sync.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/theme/theme.h"

// Program changes over a kit folder of the user's: the kits as the editor saved them, and bank
// selects with their program changes however they fall into blocks.
namespace dobrix::kit_files_tests {
namespace {

namespace fs = std::filesystem;

// One block of the real logic over two channels.
struct Blocks {
  std::vector<float> left = std::vector<float>(256);
  std::vector<float> right = std::vector<float>(256);
  std::vector<std::span<float>> outs{left, right};
  varne::AudioBuffer buffer{.inputs = {}, .outputs = outs, .num_samples = 256};
  varne::EventList in = varne::EventList::with_capacity(64);
  varne::EventList out = varne::EventList::with_capacity(4096);

  void run(Dobrix& logic, DobrixParams& params, const std::vector<varne::EventBody>& bodies) {
    in.clear();
    out.clear();
    for (const varne::EventBody& body : bodies) in.push(varne::Event{body, 0, 0});
    varne::ProcessContext context{.transport = {.tempo = 120},
                                  .output_events = out,
                                  .sample_rate = 48000,
                                  .num_samples = 256};
    logic.process(params, buffer, in, context);
  }
};

varne::EventBody bank(uint8_t n) { return varne::ControlChange{0, 0, 0, n}; }
varne::EventBody program(uint8_t n) { return varne::ProgramChange{0, 0, n}; }

// The name of a sound marks the kit it came from.
std::string sound_name(const Patch& kit, std::size_t slot) {
  return std::string(kit.sounds.at(slot).name.sound_str());
}

class KitFilesProgramChange : public testing::DobrixUiFixture {
 protected:
  void SetUp() override {
    testing::DobrixUiFixture::SetUp();
    files::set_dialogs(fake_);
    music_ = home_ / "music";
    fs::create_directories(music_);
    write_kit(music_ / "My Kit.json", kit_a());
    kits::add(music_);
    ASSERT_EQ(kits::bank_of(0), std::optional<uint8_t>(2));
    logic_ = Dobrix::init(editor_.params, {});
  }
  void TearDown() override {
    fake_->release();
    EXPECT_TRUE(files::testing::wait_not_busy());
    files::set_dialogs(std::make_shared<files::ZenityDialogs>());
    testing::DobrixUiFixture::TearDown();
  }

  static Patch kit_a() { return kits::demo_patch(0); }
  // Kit A with another sound in pad 2, as after a sound load.
  static Patch kit_b() {
    Patch kit = kit_a();
    std::optional<Sound> other = Sound::from_json(presets::FACTORY_SOUNDS[44].text);
    EXPECT_TRUE(other);
    kit.sounds[1] = *other;
    EXPECT_NE(sound_name(kit, 1), sound_name(kit_a(), 1));
    return kit;
  }
  static void write_kit(const fs::path& path, const Patch& kit) {
    std::ofstream(path, std::ios::binary) << Patch::to_json(kit);
  }

  void block(const std::vector<varne::EventBody>& bodies = {}) {
    blocks_.run(*logic_, *editor_.params, bodies);
  }
  const Patch& audio_kit() { return logic_->dsp().kit; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      screen_.frame([&](varne::Ui& root) { ui_->ui(root, editor_.context); });
    }
  }
  void click_text(const std::string& text) {
    for (const varne::PaintOp& op : screen_.ops()) {
      if (op.kind == varne::PaintOp::Kind::Text && op.text == text) {
        screen_.click((op.rect.x0 + op.rect.x1) * 0.5f, (op.rect.y0 + op.rect.y1) * 0.5f);
        frames(2);
        return;
      }
    }
    ADD_FAILURE() << "no text " << text;
  }

  std::shared_ptr<files::testing::FakeDialogs> fake_ =
      std::make_shared<files::testing::FakeDialogs>();
  fs::path music_;
  std::unique_ptr<Dobrix> logic_;
  Blocks blocks_;
  varne::testing::UiHarness screen_{theme::BASE_WIDTH, theme::BASE_HEIGHT};
  std::unique_ptr<DobrixUi> ui_;
};

// The editor saves over a listed kit file what the musician changed; a controller switching to
// another kit and back to that one's bank and program, once a block has taken the catalog, loads
// the kit as saved, not as it was read before.
TEST_F(KitFilesProgramChange, AKitSavedOverAListedFileIsWhatItsProgramLoads) {
  block({bank(2), program(0)});
  ASSERT_EQ(sound_name(audio_kit(), 1), sound_name(kit_a(), 1));

  const Patch b = kit_b();
  shared().replace(b);
  for (ParamKey key : ParamKey::all())
    editor_.params->param(key).param.set_plain(read_plain(b, key));
  ui_ = make_ui(100);
  frames(2);
  click_text("Mix & perform");
  fake_->answer(music_ / "My Kit.json");
  click_text("[save kit]");
  ASSERT_TRUE(files::testing::wait_not_busy());
  frames(2);
  ASSERT_EQ(sound_name(*kits::read_kit(music_ / "My Kit.json"), 1), sound_name(b, 1));

  block();
  block({bank(1), program(3)});
  ASSERT_EQ(sound_name(audio_kit(), 1), sound_name(kits::demo_patch(3), 1));
  block({bank(2), program(0)});
  EXPECT_EQ(sound_name(audio_kit(), 1), sound_name(b, 1));
}

// A bank select and its program change apply in the block after another kit change, in the
// same block as one, and in blocks of their own: each program change names a kit of the held
// catalog and loads it.
TEST_F(KitFilesProgramChange, EveryProgramChangeOfTheHeldCatalogApplies) {
  struct Case {
    std::string name;
    std::vector<std::vector<varne::EventBody>> blocks;
  };
  const std::vector<Case> cases = {
      {"consecutive blocks", {{bank(1), program(3)}, {bank(2), program(0)}}},
      {"the same block", {{bank(1), program(3), bank(2), program(0)}}},
      {"bank and program apart", {{bank(1), program(3)}, {bank(2)}, {program(0)}}},
  };
  const std::string mine = sound_name(kit_a(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block({bank(0), program(0)});
    ASSERT_NE(sound_name(audio_kit(), 1), mine);
    for (const auto& bodies : c.blocks) block(bodies);
    EXPECT_EQ(sound_name(audio_kit(), 1), mine);
    EXPECT_EQ(sound_name(shared().read(), 1), mine);
  }
}

// A program change that lands while an editor frame installs another kit wins: the frame's
// replace loses, and so must the values it sent to the host parameters before and after the
// program change, or the next blocks write them into the program change's kit.
TEST_F(KitFilesProgramChange, AProgramChangeInsideAnEditorKitChangeWinsWhole) {
  block({bank(1), program(3)});
  bool install = false;
  DobrixUi ui(100, [&](varne::Ui&, View&, Patch& kit, HostSurface& host, Viz&) {
    if (!install) return false;
    install = false;
    // What an editor frame does around a kit pick, with the audio thread's block in between.
    const std::vector<double> pulled = pull_from_host(host, kit);
    kits::install(kit, catalog_kit(0));
    push_host_sounds(host, kit);
    block({bank(2), program(0)});
    push_to_host(host, kit, pulled);
    return true;
  });
  const auto run = [&] { harness_.frame([&](varne::Ui& root) { ui.ui(root, editor_.context); }); };
  run();
  install = true;
  run();
  block();
  run();
  block();

  const Patch won = shared().read();
  EXPECT_EQ(sound_name(won, 1), sound_name(kit_a(), 1));
  EXPECT_EQ(ui.patch(), won);
  // Values that went through the host's normalised form may differ in their last bits.
  const auto off = [](double got, double want) {
    return std::fabs(got - want) > 1e-4 * std::max(1.0, std::fabs(want));
  };
  std::size_t mixed = 0;
  for (ParamKey key : ParamKey::all()) {
    const double want = read_plain(won, key);
    if (off(read_plain(audio_kit(), key), want) ||
        off(editor_.params->param(key).param.plain(), want)) {
      ++mixed;
    }
  }
  EXPECT_EQ(mixed, 0u);
}

}  // namespace
}  // namespace dobrix::kit_files_tests
