/*
 * Draws a sheet of the theme's colours, fonts and a text field off screen, saves it as theme.png
 * and reads two of its pixels back. The fonts are installed in a frame of their own; the gallery
 * is then redrawn until none is pending, and only then is the picture taken. The gallery and the
 * test share the dimmed swatch's rectangle, so the probe follows the swatch if it moves up or
 * down. The rest of the sheet is there to be looked at and has no check of its own.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "framework/ui/testing/png_pixels.h"

namespace dobrix {
namespace {

using varne::Align;
using varne::Color32;
using varne::FontFamily;
using varne::FontId;
using varne::Rect;
using varne::Ui;

// Wide enough for ten swatches: the last starts at 16 + 76 * 9 = 700 and ends at 760. An eleventh
// would need a wider sheet.
constexpr float kWidth = 780.0f;
constexpr float kHeight = 440.0f;

struct Swatch {
  const char* name;
  Color32 color;
};

// The palette, the three families at 15 and 20 points and a text field, over the panel colour.
class Gallery {
 public:
  // The dimmed text swatch, for reading back.
  static constexpr Rect kDimSwatch{92, 56, 152, 96};

  void draw(Ui& ui) {
    varne::Painter p = ui.painter();
    // Painted first, as the later shapes go on top and the translucent swatches need this colour
    // beneath them.
    p.rect_filled({0, 0, kWidth, kHeight}, theme::PANEL);
    p.text(16, 12, theme::TEXT, "Dobrix theme", {20.0f, FontFamily::named("KodeMonoBold")});

    const std::vector<Swatch> swatches = {
        {"text", theme::TEXT},
        {"dim", theme::TEXT_DIM},
        {"disabled", theme::TEXT_DISABLED},
        {"panel", theme::PANEL},
        {"warn", theme::METER_WARN},
        {"over", theme::METER_OVER},
        {"osc 2", theme::OSC_COLORS[1]},
        {"osc 3", theme::OSC_COLORS[2]},
        {"osc 4", theme::OSC_COLORS[3]},
        {"meter bg", theme::fade(theme::METER_WARN, theme::METER_BACKGROUND_ALPHA)},
    };
    // Index 1 gives x = 16 + 76 = 92 to 152, the span of kDimSwatch, so "dim" has to stay second
    // in the list. The row's top and bottom come from kDimSwatch itself.
    for (std::size_t i = 0; i < swatches.size(); ++i) {
      const float x = 16.0f + 76.0f * static_cast<float>(i);
      const Rect box{x, kDimSwatch.y0, x + 60.0f, kDimSwatch.y1};
      p.rect_filled(box, swatches[i].color);
      p.rect_stroke(box, theme::TEXT_DISABLED, 1.0f);
      p.text_aligned({x + 30.0f, box.y1 + 6.0f}, Align::Center, Align::Min, theme::TEXT_DIM,
                     swatches[i].name, {15.0f, FontFamily::monospace()});
    }

    struct Family {
      const char* name;
      FontFamily family;
    };
    const std::array<Family, 3> families = {{{"proportional", FontFamily::proportional()},
                                             {"monospace", FontFamily::monospace()},
                                             {"KodeMonoBold", FontFamily::named("KodeMonoBold")}}};
    // Each family takes 27 + 32 = 59 points, so the three end at y 313 and the field below spans
    // 321 to 353, inside the sheet's 440.
    float y = 136.0f;
    for (const Family& f : families) {
      for (float size : {15.0f, 20.0f}) {
        const std::string line = std::string(f.name) + " " + std::to_string(int(size)) +
                                 ": Kick 1 · Snare ▼ → ±0.5 dB · Ünïcödé · 日本語";
        p.text(16, y, theme::TEXT, line, {size, f.family});
        y += size + 12.0f;
      }
    }

    const Rect field{16, y + 8, 336, y + 8 + 32};
    p.rect_stroke(field, theme::TEXT_DISABLED, 1.0f);
    varne::TextEditStyle style;
    style.font = FontId{20.0f, FontFamily::monospace()};
    style.color = theme::TEXT;
    ui.child({field.x0 + 2, field.y0 + 2, field.x1 - 2, field.y1})
        .text_edit(varne::WidgetId::of("gallery-field"), text_, style);
    p.text_aligned({field.x1 + 12, (field.y0 + field.y1) / 2}, Align::Min, Align::Center,
                   theme::TEXT_DIM, "a text field, monospace 20", {15.0f, FontFamily::monospace()});
  }

 private:
  // Kept in the gallery and not in draw, so the field works on the same string from frame to
  // frame.
  std::string text_ = "120.5 Hz";
};

TEST(ThemeGallery, PaletteFamiliesAndATextField) {
  varne::testing::UiHarness h(kWidth, kHeight, 1.0f);
  // Comes before the first gallery frame, which asks for KodeMonoBold by name.
  h.frame([](Ui& ui) { install_font(ui.context()); });
  Gallery gallery;
  auto body = [&](Ui& ui) { gallery.draw(ui); };
  for (int i = 0; i < 64 && (i == 0 || h.context().fonts_pending()); ++i) {
    h.advance(0.25);
    h.frame(body);
  }
  ASSERT_FALSE(h.context().fonts_pending());

  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "theme.png";
  // Without this, a picture left by an earlier run could be mistaken for the new one.
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));
  const std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, static_cast<int>(kWidth));
  ASSERT_EQ(pixels->height, static_cast<int>(kHeight));
  auto at = [&](float x, float y) {
    const varne::Color32 px = pixels->at(static_cast<int>(x), static_cast<int>(y));
    return std::array<int, 3>{px.r, px.g, px.b};
  };
  // #eeeeee at opacity 153 over #222222.
  const std::array<int, 3> dim = at((Gallery::kDimSwatch.x0 + Gallery::kDimSwatch.x1) / 2,
                                    (Gallery::kDimSwatch.y0 + Gallery::kDimSwatch.y1) / 2);
  // 238 * 153 / 255 = 142.8 from the text and 34 * 102 / 255 = 13.6 from the panel make 156.4.
  for (int channel : dim) EXPECT_NEAR(channel, 156, 2);
  // Left of and above the title at (16, 12), so only the panel colour is here, and it must match
  // exactly.
  EXPECT_EQ(at(4, 4), (std::array{0x22, 0x22, 0x22}));
}

}  // namespace
}  // namespace dobrix
