/*
 * Draws the status bar on its own in a frame harness and checks what it paints and what its clicks
 * change. A test seeds the harness's view, patch or viz cells, runs a frame, then searches the
 * recorded paint ops for an exact caption and compares its colour or place. Clicks go through the
 * same search, so a frame that painted the caption has to come before each click. The file-busy
 * flag is global and outlives a harness, which is why the fixture resets it after every test.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "instrument/ui/files/busy.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/status_texts.h"
#include "instrument/ui/sound/voice_dots.h"
#include "instrument/ui/frame/status_bar.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::RecordingHost;
using varne::PaintOp;

class StatusBar : public testing::TempHome {
 protected:
  // The flag is cleared before the base class tears down, so a test that leaves it set cannot dim
  // the file buttons of the next one.
  void TearDown() override {
    files::BUSY.store(false);
    testing::TempHome::TearDown();
  }
};

constexpr varne::Color32 kBarDim = varne::Color32::rgb(0x8f, 0x8f, 0x8f);
constexpr varne::Color32 kBarRed = varne::Color32::rgb(0xff, 0x46, 0x5f);

// The status bar alone, at the harness's scale.
bool bar_only(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
  // The scale comes from the width of the rect, so a harness at 1.0 makes pixels and design points
  // equal. It is set before the bar is drawn because drawing depends on it.
  theme::set_scale(ui.rect().width() / theme::BASE_WIDTH);
  bool changed = false;
  // The step reports through `changed`, which the bar sets when a click alters the patch; the
  // return value hands that on to the harness.
  FrameStep step{ui, view, kit, host, viz, {ui.rect().x0, ui.rect().y0}, changed};
  sound::status_bar(step);
  return changed;
}

// Returns a copy of the first match, so the result stays usable after later frames. The whole
// string has to match, padding spaces included.
std::optional<PaintOp> bar_text(const FrameHarness& h, const std::string& text) {
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) return op;
  }
  return std::nullopt;
}

// The op's rect is in pixels while click() takes design points, hence the division by the scale.
// Only x comes from the caption; y is fixed at 1000, the line on which the voice dots are centred
// too. A missing caption ends only this helper, and the calling test runs on. The two frames
// afterwards let the bar handle the click and repaint.
void bar_click(FrameHarness& h, const std::string& caption) {
  std::optional<PaintOp> op = bar_text(h, caption);
  ASSERT_TRUE(op.has_value()) << caption;
  h.click((op->rect.x0 + op->rect.x1) * 0.5f / h.scale(), 1000.0f);
  h.frames(2);
}

TEST_F(StatusBar, ReadOuts) {
  struct Case {
    float cpu;
    std::uint32_t voices;
    std::string cpu_text;
    varne::Color32 color;
    std::string voices_text;
  };
  // Both numbers are padded to three places, which keeps the read-outs from shifting as digits
  // come and go. A load of 0.124 gives " 12", and 1200 voices are capped at 999. The colour turns
  // red somewhere above 0.124 and no later than 0.95.
  const std::vector<Case> cases = {
      {0.95f, 7, "CPU  95%", kBarRed, "\u00b7    7"},
      {0.124f, 1200, "CPU  12%", kBarDim, "\u00b7  999"},
      {9.99f, 0, "CPU 999%", kBarRed, "\u00b7    0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sound::cpu_text(c.cpu), c.cpu_text);
    EXPECT_EQ(sound::voices_text(c.voices), c.voices_text);
    FrameHarness h(1.0f, bar_only);
    h.viz->cells.cpu.store(c.cpu);
    h.viz->cells.voices.store(c.voices);
    h.frame();
    std::optional<PaintOp> cpu = bar_text(h, c.cpu_text);
    ASSERT_TRUE(cpu.has_value()) << c.cpu_text;
    EXPECT_EQ(cpu->color, c.color) << c.cpu_text;
    EXPECT_TRUE(bar_text(h, c.voices_text).has_value()) << c.voices_text;
  }
  // NaN and negative loads have to read as 0. Converting NaN straight to an integer is undefined
  // in C++, so it needs handling ahead of any cast.
  EXPECT_EQ(sound::cpu_text(std::numeric_limits<float>::quiet_NaN()), "CPU   0%");
  EXPECT_EQ(sound::cpu_text(-1.0f), "CPU   0%");
}

TEST_F(StatusBar, VoiceDots) {
  std::array<float, sound::VOICE_SLOTS> amps{};
  std::array<std::uint32_t, sound::VOICE_SLOTS> ages{};
  // A single sounding slot sits exactly on the centre line, whichever slot it is, and amplitude 1
  // gives alpha 255.
  amps[4] = 1.0f;
  EXPECT_EQ(sound::voice_dots(amps, ages), (std::vector<sound::VoiceDot>{{1000.0f, 255}}));

  for (std::size_t k = 0; k < sound::VOICE_SLOTS; ++k) {
    amps[k] = 0.5f;
    ages[k] = static_cast<std::uint32_t>(100 - k);  // the last slot started first
  }
  // Stamps run from 100 at slot 0 down to 90 at slot 10, so slot 10 is the earliest. Being the
  // only one at full amplitude, it can be recognised by its alpha at the front of the result.
  amps[10] = 1.0f;
  std::vector<sound::VoiceDot> all = sound::voice_dots(amps, ages);
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all.front().alpha, 255) << "the earliest start on top";
  // Eleven dots have ten gaps of 1.1, a span of 11, so the first lies 5.5 above the centre at
  // 994.5 and the last at 1005.5.
  EXPECT_FLOAT_EQ(all.front().y, 1000.0f - 5.5f);
  for (std::size_t k = 1; k < all.size(); ++k) EXPECT_NEAR(all[k].y - all[k - 1].y, 1.1f, 1e-4f);

  std::array<float, sound::VOICE_SLOTS> faint{};
  // Scaled to 255 these are about 0.26 and 0.38, which come to 0 whether rounded or cut off, so
  // neither may produce a dot.
  faint[0] = 0.001f;
  faint[1] = 0.0015f;
  EXPECT_TRUE(sound::voice_dots(faint, ages).empty()) << "silent, or an alpha of 0";

  std::array<float, sound::VOICE_SLOTS> two{};
  two[2] = 0.2f;
  two[7] = 0.8f;
  std::array<std::uint32_t, sound::VOICE_SLOTS> same{};
  std::vector<sound::VoiceDot> tied = sound::voice_dots(two, same);
  ASSERT_EQ(tied.size(), 2u);
  // Two dots are 7 apart around 1000, a wider gap than the 1.1 used for eleven. Alpha is amplitude
  // times 255: 0.2 gives 51 and 0.8 gives 204.
  EXPECT_EQ(tied[0], (sound::VoiceDot{996.5f, 51})) << "slot order among equal stamps";
  EXPECT_EQ(tied[1], (sound::VoiceDot{1003.5f, 204}));
}

TEST_F(StatusBar, VoiceDotsDrawInTheirColumn) {
  FrameHarness h(1.0f, bar_only);
  // The first index picks the sound and the second the voice slot, so the dot has to take the
  // colour of sound 1.
  h.viz->cells.voice_amp[1][0].store(1.0f);
  h.frame();
  std::vector<PaintOp> dots;
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::CircleFilled) dots.push_back(op);
  }
  // The count also requires that the bar paints no other filled circle.
  ASSERT_EQ(dots.size(), 1u);
  const Rgb c = h.patch.sounds[1].color;
  EXPECT_EQ(dots[0].color, varne::Color32::rgb(c.r, c.g, c.b));
  EXPECT_FLOAT_EQ((dots[0].rect.y0 + dots[0].rect.y1) * 0.5f, 1000.0f);
}

TEST_F(StatusBar, History) {
  FrameHarness h(1.0f, bar_only);
  h.frame();
  std::optional<PaintOp> none = bar_text(h, "[undo]");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->color, kBarDim) << "nothing to undo";

  // The snapshot and the live patch differ in one field each: the channel is changed only in the
  // snapshot, the level only in the live patch. Checking both after the click shows that the whole
  // patch was swapped.
  Patch before = h.patch;
  before.midi_channel = 5;
  h.view.undo = before;
  h.patch.sounds[0].level = 3;
  h.frame();
  EXPECT_EQ(bar_text(h, "[undo]")->color, theme::fade(sound::sound_color(h.patch.sounds[0]), 178));
  bar_click(h, "[undo]");
  EXPECT_EQ(h.patch.midi_channel, 5);
  EXPECT_NE(h.patch.sounds[0].level, 3);
  // Restoring the patch is not enough for the channel: the host has to be told as well, and
  // exactly once.
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel").size(), 1u);
  h.frame();
  ASSERT_TRUE(bar_text(h, "[redo]").has_value()) << "only a redo is left";

  // The redo from the click above is still held, so refilling undo leaves both available.
  h.view.undo = before;
  h.frame();
  EXPECT_TRUE(bar_text(h, "[undo]").has_value()) << "both kept: undo first";
}

TEST_F(StatusBar, HistoryStepSetsChanged) {
  bool changed = false;
  FrameHarness h(1.0f, [&](varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
    // bar_only stands on the left of the `||` so that it runs in every frame; the other way round,
    // drawing would stop once the flag was set. The flag is kept across frames because the one
    // that handles the click is followed by others reporting no change.
    changed = bar_only(ui, view, kit, host, viz) || changed;
    return changed;
  });
  h.view.undo = h.patch;
  h.patch.sounds[2].pan = 9;
  h.frame();
  bar_click(h, "[undo]");
  EXPECT_TRUE(changed);
  EXPECT_EQ(h.patch.sounds[2].pan, 0);
}

TEST_F(StatusBar, BusyFilesDisableTheFileButtons) {
  for (std::size_t page : {0u, 1u}) {
    FrameHarness h(1.0f, bar_only);
    files::BUSY.store(true);
    h.view.page = page;
    h.frame();
    // Both branches build the same array type, as the conditional operator needs, and the
    // temporary lives until the loop ends.
    for (const char* caption : page == 0 ? std::array{"[load sound]", "[save sound]"}
                                         : std::array{"[load kit]", "[save kit]"}) {
      std::optional<PaintOp> op = bar_text(h, caption);
      ASSERT_TRUE(op.has_value()) << caption;
      EXPECT_EQ(op->color, kBarDim) << caption;
    }
    if (page == 0) {
      bar_click(h, "[load sound]");
      EXPECT_FALSE(h.view.confirm.has_value()) << "inert";
    }
  }
}

TEST_F(StatusBar, NextLightsOnlyAfterAKeyboardStep) {
  FrameHarness h(1.0f, bar_only);
  const varne::Color32 caption = theme::fade(sound::sound_color(h.patch.sounds[0]), 178);
  // Entry 1 lights ">" and leaves "<" alone. A fresh stamp gives the bright text colour, and one
  // 60 ms old no longer does.
  h.view.preset_step_times[1] = std::chrono::steady_clock::now();
  h.frame();
  EXPECT_EQ(bar_text(h, ">")->color, theme::TEXT);
  EXPECT_EQ(bar_text(h, "<")->color, caption);
  h.view.preset_step_times[1] = std::chrono::steady_clock::now() - std::chrono::milliseconds(60);
  h.frame();
  EXPECT_EQ(bar_text(h, ">")->color, caption);
  // The stamp is emptied first, so finding it still empty afterwards shows that a mouse click does
  // not write one.
  h.view.preset_step_times[1].reset();
  bar_click(h, ">");
  EXPECT_FALSE(h.view.preset_step_times[1].has_value());
  EXPECT_EQ(bar_text(h, ">")->color, caption);
}

TEST_F(StatusBar, SettingsKeepsTheTypedName) {
  FrameHarness h(1.0f, bar_only);
  h.view.keyboard_taken = true;
  h.view.renaming_pad = 3;
  h.view.rename_text = "";
  h.frame();
  // One click has to end the open rename, give the keyboard back and switch to page 2.
  bar_click(h, "[settings]");
  EXPECT_EQ(h.patch.sounds[3].name.sound_str(), "Sound 4");
  EXPECT_FALSE(h.view.keyboard_taken);
  EXPECT_EQ(h.view.page, 2u);
}

TEST_F(StatusBar, PresetsRowAndRevealHold) {
  FrameHarness h(1.0f, bar_only);
  h.frame();
  // The row ends 16 before the scale button, which ends 16 before "[settings]".
  const auto w = [&](const std::string& t) {
    std::optional<PaintOp> op = bar_text(h, t);
    EXPECT_TRUE(op.has_value()) << t;
    return op ? op->rect.width() : 0.0f;
  };
  const float r = 1517.0f - w("[settings]");
  const float s = r - 16.0f - w("scale 90% \u25bc");
  std::optional<PaintOp> next = bar_text(h, ">");
  ASSERT_TRUE(next.has_value());
  // The arrow's box is at least 16 wide even if its glyph is narrower. With a glyph of 9, say, its
  // centre falls at s - 24, and the presets anchor ends at s - 39, 7 left of the box.
  const float next_w = std::max(w(">"), 16.0f);
  EXPECT_NEAR((next->rect.x0 + next->rect.x1) * 0.5f, s - 16.0f - next_w * 0.5f, 0.5f);
  EXPECT_NEAR(h.view.presets_anchor.x1, s - 16.0f - next_w - 7.0f, 0.5f);

  bar_click(h, "[presets]");
  ASSERT_TRUE(h.view.menu.has_value());
  EXPECT_TRUE(h.view.menu->kind.as<MenuKind::Presets>() != nullptr);
  h.view.preset_reveal_hold = true;
  bar_click(h, "[presets]");
  EXPECT_TRUE(h.view.menu.has_value()) << "a reveal hold keeps the menu open";
  h.view.preset_reveal_hold = false;
  bar_click(h, "[presets]");
  EXPECT_FALSE(h.view.menu.has_value());
}

}  // namespace
}  // namespace dobrix
