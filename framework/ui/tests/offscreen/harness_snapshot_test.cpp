/*
 * Paints one harness frame, writes it out as a PNG and reads the pixels back to check size, scale
 * and colours.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/testing/png_pixels.h"

namespace varne {
namespace {

TEST(UiHarnessSnapshot, PaintsTheLastPassAtItsScale) {
  testing::UiHarness h(100.0f, 50.0f, 2.0f);
  h.frame([](Ui& ui) { ui.painter().rect_filled({10, 10, 30, 30}, Color32::rgb(255, 0, 0)); });
  const std::filesystem::path png =
      std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "harness_snapshot.png";
  // Removes the image of an earlier run, which could otherwise stand in for one that was not
  // written.
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));

  const std::optional<testing::PngPixels> pixels = testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, 200);
  ASSERT_EQ(pixels->height, 100);
  // Corners at 10 and 30 points land on pixels 20 and 60, so 40,40 is the middle of the square.
  EXPECT_EQ(pixels->at(40, 40).r, 255);
  EXPECT_EQ(pixels->at(40, 40).g, 0);
  // Outside the rectangle: the clear colour (0.12, 0.12, 0.14).
  EXPECT_NEAR(pixels->at(150, 80).r, 31, 2);
  // 0.14 * 255 is 35.7, which rounds to 36.
  EXPECT_NEAR(pixels->at(150, 80).b, 36, 2);
}

}  // namespace
}  // namespace varne
