#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <memory>

#include "framework/ui/testing/ui_harness.h"

namespace varne {
namespace {

TEST(UiHarnessSnapshot, PaintsTheLastPassAtItsScale) {
  testing::UiHarness h(100.0f, 50.0f, 2.0f);
  h.frame([](Ui& ui) { ui.painter().rect_filled({10, 10, 30, 30}, Color32::rgb(255, 0, 0)); });
  const std::filesystem::path png =
      std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "harness_snapshot.png";
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));

  int w = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load(png.c_str(), &w, &height, &channels, 4), stbi_image_free);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, 200);
  ASSERT_EQ(height, 100);
  auto at = [&](int x, int y) { return pixels.get() + (y * w + x) * 4; };
  EXPECT_EQ(at(40, 40)[0], 255);
  EXPECT_EQ(at(40, 40)[1], 0);
  // Outside the rectangle: the clear colour (0.12, 0.12, 0.14).
  EXPECT_NEAR(at(150, 80)[0], 31, 2);
  EXPECT_NEAR(at(150, 80)[2], 36, 2);
}

}  // namespace
}  // namespace varne
