/*
 * Renders editors to RGBA images without a window and checks size, orientation, colours, PNG
 * output and failures. One test goes through UiEditor and its scale factor, while the others use
 * `shoot`, which hands a small UI body straight to the renderer. An image holds four bytes per
 * pixel with the top row first, and an impossible size gives no image instead of an error.
 */
#include "framework/ui/screenshot.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "framework/params/testing/test_params.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/gl.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/png_file.h"
#include "framework/ui/ui_editor.h"
#include "imgui.h"

namespace varne {
namespace {

using testing::TestParams;

// Lets a test pass its drawing code as a function instead of declaring a UI class of its own.
class BodyUi final : public EditorUi<TestParams> {
 public:
  explicit BodyUi(std::function<void(Ui&)> body) : body_(std::move(body)) {}
  void ui(Ui& root, const BasicPluginContext<TestParams>&) override { body_(root); }
  void opened(const BasicPluginContext<TestParams>&) override {}
  void state_changed(const BasicPluginContext<TestParams>&) override {}

 private:
  std::function<void(Ui&)> body_;
};

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("DISPLAY"); }

  // Renders `body` with fresh parameters at a size in points. The result is empty when no image
  // can be made, and an exception thrown by `body` reaches the caller.
  std::optional<EditorScreenshot> shoot(
      std::uint32_t w, std::uint32_t h, float scale, std::function<void(Ui&)> body = [](Ui&) {}) {
    auto params = std::make_shared<TestParams>();
    LockedEditorUi<TestParams> ui(std::make_unique<BodyUi>(std::move(body)));
    return render_with_state(for_test_params<Params>(params), w, h, std::nullopt, scale,
                             std::nullopt, ui);
  }

  static std::array<int, 4> at(const EditorScreenshot& shot, std::uint32_t x, std::uint32_t y) {
    // Widened to size_t before multiplying, and read with a checked at(), so a position beyond the
    // image's end throws.
    std::size_t i = (std::size_t(y) * shot.width + x) * 4;
    return {shot.rgba.at(i), shot.rgba.at(i + 1), shot.rgba.at(i + 2), shot.rgba.at(i + 3)};
  }
};

TEST_F(Screenshot, EditorSizeAtScaleTwoIsWrittenAsAPng) {
  auto params = std::make_shared<TestParams>();
  auto editor =
      UiEditor::with_ui(params, 1577, 1039, std::make_unique<BodyUi>([](Ui& ui) {
                          ui.painter().rect_filled({10, 10, 20, 20}, Color32::rgb(255, 0, 0));
                          ImGui::Text("Dobrix");
                        }));
  // Has to come before the screenshot, which takes its pixel size from it: 1577 by 1039 points
  // become 3154 by 2078.
  editor->set_scale_factor(2.0);
  std::optional<EditorScreenshot> shot = editor->screenshot(params);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 3154u);
  EXPECT_EQ(shot->height, 2078u);
  // 3154 * 2078 * 4 bytes.
  EXPECT_EQ(shot->rgba.size(), 26216048u);
  EXPECT_EQ(at(*shot, 30, 30), (std::array{255, 0, 0, 255}));

  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "screenshot.png";
  ASSERT_TRUE(write_png(png, shot->rgba, shot->width, shot->height));
  std::string described;
  // The `file` tool gives a second opinion on the header. If it cannot be started, `described`
  // stays empty and the check below fails.
  if (FILE* pipe = popen(("file -b '" + png.string() + "'").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) described += line;
    pclose(pipe);
  }
  EXPECT_NE(described.find("PNG image data, 3154 x 2078, 8-bit/color RGBA"), std::string::npos)
      << described;
  int w = 0;
  int h = 0;
  int channels = 0;
  // Asks for four channels whatever the file holds, so the buffer has the same layout as the
  // screenshot.
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(stbi_load(png.c_str(), &w, &h, &channels, 4),
                                                    stbi_image_free);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(w, 3154);
  ASSERT_EQ(h, 2078);
  // PNG is lossless, so the bytes must match exactly. The sizes asserted above keep the comparison
  // within the decoded buffer.
  EXPECT_EQ(std::memcmp(decoded.get(), shot->rgba.data(), shot->rgba.size()), 0);
  // The writer does not create missing folders.
  EXPECT_FALSE(write_png(png.parent_path() / "no-such-folder" / "x.png", shot->rgba, 3154, 2078));
  // One row fewer than the pixels hold: a size that does not fit the data is refused.
  EXPECT_FALSE(write_png(png, shot->rgba, 3154, 2077));
}

