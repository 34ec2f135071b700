/*
 * Drives a full-size editor with clicks and a drag, then checks what reached the shared kit and
 * the parameters. The fixture seeds both with the same kit and runs frames before any input,
 * because click targets are looked up in the text the last frame painted. Selecting a pad and
 * changing page must leave the kit equal; only the drag may alter it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/plugin_editor.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/theme/theme.h"

// The editor driven as the program runs it: the real frame in the editor callback, over the
// shared kit and the parameter set, with input in design points at 100 %.
namespace dobrix::drive_tests {
namespace {

class EditorDrive : public testing::DobrixUiFixture {
 protected:
  void SetUp() override {
    testing::DobrixUiFixture::SetUp();
    Patch kit = Patch::initial();
    kit.sounds[2].osc[0].wave = Wave::Sin;
    kit.sounds[2].osc[0].semitones = 0;
    kit.clamp();
    // Clamped first, so the parameters below are read from values already in range.
    shared().replace(kit);
    // The frame pulls every parameter: they hold the kit's values, as after a kit load.
    for (auto& entry : editor_.params->entries) entry.param.set_plain(read_plain(kit, entry.key));
    ui_ = make_ui(100);
    frames(2);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) screen_.frame([&](varne::Ui& root) { ui_->ui(root, editor_.context); });
  }
  void click(std::pair<float, float> at) {
    screen_.click(at.first, at.second);
    frames(3);
  }
  // Matches the whole text and takes the first hit in paint order. A miss fails the test without
  // stopping it, and the caller goes on with the origin.
  std::pair<float, float> centre_of(const std::string& text) {
    for (const varne::PaintOp& op : screen_.ops()) {
      if (op.kind == varne::PaintOp::Kind::Text && op.text == text) {
        return {(op.rect.x0 + op.rect.x1) * 0.5f, (op.rect.y0 + op.rect.y1) * 0.5f};
      }
    }
    ADD_FAILURE() << "no text " << text;
    return {0.0f, 0.0f};
  }

  varne::testing::UiHarness screen_{theme::BASE_WIDTH, theme::BASE_HEIGHT};
  std::unique_ptr<dobrix::DobrixUi> ui_;
};

TEST_F(EditorDrive, TabsAndAPitchDragReachTheSharedKitAndTheHost) {
  const Patch before = shared().read();
  click(centre_of(std::string(before.sounds[2].name.sound_str())));
  // Fatal, since the drag below edits the selected pad's sound.
  ASSERT_EQ(ui_->view().pad, 2u);
  EXPECT_EQ(shared().read(), before) << "selecting a pad is no edit";

  const std::uint64_t generation = shared().generation();
  // The press lands at (246, 145). The pointer ends 27 points higher, at y 118, which takes the
  // semitones from the seeded 0 to 10.
  const std::pair<float, float> pitch{60.0f + 138.0f + 48.0f, 103.0f + 29.0f + 13.0f};
  screen_.press(pitch.first, pitch.second);
  frames(1);
  screen_.move(pitch.first, pitch.second - 7.0f);
  frames(1);
  screen_.move(pitch.first, pitch.second - 27.0f);
  frames(1);
  screen_.release(pitch.first, pitch.second - 27.0f);
  frames(3);

  EXPECT_EQ(shared().read().sounds[2].osc[0].semitones, 10);
  EXPECT_GT(shared().generation(), generation);
  EXPECT_EQ(shared().json_generation(), shared().generation());
  EXPECT_EQ(editor_.params->param(ParamKey::osc_semi(2, 0)).param.plain(), 10.0);

  const Patch edited = shared().read();
  click(centre_of("Mix & perform"));
  EXPECT_EQ(ui_->view().page, 1u);
  EXPECT_EQ(shared().read(), edited) << "changing page is no edit";
}

}  // namespace
}  // namespace dobrix::drive_tests
