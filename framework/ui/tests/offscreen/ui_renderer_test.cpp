#include "framework/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ui/offscreen_gl.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"

namespace varne {
namespace {

class UiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    std::string error;
    gl = OffscreenGl::create(&error);
    ASSERT_TRUE(gl) << error;
    context = std::shared_ptr<UiContext>(new_ui_context());
    lost = std::make_shared<std::atomic<bool>>(false);
  }

  // Paints one rect at points (10, 10)-(20, 20) on a 100 × 100 point screen at scale 2.
  std::vector<std::uint8_t> paint(Color32 color) {
    auto renderer = UiRenderer::from_window(nullptr, context, 200, 200, lost);
    EXPECT_TRUE(renderer);
    if (!renderer) return {};
    PassInput input;
    input.width = 100;
    input.height = 100;
    input.pixels_per_point = 2.0f;
    PassOutput output = run_pass(*context, std::move(input), [&](Ui& ui) {
      ui.painter().rect_filled({10, 10, 20, 20}, color);
    });
    EXPECT_TRUE(renderer->render(output));
    return renderer->read_pixels();
  }

  static std::array<int, 3> at(const std::vector<std::uint8_t>& rgba, int x, int y) {
    std::size_t i = (static_cast<std::size_t>(y) * 200 + x) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
  }

  std::unique_ptr<OffscreenGl> gl;
  std::shared_ptr<UiContext> context;
  std::shared_ptr<std::atomic<bool>> lost;
};

TEST_F(UiRendererTest, PaintsPointsAtTheScaleOnOpaqueBlack) {
  auto rgba = paint(Color32::rgb(255, 0, 0));
  ASSERT_EQ(rgba.size(), 200u * 200u * 4u);
  EXPECT_EQ(at(rgba, 30, 30), (std::array{255, 0, 0}));
  EXPECT_EQ(at(rgba, 20, 20), (std::array{255, 0, 0}));
  EXPECT_EQ(at(rgba, 41, 41), (std::array{0, 0, 0}));
  EXPECT_EQ(at(rgba, 5, 30), (std::array{0, 0, 0}));
  EXPECT_EQ(rgba[3], 255);
}

TEST_F(UiRendererTest, PremultipliedColoursAreNotDarkenedTwice) {
  auto rgba = paint(Color32::premultiplied(128, 0, 0, 128));
  std::array<int, 3> pixel = at(rgba, 30, 30);
  EXPECT_NEAR(pixel[0], 128, 2);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

TEST_F(UiRendererTest, ResizeKeepsWithinTheTextureLimitAndIgnoresZero) {
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  ASSERT_TRUE(renderer);
  renderer->resize(20000, 300);
  EXPECT_EQ(renderer->size(), std::pair(std::min(20000u, renderer->max_side()), 300u));
  renderer->resize(0, 500);
  EXPECT_EQ(renderer->size(), std::pair(std::min(20000u, renderer->max_side()), 300u));
  renderer->resize(64, 32);
  EXPECT_EQ(renderer->size(), std::pair(64u, 32u));
  EXPECT_EQ(renderer->lost_flag(), lost);
  EXPECT_FALSE(*lost);
}

TEST_F(UiRendererTest, FontsFollowThePixelsPerPoint) {
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  ASSERT_TRUE(renderer);
  for (float scale : {1.0f, 2.0f, 1.0f}) {
    PassInput input;
    input.width = 100;
    input.height = 100;
    input.pixels_per_point = scale;
    input.time = scale;
    PassOutput output = run_pass(*context, std::move(input), [](Ui&) { ImGui::Text("Hello"); });
    renderer->resize(static_cast<std::uint32_t>(100 * scale),
                     static_cast<std::uint32_t>(100 * scale));
    EXPECT_TRUE(renderer->render(output));
    auto rgba = renderer->read_pixels();
    bool lit = false;
    for (std::size_t i = 0; i < rgba.size(); i += 4) lit |= rgba[i] > 100;
    EXPECT_TRUE(lit) << "no text at scale " << scale;
  }
}

TEST_F(UiRendererTest, NoRendererWithoutAContextOrForAZeroSide) {
  EXPECT_FALSE(UiRenderer::from_window(nullptr, context, 0, 100, lost));
  gl->release();
  ::testing::internal::CaptureStderr();
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(renderer);
  EXPECT_EQ(printed.rfind("OpenGL editor failed to start: ", 0), 0u) << printed;
  EXPECT_EQ(printed.back(), '\n');
}

}  // namespace
}  // namespace varne
