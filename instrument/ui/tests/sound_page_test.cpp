/*
 * Plays the sound page's oscillator controls through a frame harness whose host holds every
 * parameter. Because a frame pulls the host's values into the patch and pushes changes back, each
 * test first copies its patch into the host; an edit made in the patch alone would be overwritten.
 * Clicks and drags go to fixed field centres, and results are read from the patch, the recorded
 * set_plain calls and the texts drawn. A change made by a control is typically sent twice, once by
 * the control and once by the frame's push.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_key.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using varne::PaintOp;

class SoundPage : public testing::TempHome {};

// Centres of the page's fields in design points.
constexpr std::pair<float, float> kTzOsc1{532.0f + 654.0f, 103.0f + 25.0f + 13.0f};
// Fields are placed from their column and row, plus half their size: 42 for an 84 wide cell and 13
// for a height of 26. The second oscillator's slots lie one row below the first's.
constexpr std::pair<float, float> kSourceOsc2Slot1{532.0f + 42.0f, 103.0f + 62.0f + 13.0f};
constexpr std::pair<float, float> kAmountOsc2Slot1{532.0f + 96.0f + 42.0f, 103.0f + 62.0f + 13.0f};
constexpr std::pair<float, float> kPitchOsc1{60.0f + 138.0f + 48.0f, 103.0f + 29.0f + 13.0f};
constexpr std::pair<float, float> kShapeOsc1{60.0f + 358.0f + 42.0f, 103.0f + 29.0f + 13.0f};

// A host that holds the kit's own values: the frame pulls every parameter.
void page_hold_kit(RecordingHost& host, const Patch& kit) {
  for (ParamKey key : ParamKey::all()) host.set_value(key, read_plain(kit, key));
}

// Returns all matches, since the same text can stand in several rows; callers narrow them down by
// position or colour.
std::vector<PaintOp> page_texts(const FrameHarness& h, const std::string& text) {
  std::vector<PaintOp> found;
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) found.push_back(op);
  }
  return found;
}

// The set_plain values sent for one key, in order.
std::vector<double> page_sent(const RecordingHost& host, ParamKey key) {
  std::vector<double> values;
  for (const HostCall& c : host.calls_of("set_plain")) {
    if (c.key == key) values.push_back(c.numbers.at(0));
  }
  return values;
}

// Press, pass the drag slop, move `up` more points up, let go.
void page_drag_up(FrameHarness& h, std::pair<float, float> at, float up) {
  h.press(at.first, at.second);
  h.frame();
  // Each move gets its own frame so that the page sees the slop being passed before the real
  // travel starts. The 7 points add nothing to the value: 20 more points up move a field by 10, so
  // two points make one unit.
  h.move(at.first, at.second - 7.0f);
  h.frame();
  h.move(at.first, at.second - 7.0f - up);
  h.frame();
  h.release(at.first, at.second - 7.0f - up);
  h.frames(2);
}

void page_click(FrameHarness& h, std::pair<float, float> at) {
  h.click(at.first, at.second);
  h.frames(2);
}

TEST_F(SoundPage, ThroughZeroTogglesAndTellsTheHost) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  page_hold_kit(host, h.patch);
  h.frame();
  const ParamKey tz = ParamKey::fm_tz(0, 0);
  page_click(h, kTzOsc1);
  EXPECT_TRUE(h.patch.sounds[0].fm[0].through_zero);
  EXPECT_EQ(page_sent(host, tz), (std::vector<double>{1.0, 1.0})) << "the toggle, then the push";
  page_click(h, kTzOsc1);
  EXPECT_FALSE(h.patch.sounds[0].fm[0].through_zero);
  // The second click sends its value twice as well, and the list keeps the earlier pair because
  // the calls are not cleared in between.
  EXPECT_EQ(page_sent(host, tz), (std::vector<double>{1.0, 1.0, 0.0, 0.0}));
}

TEST_F(SoundPage, NoiseClosesItsSourceMenuButKeepsItsAmounts) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  FmSlot& slot = h.patch.sounds[0].fm[1].slots[0];
  slot.source = {FmSource::Kind::Osc, 0, FmLaw::Linear};
  slot.amount = 20;
  // Copied after the slot is filled, so that the frame's pull brings back the same source and
  // amount.
  page_hold_kit(host, h.patch);
  h.frame();
  // Opens the source menu by hand for the second oscillator's first slot, so the wave change below
  // arrives while it is open.
  h.view.toggle_menu(MenuKind::FmSource{1, 0}, theme::wav_osc_anchor(1, {0, 0}));
  // The wave is changed from the host's side, as automation would do it, so closing the menu
  // cannot depend on a click on the page.
  host.set_value(ParamKey::osc_wave(0, 1), 4.0);  // White
  h.frame();
  EXPECT_EQ(h.patch.sounds[0].osc[1].wave, Wave::White);
  EXPECT_FALSE(h.view.menu.has_value());

  page_click(h, kSourceOsc2Slot1);
  EXPECT_FALSE(h.view.menu.has_value()) << "a noise oscillator's sources take no click";

  page_drag_up(h, kAmountOsc2Slot1, 20.0f);
  // Sources are locked for noise but amounts are not: 20 plus 20 points of drag at two points a
  // unit gives 30.
  EXPECT_EQ(h.patch.sounds[0].fm[1].slots[0].amount, 30);
  EXPECT_EQ(host.value(ParamKey::fm_amount(0, 1, 0)), 30.0);
}

TEST_F(SoundPage, Texts) {
  FrameHarness h(1.0f, show);
  Sound& sound = h.patch.sounds[0];
  sound.osc[0].wave = Wave::Sin;
  sound.osc[0].semitones = 0;
  sound.osc[1].wave = Wave::Wav;
  sound.osc[1].semitones = 0;
  sound.fm[2].slots[1] = FmSlot{};  // Off
  page_hold_kit(*h.recording(), h.patch);
  h.frame();
  // True when the text overlaps the 26 point band that starts y below the panel's top. Overlap is
  // enough, so the text's exact height inside the cell does not matter.
  const auto in_row = [](const PaintOp& op, float y) {
    return op.rect.y0 < 103.0f + y + 26.0f && op.rect.y1 > 103.0f + y;
  };
  bool sin_pitch = false;
  // The flag is gathered over all matches, because another field may show the same text elsewhere.
  for (const PaintOp& op : page_texts(h, "-  C2  +")) sin_pitch |= in_row(op, 29.0f);
  EXPECT_TRUE(sin_pitch) << "pitch 0 on a sine is C2";
  bool wav_pitch = false;
  for (const PaintOp& op : page_texts(h, "- \u00b100  +")) wav_pitch |= in_row(op, 65.0f);
  EXPECT_TRUE(wav_pitch) << "pitch 0 on a WAV is signed";

  // Oscillator 3's second slot, at x 532 + 192.
  bool off_source = false;
  for (const PaintOp& op : page_texts(h, "--")) {
    // The bounds are the cell itself: 532 + 192 is 724, and 84 more is 808. The amount cell below
    // starts 96 further right, at 820.
    if (in_row(op, 99.0f) && op.rect.x0 > 724.0f && op.rect.x1 < 808.0f) {
      off_source = true;
      EXPECT_EQ(op.color, theme::TEXT);
    }
  }
  EXPECT_TRUE(off_source);
  bool off_amount = false;
  for (const PaintOp& op : page_texts(h, "- --- +")) {
    if (in_row(op, 99.0f) && op.rect.x0 > 820.0f && op.rect.x1 < 904.0f) {
      off_amount = true;
      EXPECT_EQ(op.color, sound::TEXT20);
    }
  }
  EXPECT_TRUE(off_amount);
}

TEST_F(SoundPage, NoisePitchIsLockedOnlyWithoutAHost) {
  for (bool automate : {false, true}) {
    FrameHarness h(1.0f, show);
    RecordingHost& host = *h.recording();
    // Set before the first frame, as it decides whether the pitch field of a noise oscillator can
    // be used.
    host.automate = automate;
    h.patch.sounds[0].osc[0].wave = Wave::Pink;
    h.patch.sounds[0].osc[0].semitones = 0;
    page_hold_kit(host, h.patch);
    h.frame();
    if (!automate) {
      bool grey = false;
      for (const PaintOp& op : page_texts(h, "-  C2  +")) {
        grey |= op.color == theme::TEXT_DISABLED;
      }
      EXPECT_TRUE(grey) << "the kit-only field greys";
    }
    page_drag_up(h, kPitchOsc1, 20.0f);
    // The same drag gives both results: without automation the field is grey and stays at 0, with
    // it 20 points make 10 semitones.
    EXPECT_EQ(h.patch.sounds[0].osc[0].semitones, automate ? 10 : 0) << automate;
  }
}

TEST_F(SoundPage, ShapeDragAndTypingAcrossPads) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  h.patch.sounds[0].osc[0].shape = 40;
  page_hold_kit(host, h.patch);
  h.frame();
  page_drag_up(h, kShapeOsc1, 20.0f);
  EXPECT_EQ(page_sent(host, ParamKey::osc_shape(0, 0)), (std::vector<double>{50.0, 50.0}));
  EXPECT_EQ(h.patch.sounds[0].osc[0].shape, 50);

  // Two single clicks in a row count as the double-click that starts typing.
  page_click(h, kShapeOsc1);
  page_click(h, kShapeOsc1);
  ASSERT_TRUE(h.view.typing.has_value()) << "a double-click types";
  // The pad changes in mid-typing. The typing follows the field and not the pad, so 77 must land
  // on pad 3 and leave pad 0 at 50.
  h.view.pad = 3;
  h.frame();
  EXPECT_TRUE(h.view.typing.has_value()) << "the field of the new pad keeps the typing";
  h.text("77");
  h.frame();
  h.key(varne::UiKey::Enter);
  h.frames(2);
  EXPECT_EQ(h.patch.sounds[3].osc[0].shape, 77);
  EXPECT_EQ(h.patch.sounds[0].osc[0].shape, 50);
}

}  // namespace
}  // namespace dobrix
