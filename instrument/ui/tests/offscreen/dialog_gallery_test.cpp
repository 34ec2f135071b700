// Every popover and dialog, a drag card, the about box with its logo, level meter pairs and
// stripes, painted off screen at scale 1 into build/instrument/ui/dialogs.png.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/png_pixels.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/meter/meter.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/about.h"
#include "instrument/ui/widgets/drag_card.h"
#include "instrument/ui/widgets/missing_wavs.h"
#include "instrument/ui/widgets/popovers.h"
#include "instrument/ui/widgets/store_wav_prompt.h"

namespace dobrix::dialog_gallery {
namespace {

using varne::Align;
using varne::Color32;
using varne::FontFamily;
using varne::PaintOp;
using varne::Rect;
using varne::Ui;

constexpr float kWidth = 1400.0f;
constexpr float kHeight = 1000.0f;
constexpr Color32 kBackground = Color32::rgb(0x11, 0x12, 0x14);
constexpr Color32 kRed = Color32::rgb(0xff, 0x46, 0x5f);
constexpr Color32 kBlue = Color32::rgb(0x3c, 0xb1, 0xff);

// The meter pairs' bars: four rows at -60, -6, 0 and +6 dB.
constexpr Rect kFirstPair{520, 690, 720, 710};
constexpr float kPairStep = 40.0f;
constexpr std::array<float, 4> kPairLevels = {0.001f, 0.5f, 1.0f, 2.0f};

// A caption over a region, and the anchor a popover belongs to as a thin outline.
void caption(const Ui& ui, float x, float y, std::string_view text) {
  ui.painter().text(x, y, theme::TEXT_DIM, text, {13.0f, FontFamily::monospace()});
}

void anchor_box(const Ui& ui, const Rect& r, std::string_view label) {
  varne::Painter p = ui.painter();
  p.rect_stroke(r, theme::TEXT_DISABLED, 1.0f);
  p.text_aligned({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}, Align::Center, Align::Center,
                 theme::TEXT_DIM, label, {13.0f, FontFamily::monospace()});
}

void draw(Ui& ui) {
  ui.painter().rect_filled(ui.rect(), kBackground);

  // Row 1: the button popovers, each above its anchor.
  caption(ui, 10, 6, "confirm");
  const Rect a1{20, 150, 120, 176};
  anchor_box(ui, a1, "pad 1");
  widgets::confirm(ui.child({0, 0, 470, 200}), a1,
                   "Loading a sound from file will override current settings!", "[load]",
                   "[cancel]", kRed, false, false);
  caption(ui, 480, 6, "confirm_learn");
  const Rect a2{490, 150, 590, 176};
  anchor_box(ui, a2, "macro 3");
  widgets::confirm_learn(ui.child({470, 0, 960, 200}), a2, "CC 74 is already mapped.",
                         "[reassign]", "[keep both]", "[cancel]", theme::TEXT, false, false);
  caption(ui, 970, 6, "notice");
  const Rect a3{980, 150, 1080, 176};
  anchor_box(ui, a3, "OSC 2");
  const std::array<std::string_view, 2> refusal = {
      "This file is not a supported WAV sample", "Supported: WAV, 16/24-bit PCM or 32-bit float"};
  widgets::notice(ui.child({960, 0, 1400, 200}), a3, refusal, "[ok]", false, false);

  // Row 2: the scale warning, the busy note and a drag card.
  caption(ui, 10, 206, "scale_warning");
  widgets::scale_warning(ui.child({0, 220, 470, 380}), false, false);
  caption(ui, 480, 206, "busy_note");
  const Rect a4{490, 330, 590, 356};
  anchor_box(ui, a4, "OSC 1");
  widgets::busy_note(ui.child({470, 200, 800, 400}), a4, "Loading the sample");
  caption(ui, 810, 206, "drag_card");
  const std::vector<std::string> drop = {strings::wav_drop::load_into(1)};
  widgets::drag_card(ui.child({800, 220, 1400, 400}),
                     "a-rather-long-sample-name-for-the-deep-kick-drum-with-room-07.wav",
                     widgets::ColoredText{strings::wav_drop::length(5.1f), theme::METER_OVER}, drop,
                     widgets::ColoredText{"OSC 2", theme::OSC_COLORS[1]}, {1100, 240});

  // Row 3: the store prompt and the missing-sample dialog, centred in their regions.
  caption(ui, 10, 406, "store_wav_prompt");
  widgets::store_wav_prompt(ui.child({0, 420, 700, 580}), strings::wav_gap::store_line("Kick 1"),
                            kBlue, false, false);
  caption(ui, 710, 406, "missing_wavs");
  const std::vector<widgets::MissingLine> rows = {
      {"Kick", kBlue, "OSC 1", theme::OSC_COLORS[0], "/home/someone/Samples/kick-round-07.wav"},
      {"Snare", kRed, "OSC 3", theme::OSC_COLORS[2],
       "/home/someone/Samples/Drums/Snares/a-very-long-folder-name/snare-tight-ghost-12.wav"},
  };
  widgets::missing_wavs(ui.child({700, 420, 1400, 600}), rows, false);

  // Row 4: the about box under a wordmark, the meters.
  caption(ui, 10, 606, "about");
  const Rect wordmark{20, 626, 140, 652};
  anchor_box(ui, wordmark, "dobrix");
  widgets::about(ui.child({0, 600, 480, 1000}), wordmark, false, false);
  caption(ui, 520, 656, "pair: -60, -6, 0, +6 dB");
  for (std::size_t i = 0; i < kPairLevels.size(); ++i) {
    const float dy = kPairStep * static_cast<float>(i);
    const Rect bars{kFirstPair.x0, kFirstPair.y0 + dy, kFirstPair.x1, kFirstPair.y1 + dy};
    meter::pair(ui, bars, {bars.x1 + 8, bars.y0, bars.x1 + 88, bars.y1},
                i == 3 ? theme::TEXT : theme::TEXT_DIM, kPairLevels[i], kPairLevels[i] * 0.7f);
  }
  caption(ui, 860, 656, "stripe: 0, 0.5, 1");
  const std::array<float, 3> stripes = {0.0f, 0.5f, 1.0f};
  for (std::size_t i = 0; i < stripes.size(); ++i) {
    const float x = 870.0f + 40.0f * static_cast<float>(i);
    meter::stripe(ui, {x, 690, x + 18, 800}, theme::OSC_COLORS[i + 1], stripes[i]);
  }
}

TEST(DialogGallery, EveryPopoverDialogAndMeter) {
  varne::testing::UiHarness h(kWidth, kHeight, 1.0f);
  h.frame([](Ui& ui) { install_font(ui.context()); });
  for (int i = 0; i < 64 && (i == 0 || h.context().fonts_pending()); ++i) {
    h.advance(0.25);
    h.frame(draw);
  }
  ASSERT_FALSE(h.context().fonts_pending());
  // The first popover's panel and the about box's logo, from the last frame's record.
  std::optional<Rect> panel;
  std::optional<Rect> logo;
  for (const PaintOp& op : h.ops()) {
    if (!panel && op.kind == PaintOp::Kind::RectFilled && op.color == theme::PANEL) panel = op.rect;
    if (op.kind == PaintOp::Kind::Image) logo = op.rect;
  }
  ASSERT_TRUE(panel);
  ASSERT_TRUE(logo);

  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "dialogs.png";
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));
  const std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, static_cast<int>(kWidth));
  ASSERT_EQ(pixels->height, static_cast<int>(kHeight));
  const auto at = [&](float x, float y) {
    const varne::Color32 px = pixels->at(static_cast<int>(x), static_cast<int>(y));
    return std::array<int, 3>{px.r, px.g, px.b};
  };

  // The top bar of the 0 dB pair (third row): main zone 193 points, then the warning zone; of the
  // +6 dB pair (fourth row): the over zone after both.
  const float zero_db_y = kFirstPair.y0 + 2 * kPairStep + 5 + 2;
  EXPECT_EQ(at(kFirstPair.x0 + 194.5f, zero_db_y), (std::array{0xf6, 0xdd, 0x36}));
  const float six_db_y = kFirstPair.y0 + 3 * kPairStep + 5 + 2;
  EXPECT_EQ(at(kFirstPair.x0 + 198.5f, six_db_y), (std::array{0xff, 0x46, 0x5f}));
  // A popover's empty margin.
  EXPECT_EQ(at(panel->x0 + 6, panel->y0 + 6), (std::array{0x22, 0x22, 0x22}));
  // The logo is a picture, not a flat box.
  std::set<std::array<int, 3>> colours;
  for (float y = logo->y0 + 1; y < logo->y1 - 1; y += 1) {
    for (float x = logo->x0 + 1; x < logo->x1 - 1; x += 1) colours.insert(at(x, y));
  }
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace
}  // namespace dobrix::dialog_gallery
