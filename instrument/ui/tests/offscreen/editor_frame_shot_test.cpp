// The instrument's editor, as a host's screenshot takes it, at the scales 100 and 50: the frame
// fills the whole picture with its own background. Pictures go to build/instrument/ui/.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/png_file.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/ui/prefs/ui_prefs.h"
#include "instrument/ui/tests/offscreen/editor_screenshot_fixture.h"

namespace dobrix::editor_frame_shot {
namespace {

using testing::EditorScreenshot;

// Each scale takes the whole route: the scale is stored, new params and an editor are made, and
// the shot goes through a PNG file, so the checks see the file's pixels and not the buffer in
// memory.
TEST_F(EditorScreenshot, TheFrameFillsThePictureAtEachScale) {
  struct Case {
    std::uint16_t scale;
    std::uint32_t width;
    std::uint32_t height;
  };
  // The size at 50 is half of that at 100, rounded up: 1577 / 2 = 788.5 gives 789, and 1039 / 2 =
  // 519.5 gives 520.
  for (const Case c : {Case{100, 1577, 1039}, Case{50, 789, 520}}) {
    // Neither the editor nor its screenshot is passed the scale, so it has to be remembered before
    // they are made.
    ui_prefs::remember(c.scale);
    auto params = DobrixParams::create();
    std::unique_ptr<varne::Editor> editor = Dobrix::editor(params);
    std::optional<varne::EditorScreenshot> shot = editor->screenshot(params);
    ASSERT_TRUE(shot) << c.scale;
    const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) /
                                      ("editor-frame-" + std::to_string(c.scale) + ".png");
    ASSERT_TRUE(varne::write_png(png, shot->rgba, shot->width, shot->height));

    std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
    ASSERT_TRUE(pixels) << png;
    EXPECT_EQ(pixels->width, int(c.width)) << c.scale;
    EXPECT_EQ(pixels->height, int(c.height)) << c.scale;
    // Not the screenshot's clear colour (31,31,36): the editor's background #222222.
    for (const std::array<int, 2> corner : {std::array{0, 0}, std::array{pixels->width - 1, 0},
                                            std::array{0, pixels->height - 1},
                                            std::array{pixels->width - 1, pixels->height - 1}}) {
      // The corners come from the size read back, so a wrong size still gets probed inside the
      // picture.
      const varne::Color32 px = pixels->at(corner[0], corner[1]);
      // 34 is 0x22. A tolerance of 1 accepts 33 to 35, which shuts out both the 31 and the 36 of
      // the clear colour.
      EXPECT_NEAR(px.r, 34, 1) << c.scale << " " << corner[0] << "," << corner[1];
      EXPECT_NEAR(px.g, 34, 1) << c.scale << " " << corner[0] << "," << corner[1];
      EXPECT_NEAR(px.b, 34, 1) << c.scale << " " << corner[0] << "," << corner[1];
    }
  }
}

}  // namespace
}  // namespace dobrix::editor_frame_shot
