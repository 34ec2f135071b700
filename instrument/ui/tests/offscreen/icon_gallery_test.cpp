// The sixteen icons side by side at the menus' and selectors' sizes, in every colour they are
// drawn in, painted off screen at scale 1 into build/instrument/ui/icons.png.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/icons/draw.h"
#include "instrument/ui/theme/theme.h"
#include "framework/ui/testing/png_pixels.h"

namespace dobrix {
namespace {

using varne::Color32;
using varne::Rect;

constexpr float kMargin = 8.0f;
constexpr float kGap = 8.0f;
constexpr std::array<varne::Point, 3> kBoxes = {{{24, 12}, {48, 24}, {64, 32}}};

// The oscillator icons, then the LFO icons.
std::vector<icons::Icon> gallery_icons() {
  std::vector<icons::Icon> out;
  for (std::uint8_t i = 0; i < 9; ++i) out.push_back({0, i});
  for (std::uint8_t i = 0; i < 7; ++i) out.push_back({1, i});
  return out;
}

std::vector<Color32> gallery_colors() {
  std::vector<Color32> out = {theme::TEXT};
  out.insert(out.end(), theme::OSC_COLORS.begin(), theme::OSC_COLORS.end());
  out.push_back(theme::TEXT_DIM);
  return out;
}

// One block per box size, one row per colour, one column per icon; answers where the oscillator
// square in #eeeeee went at 64 by 32.
Rect paint_gallery(varne::Ui& ui) {
  const std::vector<icons::Icon> all = gallery_icons();
  const std::vector<Color32> colors = gallery_colors();
  varne::Painter painter = ui.painter();
  painter.rect_filled(ui.rect(), theme::PANEL);
  Rect probe;
  float y = kMargin;
  for (const varne::Point box : kBoxes) {
    for (const Color32 color : colors) {
      float x = kMargin;
      for (const icons::Icon icon : all) {
        const Rect r{x, y, x + box.x, y + box.y};
        icons::draw(ui, r, icon, color);
        if (box.x == 64.0f && color == theme::TEXT && icon == icons::Icon{0, 1}) probe = r;
        x += box.x + kGap;
      }
      y += box.y + kGap / 2.0f;
    }
    y += kGap;
  }
  return probe;
}

TEST(IconGallery, AllIconsInEveryColourAndSize) {
  unsetenv("DISPLAY");
  const float width = kMargin * 2.0f + 16.0f * (64.0f + kGap);
  float height = kMargin;
  for (const varne::Point box : kBoxes) {
    height += static_cast<float>(gallery_colors().size()) * (box.y + kGap / 2.0f) + kGap;
  }
  varne::testing::UiHarness h(width, height, 1.0f);
  Rect probe;
  h.frame([&](varne::Ui& ui) { probe = paint_gallery(ui); });
  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "icons.png";
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));

  const std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, static_cast<int>(width));
  const auto expect_pixel = [&](int x, int y, Color32 c, const char* what) {
    const Color32 p = pixels->at(x, y);
    EXPECT_NEAR(p.r, c.r, 2) << what;
    EXPECT_NEAR(p.g, c.g, 2) << what;
    EXPECT_NEAR(p.b, c.b, 2) << what;
  };
  // The square's upper level runs at y 2.75 of 16, 5.5 points into a 32-point box, 3 wide.
  const int x = static_cast<int>(probe.x0);
  const int y = static_cast<int>(probe.y0);
  ASSERT_EQ(static_cast<float>(x), probe.x0);
  ASSERT_EQ(static_cast<float>(y), probe.y0);
  expect_pixel(x + 18, y + 5, theme::TEXT, "upper level");
  expect_pixel(x + 18, y + 11, theme::PANEL, "background below it");
}

}  // namespace
}  // namespace dobrix
