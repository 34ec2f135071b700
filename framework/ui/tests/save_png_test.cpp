/*
 * Writes small PNG files with save_png and reads them back, comparing header fields and pixels.
 * The failure test expects a Panic whose message begins with the stage that failed. Output goes to
 * a save_png folder under VARNE_TEST_OUTPUT_DIR, which the helper creates when needed.
 */
#include "framework/ui/save_png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/ui/testing/png_chunks.h"
#include "framework/ui/testing/png_pixels.h"
#include "framework/utils/panic.h"

namespace varne {
namespace {

// create_directories accepts a folder that already exists, so tests can call this repeatedly and
// in any order.
std::filesystem::path save_png_dir() {
  auto dir = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "save_png";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(SavePng, WritesRgbaPixelsWithThePhysicalDimensions) {
  // Three by two, every pixel different, alpha included.
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 6; ++i) {
    // Red rises by 40 and green falls by 40, so swapped pixels or channels would show. The last
    // pixel is 200, 55, 7, 105, still within a byte.
    rgba.insert(rgba.end(), {std::uint8_t(40 * i), std::uint8_t(255 - 40 * i), 7,
                             std::uint8_t(100 + i)});
  }
  auto path = save_png_dir() / "three_by_two.png";
  save_png(path, rgba, 3, 2);

  std::optional<testing::PngHeaderFields> header = testing::read_png_header(path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 3u);
  EXPECT_EQ(header->height, 2u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->colour_type, 6);  // RGBA
  // 5669 pixels per metre is about 144 per inch (5669 * 0.0254 = 143.99).
  EXPECT_EQ(header->phys_x, 5669u);
  EXPECT_EQ(header->phys_y, 5669u);
  EXPECT_EQ(header->phys_unit, 1);  // metre

  std::optional<testing::PngPixels> back = testing::read_png_pixels(path);
  ASSERT_TRUE(back);
  // Alpha values from 100 to 105 must survive unchanged, so the colours may not be multiplied by
  // alpha on the way.
  EXPECT_EQ(back->rgba, rgba);
}

TEST(SavePng, FailuresAreFaultsWithTheirStage) {
  std::vector<std::uint8_t> one_pixel(4, 255);
  auto dir = save_png_dir() / "a_folder";
  // The target path is itself a folder, so opening it for writing fails before any PNG data is
  // produced.
  std::filesystem::create_directories(dir);
  try {
    save_png(dir, one_pixel, 1, 1);
    // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
    FAIL() << "a folder was written over";
  } catch (const Panic& fault) {
    EXPECT_EQ(std::string(fault.what()), "Failed to create " + dir.string() + ": Is a directory");
  }
  try {
    // PNG does not allow a zero width. The file can be created here, so the fault must name the
    // header stage instead.
    save_png(save_png_dir() / "zero_wide.png", {}, 0, 1);
    FAIL() << "a zero-wide picture was written";
  } catch (const Panic& fault) {
    EXPECT_EQ(std::string(fault.what()).rfind("Failed to write PNG header: ", 0), 0u)
        << fault.what();
  }
}

}  // namespace
}  // namespace varne