TEST_F(Screenshot, SidesAreTruncatedNotRounded) {
  // 789 * 1.5 is 1183.5 and becomes 1183; 520 * 1.5 is exactly 780.
  std::optional<EditorScreenshot> shot = shoot(789, 520, 1.5f);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 1183u);
  EXPECT_EQ(shot->height, 780u);
  EXPECT_EQ(shot->rgba.size(), 1183u * 780u * 4u);
}

TEST_F(Screenshot, AnEmptyUiIsTheClearColourEverywhere) {
  std::optional<EditorScreenshot> shot = shoot(120, 80, 1.0f);
  ASSERT_TRUE(shot);
  // ASSERT stops at the first wrong pixel, where EXPECT could report thousands. The expected 31
  // and 36 are 0.12 and 0.14 of 255, rounded.
  for (std::size_t i = 0; i < shot->rgba.size(); i += 4) {
    ASSERT_NEAR(shot->rgba[i], 31, 1) << i;
    ASSERT_NEAR(shot->rgba[i + 1], 31, 1) << i;
    ASSERT_NEAR(shot->rgba[i + 2], 36, 1) << i;
    ASSERT_EQ(shot->rgba[i + 3], 255) << i;
  }
}

TEST_F(Screenshot, PointsAreScaledAndTheTopRowComesFirst) {
  std::optional<EditorScreenshot> shot = shoot(100, 100, 2.0f, [](Ui& ui) {
    ui.painter().rect_filled({10, 10, 20, 20}, Color32::rgb(255, 0, 0));
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(at(*shot, 30, 30), (std::array{255, 0, 0, 255}));
  // The square ends at 20 points, or pixel 40, so 41,41 lies just outside it. This would be red if
  // the last two numbers were a width and height.
  std::array<int, 4> clear = at(*shot, 41, 41);
  EXPECT_NEAR(clear[0], 31, 1);
  EXPECT_NEAR(clear[2], 36, 1);
  // The same spot mirrored from the bottom edge, row 169; an image stored upside down would be red
  // here.
  std::array<int, 4> bottom = at(*shot, 30, 199 - 30);
  EXPECT_NEAR(bottom[0], 31, 1);
}

TEST_F(Screenshot, AFailingUiThrowsItsFailure) {
  try {
    shoot(100, 100, 1.0f, [](Ui&) { throw std::runtime_error("boom"); });
    // Reached only if nothing was thrown, so a swallowed failure does not pass as success.
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "boom");
  }
}

TEST_F(Screenshot, NoneForAZeroSideOrOneBeyondTheLargestTexture) {
  GLint max_texture = 0;
  {
    std::string error;
    // glGetIntegerv needs a GL context. This one goes away at the end of the block, before `shoot`
    // renders.
    auto gl = OffscreenGl::create(&error);
    ASSERT_TRUE(gl) << error;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  }
  ASSERT_GT(max_texture, 0);
  // 1577 * 0.0001 is about 0.16 and is cut to a side of 0.
  EXPECT_FALSE(shoot(1577, 1039, 0.0001f));
  EXPECT_FALSE(shoot(std::uint32_t(max_texture) + 1, 4, 1.0f));
  // NaN compares false with everything, so a plain range check on the scale could let it through.
  EXPECT_FALSE(shoot(4, 4, std::nanf("")));
}

}  // namespace
}  // namespace varne
