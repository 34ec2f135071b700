// The modulation wires as the editor's screenshot shows them: pad 0 with LFO 1 wired to
// oscillator 1's pitch at amount 64, the wires shown and the amount card open on that wire.
// The picture goes to build/instrument/ui/mod-wires.png.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/ui/editor_ui.h"
#include "framework/ui/png_file.h"
#include "framework/ui/testing/png_pixels.h"
#include "framework/ui/ui_editor.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/recording_cursor.h"
#include "instrument/ui/testing/recording_host.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"

namespace dobrix::wire_shot {
namespace {

// The editor frame over a kit and view of the test's own, with a host that holds the kit's values.
class WireScene final : public varne::EditorUi<DobrixParams> {
 public:
  WireScene() {
    const ModSource lfo1 = ModSource::of(ModSourceKind::Lfo, 0);
    const ModDest pitch1 = ModDest::of(ModDestKind::OscPitch, 0);
    kit_.sounds[0].mods.fill(ModSlot{});
    kit_.sounds[0].mods[0] = ModSlot{lfo1, 1, pitch1, 64, 1};
    for (ParamKey key : ParamKey::all()) host_.set_value(key, read_plain(kit_, key));
    view_.wires_shown = true;
    view_.wire_card =
        WireCard{0, 0, {246, 158}, lfo1, pitch1, false, WireCard::State::OpenExisting};
  }
  void ui(varne::Ui& root, const varne::BasicPluginContext<DobrixParams>&) override {
    show(root, view_, kit_, host_, *viz_);
  }
  void opened(const varne::BasicPluginContext<DobrixParams>&) override {}
  void state_changed(const varne::BasicPluginContext<DobrixParams>&) override {}

 private:
  View view_;
  Patch kit_ = Patch::initial();
  testing::RecordingHost host_;
  std::unique_ptr<Viz> viz_ = std::make_unique<Viz>();
};

class WireShot : public testing::TempHome {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    TempHome::SetUp();
  }
};

void expect_near(varne::Color32 px, int r, int g, int b, int tolerance, const char* what) {
  EXPECT_NEAR(px.r, r, tolerance) << what;
  EXPECT_NEAR(px.g, g, tolerance) << what;
  EXPECT_NEAR(px.b, b, tolerance) << what;
}

TEST_F(WireShot, CardOverTheShownWires) {
  testing::RecordingCursor cursor;
  auto params = DobrixParams::create();
  std::unique_ptr<varne::UiEditor> editor = varne::UiEditor::with_ui(
      params, static_cast<std::uint32_t>(theme::BASE_WIDTH),
      static_cast<std::uint32_t>(theme::BASE_HEIGHT), std::make_unique<WireScene>());
  std::optional<varne::EditorScreenshot> shot = editor->screenshot(params);
  ASSERT_TRUE(shot);
  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "mod-wires.png";
  ASSERT_TRUE(varne::write_png(png, shot->rgba, shot->width, shot->height));

  std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 1577);
  EXPECT_EQ(pixels->height, 1039);
  // LFO 1's end of the cable in wire 1's colour #F15555, under the dim layer of the open card.
  expect_near(pixels->at(1242, 368), 193, 68, 68, 3, "source dot");
  // The card's face, above the dim layer.
  expect_near(pixels->at(246, 168), 34, 34, 34, 1, "card");
  // The background under the dim layer.
  expect_near(pixels->at(20, 20), 27, 27, 27, 1, "background");
}

}  // namespace
}  // namespace dobrix::wire_shot
