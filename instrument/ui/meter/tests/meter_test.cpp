/*
 * Checks the level displays at two depths: the zone arithmetic directly through channel_fills, and
 * the drawing functions through the ops they leave in the harness. Each drawing case runs in a
 * frame of its own, and draw keeps just the filled rectangles, so expected lists follow paint
 * order: background, main, warning, over. The read-out text is taken from the full op list
 * instead.
 */
#include "instrument/ui/meter/meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/meter/channel_fills.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::meter {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Rect;
using varne::Ui;

constexpr Color32 kBlue = Color32::rgb(0x3c, 0xb1, 0xff);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The filled rectangles among the ops.
std::vector<PaintOp> fills(const std::vector<PaintOp>& ops) {
  std::vector<PaintOp> out;
  for (const PaintOp& op : ops) {
    if (op.kind == PaintOp::Kind::RectFilled) out.push_back(op);
  }
  return out;
}

// A context after an idle frame.
class Meter : public ::testing::Test {
 protected:
  void SetUp() override {
    h.frame([](Ui&) {});
  }
  // The scale lives in the theme, outside the fixture, so it is put back to 1 for whichever test
  // runs next.
  void TearDown() override { theme::set_scale(1.0f); }

  std::vector<PaintOp> draw(const std::function<void(Ui&)>& body) {
    h.frame(body);
    return fills(h.ops());
  }

  varne::testing::UiHarness h{400.0f, 300.0f};
};

