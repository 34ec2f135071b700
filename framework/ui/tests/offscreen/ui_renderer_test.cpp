/*
 * Draws UI passes into an offscreen GL target and checks the pixels read back. The fixture creates
 * a GL context, a UI context and a shared lost flag; a test builds a UiRenderer from them, runs a
 * pass with run_pass and hands its PassOutput to render. read_pixels then returns RGBA bytes, four
 * to a pixel, row by row. The GL context has to exist before from_window is called: the last test
 * releases it first and expects no renderer. Layout is in points and the checks are in pixels, so
 * most tests pair a 100-point screen with a 200-pixel target at scale 2.
 */
#include "framework/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ui/offscreen_gl.h"
#include "framework/ui/rgba_image.h"
#include "framework/ui/texture_set.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"

namespace varne {
namespace {

class UiRendererTest : public ::testing::Test {
 protected:
  // DISPLAY is cleared before the GL context is made, so an X server named in the environment
  // plays no part. A failed ASSERT here keeps the test body from running, so the tests may use gl
  // without checking it.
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
    // The 200 × 200 target is the 100-point screen times the scale of 2; at() relies on that same
    // width.
    auto renderer = UiRenderer::from_window(nullptr, context, 200, 200, lost);
    EXPECT_TRUE(renderer);
    // ASSERT macros need a function returning void, so a missing renderer is reported by EXPECT
    // and an empty vector goes back. The caller then fails its size check, or at() throws
    // std::out_of_range.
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
    // The row width is fixed at 200 pixels, so this suits only targets that wide. Pixel (30, 30)
    // starts at byte (30 * 200 + 30) * 4 = 24120. Alpha is left out of the result.
    std::size_t i = (static_cast<std::size_t>(y) * 200 + x) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
  }

