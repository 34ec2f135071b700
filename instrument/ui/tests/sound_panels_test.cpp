/*
 * Exercises the sound page's LFO, filter, envelope, amp, macro and matrix panels by clicking,
 * dragging, typing and turning the wheel at design coordinates. Most tests copy the patch into the
 * recording host and run a frame before acting, since a frame pulls the host's values and pushes
 * changes back. Results are read from the patch, the view, the paint ops of the last frame and the
 * host's recorded calls, which are cleared just before the step under test. Some matrix tests draw
 * the panel alone, so that state owned by the rest of the frame, such as the open menu's rect, can
 * be set by hand.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_key.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/pages/matrix_panel.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/testing/recording_cursor.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using varne::PaintOp;
using PanelSpot = std::pair<float, float>;

// Four empty fixtures give the panels separate suites while sharing the temporary home folder.
class SoundPanelsLfo : public testing::TempHome {};
class SoundPanelsFilters : public testing::TempHome {};
class SoundPanelsAmpMisc : public testing::TempHome {};
class SoundPanelsMatrix : public testing::TempHome {};

// The centre of a field at design (x, y) of a panel at `at`, 26 high.
PanelSpot panels_spot(PanelSpot at, float x, float w, float y) {
  return {at.first + x + w * 0.5f, at.second + y + 13.0f};
}
// Top left corners of the panels in design points. Tests add a cell's offset to them, either
// through panels_spot or written out in a sum.
constexpr PanelSpot kPanelsLfo{774.0f, 325.0f};
constexpr PanelSpot kPanelsFilter{60.0f, 547.0f};
constexpr PanelSpot kPanelsAmp{585.0f, 769.0f};
constexpr PanelSpot kPanelsEnv{806.0f, 547.0f};

// A host that automates and holds the kit's own values.
void panels_hold_kit(RecordingHost& host, const Patch& kit) {
  for (ParamKey key : ParamKey::all()) host.set_value(key, read_plain(kit, key));
}

std::vector<double> panels_sent(const RecordingHost& host, ParamKey key) {
  std::vector<double> values;
  for (const HostCall& c : host.calls_of("set_plain")) {
    if (c.key == key) values.push_back(c.numbers.at(0));
  }
  return values;
}

// The text must lie wholly inside the band from y0 to y1; its x position is not looked at, and the
// first match wins. The pointer refers to an op of the current frame, so use it before running
// another one.
const PaintOp* panels_text(const FrameHarness& h, const std::string& text, float y0, float y1) {
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == text && op.rect.y0 >= y0 && op.rect.y1 <= y1)
      return &op;
  }
  return nullptr;
}

// Alt gets a frame of its own before the click and is let go with another frame after it, so
// clicks that follow are plain ones.
void panels_alt_click(FrameHarness& h, PanelSpot at) {
  h.hold({.alt = true});
  h.frame();
  h.click(at.first, at.second);
  h.frames(2);
  h.hold({});
  h.frame();
}

TEST_F(SoundPanelsLfo, SyncToggleDivisionCellAndRateReset) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  h.patch.sounds[0].lfo[0].rate = 10;
  panels_hold_kit(host, h.patch);
  h.frame();
  host.calls.clear();

  const PanelSpot sync = panels_spot(kPanelsLfo, 138.0f, 40.0f, 29.0f);
  h.click(sync.first, sync.second);
  bool changed = h.frame();
  // The two frames are joined because a toggle draws before it handles its click, and either frame
  // may be the one that reports the change.
  changed |= h.frame();
  EXPECT_TRUE(h.patch.sounds[0].lfo[0].sync);
  EXPECT_TRUE(changed);
  // Sync is not a host parameter: the change shows in the kit and in the frame's result, with no
  // value sent and no gesture opened.
  EXPECT_TRUE(host.calls_of("set_plain").empty());
  EXPECT_TRUE(host.calls_of("begin").empty());
  EXPECT_TRUE(host.calls_of("end").empty());

  // With sync on, the rate cell shows a division and opens a menu instead of dragging.
  EXPECT_NE(panels_text(h, "1/4 \u25bc", 325.0f + 29.0f, 325.0f + 55.0f), nullptr);
  const PanelSpot rate = panels_spot(kPanelsLfo, 194.0f, 84.0f, 29.0f);
  h.click(rate.first, rate.second);
  h.frames(2);
  ASSERT_TRUE(h.view.menu.has_value());
  EXPECT_EQ(h.view.menu->kind, MenuKind(MenuKind::LfoDivision{0}));
  // The menu hangs on the cell itself: 774 + 194 is 968, 325 + 29 is 354, and the cell is 84 by
  // 26.
  EXPECT_EQ(h.view.menu->anchor, (varne::Rect{968.0f, 354.0f, 1052.0f, 380.0f}));
  // Closed by hand so that the next click reaches the sync toggle and not the menu.
  h.view.menu.reset();

  h.click(sync.first, sync.second);
  h.frames(2);
  EXPECT_FALSE(h.patch.sounds[0].lfo[0].sync);
  // Turning sync off brings back the stored rate of 10, which shows that syncing did not overwrite
  // it.
  EXPECT_NE(panels_text(h, "- 010 +", 325.0f + 29.0f, 325.0f + 55.0f), nullptr);
  panels_alt_click(h, rate);
  EXPECT_EQ(panels_sent(host, ParamKey::lfo_rate(0, 0)).at(0), 64.0);
  EXPECT_EQ(h.patch.sounds[0].lfo[0].rate, 64);
}

TEST_F(SoundPanelsLfo, PreviewPointsByShape) {
  // The expected number of points in each preview line. Curves need many, while the straight-edged
  // shapes are drawn from their corners alone.
  const std::vector<std::pair<LfoShape, std::size_t>> cases = {
      {LfoShape::Sin, 33}, {LfoShape::Sqr, 4}, {LfoShape::Saw, 2},
      {LfoShape::Tri, 3},  {LfoShape::Sh, 8},  {LfoShape::Sg, 33}};
  for (const auto& [shape, points] : cases) {
    FrameHarness h(1.0f, show);
    h.patch.sounds[0].lfo[1].shape = shape;
    panels_hold_kit(*h.recording(), h.patch);
    h.frame();
    const float x0 = 774.0f + 467.0f;
    const float y0 = 325.0f + 65.0f;
    std::size_t found = 0;
    for (const PaintOp& op : h.ops()) {
      // Other lines are drawn in the same frame, so only a polyline inside the 48 by 26 preview
      // box of the second LFO, give or take a point, is counted.
      if (op.kind == PaintOp::Kind::Polyline && op.rect.x0 >= x0 - 1.0f &&
          op.rect.x1 <= x0 + 49.0f && op.rect.y0 >= y0 - 1.0f && op.rect.y1 <= y0 + 27.0f) {
        found = op.points.size();
      }
    }
    EXPECT_EQ(found, points) << static_cast<int>(shape);
  }
}

TEST_F(SoundPanelsFilters, FrequencyStepResetAndSmallTypedChange) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  h.patch.sounds[0].filters[0] = Filter{};  // 18400 Hz, unchained
  panels_hold_kit(host, h.patch);
  h.frame();
  host.calls.clear();
  const ParamKey key = ParamKey::filter_freq(0, 0);
  // The frequency cell is wider than the others, 108 points, so its centre lies 54 from its left
  // edge.
  const PanelSpot freq = panels_spot(kPanelsFilter, 124.0f, 108.0f, 29.0f);

  h.press(freq.first, freq.second);
  h.frame();
  h.move(freq.first, freq.second - 7.0f);
  h.frame();
  // Two points past the 7 of slop are one step. A frequency step is a ratio and not a fixed
  // amount: 18400 times 1.02 is 18768.
  h.move(freq.first, freq.second - 9.0f);
  h.frame();
  h.release(freq.first, freq.second - 9.0f);
  h.frames(2);
  // The step goes out inside the gesture; the frame's own push repeats it.
  std::vector<std::string> order;
  for (const HostCall& c : host.calls) {
    // Reads of the parameter are recorded as "plain" and left out, so the list holds just the
    // gesture and the values sent in it.
    if (c.key == key && c.op != "plain") order.push_back(c.op);
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), "begin");
  EXPECT_EQ(order.at(1), "set_plain");
  EXPECT_EQ(order.back(), "end");
  for (double v : panels_sent(host, key)) EXPECT_EQ(v, 18768.0);
  EXPECT_FLOAT_EQ(h.patch.sounds[0].filters[0].freq_hz, 18768.0f);

  // Moved away from the default through the host, so that the frame pulls 1000 into the kit and
  // the reset has something to change.
  host.set_value(key, 1000.0);
  h.frame();
  host.calls.clear();
  panels_alt_click(h, freq);
  EXPECT_EQ(panels_sent(host, key).at(0), 18400.0);

  host.set_value(key, 1000.0);
  h.frame();
  host.calls.clear();
  EXPECT_FLOAT_EQ(h.patch.sounds[0].filters[0].freq_hz, 1000.0f);
  // Two clicks with frames between them make the double-click that opens the field for typing.
  for (int i = 0; i < 2; ++i) {
    h.click(freq.first, freq.second);
    h.frames(2);
  }
  h.frames(2);
  h.text("1000.3");
  h.frame();
  // Cleared after the typing and before Enter, so that what is left comes from committing the
  // value.
  host.calls.clear();
  h.key(varne::UiKey::Enter);
  h.frame();
  EXPECT_FLOAT_EQ(h.patch.sounds[0].filters[0].freq_hz, 1000.3f);
  // The kit takes the typed 1000.3, but a difference of 0.3 Hz from the host's 1000 is not sent.
  // Code that expects a host call for every edit would be wrong here.
  EXPECT_TRUE(panels_sent(host, key).empty());
}

TEST_F(SoundPanelsFilters, ChainGreysPanAndResetsOfGainAndRes) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  Filter& filter = h.patch.sounds[0].filters[0];
  // A chained filter has no use for its own pan, so that field turns grey while its value is still
  // shown.
  filter.chain = 1;
  filter.pan = 5;
  filter.gain = 30;
  filter.res = 70;
  panels_hold_kit(host, h.patch);
  h.frame();
  const PaintOp* pan = panels_text(h, "- R05 +", 547.0f + 29.0f, 547.0f + 55.0f);
  ASSERT_NE(pan, nullptr);
  EXPECT_NE(pan->color, theme::FILTER_COLORS[0]);

  panels_alt_click(h, panels_spot(kPanelsFilter, 528.0f, 84.0f, 29.0f));
  panels_alt_click(h, panels_spot(kPanelsFilter, 252.0f, 84.0f, 29.0f));
  // The starting values 30 and 70 differ from both defaults, so each of the two Alt-clicks has to
  // have worked.
  EXPECT_EQ(h.patch.sounds[0].filters[0].gain, 127);
  EXPECT_EQ(h.patch.sounds[0].filters[0].res, 0);

  // Without automation the grey field also takes no drag. The 30 points moved are well past the
  // slop, so a live field would have left 5.
  host.automate = false;
  const PanelSpot at = panels_spot(kPanelsFilter, 632.0f, 84.0f, 29.0f);
  h.drag(at, {at.first, at.second - 30.0f}, 3);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[0].filters[0].pan, 5) << "the grey field is inert";
}

TEST_F(SoundPanelsAmpMisc, TriggerNoteAndVoices) {
  FrameHarness h(1.0f, show);
  h.view.pad = 3;
  h.patch.sounds[3].note = 70;
  h.patch.sounds[3].voices = 2;
  panels_hold_kit(*h.recording(), h.patch);
  h.frame();
  panels_alt_click(h, panels_spot(kPanelsAmp, 711.0f, 108.0f, 137.0f));
  // The reset for pad 3 is 51, shown as D#2, three semitones above the C2 at 48.
  EXPECT_EQ(h.patch.sounds[3].note, 51);
  EXPECT_NE(panels_text(h, "- D#2 +", 769.0f + 137.0f, 769.0f + 163.0f), nullptr);

  const PanelSpot voices = panels_spot(kPanelsAmp, 488.0f, 84.0f, 137.0f);
  // 200 points is far more than the range needs, so both drags run into the limits, 8 at the top
  // and 1 at the bottom.
  h.drag(voices, {voices.first, voices.second - 200.0f}, 4);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[3].voices, 8);
  h.drag(voices, {voices.first, voices.second + 200.0f}, 4);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[3].voices, 1);
  panels_alt_click(h, voices);
  EXPECT_EQ(h.patch.sounds[3].voices, 4);
}

TEST_F(SoundPanelsAmpMisc, HandMeterAndHandToggle) {
  struct MeterCase {
    PressureSource source;
    std::uint8_t note;
    float pressure;
    float width;  // 0: no meter
  };
  // A full meter is 60 points wide and follows the pressure: 0.5 gives 30 and 1.0 gives 60. A
  // pressure of 0.004 would be about a quarter of a point and draws nothing, and note 116 draws
  // nothing for poly pressure even at 1.0.
  const std::vector<MeterCase> cases = {{PressureSource::chan, 48, 0.5f, 30.0f},
                                        {PressureSource::chan, 48, 0.004f, 0.0f},
                                        {PressureSource::poly, 116, 1.0f, 0.0f},
                                        {PressureSource::poly, 48, 1.0f, 60.0f}};
  for (const MeterCase& m : cases) {
    FrameHarness h(1.0f, show);
    h.patch.sounds[0].pressure = m.source;
    h.patch.sounds[0].note = m.note;
    h.viz->cells.channel_pressure.store(m.pressure);
    // All poly cells get the pressure, so the note cannot miss its cell by accident: note 116
    // shows no meter although each cell holds 1.0.
    for (auto& cell : h.viz->cells.poly) cell.store(m.pressure);
    panels_hold_kit(*h.recording(), h.patch);
    h.frame();
    // The meter is recognised by its fill, the pad's colour at alpha 0xA0, together with its exact
    // top left corner.
    const varne::Color32 fill =
        theme::fade(varne::Color32::rgb(h.patch.sounds[0].color.r, h.patch.sounds[0].color.g,
                                        h.patch.sounds[0].color.b),
                    0xA0);
    // Stays 0 when no such rectangle is drawn, which is how a case without a meter is told.
    float width = 0.0f;
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::RectFilled && op.color == fill &&
          op.rect.x0 == 585.0f + 214.0f && op.rect.y0 == 769.0f + 137.0f) {
        width = op.rect.x1 - op.rect.x0;
      }
    }
    EXPECT_FLOAT_EQ(width, m.width) << m.pressure << " note " << int(m.note);
  }

  FrameHarness h(1.0f, show);
  panels_hold_kit(*h.recording(), h.patch);
  h.frame();
  const PanelSpot hand = panels_spot(kPanelsAmp, 214.0f, 60.0f, 137.0f);
  h.click(hand.first, hand.second);
  bool changed = h.frame();
  changed |= h.frame();
  EXPECT_TRUE(changed);
  EXPECT_EQ(h.patch.sounds[0].hand, Hand::Rise);
  // One more frame, so that the text on the toggle is drawn from the new value.
  h.frame();
  EXPECT_NE(panels_text(h, "Rise", 769.0f + 127.0f, 769.0f + 173.0f), nullptr);
}

TEST_F(SoundPanelsAmpMisc, ResetsSendTheirValues) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  Sound& sound = h.patch.sounds[0];
  sound.vel_level = 100;
  // All stages start at 9, which is none of the reset values, so each reset is a real change and
  // has to be sent.
  sound.amp = {9, 9, 9, 9};
  sound.env[1] = {9, 9, 9, 9};
  panels_hold_kit(host, h.patch);
  h.frame();
  host.calls.clear();
  panels_alt_click(h, panels_spot(kPanelsAmp, 480.0f, 84.0f, 29.0f));
  // The first value sent is the reset itself; a later one may be the frame's push repeating it.
  EXPECT_EQ(panels_sent(host, ParamKey::vel_level(0)).at(0), 127.0);

  const std::vector<std::pair<ParamKey, ParamKey>> stages = {
      {ParamKey::amp_attack(0), ParamKey::env_attack(0, 1)},
      {ParamKey::amp_decay(0), ParamKey::env_decay(0, 1)},
      {ParamKey::amp_sustain(0), ParamKey::env_sustain(0, 1)},
      {ParamKey::amp_release(0), ParamKey::env_release(0, 1)}};
  // Attack, decay, sustain and release, with the same defaults for the amp and for the second
  // envelope.
  const std::vector<double> resets = {0.0, 40.0, 20.0, 30.0};
  for (std::size_t j = 0; j < stages.size(); ++j) {
    // Stage cells are 104 points apart, which gives 0, 104, 208 and 312. The envelope panel starts
    // its cells 32 further in, and its second envelope is 36 lower than the first.
    const float x = 104.0f * static_cast<float>(j);
    panels_alt_click(h, panels_spot(kPanelsAmp, x, 84.0f, 29.0f));
    panels_alt_click(h, panels_spot(kPanelsEnv, 32.0f + x, 84.0f, 65.0f));
    EXPECT_EQ(panels_sent(host, stages[j].first).at(0), resets[j]) << j;
    EXPECT_EQ(panels_sent(host, stages[j].second).at(0), resets[j]) << j;
  }
}

TEST_F(SoundPanelsAmpMisc, MacroRowsDragTheirHostKeys) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  panels_hold_kit(host, h.patch);
  h.frame();
  // Kit macro 3 and sound macro 2, on their value cells.
  const PanelSpot kit_row{1375.0f + 37.4f, 103.0f + 29.0f + 75.0f + 9.0f};
  // Macro rows are 25 points apart and 18 high: an offset of 75 is index 3, 50 is index 2, and 9
  // more reaches the row's middle.
  const PanelSpot sound_row{1375.0f + 37.4f, 103.0f + 467.0f + 50.0f + 9.0f};
  h.drag(kit_row, {kit_row.first, kit_row.second - 30.0f}, 3);
  h.frames(2);
  h.drag(sound_row, {sound_row.first, sound_row.second - 30.0f}, 3);
  h.frames(2);
  // Only the keys are checked and not the values, so the test holds whatever the macros' drag
  // speed is.
  EXPECT_FALSE(panels_sent(host, ParamKey::global_macro(3)).empty());
  EXPECT_FALSE(panels_sent(host, ParamKey::sound_macro(0, 2)).empty());
}

// A frame with the pointer over the matrix and one wheel notch (down: negative lines).
void panels_notch(FrameHarness& h, float lines, PanelSpot at = {60.0f + 200.0f, 769.0f + 80.0f}) {
  // The pointer moves first, because the panel takes the wheel only while the pointer is over it.
  h.move(at.first, at.second);
  h.wheel_lines(lines);
  h.frame();
}

TEST_F(SoundPanelsMatrix, WheelMovesOneRowAndClosesRowMenus) {
  FrameHarness h(1.0f, show);
  panels_hold_kit(*h.recording(), h.patch);
  h.frame();
  panels_notch(h, -1.0f);
  EXPECT_EQ(h.view.mod_scroll, 1);
  panels_notch(h, 1.0f);
  EXPECT_EQ(h.view.mod_scroll, 0);
  panels_notch(h, 1.0f);
  EXPECT_EQ(h.view.mod_scroll, 0) << "no row above the first";
  // The matrix has 32 rows and shows four, so 28 is the last place the scroll can take.
  h.view.mod_scroll = 28;
  // This menu belongs to a row of the matrix. It would hang beside the wrong row after a scroll,
  // so the wheel closes it, even when nothing can move.
  h.view.toggle_menu(MenuKind::ModSource{29}, varne::Rect{0, 0, 10, 10});
  panels_notch(h, -1.0f);
  EXPECT_EQ(h.view.mod_scroll, 28) << "no row past the last four";
  EXPECT_FALSE(h.view.menu.has_value()) << "closed even at the limit";

  // A widget drawn after the page reads no delta.
  float seen = -1.0f;
  FrameHarness h2(1.0f, [&](varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
    // The real page runs first and the delta is read after it, in the place of a widget drawn
    // later. The panel has to use up the wheel, or one notch would move two things.
    const bool changed = show(ui, view, kit, host, viz);
    seen = ui.scroll_delta().y;
    return changed;
  });
  panels_hold_kit(*h2.recording(), h2.patch);
  h2.frame();
  panels_notch(h2, -1.0f);
  EXPECT_EQ(h2.view.mod_scroll, 1);
  EXPECT_EQ(seen, 0.0f);
}

// The frame's menu step sets the open menu's rect each frame; the panel alone shows the rule.
TEST_F(SoundPanelsMatrix, NoWheelInsideTheOpenMenu) {
  // With the panel alone nothing rewrites menu_rect, so the rectangle set by hand below holds for
  // every frame.
  FrameHarness h(1.0f, [](varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
    bool changed = false;
    sound::matrix_panel(ui, view, kit, host, viz, {0.0f, 0.0f}, changed);
    return changed;
  });
  h.view.mod_scroll = 5;
  h.view.menu_rect = varne::Rect{200.0f, 800.0f, 400.0f, 900.0f};
  h.frame();
  // The point lies inside the rectangle from 200 to 400 across and 800 to 900 down, so the notch
  // belongs to the menu. The next point, at x 100, is outside it and scrolls from 5 to 6.
  panels_notch(h, -1.0f, {300.0f, 850.0f});
  EXPECT_EQ(h.view.mod_scroll, 5);
  panels_notch(h, -1.0f, {100.0f, 850.0f});
  EXPECT_EQ(h.view.mod_scroll, 6);
}

// The same through the frame: the open menu's rect comes from the frame's menu step.
TEST_F(SoundPanelsMatrix, NoWheelInsideTheFramesOpenMenu) {
  FrameHarness h(1.0f, show);
  panels_hold_kit(*h.recording(), h.patch);
  h.view.mod_scroll = 5;
  // A source menu hung high enough to open downward over the matrix's left part.
  h.view.toggle_menu(MenuKind::ModSource{5}, varne::Rect{100.0f, 560.0f, 220.0f, 586.0f});
  // This frame places the menu and stores its rectangle; the wheel steps depend on it.
  h.frame();
  ASSERT_TRUE(h.view.menu_rect);
  // Checks that the two test points still fall inside and outside the menu, so a change in menu
  // size fails here and not as a puzzling scroll result.
  ASSERT_TRUE(h.view.menu_rect->contains({150.0f, 850.0f}));
  ASSERT_FALSE(h.view.menu_rect->contains({450.0f, 850.0f}));
  panels_notch(h, -1.0f, {150.0f, 850.0f});
  EXPECT_EQ(h.view.mod_scroll, 5);
  // A notch inside the menu leaves it open; the one outside scrolls the matrix and closes it.
  EXPECT_TRUE(h.view.menu.has_value());
  panels_notch(h, -1.0f, {450.0f, 850.0f});
  EXPECT_EQ(h.view.mod_scroll, 6);
  EXPECT_FALSE(h.view.menu.has_value());
}

TEST_F(SoundPanelsMatrix, ThumbDraggedToTheBottom) {
  FrameHarness h(1.0f, show);
  panels_hold_kit(*h.recording(), h.patch);
  h.frame();
  const PanelSpot thumb{60.0f + 485.0f, 769.0f + 29.0f + 14.0f};
  // 300 points goes well beyond the end of the track, so the scroll has to stop at 28, and letting
  // go has to clear the drag state.
  h.drag(thumb, {thumb.first, thumb.second + 300.0f}, 4);
  h.frames(2);
  EXPECT_EQ(h.view.mod_scroll, 28);
  EXPECT_FALSE(h.view.dragging.has_value());
}

TEST_F(SoundPanelsMatrix, CcFieldAndAmountWithoutDestination) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  ModSlot& slot = h.patch.sounds[0].mods[1];
  slot.source = ModSource::of(ModSourceKind::Cc);
  slot.cc = 20;
  panels_hold_kit(host, h.patch);
  h.frame();
  h.frame();
  // The field lies on the second matrix row, whose top is 29 + 36 = 65 below the panel's.
  const PanelSpot cc{60.0f + 24.0f + 60.0f, 769.0f + 65.0f + 13.0f};
  h.drag(cc, {cc.first, cc.second - 400.0f}, 8);
  h.frames(2);
  // The drag runs into the top of the range. The reset goes to 1 and not to 0, and that also makes
  // the typed 200 visible as a clamp to 127 further down.
  EXPECT_EQ(h.patch.sounds[0].mods[1].cc, 127);
  panels_alt_click(h, cc);
  EXPECT_EQ(h.patch.sounds[0].mods[1].cc, 1);
  for (int i = 0; i < 2; ++i) {
    h.click(cc.first, cc.second);
    h.frames(2);
  }
  h.frames(2);
  h.text("200");
  h.frame();
  h.key(varne::UiKey::Enter);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[0].mods[1].cc, 127);

  // Row 1's destination is Off: the amount still drags, sends and stores.
  const PanelSpot amount{60.0f + 384.0f + 42.0f, 769.0f + 29.0f + 13.0f};
  h.drag(amount, {amount.first, amount.second - 20.0f}, 2);
  h.frames(2);
  EXPECT_NE(h.patch.sounds[0].mods[0].amount, 0);
  EXPECT_FALSE(panels_sent(host, ParamKey::mod_amount(0, 0)).empty());
}

// The centre of matrix row r's number, and a filled slot for it.
PanelSpot panels_row_number(float r) { return {60.0f + 10.0f, 769.0f + 29.0f + 36.0f * r + 13.0f}; }
// A complete route with an amount of 40, so it differs from an empty slot in source, destination
// and amount.
constexpr ModSlot kPanelsFilledSlot{ModSource::of(ModSourceKind::Lfo, 0), 1,
                                    ModDest::of(ModDestKind::OscPitch, 0), 40, 0};

// Only Alt-click on a filled row's number empties it, and only then does the hand show.
TEST_F(SoundPanelsMatrix, AltClickOnTheNumberClearsAFilledRow) {
  struct Case {
    std::string name;
    bool filled;
    bool alt;
  };
  for (const Case& c :
       {Case{"empty row, Alt", false, true}, Case{"filled row, no Alt", true, false},
        Case{"filled row, Alt", true, true}}) {
    // New for each case, so no cursor is carried over. It is declared before the harness and
    // therefore outlives it.
    testing::RecordingCursor cursor;
    FrameHarness h(1.0f, show);
    RecordingHost& host = *h.recording();
    h.patch.sounds[0].mods[1] = c.filled ? kPanelsFilledSlot : ModSlot{};
    const Patch before = h.patch;
    panels_hold_kit(host, h.patch);
    h.frame();
    // Cleared after the first frame, so the calls checked below come from hovering and clicking
    // alone.
    host.calls.clear();
    const PanelSpot number = panels_row_number(1.0f);
    h.hold({.alt = c.alt});
    h.move(number.first, number.second);
    h.frames(2);
    const bool clears = c.filled && c.alt;
    // Read before the click, while the pointer merely rests on the number: the hand appears only
    // where a click would clear the row.
    EXPECT_EQ(widgets::SHOWN_CURSOR.load(), clears ? widgets::CURSOR_HAND : widgets::CURSOR_NONE)
        << c.name;
    h.click(number.first, number.second);
    bool changed = h.frame();
    changed |= h.frame();
    h.hold({});
    h.frame();
    EXPECT_EQ(changed, clears) << c.name;
    if (clears) {
      EXPECT_EQ(h.patch.sounds[0].mods[1], ModSlot{}) << c.name;
      // The frame's own push may repeat it.
      const std::vector<double> sent = panels_sent(host, ParamKey::mod_amount(0, 1));
      EXPECT_FALSE(sent.empty()) << c.name;
      // The push may send the cleared amount again, so the count is left open, but each value must
      // be 0.
      for (double v : sent) EXPECT_EQ(v, 0.0) << c.name;
    } else {
      EXPECT_EQ(h.patch, before) << c.name;
      // A click that clears nothing must be silent as well: the patch is the same and the host
      // hears no value.
      EXPECT_TRUE(host.calls_of("set_plain").empty()) << c.name;
    }
  }
}

TEST_F(SoundPanelsMatrix, ClearingARowEndsTheTypingOfItsAmount) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  h.patch.sounds[0].mods[2] = kPanelsFilledSlot;
  panels_hold_kit(host, h.patch);
  h.frame();
  const ParamKey key = ParamKey::mod_amount(0, 2);
  const PanelSpot amount{60.0f + 384.0f + 42.0f, 769.0f + 101.0f + 13.0f};
  auto start_typing = [&] {
    for (int i = 0; i < 2; ++i) {
      h.click(amount.first, amount.second);
      h.frames(2);
    }
    // Extra frames after the second click let the field take the typing before any text is sent.
    h.frames(2);
  };
  start_typing();
  ASSERT_TRUE(h.view.typing.has_value());
  // Left without Enter on purpose, so the row is cleared while an unfinished text is pending.
  h.text("9");
  h.frame();
  host.calls.clear();

  panels_alt_click(h, panels_row_number(2.0f));
  EXPECT_EQ(h.patch.sounds[0].mods[2], ModSlot{});
  EXPECT_FALSE(h.view.typing.has_value());
  const std::vector<double> sent = panels_sent(host, key);
  ASSERT_FALSE(sent.empty());
  // The last value sent has to be the 0 of the cleared row. If the pending 9 were committed
  // afterwards, it would bring an amount back into an empty slot.
  EXPECT_EQ(sent.back(), 0.0);

  // Keys typed afterwards reach no field.
  host.calls.clear();
  h.text("5");
  h.frame();
  h.key(varne::UiKey::Enter);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[0].mods[2], ModSlot{});
  EXPECT_TRUE(panels_sent(host, key).empty());

  // The amount types afresh: its text is replaced, and it waits for Enter.
  start_typing();
  h.text("12");
  h.frames(2);
  // Typing changes nothing until Enter, so the amount is still 0 here. The final 12 also shows
  // that neither the 9 nor the 5 typed before is left in the field.
  EXPECT_EQ(h.patch.sounds[0].mods[2].amount, 0);
  h.key(varne::UiKey::Enter);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[0].mods[2].amount, 12);
  EXPECT_EQ(panels_sent(host, key).back(), 12.0);
}

// Slot 5 modulates row 2's amount from LFO 1 on wire 1: row 2's number takes that cable's colour
// while the wires are shown.
TEST_F(SoundPanelsMatrix, RowNumberTakesTheColourOfTheCableOnItsAmount) {
  for (const bool shown : {true, false}) {
    FrameHarness h(1.0f, show);
    h.patch.sounds[0].mods[5] = {ModSource::of(ModSourceKind::Lfo, 0), 1,
                                 ModDest::of(ModDestKind::ModAmount, 2), 30, 1};
    // Both cases have the same route; the only difference is whether the wires are shown. Hidden
    // wires leave the number in the ordinary dim colour.
    h.view.wires_shown = shown;
    panels_hold_kit(*h.recording(), h.patch);
    h.frame();
    // Empty until the number is found, so a row that is not drawn fails by itself and not as a
    // wrong colour.
    std::optional<varne::Color32> colour;
    for (const PaintOp& op : h.ops()) {
      // Rows are numbered from 1 on screen, so index 2 reads "3". The same digit can appear
      // elsewhere, hence the 20 by 26 point box around the number.
      if (op.kind == PaintOp::Kind::Text && op.text == "3" && op.rect.x0 >= 60.0f &&
          op.rect.x1 <= 80.0f && op.rect.y0 >= 769.0f + 101.0f && op.rect.y1 <= 769.0f + 127.0f) {
        colour = op.color;
      }
    }
    ASSERT_TRUE(colour.has_value()) << shown;
    EXPECT_EQ(*colour, shown ? varne::Color32::rgb(0xF1, 0x55, 0x55) : theme::TEXT_DIM) << shown;
  }
}

// The panel alone: the wires' own drawing of a drag would cover the same cells.
TEST_F(SoundPanelsMatrix, NoHoverPlateWhileAWireIsDragged) {
  for (const bool wire : {false, true}) {
    FrameHarness h(1.0f, [](varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz& viz) {
      bool changed = false;
      sound::matrix_panel(ui, view, kit, host, viz, {0.0f, 0.0f}, changed);
      return changed;
    });
    panels_hold_kit(*h.recording(), h.patch);
    h.frame();
    // Tag 0 already means that a wire is being dragged, so the state has to be tested for presence
    // and not for a value other than zero.
    if (wire) h.view.wire_drag.source_tag = 0;
    // The destination cell of the second row, 170 by 26 points. The pointer is placed 20 points
    // from its right edge at mid height.
    const varne::Rect dest{60.0f + 204.0f, 769.0f + 65.0f, 60.0f + 374.0f, 769.0f + 91.0f};
    h.move(dest.x1 - 20.0f, dest.y0 + 13.0f);
    h.frames(2);
    bool plate = false;
    for (const PaintOp& op : h.ops()) {
      // The plate counts as any filled rectangle within a point of the cell. The case without a
      // wire shows that it is found at all, which gives its absence in the other case a meaning.
      plate |= op.kind == PaintOp::Kind::RectFilled && op.rect.x0 >= dest.x0 - 1.0f &&
               op.rect.x1 <= dest.x1 + 1.0f && op.rect.y0 >= dest.y0 - 1.0f &&
               op.rect.y1 <= dest.y1 + 1.0f;
    }
    EXPECT_EQ(plate, !wire) << wire;
  }
}

}  // namespace
}  // namespace dobrix
