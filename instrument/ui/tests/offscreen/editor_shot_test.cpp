// The sound page as a host's screenshot takes it, at the scales 100 and 50, over a small test
// kit: the selected tab, the oscillators' shape bars, the CPU read-out and a voice dot, probed
// where the layout puts them. Pictures go to build/instrument/ui/editor-100.png and -50.png.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/color32.h"
#include "framework/ui/png_file.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/prefs/ui_prefs.h"
#include "instrument/ui/tests/offscreen/editor_screenshot_fixture.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::editor_shot {
namespace {

using testing::EditorScreenshot;
using varne::Color32;
using varne::testing::PngPixels;

constexpr Color32 kShotPad = Color32::rgb(0x40, 0xe0, 0x90);
constexpr Color32 kShotBackground = Color32::rgb(0x22, 0x22, 0x22);

// Pad 0 in the test colour; oscillators 1 and 2 sines with shape 127 and 0; no modulation.
Patch shot_kit() {
  Patch kit = Patch::initial();
  Sound& sound = kit.sounds[0];
  sound.color = {kShotPad.r, kShotPad.g, kShotPad.b};
  sound.osc[0].wave = Wave::Sin;
  sound.osc[0].shape = 127;
  sound.osc[1].wave = Wave::Sin;
  sound.osc[1].shape = 0;
  sound.mods.fill(ModSlot{});
  kit.clamp();
  return kit;
}

std::optional<PngPixels> shot_of(std::uint16_t scale, float cpu, const std::string& name) {
  ui_prefs::remember(scale);
  auto params = DobrixParams::create();
  const Patch kit = shot_kit();
  params->patch.replace(kit);
  for (auto& entry : params->entries) entry.param.set_plain(read_plain(kit, entry.key));
  params->viz.cells.cpu.store(cpu);
  params->viz.cells.voice_amp[0][0].store(1.0f);
  std::unique_ptr<varne::Editor> editor = Dobrix::editor(params);
  std::optional<varne::EditorScreenshot> shot = editor->screenshot(params);
  if (!shot) return std::nullopt;
  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / name;
  if (!varne::write_png(png, shot->rgba, shot->width, shot->height)) return std::nullopt;
  return varne::testing::read_png_pixels(png);
}

bool near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// A premultiplied colour over an opaque one.
Color32 over(Color32 top, Color32 under) {
  const auto mix = [&](int t, int u) { return t + (u * (255 - top.a) + 127) / 255; };
  return Color32::rgb(static_cast<std::uint8_t>(mix(top.r, under.r)),
                      static_cast<std::uint8_t>(mix(top.g, under.g)),
                      static_cast<std::uint8_t>(mix(top.b, under.b)));
}

// The longest run of pixels near `color` on design row y between design x0 and x1.
int longest_run(const PngPixels& px, float s, float y, float x0, float x1, Color32 color,
                int tolerance) {
  int best = 0;
  int run = 0;
  const int row = static_cast<int>(y * s);
  for (int x = static_cast<int>(x0 * s); x <= static_cast<int>(x1 * s); ++x) {
    run = near(px.at(x, row), color, tolerance) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// Pixels whose red exceeds their green by more than 80 in the CPU read-out's box.
int reddish(const PngPixels& px, float s) {
  int n = 0;
  for (int y = static_cast<int>(991 * s); y <= static_cast<int>(1009 * s); ++y) {
    for (int x = static_cast<int>(60 * s); x <= static_cast<int>(130 * s); ++x) {
      const Color32 c = px.at(x, y);
      n += c.r - c.g > 80 ? 1 : 0;
    }
  }
  return n;
}

TEST_F(EditorScreenshot, SoundPageAtEachScale) {
  for (const std::uint16_t scale : {std::uint16_t{100}, std::uint16_t{50}}) {
    SCOPED_TRACE(scale);
    std::optional<PngPixels> px = shot_of(scale, 0.95f, "editor-" + std::to_string(scale) + ".png");
    ASSERT_TRUE(px);
    const float s = static_cast<float>(px->width) / theme::BASE_WIDTH;

    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{px->width - 1, 0},
                               std::pair{0, px->height - 1},
                               std::pair{px->width - 1, px->height - 1}}) {
      EXPECT_TRUE(near(px->at(x, y), kShotBackground, 1)) << x << "," << y;
    }
    const Color32 tab = over(theme::fade(kShotPad, 38), kShotBackground);
    EXPECT_GE(longest_run(*px, s, 48, 100, 400, tab, 2), 20) << "the selected tab's fill";

    // The top points of the shape fields: oscillator 1's full bar, oscillator 2's none.
    for (float y = 132.0f; y < 135.0f; y += 1.0f) {
      const int row_bar = longest_run(*px, s, y, 418, 502, Color32::rgb(78, 41, 46), 2);
      EXPECT_GE(row_bar, static_cast<int>(70 * s)) << "oscillator 1's bar at " << y;
    }
    EXPECT_GE(longest_run(*px, s, 168, 418, 502, kShotBackground, 1), static_cast<int>(80 * s))
        << "oscillator 2's bar is empty";

    // Glyphs 7 pixels high at 50 % leave fewer strongly red pixels than the 20 found at 100 %.
    EXPECT_GE(reddish(*px, s), scale == 100 ? 20 : 10) << "the CPU read-out in red";
    if (scale == 100) {
      EXPECT_GE(longest_run(*px, s, 1000, 150, 400, kShotPad, 3), 1) << "pad 0's voice dot";
    }
  }
  std::optional<PngPixels> calm = shot_of(100, 0.5f, "editor-100-calm.png");
  ASSERT_TRUE(calm);
  EXPECT_EQ(reddish(*calm, 1.0f), 0) << "the CPU read-out is dim below 90 %";
}

}  // namespace
}  // namespace dobrix::editor_shot