  // Members are destroyed in reverse order, so the GL context goes last, after the UI context.
  std::unique_ptr<OffscreenGl> gl;
  std::shared_ptr<UiContext> context;
  std::shared_ptr<std::atomic<bool>> lost;
};

TEST_F(UiRendererTest, PaintsPointsAtTheScaleOnOpaqueBlack) {
  auto rgba = paint(Color32::rgb(255, 0, 0));
  ASSERT_EQ(rgba.size(), 200u * 200u * 4u);
  // Points 10 to 20 at scale 2 cover pixels 20 to 40, so (30, 30) is the middle and (20, 20) the
  // first pixel inside, while 41 and 5 lie outside.
  EXPECT_EQ(at(rgba, 30, 30), (std::array{255, 0, 0}));
  EXPECT_EQ(at(rgba, 20, 20), (std::array{255, 0, 0}));
  EXPECT_EQ(at(rgba, 41, 41), (std::array{0, 0, 0}));
  EXPECT_EQ(at(rgba, 5, 30), (std::array{0, 0, 0}));
  // Byte 3 is the alpha of the top left pixel, where nothing was painted: the background itself
  // must be opaque.
  EXPECT_EQ(rgba[3], 255);
}

TEST_F(UiRendererTest, PremultipliedColoursAreNotDarkenedTwice) {
  auto rgba = paint(Color32::premultiplied(128, 0, 0, 128));
  std::array<int, 3> pixel = at(rgba, 30, 30);
  // The red is already multiplied by its alpha, so over black it stays 128. Multiplying again
  // would give 128 * 128 / 255, about 64. The margin of 2 allows for rounding.
  EXPECT_NEAR(pixel[0], 128, 2);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

TEST_F(UiRendererTest, ResizeKeepsWithinTheTextureLimitAndIgnoresZero) {
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  ASSERT_TRUE(renderer);
  renderer->resize(20000, 300);
  // The largest side depends on the GL driver, so the expected width is worked out from max_side()
  // instead of being fixed.
  EXPECT_EQ(renderer->size(), std::pair(std::min(20000u, renderer->max_side()), 300u));
  renderer->resize(0, 500);
  // One zero side rejects the whole call: the height stays 300 and does not become 500.
  EXPECT_EQ(renderer->size(), std::pair(std::min(20000u, renderer->max_side()), 300u));
  renderer->resize(64, 32);
  EXPECT_EQ(renderer->size(), std::pair(64u, 32u));
  // This compares pointers: the renderer must share the caller's flag, not hold a copy of its
  // value.
  EXPECT_EQ(renderer->lost_flag(), lost);
  EXPECT_FALSE(*lost);
}

TEST_F(UiRendererTest, FontsFollowThePixelsPerPoint) {
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  ASSERT_TRUE(renderer);
  // The scale goes up and then back, so returning to an earlier scale is covered as well as the
  // first change.
  for (float scale : {1.0f, 2.0f, 1.0f}) {
    PassInput input;
    input.width = 100;
    input.height = 100;
    input.pixels_per_point = scale;
    input.time = scale;
    PassOutput output = run_pass(*context, std::move(input), [](Ui&) { ImGui::Text("Hello"); });
    // The target must grow with the scale to hold the same 100 points: 200 pixels a side at scale
    // 2.
    renderer->resize(static_cast<std::uint32_t>(100 * scale),
                     static_cast<std::uint32_t>(100 * scale));
    EXPECT_TRUE(renderer->render(output));
    auto rgba = renderer->read_pixels();
    bool lit = false;
    // Looks at the red byte of each pixel; one above 100 is enough to show that glyphs were drawn.
    for (std::size_t i = 0; i < rgba.size(); i += 4) lit |= rgba[i] > 100;
    EXPECT_TRUE(lit) << "no text at scale " << scale;
  }
}

// Pictures: a registered image is uploaded before painting, with straight alpha, its handle a
// plain number until then; a second registration under the same name keeps the first image, and a
// malformed image paints nothing.
TEST_F(UiRendererTest, PaintsRegisteredPicturesByTheirHandles) {
  // One opaque red pixel beside a blue one with alpha 128. The blue stays 255 because the alpha is
  // straight, not multiplied in.
  const RgbaImage quad{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  const RgbaImage other{1, 1, {0, 255, 0, 255}};
  // A 2 × 2 image needs 16 bytes and this one has 3.
  const RgbaImage broken{2, 2, {1, 2, 3}};
  auto renderer = UiRenderer::from_window(nullptr, context, 200, 200, lost);
  ASSERT_TRUE(renderer);
  // The second pass registers the same names again with the same renderer and context, so it
  // covers pictures that are already known.
  for (int pass = 0; pass < 2; ++pass) {
    TextureHandle first;
    TextureHandle again;
    TextureHandle bad;
    PassInput input;
    input.width = 100;
    input.height = 100;
    input.pixels_per_point = 2.0f;
    PassOutput output = run_pass(*context, std::move(input), [&](Ui& ui) {
      first = ui.register_texture("test-quad", quad, TextureFilter::Nearest);
      again = ui.register_texture("test-quad", other, TextureFilter::Linear);
      bad = ui.register_texture("test-broken", broken, TextureFilter::Nearest);
      // Points 10 to 30 become pixels 20 to 60, so each of the two texels is 20 pixels wide: red
      // up to 40, then blue. Nearest filtering keeps that edge sharp.
      ui.painter().image(first.texture_id(), {10, 10, 30, 20});
      ui.painter().image(bad.texture_id(), {40, 10, 60, 20});
    });
    EXPECT_EQ(first, again);
    EXPECT_NE(first, bad);
    // GL texture names are 32-bit, so a handle above that range cannot be mistaken for one.
    EXPECT_GT(first.value, 0xffffffffu);
    ASSERT_TRUE(renderer->render(output));
    const auto rgba = renderer->read_pixels();
    EXPECT_EQ(at(rgba, 30, 30), (std::array{255, 0, 0})) << pass;
    EXPECT_EQ(at(rgba, 50, 30), (std::array{0, 0, 128})) << pass;  // blue at half strength
    // Pixel 100 falls inside the malformed picture, which would span pixels 80 to 120.
    EXPECT_EQ(at(rgba, 100, 30), (std::array{0, 0, 0})) << pass;
    EXPECT_EQ(at(rgba, 5, 30), (std::array{0, 0, 0})) << pass;
  }
  // Six registrations over two passes leave two entries, one for each name; the malformed image
  // keeps its entry too.
  EXPECT_EQ(context->textures().entries().size(), 2u);
}

TEST_F(UiRendererTest, NoRendererWithoutAContextOrForAZeroSide) {
  EXPECT_FALSE(UiRenderer::from_window(nullptr, context, 0, 100, lost));
  // From here on from_window has no GL context to work with. It must report that on stderr and
  // return null, not throw.
  gl->release();
  ::testing::internal::CaptureStderr();
  auto renderer = UiRenderer::from_window(nullptr, context, 100, 100, lost);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(renderer);
  // rfind with position 0 tests for a prefix; the reason after it is free to vary.
  EXPECT_EQ(printed.rfind("OpenGL editor failed to start: ", 0), 0u) << printed;
  EXPECT_EQ(printed.back(), '\n');
}

}  // namespace
}  // namespace varne
