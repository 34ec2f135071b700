#include "instrument/plugin/dobrix_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/plugin_editor.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/prefs/ui_prefs.h"

// The fixture takes the class's name, so that the tests read DobrixUi.*; it lives in a namespace
// of its own and names the class in full.
namespace dobrix::ui_tests {
namespace {

namespace fs = std::filesystem;

Patch clamped(Patch kit) {
  kit.clamp();
  return kit;
}

// A kit that differs from the built-in one and from every catalog kit.
Patch odd_kit(int n) {
  Patch kit;
  kit.clock_bpm = 60 + n;
  kit.sounds[0].filters[0].freq_hz = 300.0f + float(n);
  return kit;
}

using DobrixUi = testing::DobrixUiFixture;

TEST_F(DobrixUi, AProgramChangeBetweenFramesIsShownWithoutHistory) {
  dobrix::DobrixUi ui = make();
  frame(ui, [](View& view, Patch& kit) {
    view.undo = kit;
    return false;
  });
  ASSERT_TRUE(ui.view().undo.has_value());

  const KitRef& entry = catalog_kit(3);
  shared().replace(*entry.patch);
  frame(ui);
  EXPECT_EQ(ui.patch(), shared().read());
  EXPECT_EQ(ui.generation(), shared().generation());
  EXPECT_EQ(ui.view().kit_index, std::optional<std::size_t>(3));
  EXPECT_FALSE(ui.view().undo.has_value());

  // A kit the catalog does not hold leaves the position as it was.
  shared().replace(odd_kit(1));
  frame(ui);
  EXPECT_EQ(ui.patch(), clamped(odd_kit(1)));
  EXPECT_EQ(ui.view().kit_index, std::optional<std::size_t>(3));
}

TEST_F(DobrixUi, AnEditLosesAgainstAProgramChangeInTheSameFrame) {
  dobrix::DobrixUi ui = make();
  frame(ui);
  frame(ui, [this](View& view, Patch& kit) {
    view.undo = kit;
    kit.clock_bpm = 99;
    // The audio thread's program change lands while the frame runs.
    shared().replace(*catalog_kit(2).patch);
    return true;
  });
  EXPECT_EQ(shared().read(), clamped(*catalog_kit(2).patch));
  EXPECT_EQ(ui.patch(), shared().read());
  EXPECT_EQ(ui.generation(), shared().generation());
  EXPECT_EQ(shared().json_generation(), shared().generation());
  EXPECT_EQ(ui.view().kit_index, std::optional<std::size_t>(2));
  EXPECT_FALSE(ui.view().undo.has_value());
}

TEST_F(DobrixUi, AWonPublishKeepsItsGeneration) {
  dobrix::DobrixUi ui = make();
  frame(ui);
  const uint64_t names = editor_.params->note_names.generation();
  const uint64_t before = shared().generation();
  frame(ui, [](View&, Patch& kit) {
    kit.sounds[1].filters[0].freq_hz = 1234.0f;
    return true;
  });
  EXPECT_EQ(shared().generation(), before + 1);
  EXPECT_EQ(ui.generation(), shared().generation());
  EXPECT_EQ(shared().json_generation(), ui.generation());
  EXPECT_NE(editor_.params->note_names.generation(), names);
  EXPECT_EQ(shared().read().sounds[1].filters[0].freq_hz, 1234.0f);
}

TEST_F(DobrixUi, AQuietFrameNeitherPublishesNorCaches) {
  int cached = 0;
  shared().set_json_publisher([&](SharedPatch::Bytes) { ++cached; });
  dobrix::DobrixUi ui = make();
  frame(ui);
  EXPECT_EQ(cached, 1);  // the first frame found no cache for the kit it took
  const uint64_t generation = shared().generation();
  const uint64_t names = editor_.params->note_names.generation();
  frame(ui);
  frame(ui);
  EXPECT_EQ(frames_, 3);
  EXPECT_EQ(cached, 1);
  EXPECT_EQ(shared().generation(), generation);
  EXPECT_EQ(editor_.params->note_names.generation(), names);
}

TEST_F(DobrixUi, StateChangedTakesOnlyANewRestoredKit) {
  // The link has a MIDI controller, so the first frame starts the settings watcher, which is
  // never stopped and reads this home's settings for the rest of the process.
  keep_home_for_process();
  testing::FakeLink link;
  testing::LinkInstalled installed(link);
  dobrix::DobrixUi ui = make();
  frame(ui);
  const Patch taken = ui.patch();
  uint64_t names = editor_.params->note_names.generation();

  // Not restored: left to the next frame.
  shared().replace(odd_kit(1));
  ui.state_changed(editor_.context);
  EXPECT_EQ(ui.patch(), taken);
  EXPECT_EQ(editor_.params->note_names.generation(), names);

  // Restored, and already taken by a frame: nothing.
  Patch restored = odd_kit(2);
  restored.midi_channel = 12;
  shared().restore(restored);
  frame(ui);
  names = editor_.params->note_names.generation();
  ui.state_changed(editor_.context);
  EXPECT_EQ(editor_.params->note_names.generation(), names);
  EXPECT_EQ(link.take_calls(), std::vector<std::string>{});

  // Restored and new: taken, names published, the MIDI filter set; no catalog look-up.
  frame(ui, [](View& view, Patch& kit) {
    view.undo = kit;
    view.kit_index = 7;
    return false;
  });
  const uint64_t json = shared().json_generation();
  shared().restore(*catalog_kit(1).patch);
  ui.state_changed(editor_.context);
  EXPECT_EQ(ui.patch(), shared().read());
  EXPECT_EQ(ui.generation(), shared().generation());
  EXPECT_FALSE(ui.view().undo.has_value());
  EXPECT_EQ(ui.view().kit_index, std::optional<std::size_t>(7));
  EXPECT_EQ(shared().json_generation(), json);
  EXPECT_NE(editor_.params->note_names.generation(), names);
  const std::optional<uint8_t> filter = kit_channel_filter(ui.patch().midi_channel);
  const std::string channel = filter ? std::to_string(*filter) : "all";
  EXPECT_EQ(link.take_calls(), std::vector<std::string>{"midi.set_channel(" + channel + ")"});
}

TEST_F(DobrixUi, OpeningScale) {
  const fs::path ui_json = *support_dir() / "ui.json";
  fs::create_directories(ui_json.parent_path());
  std::ofstream(ui_json) << "{\"scale\": 110}";

  auto editor = Dobrix::editor(editor_.params);
  EXPECT_EQ(editor->size().first, 1735u);
  EXPECT_EQ(editor->size().second, 1143u);
  std::unique_ptr<dobrix::DobrixUi> opened = make_ui(ui_prefs::opening_scale());
  harness_.frame([&](varne::Ui& root) { opened->ui(root, editor_.context); });
  EXPECT_EQ(opened->view().scale_percent, 110);
  EXPECT_EQ(opened->view().applied_scale, 110);

  // The first frame reads the scale again, sets only the chosen one, and never again.
  dobrix::DobrixUi ui = make(90);
  frame(ui);
  EXPECT_EQ(ui.view().scale_percent, 110);
  EXPECT_EQ(ui.view().applied_scale, 90);
  std::ofstream(ui_json, std::ios::trunc) << "{\"scale\": 125}";
  frame(ui);
  EXPECT_EQ(ui.view().scale_percent, 110);
}

TEST_F(DobrixUi, TheEditorFrameFillsTheWindow) {
  std::unique_ptr<dobrix::DobrixUi> ui = make_ui(90);
  harness_.frame([&](varne::Ui& root) { ui->ui(root, editor_.context); });
  bool filled = false;
  for (const varne::PaintOp& op : harness_.ops()) {
    filled |= op.kind == varne::PaintOp::Kind::RectFilled &&
              op.color == varne::Color32::rgb(0x22, 0x22, 0x22) && op.rect.width() >= 400.0f;
  }
  EXPECT_TRUE(filled);
  EXPECT_EQ(shared().generation(), 1u);
}

}  // namespace
}  // namespace dobrix::ui_tests