TEST_F(Meter, FillsOfAChannel) {
  struct Case {
    std::string name;
    float width;
    float level;
    float main;  // as a share of the main zone
    float warn;  // as shares of their zones
    float over;
  };
  // All cases but the last use 100 points, where the zones are 93, 3 and 4 wide: -0.5 dB then
  // expects 93, 1.5 and 0, and +3 dB expects 93, 3 and 2. Level 2 is about +6.02 dB, so it is
  // capped at the top of the scale.
  const std::vector<Case> cases = {
      {"silence", 100, 0.0f, 0, 0, 0},
      {"negative", 100, -1.0f, 0, 0, 0},
      {"below the floor", 100, 1e-9f, 0, 0, 0},
      {"not a number", 100, kNaN, 0, 0, 0},
      {"floor", 100, 1e-3f, 0, 0, 0},  // -60 dB
      {"-6 dB", 100, 0.5f, (-6.0206f + 60.0f) / 59.0f, 0, 0},
      {"-0.5 dB", 100, std::pow(10.0f, -0.5f / 20.0f), 1, 0.5f, 0},
      {"0 dB", 100, 1.0f, 1, 1, 0},
      {"+3 dB", 100, std::pow(10.0f, 3.0f / 20.0f), 1, 1, 0.5f},
      {"+6 dB", 100, 2.0f, 1, 1, 1},
      {"far over", 100, 1e9f, 1, 1, 1},
      {"infinity", 100, std::numeric_limits<float>::infinity(), 1, 1, 1},
      {"narrow bar at 0 dB", 10, 1.0f, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const ChannelFills f = channel_fills(c.width, c.level);
    EXPECT_NEAR(f.main, c.main * f.main_zone, 1e-3) << c.name;
    EXPECT_NEAR(f.warn, c.warn * f.warn_zone, 1e-3) << c.name;
    EXPECT_NEAR(f.over, c.over * f.over_zone, 1e-3) << c.name;
  }
  // Level 0.5 is -6.02 dB, and (60 - 6.02) / 59 is 0.915 of the main zone.
  EXPECT_NEAR(channel_fills(100, 0.5f).main / channel_fills(100, 0.5f).main_zone, 0.915f, 0.001f);
}

TEST_F(Meter, ZonesShrinkOnNarrowBars) {
  struct Case {
    float width;
    float scale;
    float main;
    float warn;
    float over;
  };
  // Scale 2 doubles the two fixed zones to 6 and 8, leaving 86 of 100 for the main one. Zero and
  // negative widths must give three empty zones rather than negative ones.
  const std::vector<Case> cases = {
      {100, 1, 93, 3, 4},
      {14, 1, 7, 3, 4},  // half the width is exactly the two zones
      {10, 1, 5, 15.0f / 7, 20.0f / 7},
      {100, 2, 86, 6, 8},
      {0, 1, 0, 0, 0},
      {-4, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ChannelFills f = channel_fills(c.width, 2.0f, c.scale);
    EXPECT_NEAR(f.main_zone, c.main, 1e-5) << c.width;
    EXPECT_NEAR(f.warn_zone, c.warn, 1e-5) << c.width;
    EXPECT_NEAR(f.over_zone, c.over, 1e-5) << c.width;
  }
}

// The bar spans x 10 to 110, so at scale 1 the zones meet at 10 + 93 = 103 and 103 + 3 = 106.
TEST_F(Meter, ChannelDrawsBackgroundAndTheFilledZones) {
  const Rect r{10, 20, 110, 24};
  const Color32 bg = theme::fade(kBlue, 40);
  struct Case {
    std::string name;
    Color32 color;
    float level;
    std::vector<PaintOp> expected;
  };
  const auto op = [](Rect rect, Color32 color) {
    return PaintOp{PaintOp::Kind::RectFilled, rect, color, 0.0f, {}, {}, {}};
  };
  const std::vector<Case> cases = {
      {"silence", kBlue, 0.0f, {op(r, bg)}},
      {"negative", kBlue, -1.0f, {op(r, bg)}},
      {"below the floor", kBlue, 1e-9f, {op(r, bg)}},
      {"not a number", kBlue, kNaN, {op(r, bg)}},
      {"0 dB", kBlue, 1.0f,
       {op(r, bg), op({10, 20, 103, 24}, kBlue), op({103, 20, 106, 24}, theme::METER_WARN)}},
      {"+6 dB", kBlue, 2.0f,
       {op(r, bg), op({10, 20, 103, 24}, kBlue), op({103, 20, 106, 24}, theme::METER_WARN),
        op({106, 20, 110, 24}, theme::METER_OVER)}},
      // Without alpha the colour still tints the background; the main fill is left out.
      {"clear colour at 0 dB", Color32::premultiplied(0x3c, 0xb1, 0xff, 0), 1.0f,
       {op(r, bg), op({103, 20, 106, 24}, theme::METER_WARN)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw([&](Ui& ui) { channel(ui, r, c.color, c.level); }), c.expected) << c.name;
  }
  // A fill of a quarter point or less is left out.
  const float fifth = std::pow(10.0f, (-60.0f + 0.2f / 93.0f * 59.0f) / 20.0f);
  // The level is worked back from a main fill of 0.2 points, which is 0.2 / 93 of the 59 dB above
  // -60, so just the background is left.
  EXPECT_EQ(draw([&](Ui& ui) { channel(ui, r, kBlue, fifth); }).size(), 1u);
  const float third = std::pow(10.0f, (-60.0f + 0.3f / 93.0f * 59.0f) / 20.0f);
  EXPECT_EQ(draw([&](Ui& ui) { channel(ui, r, kBlue, third); }).size(), 2u);
  // Nothing for a bar a point wide or without height.
  EXPECT_TRUE(draw([&](Ui& ui) { channel(ui, {10, 20, 11, 24}, kBlue, 1.0f); }).empty());
  EXPECT_TRUE(draw([&](Ui& ui) { channel(ui, {10, 20, 110, 20}, kBlue, 1.0f); }).empty());
}

TEST_F(Meter, PairStacksTwoBarsAndReadsThePeak) {
  const Rect bars{10, 10, 110, 30};
  const Rect label{120, 10, 200, 30};
  struct Case {
    float left;
    float right;
    std::string text;
  };
  // Levels at or below the floor read -60.0, 1e9 would be +180 dB and is cut to 99.9, and 1.1 is
  // 20 * log10(1.1) = 0.83 dB.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, "-60.0db"},  {-1.0f, 1e-9f, "-60.0db"}, {1.0f, 0.5f, "+0.0db"},
      {0.5f, 1.0f, "+0.0db"},   {1e9f, 0.0f, "+99.9db"},   {0.0f, 0.25f, "-12.0db"},
      {kNaN, 0.5f, "-6.0db"},   {0.5f, kNaN, "-6.0db"},    {kNaN, kNaN, "-60.0db"},
      {1.1f, 0.0f, "+0.8db"},
  };
  for (const Case& c : cases) {
    h.frame([&](Ui& ui) { pair(ui, bars, label, theme::TEXT_DIM, c.left, c.right); });
    // The read-out is painted after both bars, so the text is the last op.
    const PaintOp& text = h.ops().back();
    ASSERT_EQ(text.kind, PaintOp::Kind::Text) << c.text;
    EXPECT_EQ(text.text, c.text);
    EXPECT_EQ(text.color, theme::TEXT_DIM);
    EXPECT_FLOAT_EQ(text.rect.x1, label.x1) << c.text;
    EXPECT_FLOAT_EQ((text.rect.y0 + text.rect.y1) / 2, 20.0f) << c.text;
  }
  // The bars: 4 points each, 2 apart, centred; the left level on top.
  const std::vector<PaintOp> ops = draw([&](Ui& ui) { pair(ui, bars, label, kBlue, 2.0f, 0.0f); });
  // The left bar at +6 dB gives a background and three fills, the silent right one its background
  // alone: 4 + 1 = 5. Index 3 is therefore the left over zone and index 4 the right bar.
  ASSERT_EQ(ops.size(), 5u);
  // Two 4-point bars and a 2-point gap make 10, centred on y 20, so they start at 15.
  EXPECT_EQ(ops[0].rect, (Rect{10, 15, 110, 19}));
  EXPECT_EQ(ops[3].color, theme::METER_OVER);
  EXPECT_EQ(ops[4].rect, (Rect{10, 21, 110, 25}));
}

TEST_F(Meter, StripeFillsFromTheBottom) {
  const Rect r{50, 100, 68, 210};
  struct Case {
    std::string name;
    Rect rect;
    Color32 color;
    float level;
    std::vector<Rect> fills;  // after the background
    bool drawn;
  };
  // The stripe is 110 high, so level 0.5 fills 55 points and starts at 210 - 55 = 155. The last
  // two cases sit exactly on the size limits, which are exclusive, and draw nothing at all, not
  // even a background.
  const std::vector<Case> cases = {
      {"full", r, kBlue, 1.0f, {r}, true},
      {"beyond full", r, kBlue, 1.5f, {r}, true},
      {"half", r, kBlue, 0.5f, {{50, 155, 68, 210}}, true},
      {"empty", r, kBlue, 0.0f, {}, true},
      {"negative", r, kBlue, -1.0f, {}, true},
      {"not a number", r, kBlue, kNaN, {}, true},
      {"clear colour", r, Color32::transparent(), 1.0f, {}, true},
      {"a point high", {50, 100, 68, 101}, kBlue, 1.0f, {}, false},
      {"a quarter point wide", {50, 100, 50.25f, 210}, kBlue, 1.0f, {}, false},
  };
  for (const Case& c : cases) {
    const std::vector<PaintOp> ops = draw([&](Ui& ui) { stripe(ui, c.rect, c.color, c.level); });
    if (!c.drawn) {
      EXPECT_TRUE(ops.empty()) << c.name;
      continue;
    }
    // A wrong count stops the test here, before the indexing below could run past the ops.
    ASSERT_EQ(ops.size(), 1 + c.fills.size()) << c.name;
    EXPECT_EQ(ops[0].rect, c.rect) << c.name;
    EXPECT_EQ(ops[0].color, theme::fade(c.color, 40)) << c.name;
    for (std::size_t i = 0; i < c.fills.size(); ++i) {
      EXPECT_EQ(ops[i + 1].rect, c.fills[i]) << c.name;
      EXPECT_EQ(ops[i + 1].color, c.color) << c.name;
    }
  }
}

}  // namespace
}  // namespace dobrix::meter
